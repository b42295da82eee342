/*
 * Feeds byte strings with escape sequences to a Terminal and checks the grid, cursor, modes and
 * scrollback they leave behind. No child process takes part. Results are read back through cell_at
 * for one cell's text, width and attributes, or through row_text for a whole line. Parser state
 * lasts from one process call to the next, which some tests use to split a sequence or a
 * character. After scroll, row 0 is the top of the view looked back to, not of the live grid.
 */
#include "tovrin-terminal/terminal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tovrin_terminal {
namespace {

using namespace std::string_literals;

Cell cell_at(const Terminal& terminal, std::uint16_t row, std::uint16_t col) {
  auto cell = terminal.cell(Position{.row = row, .col = col});
  // A missing cell is recorded as a failure and the test goes on with a default cell, so the
  // optional is never read while empty.
  EXPECT_TRUE(cell) << row << "," << col;
  return cell.value_or(Cell{});
}

// The end column is exclusive, so cols() takes in the last cell. Trailing blanks are dropped: a
// row written as "shell$ " reads "shell$".
std::string row_text(const Terminal& terminal, std::uint16_t row) {
  return terminal.text(Position{.row = row, .col = 0}, Position{.row = row, .col = terminal.cols()});
}

}  // namespace

// Stands outside the unnamed namespace because GoogleTest finds PrintTo by argument-dependent
// lookup in the namespace of Cell. The int casts print the values as numbers.
void PrintTo(const Cell& cell, std::ostream* out) {
  *out << "Cell{\"" << cell.text << "\" width " << int(cell.width) << " fg " << int(cell.foreground.kind) << "/"
       << int(cell.foreground.index) << " bg " << int(cell.background.kind) << "/" << int(cell.background.index)
       << (cell.bold ? " bold" : "") << (cell.dim ? " dim" : "") << (cell.inverse ? " inverse" : "") << "}";
}

