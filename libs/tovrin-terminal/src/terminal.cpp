#include "tovrin-terminal/terminal.h"

#include "control_scanner.h"
#include "screen_parser.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <cstring>
#include <limits>
#include <vector>

// How the screen works around what the parser leaves out:
// - Scrollback: the parser hands every line that leaves the top of the normal grid to
//   `push_line` and asks for them back (`pop_line`) when the grid grows; the lines are kept here,
//   without their trailing blank cells, in a ring of at most `scrollback_limit` lines.
// - Faint text: the parser drops SGR 2 and 22. It keeps the font number of SGR 10-19 per cell,
//   which no program in practice uses, so the font number carries the faint flag instead: after
//   every SGR that touches intensity or font, the pen's font is set to 1 (faint) or 0.
// - Input modes: application cursor keys and bracketed paste are not readable from the parser,
//   but its key encoder follows them; asking it to encode the up key or a paste start shows them.
// - Replies to queries go nowhere: the shadow screen of the output reader answers them.

namespace tovrin_terminal {

namespace {

constexpr std::uint32_t right_half = 0xffffffffu;   // the parser's mark for the second cell of a wide character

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

Cell to_cell(const VTermScreenCell& source) {
  Cell cell;
  if (source.chars[0] == right_half) {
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

}  // namespace

// A scrollback cell: the parser's cell without the room for combining characters, which the
// few cells that have them keep in their line's `combined`.
struct StoredCell {
  std::uint32_t code = 0;
  VTermScreenCellAttrs attrs{};
  VTermColor fg{}, bg{};
  std::uint8_t width = 1;
  bool combined = false;
};

struct StoredLine {
  std::vector<StoredCell> cells;   // up to the last cell that is not blank
  std::vector<std::pair<std::uint16_t, std::array<std::uint32_t, VTERM_MAX_CHARS_PER_CELL>>> combined;

  // The parser's cell at `col`; `blank` past the cells kept.
  VTermScreenCell cell(std::size_t col, const VTermScreenCell& blank) const {
    if (col >= cells.size()) return blank;
    const StoredCell& stored = cells[col];
    VTermScreenCell out{};
    out.chars[0] = stored.code;
    if (stored.combined) {
      for (const auto& [at, chars] : combined)
        if (at == col) std::copy(chars.begin(), chars.end(), out.chars);
    }
    out.width = static_cast<char>(stored.width);
    out.attrs = stored.attrs;
    out.fg = stored.fg;
    out.bg = stored.bg;
    return out;
  }
};

struct Terminal::State {
  State(std::uint16_t rows, std::uint16_t cols) {
    vt = detail::make_parser(rows, cols, &State::output, this);
    screen = vterm_obtain_screen(vt.get());
    parser_state = vterm_obtain_state(vt.get());
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &State::set_property,
        .bell = nullptr,
        .resize = nullptr,
        .sb_pushline = &State::push_line,
        .sb_popline = &State::pop_line,
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
  }

  static void output(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<State*>(user);
    if (self->probing) self->probe.append(bytes, length);
  }

  static int set_property(VTermProp property, VTermValue* value, void* user) {
    auto* self = static_cast<State*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
    else if (property == VTERM_PROP_ALTSCREEN) self->alternate = value->boolean != 0;
    return 1;
  }

  static int push_line(int cols, const VTermScreenCell* cells, void* user) {
    auto* self = static_cast<State*>(user);
    self->store(self->slot_for_push(), std::span<const VTermScreenCell>(cells, static_cast<std::size_t>(cols)));
    return 1;
  }

  static int pop_line(int cols, VTermScreenCell* cells, void* user) {
    auto* self = static_cast<State*>(user);
    if (self->count == 0) return 0;
    --self->count;
    const StoredLine& line = self->lines[(self->first + self->count) % self->lines.size()];
    VTermScreenCell blank{};
    blank.width = 1;
    vterm_state_get_default_colors(self->parser_state, &blank.fg, &blank.bg);
    for (int col = 0; col < cols; ++col) cells[col] = line.cell(static_cast<std::size_t>(col), blank);
    self->offset = std::min(self->offset, self->count);
    return 1;
  }

  // The ring slot the next pushed line goes to: while the ring grows, the next new one (the ring
  // then starts at 0); once it is full, the oldest line's.
  StoredLine& slot_for_push() {
    const std::size_t position = first + count;
    if (lines.size() < scrollback_limit) {
      ++count;
      if (position < lines.size()) return lines[position];
      return lines.emplace_back();
    }
    if (count < scrollback_limit) {
      ++count;
      return lines[position % scrollback_limit];
    }
    StoredLine& oldest = lines[first];
    first = (first + 1) % scrollback_limit;
    return oldest;
  }

  // Keeps a line in a third of the parser's cell size; trailing blank cells are not kept.
  static void store(StoredLine& line, std::span<const VTermScreenCell> cells) {
    std::size_t used = cells.size();
    while (used > 0 && is_blank(cells[used - 1])) --used;
    line.cells.resize(used);
    line.combined.clear();
    for (std::size_t col = 0; col < used; ++col) {
      const VTermScreenCell& cell = cells[col];
      line.cells[col] = StoredCell{.code = cell.chars[0], .attrs = cell.attrs, .fg = cell.fg, .bg = cell.bg,
                                   .width = static_cast<std::uint8_t>(cell.width)};
      if (cell.chars[0] != 0 && cell.chars[0] != right_half && cell.chars[1] != 0) {
        line.cells[col].combined = true;
        line.combined.emplace_back(static_cast<std::uint16_t>(col), std::to_array(cell.chars));
      }
    }
  }

  static bool is_blank(const VTermScreenCell& cell) {
    return cell.chars[0] == 0 && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && cell.attrs.reverse == 0 &&
           cell.attrs.underline == 0 && cell.attrs.strike == 0;
  }

  // The scrollback line `index` counted from the oldest held.
  const StoredLine& line(std::size_t index) const { return lines[(first + index) % lines.size()]; }

  bool pen_faint() const {
    VTermValue value{};
    vterm_state_get_penattr(parser_state, VTERM_ATTR_FONT, &value);
    return value.number != 0;
  }

  std::string probe_key(void (*encode)(VTerm*)) {
    probing = true;
    probe.clear();
    encode(vt.get());
    probing = false;
    return probe;
  }

  std::optional<Cell> cell(std::size_t view_offset, Position position) const {
    int rows = 0, cols = 0;
    vterm_get_size(vt.get(), &rows, &cols);
    if (position.row >= rows || position.col >= cols) return std::nullopt;
    if (position.row < view_offset) {
      const StoredLine& held = line(count - view_offset + position.row);
      if (position.col >= held.cells.size()) return Cell{};   // blank, or beyond a narrower grid's line
      VTermScreenCell blank{};
      return to_cell(held.cell(position.col, blank));
    }
    VTermScreenCell source{};
    const VTermPos pos{.row = static_cast<int>(position.row - view_offset), .col = position.col};
    if (vterm_screen_get_cell(screen, pos, &source) == 0) return std::nullopt;
    return to_cell(source);
  }

  std::string text(std::size_t view_offset, Position start, Position end) const {
    std::string out;
    if (!(start < end)) return out;
    int rows = 0, cols = 0;
    vterm_get_size(vt.get(), &rows, &cols);
    std::string row_text;
    for (int row = start.row; row <= end.row && row < rows; ++row) {
      if (row > start.row) out += '\n';
      const int from = row == start.row ? start.col : 0;
      const int to = row == end.row ? std::min<int>(end.col, cols) : cols;
      row_text.clear();
      for (int col = from; col < to; ++col) {
        const auto found = cell(view_offset, Position{.row = static_cast<std::uint16_t>(row), .col = static_cast<std::uint16_t>(col)});
        if (!found || found->width == 0) continue;
        row_text += found->text.empty() ? std::string_view(" ") : std::string_view(found->text);
      }
      if (to == cols) row_text.erase(std::min(row_text.size(), row_text.find_last_not_of(' ') + 1));
      out += row_text;
    }
    return out;
  }

  detail::VTermPointer vt;
  VTermScreen* screen = nullptr;
  VTermState* parser_state = nullptr;
  detail::ControlScanner scanner;
  std::vector<StoredLine> lines;                      // ring of scrollback lines
  std::size_t first = 0;                              // index of the oldest line in the ring
  std::size_t count = 0;
  std::size_t offset = 0;
  bool cursor_visible = true;
  bool alternate = false;
  bool probing = false;
  std::string probe;
};

Terminal::Terminal(std::uint16_t rows, std::uint16_t cols) : state_(std::make_unique<State>(rows, cols)) {}
Terminal::~Terminal() = default;
Terminal::Terminal(Terminal&&) noexcept = default;
Terminal& Terminal::operator=(Terminal&&) noexcept = default;

void Terminal::resize(std::uint16_t rows, std::uint16_t cols) {
  vterm_set_size(state_->vt.get(), detail::at_least_one(rows), detail::at_least_one(cols));
  vterm_screen_flush_damage(state_->screen);
}

void Terminal::scroll(std::int64_t delta) {
  const auto current = static_cast<std::int64_t>(state_->offset);
  std::int64_t next = 0;
  if (__builtin_add_overflow(current, delta, &next)) next = delta > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  next = std::max<std::int64_t>(next, 0);
  state_->offset = std::min(static_cast<std::size_t>(next), state_->count);
}

void Terminal::process(std::string_view bytes) {
  State& state = *state_;
  VTerm* vt = state.vt.get();
  std::size_t fed = 0;
  state.scanner.scan(bytes, [&](const detail::ControlSequence& sequence, std::size_t end) {
    if (sequence.final() != 'm' || sequence.first_intermediate() != 0 || sequence.second_intermediate() != 0) return;
    // Cheap test first: most renditions (colours, bold, reset) leave the faint flag alone.
    const Rendition guess = read_rendition(sequence, false);
    if (!guess.touches) return;
    vterm_input_write(vt, bytes.data() + fed, end - 1 - fed);   // all but the final byte
    const Rendition rendition = read_rendition(sequence, state.pen_faint());
    vterm_input_write(vt, bytes.data() + end - 1, 1);
    static constexpr std::string_view faint_on = "\x1b[11m", faint_off = "\x1b[10m";
    const std::string_view fix = rendition.faint ? faint_on : faint_off;
    vterm_input_write(vt, fix.data(), fix.size());
    fed = end;
  });
  if (fed < bytes.size()) vterm_input_write(vt, bytes.data() + fed, bytes.size() - fed);
  vterm_screen_flush_damage(state.screen);
}

std::uint16_t Terminal::rows() const {
  int rows = 0, cols = 0;
  vterm_get_size(state_->vt.get(), &rows, &cols);
  return static_cast<std::uint16_t>(rows);
}

std::uint16_t Terminal::cols() const {
  int rows = 0, cols = 0;
  vterm_get_size(state_->vt.get(), &rows, &cols);
  return static_cast<std::uint16_t>(cols);
}

std::size_t Terminal::scrollback_offset() const { return state_->offset; }
std::size_t Terminal::scrollback_lines() const { return state_->count; }

std::optional<Cell> Terminal::cell(Position position) const { return state_->cell(state_->offset, position); }

Position Terminal::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(state_->parser_state, &pos);
  return Position{.row = static_cast<std::uint16_t>(pos.row), .col = static_cast<std::uint16_t>(pos.col)};
}

bool Terminal::cursor_visible() const { return state_->cursor_visible; }
bool Terminal::alternate_screen() const { return state_->alternate; }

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
