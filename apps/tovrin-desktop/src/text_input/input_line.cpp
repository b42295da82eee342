/*
 * Sizes a text input's text and paints the rows in view. Layout saves the inherited font and sizes
 * and chooses a height; paint depends on those saved values, so layout has to run first. Paint
 * then picks the window of rows, shapes each into a laid-out line with its colours, registers the
 * input method handler and draws from the background up to the caret. Last, it stores the lines,
 * the scroll position and the row measures in the view and its model, where the wheel code and the
 * next paint find them.
 */
#include "text_input/input_line.h"

#include "text_input/highlight.h"
#include "theme.h"

#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/scene.h"
#include "tovrin-gui/window.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tovrin_desktop::text_input {

using Cx = gui::Context<TextInputView>;

// Each digit takes half a rem and the padding one rem: 250 rows need three digits and 2.5 rem,
// 12000 rows need five and 3.5 rem.
float gutter_width(std::size_t rows, float rem_size) {
  std::size_t digits = 1;
  for (std::size_t n = std::max<std::size_t>(rows, 1); n >= 10; n /= 10) ++digits;
  return (static_cast<float>(std::max<std::size_t>(digits, 3)) * 0.5f + 1.0f) * rem_size;
}

gui::LayoutId InputLine::request_layout(gui::Window& window, gui::App& app) {
  const gui::TextStyle& style = window.text_style();
  font_ = gui::Font{style.font_family, style.font_weight, style.italic};
  text_size_ = style.font_size;
  line_height_ = window.line_height();
  rem_size_ = window.rem_size();
  const TextInput& model = input_.read(app).model();
  gui::Style layout;
  layout.width = gui::relative(1);
  if (model.variant == 3) {
    layout.height = gui::relative(1);
    return window.request_layout(layout, {});
  }
  if (!model.auto_grow) {
    // A row count of zero still gets the height of one row.
    layout.height = gui::px(line_height_ * static_cast<float>(std::max<std::size_t>(model.rows, 1)));
    return window.request_layout(layout, {});
  }
  // The composer is as tall as the rows its text wraps into, within its limits.
  const auto [min_rows, max_rows] = *model.auto_grow;
  // The height depends on a width known only during layout, so it is left to a callback. The
  // callback holds its own copies of the font and sizes and does not refer back to this element.
  return window.request_measured_layout(
      layout, [input = input_, app, font = font_, size = text_size_, line = line_height_, min_rows, max_rows](
                  gui::layout::Size<std::optional<float>> known,
                  gui::layout::Size<gui::layout::AvailableSpace> available) mutable {
        // A width already settled wins, then a definite available width; 400 px stands in when
        // there is neither.
        const float width = known.width              ? *known.width
                            : available.width.is_definite() ? available.width.value
                                                            : 400.0f;
        std::size_t rows = 1;
        input.update(app, [&](TextInputView& v, Cx&) { rows = v.rows(app.text_system(), font, width, size).size(); });
        // The inner maximum keeps the upper limit from falling below the lower one, which
        // `std::clamp` requires. With limits 1 and 8, text wrapping into 12 rows gets the height
        // of 8.
        const std::size_t shown = std::clamp(rows, min_rows, std::max(min_rows, max_rows));
        return gui::layout::Size<float>{width, line * static_cast<float>(shown)};
      });
}

