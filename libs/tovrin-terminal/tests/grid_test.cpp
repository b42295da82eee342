// The screen model's grids against the parser's own screen layer, which they replace: the same
// byte streams must leave the same cells, cursor and scrollback in both. One difference is
// meant and tested in terminal_test.cpp: writing over half of a wide character blanks its other
// half, where the parser's screen keeps a stray half.

#include "tovrin-terminal/terminal.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <string>
#include <variant>
#include <vector>

namespace tovrin_terminal {
namespace {

// The parser's own screen, keeping its scrolled-off lines the way its callbacks hand them over.
class ParserScreen {
 public:
  // The reset comes last because libvterm's screen has to be reset before it is used, and this way
  // the callbacks are already in place. The address of this object is registered as the callbacks'
  // user data, so the object must stay where it was built.
  ParserScreen(int rows, int cols) : vt_(vterm_new(rows, cols)) {
    // Without UTF-8 mode the multi-byte cases would be read as single 8-bit characters.
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // Static because libvterm keeps the pointer to this table instead of copying it.
    static const VTermScreenCallbacks callbacks = {.damage = nullptr, .moverect = nullptr, .movecursor = nullptr,
                                                   .settermprop = nullptr, .bell = nullptr, .resize = nullptr,
                                                   .sb_pushline = &push, .sb_popline = &pop};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // libvterm has no second buffer until this is enabled; without it the ?1049 cases would go on
    // writing to the normal screen.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  // The screen belongs to the VTerm and is freed with it, so screen_ needs no release of its own.
  ~ParserScreen() { vterm_free(vt_); }

  void write(const std::string& bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }
  void resize(int rows, int cols) {
    vterm_set_size(vt_, rows, cols);
    vterm_screen_flush_damage(screen_);
  }
  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{.row = row, .col = col}, &cell);
    return cell;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  // Oldest line first. Each line keeps the width the screen had when the line was scrolled off.
  const std::vector<std::vector<VTermScreenCell>>& lines() const { return lines_; }

 private:
  // The cells are copied because the array is only lent for the call. Dropping the oldest line
  // above the limit keeps the count comparable with the model's: 1100 numbered lines on 6 rows
  // push 1095, since the cursor ends on a row below the last one.
  static int push(int cols, const VTermScreenCell* cells, void* user) {
    auto* self = static_cast<ParserScreen*>(user);
    self->lines_.emplace_back(cells, cells + cols);
    if (self->lines_.size() > Terminal::scrollback_limit) self->lines_.erase(self->lines_.begin());
    return 1;
  }
  // Called when the screen grows and wants a line back, newest first; returning 0 says there is
  // none. A stored line that is too wide is cut to cols and the rest is lost with pop_back. One of
  // 6 cells restored to 12 columns gets 6 blank cells.
  static int pop(int cols, VTermScreenCell* cells, void* user) {
    auto* self = static_cast<ParserScreen*>(user);
    if (self->lines_.empty()) return 0;
    const auto& line = self->lines_.back();
    for (int col = 0; col < cols; ++col) {
      if (col < static_cast<int>(line.size())) {
        cells[col] = line[static_cast<std::size_t>(col)];
      } else {
        cells[col] = VTermScreenCell{};
        cells[col].width = 1;
        // A zeroed VTermColor means RGB black, so the default colours have to be set explicitly
        // for the padding to compare as a plain blank.
        vterm_state_get_default_colors(vterm_obtain_state(self->vt_), &cells[col].fg, &cells[col].bg);
      }
    }
    self->lines_.pop_back();
    return 1;
  }

  VTerm* vt_;
  VTermScreen* screen_;
  std::vector<std::vector<VTermScreenCell>> lines_;
};

// The default flags are tested first because libvterm sets them on top of an indexed or RGB
// colour, which would otherwise be reported as an explicit one.
Color color_of(const VTermColor& color) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&color) || VTERM_COLOR_IS_DEFAULT_BG(&color)) return Color{};
  if (VTERM_COLOR_IS_INDEXED(&color)) return Color{.kind = Color::Kind::Indexed, .index = color.indexed.idx};
  return Color{.kind = Color::Kind::Rgb, .red = color.rgb.red, .green = color.rgb.green, .blue = color.rgb.blue};
}