namespace {

Color indexed(std::uint8_t index) { return Color{.kind = Color::Kind::Indexed, .index = index}; }

TEST(Terminal, StartsEmptyWithTheCursorHome) {
  Terminal terminal(24, 80);
  EXPECT_EQ(terminal.rows(), 24);
  EXPECT_EQ(terminal.cols(), 80);
  EXPECT_EQ(terminal.cursor(), Position{});
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_FALSE(terminal.alternate_screen());
  EXPECT_FALSE(terminal.application_cursor_keys());
  EXPECT_FALSE(terminal.bracketed_paste());
  EXPECT_EQ(terminal.scrollback_lines(), 0u);
  EXPECT_EQ(cell_at(terminal, 0, 0), Cell{});
  // Valid rows are 0 to 23 and columns 0 to 79, so the first index past each edge gives no cell.
  EXPECT_FALSE(terminal.cell(Position{.row = 24, .col = 0}));
  EXPECT_FALSE(terminal.cell(Position{.row = 0, .col = 80}));
}

TEST(Terminal, KeepsColoursAndAttributesPerCell) {
  Terminal terminal(4, 20);
  // A recorded `ls --color` line, a 256-colour prompt and a true-colour word.
  terminal.process("\x1b[0m\x1b[01;34mbin\x1b[0m  \x1b[38;5;208;48;5;17mP\x1b[0m"
                   "\x1b[38;2;1;2;3;4;3mR\x1b[7mI\x1b[27;2mD\x1b[22mN");
  const Cell bin = cell_at(terminal, 0, 0);
  EXPECT_EQ(bin.text, "b");
  EXPECT_TRUE(bin.bold);
  // 34 is 30 plus palette index 4. Bold is kept as a separate flag and does not move the colour to
  // its bright variant.
  EXPECT_EQ(bin.foreground, indexed(4));
  EXPECT_EQ(bin.background, Color{});
  // An untouched cell equals Cell{}, while a written space has " " as its text, so the two compare
  // as different.
  Cell space;
  space.text = " ";
  EXPECT_EQ(cell_at(terminal, 0, 3), space);   // a written space after a reset, in default colours
  const Cell prompt = cell_at(terminal, 0, 5);
  EXPECT_EQ(prompt.foreground, indexed(208));
  EXPECT_EQ(prompt.background, indexed(17));
  EXPECT_FALSE(prompt.bold);
  // In 38;2;1;2;3;4;3 the first five numbers form the colour. The remaining 4 and 3 are then read
  // as underline and italic.
  const Cell rgb = cell_at(terminal, 0, 6);
  EXPECT_EQ(rgb.foreground, (Color{.kind = Color::Kind::Rgb, .red = 1, .green = 2, .blue = 3}));
  EXPECT_TRUE(rgb.underline);
  EXPECT_TRUE(rgb.italic);
  EXPECT_FALSE(rgb.dim) << "the 2 of 38;2 is a colour form, not faint";
  EXPECT_TRUE(cell_at(terminal, 0, 7).inverse);
  const Cell faint = cell_at(terminal, 0, 8);
  EXPECT_FALSE(faint.inverse);
  EXPECT_TRUE(faint.dim);
  EXPECT_FALSE(cell_at(terminal, 0, 9).dim);
  EXPECT_EQ(row_text(terminal, 0), "bin  PRIDN");
}

TEST(Terminal, FaintFollowsEveryWayOfSettingAndClearingIt) {
  // Parameters count as whole numbers, so the 2 in 12 must neither set nor clear faint. The
  // literals break between \x1b and 7 or 8 because a hex escape would take the digit as its own.
  const struct {
    const char* name;
    std::string bytes;
    bool dim;
  } cases[] = {
      {"Faint", "\x1b[2mX", true},
      {"FaintWithColour", "\x1b[31;2mX", true},
      {"BoldAndFaint", "\x1b[1;2mX", true},
      {"ResetAfterFaint", "\x1b[2;0mX", false},
      {"EmptyReset", "\x1b[2m\x1b[mX", false},
      {"NormalIntensity", "\x1b[2m\x1b[22mX", false},
      {"ColourKeepsFaint", "\x1b[2m\x1b[32mX", true},
      {"FontSelectionIsNotFaint", "\x1b[12mX", false},
      {"FontSelectionKeepsFaint", "\x1b[2m\x1b[12mX", true},
      {"SplitSequence", "\x1b[2", true},
      {"SavedAndRestoredPen", "\x1b[2m\x1b" "7\x1b[0m\x1b" "8X", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal terminal(2, 10);
    terminal.process(c.bytes);
    // The first call ended before the final "m". The sequence takes effect only if the parser
    // remembers the open "2" until this call.
    if (std::string(c.name) == "SplitSequence") terminal.process("mX");
    EXPECT_EQ(cell_at(terminal, 0, 0).text, "X");
    EXPECT_EQ(cell_at(terminal, 0, 0).dim, c.dim);
  }
}

TEST(Terminal, WideCharactersTakeTwoCells) {
  Terminal terminal(2, 10);
  // "한글" split inside the second character's UTF-8 bytes.
  const std::string hangul = "\xed\x95\x9c\xea\xb8\x80" "a";
  // Four bytes are the whole first character and the first byte of the second, which must wait for
  // its other two.
  terminal.process(hangul.substr(0, 4));
  terminal.process(hangul.substr(4));
  EXPECT_EQ(cell_at(terminal, 0, 0).text, "\xed\x95\x9c");
  EXPECT_EQ(cell_at(terminal, 0, 0).width, 2);
  // The right half is a cell of its own with width 0 and no text. Two wide characters therefore
  // fill columns 0 to 3 and "a" lands in column 4.
  EXPECT_EQ(cell_at(terminal, 0, 1).width, 0);
  EXPECT_EQ(cell_at(terminal, 0, 1).text, "");
  EXPECT_EQ(cell_at(terminal, 0, 2).text, "\xea\xb8\x80");
  EXPECT_EQ(cell_at(terminal, 0, 4).text, "a");
  EXPECT_EQ(terminal.cursor(), (Position{.row = 0, .col = 5}));
  EXPECT_EQ(row_text(terminal, 0), "한글a");
  // A wide character that does not fit in the last column wraps to the next row.
  terminal.process("\x1b[1;10H\xed\x95\x9c");
  // Sequence positions count from 1, so 1;10 is column 9, the last of ten, with room for only one
  // half.
  EXPECT_EQ(cell_at(terminal, 1, 0).width, 2);
}

TEST(Terminal, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
  Terminal terminal(2, 10);
  // The characters cover columns 0-1 and 2-3. The x hits the left half of the first, the y the
  // right half of the second, so both directions are covered.
  terminal.process("\xed\x95\x9c\xea\xb8\x80\x1b[1;1Hx\x1b[1;4Hy");
  EXPECT_EQ(cell_at(terminal, 0, 0).text, "x");
  EXPECT_EQ(cell_at(terminal, 0, 0).width, 1);
  EXPECT_EQ(cell_at(terminal, 0, 1).width, 1) << "no stray right half";
  EXPECT_EQ(cell_at(terminal, 0, 1).text, "");
  EXPECT_EQ(cell_at(terminal, 0, 2).text, "") << "the left half of the second character is gone";
  EXPECT_EQ(cell_at(terminal, 0, 3).text, "y");
  // Blank cells between written ones read as spaces; only those at the end of a row are dropped.
  EXPECT_EQ(row_text(terminal, 0), "x  y");
}

TEST(Terminal, AlternateScreenKeepsTheNormalGrid) {
  Terminal terminal(3, 10);
  terminal.process("shell$ ");
  terminal.process("\x1b[?1049h\x1b[?25l\x1b[?1h\x1b[H\x1b[2Jvim");
  EXPECT_TRUE(terminal.alternate_screen());
  EXPECT_FALSE(terminal.cursor_visible());
  EXPECT_TRUE(terminal.application_cursor_keys());
  EXPECT_EQ(row_text(terminal, 0), "vim");
  EXPECT_EQ(terminal.cursor(), (Position{.row = 0, .col = 3}));
  terminal.process("\x1b[?1l\x1b[?25h\x1b[?1049l");
  EXPECT_FALSE(terminal.alternate_screen());
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_FALSE(terminal.application_cursor_keys());
  EXPECT_EQ(row_text(terminal, 0), "shell$");
  // The cursor returns to column 7, after the written space that row_text leaves out.
  EXPECT_EQ(terminal.cursor(), (Position{.row = 0, .col = 7}));
}

TEST(Terminal, BracketedPasteFollowsTheChild) {
  Terminal terminal(2, 10);
  terminal.process("\x1b[?2004h");
  EXPECT_TRUE(terminal.bracketed_paste());
  terminal.process("\x1b[?2004l");
  EXPECT_FALSE(terminal.bracketed_paste());
}

// Both ends are included. Each line ends in CR LF, so the cursor comes to rest on an empty row and
// n lines need n + 1 rows: 50 lines on a 5-row grid push 46 out.
std::string numbered_lines(int first, int last) {
  std::string out;
  for (int line = first; line <= last; ++line) out += "line " + std::to_string(line) + "\r\n";
  return out;
}

TEST(Terminal, ScrollbackHoldsTheLastThousandLines) {
  Terminal terminal(5, 20);
  terminal.process(numbered_lines(1, 1500));
  // 1,500 lines and an empty last row: 1,496 lines left the 5-row grid, the newest 1,000 are kept.
  EXPECT_EQ(terminal.scrollback_lines(), 1000u);
  EXPECT_EQ(row_text(terminal, 0), "line 1497");
  EXPECT_EQ(terminal.cursor(), (Position{.row = 4, .col = 0}));

  terminal.scroll(2);
  EXPECT_EQ(terminal.scrollback_offset(), 2u);
  EXPECT_EQ(row_text(terminal, 0), "line 1495");
  EXPECT_EQ(row_text(terminal, 1), "line 1496");
  EXPECT_EQ(row_text(terminal, 2), "line 1497");

  terminal.scroll(1'000'000);
  EXPECT_EQ(terminal.scrollback_offset(), 1000u);
  EXPECT_EQ(row_text(terminal, 0), "line 497");
  // The offset already stands at 1000, so adding the largest value before limiting it would
  // overflow.
  terminal.scroll(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(terminal.scrollback_offset(), 1000u);
  terminal.scroll(-5'000);
  EXPECT_EQ(terminal.scrollback_offset(), 0u);
  // The smallest value has no positive counterpart, so code that negates it would overflow.
  terminal.scroll(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(terminal.scrollback_offset(), 0u);
}

TEST(Terminal, ScrollbackKeepsColours) {
  Terminal terminal(2, 10);
  terminal.process("\x1b[31mred\x1b[0m\r\nb\r\nc");
  ASSERT_EQ(terminal.scrollback_lines(), 1u);
  terminal.scroll(1);
  EXPECT_EQ(cell_at(terminal, 0, 0).foreground, indexed(1));
  EXPECT_EQ(row_text(terminal, 0), "red");
  EXPECT_EQ(row_text(terminal, 1), "b");
}

TEST(Terminal, ResizeMovesLinesBetweenGridAndScrollback) {
  Terminal terminal(4, 10);
  terminal.process("a\r\nb\r\nc\r\nd");
  // Shrinking by two rows pushes "a" and "b" out at the top. The cursor stays behind "d", which
  // moves from row 3 to row 1.
  terminal.resize(2, 10);
  EXPECT_EQ(terminal.rows(), 2);
  EXPECT_EQ(terminal.scrollback_lines(), 2u);
  EXPECT_EQ(row_text(terminal, 0), "c");
  EXPECT_EQ(terminal.cursor(), (Position{.row = 1, .col = 1}));
  terminal.scroll(2);
  // Growth takes both saved lines back, so the offset of 2 must fall to 0 with them.
  terminal.resize(4, 10);
  EXPECT_EQ(terminal.scrollback_lines(), 0u);
  EXPECT_EQ(terminal.scrollback_offset(), 0u) << "the offset never exceeds the lines held";
  EXPECT_EQ(row_text(terminal, 0), "a");
  EXPECT_EQ(terminal.cursor(), (Position{.row = 3, .col = 1}));
  // A size of zero is raised to one row and one column.
  terminal.resize(0, 0);
  EXPECT_EQ(terminal.rows(), 1);
  EXPECT_EQ(terminal.cols(), 1);
}

TEST(Terminal, LinesPushedAfterAGrowthFollowTheOnesPulledBack) {
  Terminal terminal(4, 10);
  terminal.process("1\r\n2\r\n3\r\n4\r\n5\r\n6");
  ASSERT_EQ(terminal.scrollback_lines(), 2u);
  terminal.resize(5, 10);   // pulls "2" back onto the grid
  ASSERT_EQ(terminal.scrollback_lines(), 1u);
  // Six lines on five rows push out only "x". Clearing with 2J saves nothing, or more than two
  // lines would be held. "x" must follow "1", in the place "2" had before it was pulled back.
  terminal.process("\x1b[2J\x1b[Hx\r\ny\r\nz\r\nw\r\nv\r\nu");
  ASSERT_EQ(terminal.scrollback_lines(), 2u);
  terminal.scroll(2);
  EXPECT_EQ(row_text(terminal, 0), "1");
  EXPECT_EQ(row_text(terminal, 1), "x");
}

TEST(Terminal, ScrollbackKeepsCombiningCharactersAndBlankCells) {
  Terminal terminal(2, 10);
  // "e" with a combining acute accent, then a coloured blank, then nothing.
  terminal.process("e\xcc\x81\x1b[41m \x1b[0m\r\nnext\r\n");
  ASSERT_EQ(terminal.scrollback_lines(), 1u);
  terminal.scroll(1);
  // The accent shares the cell of its base letter, so the coloured blank is in column 1, not 2.
  EXPECT_EQ(cell_at(terminal, 0, 0).text, "e\xcc\x81");
  EXPECT_EQ(cell_at(terminal, 0, 1).background, indexed(1));
  // Cells never written come back from the scrollback as default cells, distinct from the coloured
  // blank.
  EXPECT_EQ(cell_at(terminal, 0, 5), Cell{});
  terminal.resize(3, 10);   // and back onto the grid
  EXPECT_EQ(terminal.scrollback_lines(), 0u);
  EXPECT_EQ(cell_at(terminal, 0, 0).text, "e\xcc\x81");
  EXPECT_EQ(cell_at(terminal, 0, 1).background, indexed(1));
}

TEST(Terminal, EraseSavedLinesEmptiesTheScrollbackAndKeepsTheGrid) {
  Terminal terminal(5, 20);
  terminal.process(numbered_lines(1, 50));
  // Looks back first, so that the erase has an offset to reset.
  terminal.scroll(10);
  terminal.process("\x1b[3J");
  EXPECT_EQ(terminal.scrollback_lines(), 0u);
  EXPECT_EQ(terminal.scrollback_offset(), 0u) << "nothing left to look back at";
  // Five rows are joined by four newlines; the text ends in one because the last row is empty.
  EXPECT_EQ(terminal.contents(), "line 47\nline 48\nline 49\nline 50\n");
  EXPECT_EQ(terminal.cursor(), (Position{.row = 4, .col = 0}));
  terminal.scroll(1);
  EXPECT_EQ(terminal.scrollback_offset(), 0u);
}

TEST(Terminal, EraseSavedLinesTakesOnlyTheLinesBeforeIt) {
  Terminal terminal(5, 20);
  // Split inside the sequence, with the lines after it in the same buffer.
  terminal.process(numbered_lines(1, 10) + "\x1b[");
  // The erase must act at its place in the stream. Applied after the whole buffer, it would leave
  // no saved lines at all.
  terminal.process("3J" + numbered_lines(11, 20));
  // Lines 1-6 had left the grid when it came; 7-16 left it afterwards.
  ASSERT_EQ(terminal.scrollback_lines(), 10u);
  terminal.scroll(10);
  EXPECT_EQ(row_text(terminal, 0), "line 7");
  EXPECT_EQ(row_text(terminal, 4), "line 11");
}

TEST(Terminal, TheClearSequenceLeavesAnEmptyScreenThatFillsAgain) {
  Terminal terminal(3, 20);
  terminal.process(numbered_lines(1, 1500));   // the ring is full and has wrapped
  ASSERT_EQ(terminal.scrollback_lines(), 1000u);
  terminal.process("\x1b[3J\x1b[2J\x1b[H");
  EXPECT_EQ(terminal.scrollback_lines(), 0u);
  // Three empty rows give two newlines.
  EXPECT_EQ(terminal.contents(), "\n\n");
  EXPECT_EQ(terminal.cursor(), Position{});
  // Four lines and the empty row after them need five rows, so two leave the 3-row grid. They must
  // read back in order although the ring had wrapped before the erase.
  terminal.process(numbered_lines(1, 4));
  ASSERT_EQ(terminal.scrollback_lines(), 2u);
  terminal.scroll(2);
  EXPECT_EQ(row_text(terminal, 0), "line 1");
  EXPECT_EQ(row_text(terminal, 1), "line 2");
  EXPECT_EQ(row_text(terminal, 2), "line 3");
}

TEST(Terminal, OtherErasesKeepTheScrollback) {
  // Near misses of the erase sequence: other parameters, another final letter, the same characters
  // without the escape, and a title string before a screen erase. Five lines and an empty row on
  // two rows leave four saved, and none of these may change that.
  for (const std::string& bytes : {"\x1b[2J"s, "\x1b[J"s, "\x1b[1J"s, "\x1b[30J"s, "\x1b[3K"s, "[3J"s,
                                  "\x1b]0;title\x07\x1b[2J"s}) {
    Terminal terminal(2, 20);
    terminal.process(numbered_lines(1, 5));
    terminal.process(bytes);
    EXPECT_EQ(terminal.scrollback_lines(), 4u) << testing::PrintToString(bytes);
  }
}

TEST(Terminal, EraseSavedLinesOnTheAlternateScreenLeavesTheNormalGrid) {
  Terminal terminal(2, 20);
  terminal.process(numbered_lines(1, 5) + "prompt");
  // The saved lines belong to the normal screen, yet the erase reaches them while the alternate
  // screen is shown.
  terminal.process("\x1b[?1049h\x1b[Hfull\x1b[3J");
  EXPECT_EQ(terminal.scrollback_lines(), 0u);
  EXPECT_EQ(row_text(terminal, 0), "full");
  terminal.process("\x1b[?1049l");
  EXPECT_EQ(terminal.contents(), "line 5\nprompt");
}

TEST(Terminal, TextCoversTheCellsBetweenTwoPositions) {
  Terminal terminal(3, 10);
  terminal.process("one  \r\ntwo\r\nthree");
  // The start is included and the end is not. From {0, 1} to {1, 2} gives "ne", a newline and
  // "tw"; an end at column 0 adds only the newline before that row. The spaces written after "one"
  // are dropped.
  const struct {
    Position start, end;
    std::string text;
  } cases[] = {
      {{0, 0}, {0, 0}, ""},
      {{0, 1}, {0, 3}, "ne"},
      {{0, 1}, {1, 2}, "ne\ntw"},
      {{0, 0}, {2, 0}, "one\ntwo\n"},
      {{1, 0}, {2, 10}, "two\nthree"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(terminal.text(c.start, c.end), c.text);
  }
  EXPECT_EQ(terminal.contents(), "one\ntwo\nthree");
}

TEST(Terminal, NeverAnswersQueries) {
  // Nothing to observe directly but that the model takes queries like any other output.
  Terminal terminal(2, 10);
  // Asks for the cursor position, the device attributes and the status. None may leave a cell
  // behind, so "ok" starts in column 0.
  terminal.process("\x1b[6n\x1b[c\x1b[5nok");
  EXPECT_EQ(row_text(terminal, 0), "ok");
}

}  // namespace
}  // namespace tovrin_terminal