namespace {

// One row to lay out: its first byte and its shown text.
struct Item {
  std::size_t start = 0;
  std::string_view text;
  bool soft_wrap = false;
};

// Lines [first, first + count) of a text, as items.
std::vector<Item> lines_of(std::string_view text, std::size_t first, std::size_t count) {
  std::vector<Item> items;
  std::size_t start = 0;
  for (std::size_t line = 0; line < first + count; ++line) {
    // The minimum turns "not found" into the end of the text, so the last line needs no case of
    // its own.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (line >= first) items.push_back({start, text.substr(start, end - start), false});
    // A text ending in a line feed does not stop here on that line: the next pass starts at the
    // text's size and adds the empty last row, where the caret can stand.
    if (end >= text.size()) break;
    start = end + 1;
  }
  return items;
}

// A positive `top` moves the upper edge down, while a positive `left` moves the left edge outward.
// The chip call with 2, 1, 4, -2 thus widens the pill by 2 px on both sides and trims 1 px above
// and below.
gui::Bounds grow(gui::Bounds b, float left, float top, float wider, float taller) {
  return {{b.origin.x - left, b.origin.y + top}, {b.size.width + wider, b.size.height + taller}};
}

// The entity adapter, telling the input method also what kind of field it serves: a password field
// asks it to remember and predict nothing.
class Handler final : public gui::InputHandler {
 public:
  Handler(gui::Entity<TextInputView> input, gui::Window& window, gui::InputPurpose purpose)
      : inner_(std::move(input), window), purpose_(purpose) {}

  std::optional<std::string> text_for_range(gui::Range16 range, gui::Range16* actual) override {
    return inner_.text_for_range(range, actual);
  }
  std::optional<gui::Selection16> selected_text_range() override { return inner_.selected_text_range(); }
  std::optional<gui::Range16> marked_text_range() override { return inner_.marked_text_range(); }
  void unmark_text() override { inner_.unmark_text(); }
  void replace_text_in_range(std::optional<gui::Range16> range, std::string_view text) override {
    inner_.replace_text_in_range(range, text);
  }
  void replace_and_mark_text_in_range(std::optional<gui::Range16> range, std::string_view text,
                                      std::optional<gui::Range16> selected) override {
    inner_.replace_and_mark_text_in_range(range, text, selected);
  }
  std::optional<gui::Bounds> bounds_for_range(gui::Range16 range) override { return inner_.bounds_for_range(range); }
  std::optional<std::size_t> character_index_for_point(gui::Point point) override {
    return inner_.character_index_for_point(point);
  }
  void set_selected_range(gui::Range16 range) override { inner_.set_selected_range(range); }
  std::vector<gui::Bounds> selection_bounds_for_range(gui::Range16 range) override {
    return inner_.selection_bounds_for_range(range);
  }
  // The one answer given here; the other calls go on to the entity's handler.
  gui::InputPurpose purpose() override { return purpose_; }

 private:
  gui::EntityInputHandler<TextInputView> inner_;
  gui::InputPurpose purpose_;
};

// Which rows a paint shows: the row count, the cursor's row and the first row in view.
struct RowWindow {
  std::size_t total = 0;
  std::size_t cursor_row = 0;
  std::size_t first = 0;
  bool followed = false;   // the first row moved to bring the cursor's row into view
};

// Line feeds in [0, end) of the text, found with the fast byte search.
std::size_t line_feeds(std::string_view text, std::size_t end) {
  std::size_t count = 0;
  // "Not found" is larger than any `end`, so it ends the loop as well. A line feed exactly at
  // `end` is not counted, which keeps a cursor standing on it in the line it ends.
  for (std::size_t at = text.find('\n'); at < end; at = text.find('\n', at + 1)) ++count;
  return count;
}

// Finds the row total and the cursor's row, then chooses the first row to show. It only reads the
// model; paint writes the result back.
RowWindow row_window(const TextInput& model, const std::vector<Row>* wrapped, std::size_t visible) {
  const std::string& content = model.content();
  const std::size_t cursor = model.cursor();
  RowWindow w;
  if (wrapped) {
    w.total = wrapped->size();
    // The count includes the cursor's own row, hence the minus one. Some row must start at or
    // before the cursor, or the subtraction would wrap around.
    w.cursor_row = static_cast<std::size_t>(
                       std::count_if(wrapped->begin(), wrapped->end(), [&](const Row& r) { return r.start <= cursor; })) -
                   1;
  } else {
    w.cursor_row = line_feeds(content, cursor);
    // Only the part after the cursor is still to be counted, so the text is scanned once in total.
    // The added one is the last line, which has no line feed.
    w.total = w.cursor_row + line_feeds(std::string_view(content).substr(cursor), content.size() - cursor) + 1;
  }
  // A stored first row may lie too far down after the text shrank or the field grew, so it is
  // limited to the last full window.
  w.first = std::min(model.first_row, w.total > visible ? w.total - visible : 0);
  // Where the wheel put the first row stays until the cursor, the text or the row count change.
  const auto& cache = model.scroll_cache;
  w.followed = !(cache && cache->cursor == cursor && cache->rows == w.total && cache->text == content);
  if (w.followed) {
    // Moves the window as little as needed. With 5 visible rows and the cursor on row 9, a first
    // row of 2 becomes 5, one of 7 stays, and one of 20 becomes 9.
    w.first = std::max(w.cursor_row + 1 > visible ? w.cursor_row + 1 - visible : 0, std::min(w.first, w.cursor_row));
  }
  return w;
}

// What one paint draws with, shared by its rows.
struct Painter {
  gui::Window& window;
  const theme::Palette& palette;
  gui::Bounds bounds;
  float line_height = 0;
  bool focused = false;
  Range selection;
  std::size_t cursor = 0;
  // This and the other references point at values owned by paint, so a painter must not outlive
  // that call.
  const std::vector<Range>& chips;
  std::optional<Range> selected_chip;
  const std::vector<Code>& inline_code;

