/*
 * Draws a terminal emulator's grid and turns keys, committed text, mouse and wheel into commands
 * for the child or changes to the view. Child output enters through process; typed and pasted text
 * leaves through input and then send, and a refused command disconnects the view. A canvas does
 * layout and drawing: its prepaint step fits the grid and schedules resize_to, and paint draws the
 * cells. Paint also stores origin_ and rem_size_, which the mouse methods need later to turn a
 * point into a cell. After disconnect the content can still be scrolled, selected and copied, but
 * nothing more is sent.
 */
#include "terminal/terminal_screen.h"

#include "localization.h"
#include "theme.h"

#include "tovrin-base/text.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/image.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/platform_services.h"
#include "tovrin-gui/text_system.h"
#include "tovrin-terminal/colors.h"
#include "tovrin-terminal/keys.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace tovrin_desktop::terminal {
namespace {

// The screen's text size in logical pixels.
constexpr float screen_font_size = 14;

using tovrin_terminal::Position;

// For dim text whose two colors are both the default; other dim cells have the opacity of their
// text lowered instead.
constexpr gui::Rgba dim_default_foreground = gui::rgb(0x868B94);

// Whole cells that fit, from 1 to high: 7.9 gives 7, 0.4 gives 1, and 950 with a high of 400 gives
// 400. The limit is applied before the cast, since converting a float outside the integer's range
// is undefined.
std::uint16_t clamp_count(float value, std::uint16_t high) {
  const float whole = std::trunc(value);
  // Negated on purpose: comparisons with NaN are false, so whole < 1 would let it through.
  if (!(whole >= 1)) return 1;   // NaN and anything below 1
  return static_cast<std::uint16_t>(std::min(whole, static_cast<float>(high)));
}

bool is_white_space(std::string_view text) { return tovrin_base::trim_white_space(text).empty(); }

// A terminal's Return key sends a carriage return, so committed text "a\nb" goes out as "a\rb", as
// if it had been typed.
std::string line_feeds_to_returns(std::string_view text) {
  std::string out(text);
  std::replace(out.begin(), out.end(), '\n', '\r');
  return out;
}

// One stretch of cells drawn with one style.
struct Run {
  // width counts columns, not characters: three wide characters make a run of width 6.
  std::uint16_t row = 0, col = 0, width = 0;
  std::string text;
  gui::Rgba foreground;
  std::optional<gui::Rgba> background;
  bool bold = false, italic = false, underline = false, wide = false;
  bool single = true;   // the last cell held exactly one character
};

gui::Quad filled(gui::Bounds bounds, gui::Rgba color) {
  return gui::Quad{.bounds = bounds, .corner_radii = {}, .background = color, .border_widths = {}, .border_color = {}};
}

// Counts the UTF-8 bytes that are not continuation bytes (10xxxxxx). A two-byte "é" is one
// character, while "e" followed by a combining accent is two.
bool holds_one_character(const std::string& text) {
  if (text.empty()) return false;
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count == 1;
}

// The input method's view of the screen: no editable text, only the composition, which is
// painted at the cursor and sent to the child once committed.
class ScreenInputHandler final : public gui::InputHandler {
 public:
  ScreenInputHandler(gui::Entity<TerminalScreen> screen, gui::App app) : screen_(std::move(screen)), app_(app) {}

