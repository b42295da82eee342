#include "tovrin-terminal/terminal.h"

#include "control_scanner.h"
#include "grid.h"

#include <algorithm>
#include <limits>
#include <string_view>

// How the screen works around what the parser leaves out:
// - The grids and the scrollback are ours (grid.h), over the parser's state layer.
// - Faint text: the parser drops SGR 2 and 22. It keeps the font number of SGR 10-19 in the pen,
//   which no program in practice uses, so the font number carries the faint flag instead: after
//   every SGR that touches intensity or font, the pen's font is set to 1 (faint) or 0.
// - Input modes: application cursor keys and bracketed paste are not readable from the parser,
//   but its key encoder follows them; asking it to encode the up key or a paste start shows them.
// - Erasing the saved lines (ESC [ 3 J, as shells' "clear" sends it) is ignored by the parser;
//   the scrollback is ours, so the control scanner finds the sequence and the screen drops it.
// - Replies to queries go nowhere: the shadow screen of the output reader answers them.

namespace tovrin_terminal {

namespace {

void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  } else if (code < 0x110000) {
    out.push_back(static_cast<char>(0xf0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
  }
}

Color to_color(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return Color{};
  if (VTERM_COLOR_IS_INDEXED(&color)) return Color{.kind = Color::Kind::Indexed, .index = color.indexed.idx};
  return Color{.kind = Color::Kind::Rgb, .red = color.rgb.red, .green = color.rgb.green, .blue = color.rgb.blue};
}

Cell to_cell(const detail::GridCell& source) {
  Cell cell;
  if (source.chars[0] == detail::right_half) {
    cell.width = 0;
  } else {
    for (std::uint32_t code : source.chars) {
      if (code == 0) break;
      append_utf8(cell.text, code);
    }
    cell.width = source.width == 2 ? 2 : 1;
  }
  cell.foreground = to_color(source.fg);
  cell.background = to_color(source.bg);
  cell.bold = source.attrs.bold != 0;
  cell.italic = source.attrs.italic != 0;
  cell.underline = source.attrs.underline != 0;
  cell.inverse = source.attrs.reverse != 0;
  cell.dim = source.attrs.font != 0;
  return cell;
}

// Whether a graphic-rendition sequence can change intensity or font, and the faint state after
// it, starting from `faint`. Extended colours (38, 48 and 58 with 5;n or 2;r;g;b) are stepped
// over so that their numbers are not read as attributes.
struct Rendition {
  bool touches = false;
  bool faint = false;
};

Rendition read_rendition(const detail::ControlSequence& sequence, bool faint) {
  Rendition rendition{.faint = faint};
  const std::size_t count = sequence.parameter_count();   // none: a reset, font 0 and not faint
  for (std::size_t index = 0; index < count; ++index) {
    const auto parameter = sequence.parameter(index);
    if (parameter.size() != 1) continue;   // colon forms carry their own sub-parameters
    const std::uint16_t value = parameter[0];
    if (value == 38 || value == 48 || value == 58) {
      if (index + 1 < count && sequence.parameter(index + 1).size() == 1) {
        const std::uint16_t form = sequence.parameter(index + 1)[0];
        if (form == 5) index += 2;
        else if (form == 2) index += 4;
      }
      continue;
    }
    if (value == 0) {
      rendition.faint = false;
    } else if (value == 2) {
      rendition.touches = true;
      rendition.faint = true;
    } else if (value == 22) {
      rendition.touches = true;
      rendition.faint = false;
    } else if (value >= 10 && value <= 19) {
      rendition.touches = true;
    }
  }
  return rendition;
}

// ESC [ 3 J: erase in display, saved lines. The parser reads only the first parameter of an
// erase and so do we.
bool erases_saved_lines(const detail::ControlSequence& sequence) {
  if (sequence.final() != 'J' || sequence.first_intermediate() != 0 || sequence.second_intermediate() != 0) return false;
  if (sequence.parameter_count() == 0) return false;
  const auto first = sequence.parameter(0);
  return first.size() == 1 && first[0] == 3;
}

}  // namespace

struct Terminal::State {
  State(std::uint16_t rows, std::uint16_t cols) : grid(rows, cols, scrollback_limit, &State::output, this) {}

  static void output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<State*>(user);
    if (self->probing) self->probe.append(bytes, length);
  }

  bool pen_faint() const {
    VTermValue value{};
    vterm_state_get_penattr(grid.state(), VTERM_ATTR_FONT, &value);
    return value.number != 0;
  }

  std::string probe_key(void (*encode)(VTerm*)) {
    probing = true;
    probe.clear();
    encode(grid.vt());
    probing = false;
    return probe;
  }

  // Lines pulled back by a resize leave fewer to scroll through.
  void clamp_offset() { offset = std::min(offset, grid.scrollback_lines()); }