  void quad(gui::Bounds area, gui::Rgba color, gui::Corners<float> radii = {}) const {
    window.paint_quad(gui::Quad{area, radii, color, {}, {}});
  }

  // The editor's line numbers for `count` rows from `first`, with the band of the cursor's row.
  void gutter(float width, float rem_size, std::size_t first, std::size_t count, std::size_t cursor_row,
              const gui::Font& font, gui::TextSystem& text_system) const {
    quad({bounds.origin, {width, bounds.size.height}}, palette.sunken);
    quad({{bounds.left() + width, bounds.top()}, {1, bounds.size.height}}, palette.divider);
    window.push_content_mask(bounds);
    for (std::size_t i = 0; i < count; ++i) {
      const bool current = first + i == cursor_row;
      const float y = bounds.top() + line_height * static_cast<float>(i);
      // Spans the full width, gutter included, so it has to come after the gutter's background and
      // before the number and the row's text.
      if (focused && current) quad({{bounds.left(), y}, {bounds.size.width, line_height}}, palette.control);
      const gui::ShapedLine number = text_system.shape_line(std::to_string(first + i + 1), font, 0.75f * rem_size);
      // Right-aligns the number 0.625 rem inside the gutter: with a 40 px gutter, a 16 px rem and
      // a number 15 px wide, it starts at 15 px.
      window.paint_shaped_line(number, {bounds.left() + width - 0.625f * rem_size - number.width(), y}, line_height,
                               current ? palette.text : palette.text_subtle);
    }
    window.pop_content_mask();
  }