// What the model shows for a cell of the parser's screen.
std::string describe(const VTermScreenCell& cell) {
  std::string out;
  // libvterm marks the column after a wide character with this value. Both overloads return the
  // same words for it, so its colours and attributes take no part in the comparison.
  if (cell.chars[0] == 0xffffffffu) return "[right half]";
  // A zero ends the list of code points early; an empty cell has zero first and so adds no "U+"
  // part.
  for (std::uint32_t code : cell.chars) {
    if (code == 0) break;
    out += "U+" + std::to_string(code) + " ";
  }
  const Color fg = color_of(cell.fg), bg = color_of(cell.bg);
  out += "w" + std::to_string(cell.width == 2 ? 2 : 1) + " fg" + std::to_string(int(fg.kind)) + "/" +
         std::to_string(fg.index) + "/" + std::to_string(fg.red) + " bg" + std::to_string(int(bg.kind)) + "/" +
         std::to_string(bg.index) + "/" + std::to_string(bg.red);
  if (cell.attrs.bold) out += " bold";
  if (cell.attrs.italic) out += " italic";
  if (cell.attrs.underline) out += " underline";
  if (cell.attrs.reverse) out += " inverse";
  return out;
}

// Has to build exactly the same layout as the overload above, since the test compares the two
// strings. Code points are written in decimal in both, so 'A' is "U+65".
std::string describe(const Cell& cell) {
  if (cell.width == 0) return "[right half]";
  std::string out;
  // Back to code points, to compare with the parser's cells.
  for (std::size_t at = 0; at < cell.text.size();) {
    const auto lead = static_cast<unsigned char>(cell.text[at]);
    // The lead byte gives the length and, once masked, the top bits. For ed 95 9c the length is 3
    // and the mask 0x0f: 0x0d, then 0x355, then 0xd55c, printed as 54620. This relies on cell.text
    // holding whole UTF-8 sequences.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (std::size_t index = 1; index < length; ++index)
      code = (code << 6) | (static_cast<unsigned char>(cell.text[at + index]) & 0x3f);
    out += "U+" + std::to_string(code) + " ";
    at += length;
  }
  out += "w" + std::to_string(cell.width) + " fg" + std::to_string(int(cell.foreground.kind)) + "/" +
         std::to_string(cell.foreground.index) + "/" + std::to_string(cell.foreground.red) + " bg" +
         std::to_string(int(cell.background.kind)) + "/" + std::to_string(cell.background.index) + "/" +
         std::to_string(cell.background.red);
  if (cell.bold) out += " bold";
  if (cell.italic) out += " italic";
  if (cell.underline) out += " underline";
  if (cell.inverse) out += " inverse";
  return out;
}

// A change of size between two writes. A case is a list of these and of byte strings, applied in
// order.
struct Resize {
  int rows, cols;
};
using Step = std::variant<std::string, Resize>;

std::string numbered_lines(int first, int last, const char* colour) {
  std::string out;
  for (int line = first; line <= last; ++line) out += std::string(colour) + "line " + std::to_string(line) + "\x1b[0m\r\n";
  return out;
}