  std::optional<Cell> cell(std::size_t view_offset, Position position) const {
    if (position.row >= grid.rows() || position.col >= grid.cols()) return std::nullopt;
    if (position.row < view_offset) {
      const detail::Row& held = grid.scrollback_line(grid.scrollback_lines() - view_offset + position.row);
      if (position.col >= held.size()) return Cell{};   // beyond a line that left a narrower grid
      return to_cell(held[position.col]);
    }
    return to_cell(grid.row(static_cast<int>(position.row - view_offset))[position.col]);
  }

  std::string text(std::size_t view_offset, Position start, Position end) const {
    std::string out;
    if (!(start < end)) return out;
    const int rows = grid.rows(), cols = grid.cols();
    std::string row_text;
    for (int row = start.row; row <= end.row && row < rows; ++row) {
      if (row > start.row) out += '\n';
      const int from = row == start.row ? start.col : 0;
      const int to = row == end.row ? std::min<int>(end.col, cols) : cols;
      row_text.clear();
      for (int col = from; col < to; ++col) {
        const auto found = cell(view_offset, Position{.row = static_cast<std::uint16_t>(row),
                                                      .col = static_cast<std::uint16_t>(col)});
        if (!found || found->width == 0) continue;
        row_text += found->text.empty() ? std::string_view(" ") : std::string_view(found->text);
      }
      if (to == cols) row_text.erase(row_text.find_last_not_of(' ') + 1);
      out += row_text;
    }
    return out;
  }

  detail::Grid grid;
  detail::ControlScanner scanner;
  std::size_t offset = 0;
  bool probing = false;
  std::string probe;
};

Terminal::Terminal(std::uint16_t rows, std::uint16_t cols) : state_(std::make_unique<State>(rows, cols)) {}
Terminal::~Terminal() = default;
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;

void Terminal::resize(std::uint16_t rows, std::uint16_t cols) {
  state_->grid.resize(rows, cols);
  state_->clamp_offset();
}

void Terminal::scroll(std::int64_t delta) {
  const auto current = static_cast<std::int64_t>(state_->offset);
  std::int64_t next = 0;
  if (__builtin_add_overflow(current, delta, &next)) next = delta > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  next = std::max<std::int64_t>(next, 0);
  state_->offset = std::min(static_cast<std::size_t>(next), state_->grid.scrollback_lines());
}

void Terminal::process(std::string_view bytes) {
  State& state = *state_;
  detail::Grid& grid = state.grid;
  std::size_t fed = 0;
  state.scanner.scan(bytes, [&](const detail::ControlSequence& sequence, std::size_t end) {
    if (erases_saved_lines(sequence)) {
      // Lines that scroll off before the sequence go with the rest; those after it stay.
      grid.write(bytes.data() + fed, end - fed);
      grid.clear_scrollback();
      state.clamp_offset();
      fed = end;
      return;
    }
    if (sequence.final() != 'm' || sequence.first_intermediate() != 0 || sequence.second_intermediate() != 0) return;
    // Cheap test first: most renditions (colours, bold, reset) leave the faint flag alone.
    if (!read_rendition(sequence, false).touches) return;
    grid.write(bytes.data() + fed, end - 1 - fed);   // all but the final byte
    const Rendition rendition = read_rendition(sequence, state.pen_faint());
    grid.write(bytes.data() + end - 1, 1);
    static constexpr std::string_view faint_on = "\x1b[11m", faint_off = "\x1b[10m";
    const std::string_view fix = rendition.faint ? faint_on : faint_off;
    grid.write(fix.data(), fix.size());
    fed = end;
  });
  if (fed < bytes.size()) grid.write(bytes.data() + fed, bytes.size() - fed);
}

std::uint16_t Terminal::rows() const { return static_cast<std::uint16_t>(state_->grid.rows()); }
std::uint16_t Terminal::cols() const { return static_cast<std::uint16_t>(state_->grid.cols()); }
std::size_t Terminal::scrollback_offset() const { return state_->offset; }
std::size_t Terminal::scrollback_lines() const { return state_->grid.scrollback_lines(); }

std::optional<Cell> Terminal::cell(Position position) const { return state_->cell(state_->offset, position); }

Position Terminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_->grid.state(), &pos);
  return Position{.row = static_cast<std::uint16_t>(pos.row), .col = static_cast<std::uint16_t>(pos.col)};
}

bool Terminal::cursor_visible() const { return state_->grid.cursor_visible(); }
bool Terminal::alternate_screen() const { return state_->grid.alternate(); }

bool Terminal::application_cursor_keys() const {
  return state_->probe_key([](VTerm* vt) { vterm_keyboard_key(vt, VTERM_KEY_UP, VTERM_MOD_NONE); }) == "\x1bOA";
}

bool Terminal::bracketed_paste() const {
  return !state_->probe_key([](VTerm* vt) { vterm_keyboard_start_paste(vt); }).empty();
}

std::string Terminal::text(Position start, Position end) const { return state_->text(state_->offset, start, end); }

std::string Terminal::contents() const {
  return state_->text(0, Position{}, Position{.row = static_cast<std::uint16_t>(rows() - 1), .col = cols()});
}

}  // namespace tovrin_terminal