  // One row, bottom to top: code band and pills, chip pills, selection, text, caret.
  void row(const LaidOutLine& laid) const {
    const std::size_t end = laid.end();
    if (laid.block) {
      // Only the outer corners of a block are rounded, so the bands of its rows join into one
      // shape.
      const float top = laid.block->first ? 6.0f : 0.0f, bottom = laid.block->last ? 6.0f : 0.0f;
      quad({{bounds.left(), laid.y}, {bounds.size.width, laid.height}}, palette.control, {top, top, bottom, bottom});
    }
    for (const Code& span : inline_code) {
      // Span and row only need to overlap, so a span that wraps is drawn in each row it touches.
      if (span.start < end && laid.start < span.end) {
        quad(grow(laid.range_bounds(span.start, span.end), 0, 1, 0, -2), palette.control, gui::Corners<float>::all(4));
      }
    }
    for (const Range& chip : chips) {
      if (chip.start < end && laid.start < chip.end) {
        quad(grow(laid.range_bounds(chip.start, chip.end), 2, 1, 4, -2),
             selected_chip && *selected_chip == chip ? palette.brand : palette.accent_soft, gui::Corners<float>::all(4));
      }
    }
    // A selected chip shows by its pill colour and gets no band. The last test admits equality so
    // that a selection of just the line feed is seen: for a row over bytes 0 to 2 and a selection
    // from 2 to 3, the band is empty until it is widened below.
    if (focused && !selected_chip && selection.start < selection.end && laid.start < selection.end &&
        end >= selection.start) {
      gui::Bounds band = laid.range_bounds(selection.start, selection.end);
      // The selected line feed shows as a little more selection past the row's end.
      if (selection.end > end && !laid.soft_wrap) band.size.width += 4;
      quad(band, palette.selection);
    }
    window.paint_shaped_line(laid.shaped, {laid.x, laid.y}, line_height, palette.text);
    // At a soft wrap the caret belongs to the start of the next row.
    if (focused && selection.empty() && laid.start <= cursor && (cursor < end || (cursor == end && !laid.soft_wrap))) {
      gui::Bounds caret = laid.range_bounds(cursor, cursor);
      caret.size.width = 2;
      quad(caret, palette.text);
    }
  }
};

}  // namespace