// Feeds the same steps to the model and to the parser's screen, both starting at 6 rows by 10
// columns, and compares them once after the last step.
TEST(Grid, MatchesTheParsersOwnScreen) {
  // In InsertAndDeleteCharacters, for example, row 0 goes from "abcdefghij" to "abXYcdefgh" and
  // then, with three characters deleted from column 2, to "acdefgh". Reset splits its literal
  // because a \x escape would take the following c as another hex digit.
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"ColouredScrolling", {numbered_lines(1, 40, "\x1b[1;32;44m")}},
      {"PastTheScrollbackLimit", {numbered_lines(1, 1100, "\x1b[31m")}},
      {"InsertAndDeleteCharacters", {"abcdefghij\x1b[1;3H\x1b[2@XY\x1b[1;2H\x1b[3P\x1b[2;1Hklmno\x1b[2;2H\x1b[4X"}},
      {"InsertMode", {"abcdef\x1b[4h\x1b[1;2HXY\x1b[4l"}},
      {"InsertAndDeleteLinesInARegion",
       {numbered_lines(1, 6, ""), "\x1b[2;5r\x1b[3;1H\x1b[2L\x1b[4;1H\x1b[1M\x1b[r"}},
      {"RegionScrollingUpAndDown",
       {numbered_lines(1, 6, ""), "\x1b[2;5r\x1b[5;1H\r\n\r\nnew\x1b[2;1H\x1bM\x1bMtop\x1b[r\x1b[2S\x1b[1T"}},
      {"RegionFromTheTopFeedsTheScrollback", {"\x1b[1;4r\x1b[4;1H", numbered_lines(1, 9, "\x1b[35m"), "\x1b[r"}},
      {"ReverseIndexAtTheTop", {numbered_lines(1, 4, ""), "\x1b[H\x1bM\x1bMup"}},
      {"ErasesTakeThePensBackground",
       {"\x1b[44m\x1b[2J\x1b[3;3Hmiddle text\x1b[1;5H\x1b[K\x1b[2;4H\x1b[1K\x1b[41m\x1b[5;1H\x1b[J\x1b[0m"}},
      {"SelectiveErase", {"\x1b[1\"qKEEP\x1b[0\"qgone\x1b[1;1H\x1b[?K\x1b[2;1H\x1b[1\"qX\x1b[0\"q\x1b[?2J"}},
      {"AlternateScreen", {"normal text\r\n\x1b[?1049hALT\x1b[2;2Hmore", "\x1b[?1049lback"}},
      {"AlternateScreenStartsBlank", {"before\x1b[?1049h", "\x1b[?1049l\x1b[?1049h"}},
      {"AlternateScreenDoesNotScrollBack", {"\x1b[?1049h", numbered_lines(1, 20, ""), "\x1b[?1049l"}},
      {"WideCharacters", {"\xed\x95\x9c\xea\xb8\x80 abc \x1b[1;10H\xed\x95\x9c\x1b[2;3H\xea\xb8\x80"}},
      {"CombiningCharacters", {"e\xcc\x81 a\xcc\x88\xcc\x81"}},
      {"TabsAndBackspace", {"a\tb\x08\x08c\r\n\t\t\tz"}},
      {"ScreenAlignment", {"\x1b#8"}},
      {"Reset", {"junk\x1b[31mred", "\x1b" "c", "after"}},
      {"LeftAndRightMargins", {numbered_lines(1, 6, ""), "\x1b[?69h\x1b[2;6s\x1b[1;5r\x1b[5;3H\r\n\r\nxy\x1b[?69l\x1b[r"}},
      {"ShrinkAndGrow",
       {numbered_lines(1, 12, "\x1b[33m"), Resize{4, 6}, "more\r\n", Resize{10, 12}, Resize{3, 20}, Resize{8, 8}}},
      {"ResizeOnTheAlternateScreen",
       {numbered_lines(1, 5, ""), "\x1b[?1049hfull screen", Resize{3, 5}, Resize{9, 11}, "\x1b[?1049l", Resize{6, 9}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int rows = 6, cols = 10;
    Terminal terminal(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
    ParserScreen parser(rows, cols);
    for (const Step& step : c.steps) {
      if (const auto* bytes = std::get_if<std::string>(&step)) {
        terminal.process(*bytes);
        parser.write(*bytes);
      } else {
        const Resize resize = std::get<Resize>(step);
        // The loops below run over the final size, so rows and cols follow the resize.
        rows = resize.rows;
        cols = resize.cols;
        terminal.resize(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols));
        parser.resize(rows, cols);
      }
    }
    // Sizes are asserted, not just expected, because the loops below address cells by them.
    ASSERT_EQ(terminal.rows(), rows);
    ASSERT_EQ(terminal.cols(), cols);
    const VTermPos cursor = parser.cursor();
    EXPECT_EQ(terminal.cursor(), (Position{.row = static_cast<std::uint16_t>(cursor.row),
                                           .col = static_cast<std::uint16_t>(cursor.col)}));
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < cols; ++col) {
        const auto cell = terminal.cell(Position{.row = static_cast<std::uint16_t>(row), .col = static_cast<std::uint16_t>(col)});
        ASSERT_TRUE(cell);
        EXPECT_EQ(describe(*cell), describe(parser.cell(row, col))) << "row " << row << " col " << col;
      }
    }
    const auto& lines = parser.lines();
    // A different count would put other lines on row 0 below, so the test stops here.
    ASSERT_EQ(terminal.scrollback_lines(), lines.size());
    for (std::size_t index = 0; index < lines.size(); ++index) {
      // The first call goes all the way down to the live screen, so that the second counts from a
      // known place. With 3 lines, index 0 scrolls back 3 and index 2 scrolls back 1.
      terminal.scroll(std::numeric_limits<std::int64_t>::min());
      terminal.scroll(static_cast<std::int64_t>(lines.size() - index));   // line `index` on row 0
      const auto& line = lines[index];
      // After a resize a stored line can be wider or narrower than the grid; only the columns both
      // have are compared.
      for (std::size_t col = 0; col < line.size() && col < static_cast<std::size_t>(cols); ++col) {
        const auto cell = terminal.cell(Position{.row = 0, .col = static_cast<std::uint16_t>(col)});
        ASSERT_TRUE(cell);
        // Two cells without text count as equal here whatever their colours.
        if (line[col].chars[0] == 0 && cell->text.empty()) continue;   // blanks past a line's end
        EXPECT_EQ(describe(*cell), describe(line[col])) << "scrollback line " << index << " col " << col;
      }
    }
  }
}

}  // namespace
}  // namespace tovrin_terminal