  // The input method counts in UTF-16 units, marked is UTF-8. The end is clamped first and the
  // start to that end, so a request too long or reversed still yields a valid range. With "한글", 2
  // units in 6 bytes, the range 1 to 9 becomes 1 to 2, which is bytes 3 to 6.
  std::optional<std::string> text_for_range(gui::Range16 range, gui::Range16* actual) override {
    const std::string& marked = screen_.read(app_).marked();
    const std::size_t length = gui::byte_to_utf16(marked, marked.size());
    const std::size_t end = std::min(range.end, length);
    const std::size_t start = std::min(range.start, end);
    if (actual) *actual = gui::Range16{start, end};
    const std::size_t from = gui::utf16_to_byte(marked, start);
    return marked.substr(from, gui::utf16_to_byte(marked, end) - from);
  }
  // An empty selection behind the composition, so the caret is at its end, or at 0 when nothing is
  // being composed.
  std::optional<gui::Selection16> selected_text_range() override {
    const std::string& marked = screen_.read(app_).marked();
    const std::size_t length = gui::byte_to_utf16(marked, marked.size());
    return gui::Selection16{.range = {length, length}, .reversed = false};
  }
  std::optional<gui::Range16> marked_text_range() override {
    const std::string& marked = screen_.read(app_).marked();
    if (marked.empty()) return std::nullopt;
    return gui::Range16{0, gui::byte_to_utf16(marked, marked.size())};
  }
  void unmark_text() override {
    update([](TerminalScreen& view, gui::Context<TerminalScreen>& cx) { view.unmark_text(cx); });
  }
  // The range is ignored: text already sent to the child cannot be replaced.
  void replace_text_in_range(std::optional<gui::Range16>, std::string_view text) override {
    update([&](TerminalScreen& view, gui::Context<TerminalScreen>& cx) { view.replace_text_in_range(text, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<gui::Range16>, std::string_view text,
                                      std::optional<gui::Range16>) override {
    update([&](TerminalScreen& view, gui::Context<TerminalScreen>& cx) { view.replace_and_mark_text_in_range(text, cx); });
  }
  // The input method places its candidate window itself.
  std::optional<gui::Bounds> bounds_for_range(gui::Range16) override { return std::nullopt; }
  std::optional<std::size_t> character_index_for_point(gui::Point) override { return std::nullopt; }
  bool accepts_text_input() override { return screen_.read(app_).accepts_text_input(); }

 private:
  template <class F>
  void update(F&& f) {
    screen_.update(app_, std::forward<F>(f));
  }
  gui::Entity<TerminalScreen> screen_;
  gui::App app_;
};

}  // namespace

CellMetrics CellMetrics::at(float rem_size, float font_size) {
  const float font_pixels = font_size * 0.0625F * rem_size;
  return CellMetrics{.font_pixels = font_pixels, .cell_width = font_pixels * 0.60714287F, .line_height = rem_size * 1.1875F};
}

// A partly visible row or column is not counted. With cells of 8.5 by 19, a canvas of 860 by 480
// gives 101 columns and 25 rows; the limits are 400 and 200.
GridSize fit_grid(gui::Size canvas, const CellMetrics& metrics) {
  return GridSize{.rows = clamp_count(canvas.height / metrics.line_height, 200),
                  .cols = clamp_count(canvas.width / metrics.cell_width, 400)};
}

// The default color means something different for text and background, so the caller supplies it.
// Other colors are scaled from 0–255 to 0–1, so 255 becomes 1.0.
gui::Rgba screen_color(const tovrin_terminal::Color& color, gui::Rgba fallback) {
  if (color.kind == tovrin_terminal::Color::Kind::Default) return fallback;
  const tovrin_terminal::Rgb rgb = tovrin_terminal::resolve(color, {});
  return gui::Rgba{static_cast<float>(rgb.red) / 255.0F, static_cast<float>(rgb.green) / 255.0F,
                   static_cast<float>(rgb.blue) / 255.0F, 1.0F};
}

TerminalScreen::TerminalScreen(std::optional<CommandSender> input, gui::FocusHandle focus)
    : input_(std::move(input)), terminal_(24, 80), focus_(std::move(focus)) {
  // A live screen stays out of the tab order; disconnect puts it in.
  focus_.set_tab_stop(!connected());
}

// Also stops a drag under way, so that further mouse moves do not build a selection from an anchor
// whose text has changed.
void TerminalScreen::clear_selection() {
  selection_ = {};
  selecting_ = false;
}

// A selection is stored as grid positions, so new output can put other text beneath it. The
// selected text is read before and after: output elsewhere on the screen leaves the selection
// alone, while a changed text drops it, so that a copy does not take something the user did not
// mark.
void TerminalScreen::process(std::string_view bytes, gui::Context<TerminalScreen>& cx) {
  std::optional<std::string> selected;
  if (!selection_.empty()) selected = terminal_.text(selection_.start, selection_.end);
  terminal_.process(bytes);
  if (selected && (selection_.empty() || terminal_.text(selection_.start, selection_.end) != *selected)) {
    clear_selection();
  }
  cx.notify();
}

// Reached from the pane's end and from a refused send, possibly one after the other; a second call
// only sets the same state again. A pending composition is dropped, as there is no child left to
// take it.
void TerminalScreen::disconnect(gui::Context<TerminalScreen>& cx) {
  input_.reset();
  marked_.clear();
  focus_.set_tab_stop(true);
  cx.notify();
}

// Commands after the end are dropped silently. A refused command means that the channel is closed,
// so the view ends at once instead of waiting for the end event. disconnect empties input_, which
// must not be used after it.
void TerminalScreen::send(Command command, gui::Context<TerminalScreen>& cx) {
  if (!input_) return;
  if (!input_->send(std::move(command))) disconnect(cx);
}

// The common way to the child for keys, pastes and committed text. It first removes the selection
// and returns to the live end of the output, so the user sees the effect of what is typed: an
// offset of 30 lines is undone by scrolling -30.
void TerminalScreen::input(std::string bytes, gui::Context<TerminalScreen>& cx) {
  const bool had_selection = !selection_.empty();
  clear_selection();
  if (had_selection) cx.notify();
  if (terminal_.scrollback_offset() > 0) {
    terminal_.scroll(-static_cast<std::int64_t>(terminal_.scrollback_offset()));
    cx.notify();
  }
  send(tovrin_terminal::InputCommand{.bytes = std::move(bytes)}, cx);
}

void TerminalScreen::key_down(const gui::KeyDownEvent& event, gui::Window&, gui::Context<TerminalScreen>& cx) {
  if (!connected()) return;
  const gui::Modifiers& m = event.keystroke.modifiers;
  const std::string& key = event.keystroke.key;
  // Combinations with the platform modifier stop here and do not reach the encoding below.
  if (m.platform) {
#if !defined(__APPLE__)
    // On Linux the command modifier is the Control key: a cmd-letter that no binding took is the
    // Control character a shell user expects (cmd-c without a selection arrives through the copy
    // action instead).
    if (!m.control && !m.alt && key.size() == 1 && std::isalpha(static_cast<unsigned char>(key[0]))) {
      // With "d" the child receives Control-D.
      input(tovrin_terminal::keys::encode(key, {.control = true}, false), cx);
    }
#endif
    return;
  }
  // The child chooses the cursor key mode, and the encoder needs it: Up is ESC [ A in normal mode
  // and ESC O A in application mode.
  std::string bytes = tovrin_terminal::keys::encode(
      key, {.control = m.control, .alt = m.alt, .shift = m.shift, .platform = false},
      terminal_.application_cursor_keys());
  // A key without an encoding, such as a modifier pressed alone, must not get to input, which
  // would clear the selection and leave the scrollback.
  if (!bytes.empty()) input(std::move(bytes), cx);
}

// A child that has turned bracketed paste on gets the text between markers and can tell it from
// typing, so a shell need not run a pasted line at once.
void TerminalScreen::paste_text(std::string_view text, gui::Context<TerminalScreen>& cx) {
  input(tovrin_terminal::keys::paste(text, terminal_.bracketed_paste()), cx);
}

void TerminalScreen::clear(gui::Context<TerminalScreen>& cx) {
  // Erases the scrollback and the screen and moves the cursor home, in the emulator alone; the
  // child does not see these sequences. On the alternate screen a full-screen program owns the
  // content, so it is left to redraw by itself.
  if (!terminal_.alternate_screen()) terminal_.process("\x1b[3J\x1b[2J\x1b[H");
  // Form feed, the Control-L character, on which shells commonly redraw their prompt.
  input("\x0c", cx);
  cx.notify();
}

// The end column is a boundary between cells, so cols() itself means the whole last row: at 24 by
// 80 the range without a selection is {0, 0} to {23, 80}.
std::string TerminalScreen::copy_text() const {
  if (!selection_.empty()) return terminal_.text(selection_.start, selection_.end);
  const std::uint16_t rows = terminal_.rows();
  return terminal_.text(Position{0, 0}, Position{static_cast<std::uint16_t>(rows - 1), terminal_.cols()});
}

void TerminalScreen::copy(gui::Context<TerminalScreen>& cx) {
#if !defined(__APPLE__)
  // Linux: "cmd-c" is the Control key with "c"; without a selection it is the interrupt.
  if (selection_.empty() && connected()) {
    input("\x03", cx);
    return;
  }
#endif
  // With no selection this puts the whole visible screen on the clipboard: on macOS at any time,
  // elsewhere once the session has ended.
  cx.write_to_clipboard(gui::ClipboardItem::text(copy_text()));
}

void TerminalScreen::paste(gui::Context<TerminalScreen>& cx) {
  const std::optional<gui::ClipboardItem> item = cx.read_from_clipboard();
  if (!item) return;
  if (const std::optional<std::string> text = item->text()) paste_text(*text, cx);
}

// The input method's commit. marked_ is cleared even for an empty text, which ends a composition
// without sending anything. The notify is needed because input asks for a redraw only when it
// changes the selection or the scroll position.
void TerminalScreen::replace_text_in_range(std::string_view text, gui::Context<TerminalScreen>& cx) {
  marked_.clear();
  if (!text.empty()) input(line_feeds_to_returns(text), cx);
  cx.notify();
}

void TerminalScreen::replace_and_mark_text_in_range(std::string_view text, gui::Context<TerminalScreen>& cx) {
  marked_ = std::string(text);
  cx.notify();
}

// Ending the composition this way commits it. The text is taken out of marked_ first, so it is not
// painted or sent a second time.
void TerminalScreen::unmark_text(gui::Context<TerminalScreen>& cx) {
  std::string taken = std::exchange(marked_, {});
  if (!taken.empty()) input(std::move(taken), cx);
  cx.notify();
}

void TerminalScreen::paste_from_input_method(std::string_view text, gui::Context<TerminalScreen>& cx) {
  replace_text_in_range(text, cx);
}

// Turns a window point into the nearest boundary between cells and the row it lies on, using the
// origin of the last paint. With cells 8.5 wide, a point 28 from the left is at 3.29 and gives
// boundary 3; one at 30 is at 3.53 and gives 4, which includes the fourth cell.
Position TerminalScreen::boundary_at(gui::Point position, float rem_size) const {
  const CellMetrics metrics = CellMetrics::at(rem_size, screen_font_size);
  const std::uint16_t cols = terminal_.cols();
  const std::uint16_t rows = terminal_.rows();
  const float exact = (position.x - origin_.x) / metrics.cell_width;
  // Clamped before the cast: a drag can leave the view, and a negative value cannot be converted
  // to an unsigned integer.
  const float rounded = std::clamp(std::round(exact), 0.0F, 65535.0F);
  auto col = static_cast<std::uint16_t>(rounded);
  const float row_exact = std::clamp(std::trunc((position.y - origin_.y) / metrics.line_height), 0.0F, 65535.0F);
  // A point below the grid counts as its last row, one above it as row 0.
  const auto row = static_cast<std::uint16_t>(std::min<float>(row_exact, static_cast<float>(rows - 1)));
  if (col >= cols) return Position{row, cols};
  // A boundary must not split a wide character, so one that falls in its middle moves to the
  // nearer side. With the character in columns 4 and 5, boundary 5 becomes 4 for an exact position
  // of 4.7 and 6 for 5.2.
  if (col > 0) {
    const auto left = terminal_.cell(Position{row, static_cast<std::uint16_t>(col - 1)});
    if (left && left->width == 2) {
      col = exact < static_cast<float>(col) ? static_cast<std::uint16_t>(col - 1)
                                            : std::min<std::uint16_t>(static_cast<std::uint16_t>(col + 1), cols);
    }
  }
  return Position{row, col};
}

// Sets the anchor but selects nothing yet: a plain click removes the old selection, and only a
// drag makes a new one.
void TerminalScreen::mouse_down(gui::Point position, gui::Window& window, gui::Context<TerminalScreen>& cx) {
  focus_.focus(window);
  clear_selection();
  anchor_ = boundary_at(position, window.rem_size());
  selecting_ = true;
  cx.notify();
}

void TerminalScreen::mouse_drag(gui::Point position, gui::Context<TerminalScreen>& cx) {
  if (!selecting_) return;
  // There is no window at hand here, so the rem size saved by the last paint is used.
  const Position at = boundary_at(position, rem_size_);
  // Keeps start before end whichever way the mouse goes: an anchor at {2, 10} dragged back to {1,
  // 5} selects {1, 5} to {2, 10}.
  selection_ = at < anchor_ ? Selection{at, anchor_} : Selection{anchor_, at};
  cx.notify();
}

// The drag ends, while the selection stays for copying.
void TerminalScreen::mouse_up() { selecting_ = false; }

// Wheel steps smaller than a line are added up, so slow scrolling on a touchpad is not lost. At 19
// pixels a line, three steps of 8 give 0.42, 0.84 and 1.26: the third scrolls one line and leaves
// 0.26. Truncation towards zero makes this work alike in both directions.
void TerminalScreen::scroll_wheel(const gui::ScrollDelta& delta, float rem_size, gui::Context<TerminalScreen>& cx) {
  const CellMetrics metrics = CellMetrics::at(rem_size, screen_font_size);
  const float lines = delta.unit == gui::ScrollDelta::Unit::Pixels ? delta.delta.y / metrics.line_height : delta.delta.y;
  scroll_remainder_ += lines;
  const float whole = std::trunc(scroll_remainder_);
  if (whole == 0) return;
  scroll_remainder_ -= whole;
  // Selected positions refer to the visible grid, and scrolling moves other text under them.
  clear_selection();
  terminal_.scroll(static_cast<std::int64_t>(whole));
  cx.notify();
}

// The emulator and the child must agree on the size, or output wraps in the wrong column. After
// the end the emulator is still resized, while send drops the command.
void TerminalScreen::resize_to(GridSize size, gui::Context<TerminalScreen>& cx) {
  if (size == size_) return;
  clear_selection();
  size_ = size;
  terminal_.resize(size.rows, size.cols);
  send(tovrin_terminal::ResizeCommand{.rows = size.rows, .cols = size.cols}, cx);
  cx.notify();
}

void TerminalScreen::paint(gui::Bounds bounds, const CellMetrics& metrics, gui::Window& window,
                           gui::Context<TerminalScreen>& cx) {
  const bool focused = focus_.is_focused(window);
  if (focused) window.handle_input(focus_, std::make_unique<ScreenInputHandler>(cx.entity(), cx), bounds);
  // Saved for the mouse methods, which run between paints.
  origin_ = bounds.origin;
  rem_size_ = window.rem_size();
  const theme::Palette palette = theme::Palette::current(cx);
  // The cursor belongs to the live screen, so it is hidden while scrolled back, and during a
  // composition, which is painted in its place.
  const bool show_cursor = connected() && focused && terminal_.scrollback_offset() == 0 && terminal_.cursor_visible() &&
                           marked_.empty();
  const Position cursor = terminal_.cursor();

  // The grid is first gathered into runs of equal style, so that text is shaped by the run and not
  // by the cell.
  std::vector<Run> runs;
  for (std::uint16_t row = 0; row < terminal_.rows(); ++row) {
    std::optional<Run> current;
    for (std::uint16_t col = 0; col < terminal_.cols(); ++col) {
      const auto cell = terminal_.cell(Position{row, col});
      // A cell of width 0 is the second column of a wide character and is already covered by its
      // first.
      if (!cell || cell->width == 0) continue;
      gui::Rgba foreground = screen_color(cell->foreground, terminal_foreground);
      gui::Rgba background = screen_color(cell->background, terminal_background);
      bool has_background = cell->background.kind != tovrin_terminal::Color::Kind::Default;
      const bool at_cursor = show_cursor && cursor == Position{row, col};
      // The cursor is drawn by inverting its cell. On a cell that is already inverse the two
      // cancel out, so it still stands out from its neighbors.
      const bool inverted = cell->inverse != at_cursor;
      if (inverted) {
        std::swap(foreground, background);
        // Default backgrounds are otherwise not painted, as the pane fills the area behind them;
        // swapped colors need their own rectangle.
        has_background = true;
        if (cell->dim) foreground.a *= 0.6F;
      } else if (cell->dim) {
        if (cell->foreground.kind == tovrin_terminal::Color::Kind::Default &&
            cell->background.kind == tovrin_terminal::Color::Kind::Default) {
          foreground = dim_default_foreground;
        } else {
          foreground.a *= 0.6F;
        }
      }
      // Comes last, so the selection's colors win over inversion, dimming and the cursor.
      if (selection_.contains(Position{row, col})) {
        foreground = palette.text;
        background = palette.selection;
        has_background = true;
      }
      // Blank cells become spaces so that the characters of a run stay in step with its columns.
      const std::string text = cell->text.empty() ? std::string(" ") : cell->text;
      const bool single = holds_one_character(text);
      const bool wide = cell->width == 2;
      const std::optional<gui::Rgba> run_background = has_background ? std::optional(background) : std::nullopt;
      // A run grows while columns adjoin and styles match. One advance serves the whole run, so a
      // cell with several characters stands alone, or the cells after it would shift. In "ab한" the
      // first two share a run of width 2, and the wide character starts another.
      if (current && current->col + current->width == col && current->single && single && current->bold == cell->bold &&
          current->italic == cell->italic && current->underline == cell->underline && current->wide == wide &&
          current->foreground == foreground && current->background == run_background) {
        current->text += text;
        current->width = static_cast<std::uint16_t>(current->width + (wide ? 2 : 1));
        continue;
      }
      if (current) runs.push_back(std::move(*current));
      current = Run{.row = row, .col = col, .width = static_cast<std::uint16_t>(wide ? 2 : 1), .text = text,
                    .foreground = foreground, .background = run_background, .bold = cell->bold,
                    .italic = cell->italic, .underline = cell->underline, .wide = wide, .single = single};
    }
    // Runs end with their row, since a run has a single position.
    if (current) runs.push_back(std::move(*current));
  }

  gui::TextSystem& text_system = cx.text_system();
  struct Line {
    gui::ShapedLine line;
    gui::Point at;
    gui::Rgba color;
    bool underline;
  };
  std::vector<gui::Quad> rectangles;
  std::vector<Line> lines;
  for (const Run& run : runs) {
    // Placed by column and not after the previous run's width, so rounding in shaped text does not
    // add up along a row.
    const gui::Point at{bounds.origin.x + metrics.cell_width * run.col, bounds.origin.y + metrics.line_height * run.row};
    if (run.background) {
      rectangles.push_back(filled({at, {metrics.cell_width * run.width, metrics.line_height}}, *run.background));
    }
    // Blanks need no glyphs, their background is already recorded; underlined ones are kept for
    // the line.
    if (is_white_space(run.text) && !run.underline) continue;
    const gui::Font font{.family = "Menlo", .weight = run.bold ? 700 : 400, .italic = run.italic};
    const float advance = metrics.cell_width * (run.wide ? 2.0F : 1.0F);
    lines.push_back(Line{text_system.shape_grid_run(run.text, font, metrics.font_pixels, advance), at, run.foreground,
                         run.underline});
  }
  std::optional<Line> composition;
  // Shaped as ordinary text and not on the grid, because composed text is not yet part of the
  // cells.
  if (!marked_.empty()) {
    const gui::Font font{.family = "Menlo"};
    const gui::Point at{bounds.origin.x + metrics.cell_width * cursor.col,
                        bounds.origin.y + metrics.line_height * cursor.row};
    composition = Line{text_system.shape_line(marked_, font, metrics.font_pixels), at, terminal_foreground, true};
  }

  window.push_content_mask(bounds);
  // Backgrounds are painted before the text, so that a run's rectangle does not cover a glyph
  // reaching over from its neighbor.
  for (const gui::Quad& quad : rectangles) window.paint_quad(quad);
  for (const Line& line : lines) window.paint_shaped_line(line.line, line.at, metrics.line_height, line.color, line.underline);
  if (composition) {
    // The composition lies over existing cells, so it gets an opaque background as wide as its own
    // text.
    window.paint_quad(filled({composition->at, {composition->line.width(), metrics.line_height}}, terminal_background));
    window.paint_shaped_line(composition->line, composition->at, metrics.line_height, composition->color, true);
  }
  window.pop_content_mask();
}

gui::AnyElement TerminalScreen::render(gui::Window&, gui::Context<TerminalScreen>& cx) {
  // The closures below belong to the element tree and hold the view weakly, so they do not keep it
  // alive.
  gui::WeakEntity<TerminalScreen> self = cx.weak_entity();
  auto prepaint = [self](gui::Bounds bounds, gui::Window& window, gui::App& app) {
    const CellMetrics metrics = CellMetrics::at(window.rem_size(), screen_font_size);
    const GridSize fitted = fit_grid(bounds.size, metrics);
    const auto screen = self.upgrade(app);
    // A resize changes the grid that this frame is about to paint, so it waits until the frame is
    // done. The comparison with size_ stops frames of unchanged size from scheduling one each.
    if (screen && screen->read(app).size_ != fitted) {
      window.after_frame([self, fitted](gui::Window&, gui::App& app) {
        self.update(app, [&](TerminalScreen& view, gui::Context<TerminalScreen>& cx) { view.resize_to(fitted, cx); });
      });
    }
    return metrics;
  };
  auto paint = [self](gui::Bounds bounds, CellMetrics& metrics, gui::Window& window, gui::App& app) {
    self.update(app, [&](TerminalScreen& view, gui::Context<TerminalScreen>& cx) { view.paint(bounds, metrics, window, cx); });
  };
  return gui::div()
      .id("terminal-screen")
      .aria_label(std::string(localization::tr(cx, "터미널")))
      .size_full()
      .key_context(connected() ? key_context : ended_key_context)
      .track_focus(focus_)
      .on_key_down(cx.listener([](TerminalScreen& view, const gui::KeyDownEvent& event, gui::Window& window,
                                  gui::Context<TerminalScreen>& cx) { view.key_down(event, window, cx); }))
      .on_action<ClearTerminal>(cx.listener([](TerminalScreen& view, const ClearTerminal&, gui::Window&,
                                               gui::Context<TerminalScreen>& cx) { view.clear(cx); }))
      .on_action<CopyTerminal>(cx.listener([](TerminalScreen& view, const CopyTerminal&, gui::Window&,
                                              gui::Context<TerminalScreen>& cx) { view.copy(cx); }))
      .on_action<PasteTerminal>(cx.listener([](TerminalScreen& view, const PasteTerminal&, gui::Window&,
                                               gui::Context<TerminalScreen>& cx) { view.paste(cx); }))
      .on_mouse_down(gui::MouseButton::Left,
                     cx.listener([](TerminalScreen& view, const gui::MouseDownEvent& event, gui::Window& window,
                                    gui::Context<TerminalScreen>& cx) { view.mouse_down(event.position, window, cx); }))
      // A drag that leaves the view keeps selecting up to the nearest edge.
      .capture_any_mouse_move(cx.listener([](TerminalScreen& view, const gui::MouseMoveEvent& event, gui::Window&,
                                             gui::Context<TerminalScreen>& cx) {
        // Moves are captured outside the view too. mouse_drag checks selecting_ as well, so a drag
        // begun elsewhere selects nothing here.
        if (event.pressed_button == gui::MouseButton::Left) view.mouse_drag(event.position, cx);
      }))
      .capture_any_mouse_up(cx.listener([](TerminalScreen& view, const gui::MouseUpEvent& event, gui::Window&,
                                           gui::Context<TerminalScreen>&) {
        if (event.button == gui::MouseButton::Left) view.mouse_up();
      }))
      .on_scroll_wheel(cx.listener([](TerminalScreen& view, const gui::ScrollWheelEvent& event, gui::Window& window,
                                      gui::Context<TerminalScreen>& cx) {
        view.scroll_wheel(event.delta, window.rem_size(), cx);
      }))
      .child(gui::canvas(std::move(prepaint), std::move(paint)).size_full())
      .into_any();
}

}  // namespace tovrin_desktop::terminal