void InputLine::paint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
  input_.update(app, [&](TextInputView& view, Cx& cx) {
    TextInput& model = view.model();
    const theme::Palette palette = theme::Palette::current(app);
    const bool dark = is_dark_surface(palette.surface);
    const float line = line_height_;
    const std::string& content = model.content();
    const std::size_t cursor = model.cursor();

    // Rows: the wrapped rows of an auto-growing input, else the lines of the text.
    const bool wraps = model.auto_grow.has_value();
    // A null result marks an input that does not wrap, and row_window then counts line feeds.
    const auto wrapped = wraps ? view.shared_rows(app.text_system(), font_, bounds.size.width, text_size_) : nullptr;
    // Only whole rows count: 110 px with 20 px rows shows 5. At least one row is shown, however
    // low the bounds.
    const std::size_t visible = model.variant == 3 || wraps
                                    ? std::max<std::size_t>(1, static_cast<std::size_t>(bounds.size.height / line))
                                    : std::max<std::size_t>(model.rows, 1);
    const RowWindow rows = row_window(model, wrapped.get(), visible);

    const Range selection = model.selection();
    const std::vector<Range> chips = model.chip_ranges();
    // A chip counts as selected only when the selection matches its range exactly, which is what
    // the first press of a deletion key sets up.
    const std::optional<Range> selected_chip =
        std::find(chips.begin(), chips.end(), selection) != chips.end() ? std::optional(selection) : std::nullopt;
    // Code is looked for only where it is drawn: in the composer, unmasked.
    const std::vector<Code> code = wraps && !model.masked ? find_code(content) : std::vector<Code>{};
    std::vector<Code> inline_code;
    std::copy_if(code.begin(), code.end(), std::back_inserter(inline_code), [](const Code& c) { return !c.block; });
    const std::vector<std::vector<SyntaxSpan>> syntax =
        model.variant == 3 ? view.syntax_spans(dark, rows.first, visible) : std::vector<std::vector<SyntaxSpan>>{};

    // Masking keeps every byte offset, so the shown text is measured with the content's offsets.
    const std::string masked = model.masked ? mask(content) : std::string();
    // The items below hold views into this text, so neither the content nor `masked` may change
    // before the rows are shaped.
    const std::string_view shown = model.masked ? std::string_view(masked) : std::string_view(content);

    const float gutter = model.variant == 3 ? gutter_width(rows.total, rem_size_) : 0.0f;
    const float text_left = bounds.left() + (model.variant == 3 ? gutter + 0.75f * rem_size_ : 0.0f);
    const gui::Bounds text_area{{text_left, bounds.top()}, {std::max(0.0f, bounds.right() - text_left), bounds.size.height}};

    std::vector<Item> items;
    if (wraps) {
      for (std::size_t i = rows.first; i < std::min(rows.total, rows.first + visible); ++i) {
        const Row& row = (*wrapped)[i];
        items.push_back({row.start, shown.substr(row.start, row.end - row.start), row.soft_wrap});
      }
    } else {
      items = lines_of(shown, rows.first, visible);
    }

    const RunColors colors{palette.text, palette.accent_text, palette.on_brand, palette.brand_text};
    const std::vector<SyntaxSpan> plain;
    std::vector<LaidOutLine> lines;
    lines.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      // The row's start decides for the whole row. Without wrapping `code` is empty, so no row
      // gets a block.
      const std::optional<Code> block = fenced_block(code, item.start);
      const gui::Font font = block ? code_font(font_) : font_;
      const std::size_t end = item.start + item.text.size();
      // The runs are worked out from offsets in the whole text, although only the row's slice is
      // shaped with them.
      const auto runs = styled_runs(item.start, end, font, colors, model.marked_range(), chips, selected_chip, inline_code,
                                    i < syntax.size() ? syntax[i] : plain);
      LaidOutLine laid;
      laid.shaped = app.text_system().shape_line(item.text, font, text_size_, runs);
      laid.start = item.start;
      laid.soft_wrap = item.soft_wrap;
      // Without wrapping the caret's row slides left so that the caret stays 2 px inside the right edge.
      float shift = 0;
      if (!wraps && item.start <= cursor && cursor <= end) {
        // In an area 200 px wide, a caret at 250 px gives a shift of 52 and so appears at 198. A
        // caret that already fits gives zero.
        shift = std::max(0.0f, laid.shaped.x_for_index(cursor - item.start) + 2 - text_area.size.width);
      }
      // Text in a block is inset by 8 px, while its band starts at the left edge of the bounds.
      laid.x = text_left + (block ? 8.0f : 0.0f) - shift;
      laid.y = bounds.top() + line * static_cast<float>(i);
      laid.width = text_area.right() - laid.x;
      laid.height = line;
      // A row is the block's first when both start at the same byte. It is the last when its line
      // ends here and the block does not reach past it; a soft-wrapped row still has more of its
      // line to come.
      if (block) laid.block = LaidOutLine::Block{item.start == block->start, !item.soft_wrap && block->end <= end};
      lines.push_back(std::move(laid));
    }

    const gui::InputPurpose purpose{model.masked, model.rows >= 2 || wraps};
    // The handler is made anew in each paint, together with the area the text now occupies.
    window.handle_input(view.focus_handle(), std::make_unique<Handler>(cx.entity(), window, purpose), text_area);

    const Painter painter{window,    palette, bounds,        line,       view.focus_handle().is_focused(window),
                          selection, cursor,  chips,         selected_chip, inline_code};
    // Drawn before the text, because the band of the cursor's row would otherwise cover it.
    if (model.variant == 3) painter.gutter(gutter, rem_size_, rows.first, items.size(), rows.cursor_row, font_, app.text_system());
    // Clips to the text area, so a row that slid left does not run over the line numbers.
    window.push_content_mask(text_area);
    for (const LaidOutLine& laid : lines) painter.row(laid);
    window.pop_content_mask();

    // Moving the lines away empties the vector, so this must follow the drawing.
    view.set_lines(std::move(lines));
    // Stores the limited row, so the next wheel turn starts from what is on screen.
    model.first_row = rows.first;
    model.row_count = rows.total;
    model.visible_rows = visible;
    model.row_height = line;
    // When the window did not follow the cursor, the cache already equals these values, so the
    // text need not be copied again.
    if (rows.followed) model.scroll_cache = ScrollCache{content, cursor, rows.total};
  });
}

}  // namespace tovrin_desktop::text_input
