/*
 * Checks the text input's model and the editing functions that work on it. Content, cursor,
 * selection, chips and marked text are held as UTF-8 byte offsets, while the input method speaks
 * in UTF-16 units, so its calls convert on the way in and out. Motions, deletion, Enter and the
 * arrow keys change the same model, and they treat a grapheme cluster or a chip as one unit. The
 * wheel test sets the row fields by hand, standing in for a painted view.
 */
#include "text_input/editing.h"
#include "text_input/model.h"

#include "tovrin-gui/text_system.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin_desktop::text_input {
namespace {

TEST(TextModel, SetValuePutsTheCursorAtTheEndAndDropsChips) {
  TextInput input("입력", "abc");
  // Gives the input a chip and marked text first, so the checks below show that set_value really
  // clears them.
  input.set_value_with_chips("ab cd", {{0, 2}});
  input.set_marked(Range{3, 5});
  input.set_value("abc");
  EXPECT_EQ(input.anchor(), 3u);
  EXPECT_EQ(input.cursor(), 3u);
  EXPECT_TRUE(input.chip_ranges().empty());
  EXPECT_FALSE(input.marked_range());
}

TEST(TextModel, SetValueWithChipsKeepsOnlyUsableRanges) {
  TextInput input;
  // {1, 2} is listed first but loses to the overlapping {0, 2}, which starts earlier. {2, 2} is
  // empty and {2, 5} runs past the 3 bytes of text.
  input.set_value_with_chips("abc", {{1, 2}, {0, 2}, {2, 2}, {2, 5}});
  EXPECT_EQ(input.chip_ranges(), (std::vector<Range>{{0, 2}}));
  input.set_value_with_chips("가나", {{1, 3}, {0, 3}});   // off a character boundary, then fine
  EXPECT_EQ(input.chip_ranges(), (std::vector<Range>{{0, 3}}));
}

TEST(TextModel, ReplaceBytesKeepsChipsSeparated) {
  struct Case {
    const char* name;
    std::size_t start, end;
    const char* text;
    std::string content;
    std::vector<Range> chips;
    // The range replace_bytes returns: the new text where it ended up, without any space added
    // around it.
    Range inserted;
  };
  // Every case starts from "ab cd" with chips [ab] and [cd].
  const Case cases[] = {
      {"typing after a chip adds a space", 2, 2, "x", "ab x cd", {{0, 2}, {5, 7}}, {3, 4}},
      {"typing before a chip adds a space", 3, 3, "x", "ab x cd", {{0, 2}, {5, 7}}, {3, 4}},
      {"typing at the start of the first chip", 0, 0, "x", "x ab cd", {{2, 4}, {5, 7}}, {0, 1}},
      {"inside a chip turns it to plain text", 1, 1, "x", "axb cd", {{4, 6}}, {1, 2}},
      {"deleting the separating space joins both", 2, 3, "", "abcd", {}, {2, 2}},
      {"half a chip grows to the whole chip", 1, 2, "z", "z cd", {{2, 4}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInput input;
    input.set_value_with_chips("ab cd", {{0, 2}, {3, 5}});
    // Typing "x" at 2, right after [ab], puts a space at 2 and "x" at 3, so [3, 4) is returned and
    // [cd] moves from 3 to 5. Typing at 3 puts the space after "x" and ends with the same text.
    // Replacing [1, 2) touches half of [ab], so all of [0, 2) is replaced; an insertion at 1
    // instead keeps the letters and drops only the chip.
    const Range inserted = input.replace_bytes(c.start, c.end, c.text);
    EXPECT_EQ(input.content(), c.content);
    EXPECT_EQ(input.chip_ranges(), c.chips);
    EXPECT_EQ(inserted, c.inserted);
  }
}

TEST(TextModel, InsertChips) {
  TextInput input("", "hello");
  // With no offset the chips go in at the cursor, here the end. A space is added before the first
  // because "hello" touches it, and one after the last, so typing can go on at once.
  input.insert_chips(std::nullopt, {"ab", "cd"});
  EXPECT_EQ(input.content(), "hello ab cd ");
  EXPECT_EQ(input.chips(), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(input.cursor(), input.content().size());

  TextInput start("", "hello");
  start.insert_chips(0, {"ab", "cd"});
  EXPECT_EQ(start.content(), "ab cd hello");
  EXPECT_EQ(start.chip_ranges(), (std::vector<Range>{{0, 2}, {3, 5}}));

  TextInput inside;
  inside.set_value_with_chips("xy zz", {{0, 2}});
  // Offset 1 is inside [xy]. The new chip goes before it, and [xy] survives, unlike when text is
  // typed there with replace_bytes.
  inside.insert_chips(1, {"q"});
  EXPECT_EQ(inside.content(), "q xy zz");
  EXPECT_EQ(inside.chips(), (std::vector<std::string>{"q", "xy"}));

  TextInput none("", "a");
  // An empty list must not leave a stray separating space behind.
  none.insert_chips(std::nullopt, {});
  EXPECT_EQ(none.content(), "a");
}

TEST(TextModel, Utf16ConversionsAndMask) {
  TextInput input("", "a😀가");   // 1 + 4 + 3 bytes; 1 + 2 + 1 units
  EXPECT_EQ(input.utf16_length(), 4u);
  EXPECT_EQ(input.byte_offset(0), 0u);
  EXPECT_EQ(input.byte_offset(1), 1u);
  EXPECT_EQ(input.byte_offset(2), 1u);   // between the surrogates: the emoji's start
  EXPECT_EQ(input.byte_offset(3), 5u);
  // Offsets past the end are cut to the length of the text, 8 bytes.
  EXPECT_EQ(input.byte_offset(99), 8u);
  EXPECT_EQ(input.utf16_range({1, 5}), (Range{1, 3}));
  // Long ASCII stretches (walked a word at a time) around wide characters: every offset agrees
  // with Qt's own UTF-16 length of the text before it.
  const std::string mixed = "abcdefghijklm😀nopqrstuvwxyz0123456789가ABCDEFGHIJKLMNOPQ";
  TextInput long_input("", mixed);
  // The loop includes the offset just past the last byte, so the end of the text is checked as
  // well.
  for (std::size_t byte = 0; byte <= mixed.size(); ++byte) {
    // Bytes inside a character have no UTF-16 offset of their own, so the round trip below could
    // not hold for them.
    if (!is_char_boundary(mixed, byte)) continue;
    SCOPED_TRACE(byte);
    const auto units = static_cast<std::size_t>(QString::fromUtf8(mixed.data(), static_cast<qsizetype>(byte)).size());
    EXPECT_EQ(long_input.utf16_offset(byte), units);
    EXPECT_EQ(long_input.byte_offset(units), byte);
  }
  EXPECT_EQ(long_input.byte_offset(14), 13u);   // inside the emoji's surrogate pair
  // Each character is replaced by one of the same UTF-8 length: 1 byte by "*", 2 by "·", 3 by "•",
  // 4 by the lock. Byte offsets into the masked text therefore fit the real content, and line
  // feeds stay so that the lines do too.
  EXPECT_EQ(mask("a가😀\n·"), "*•🔒\n·");
  EXPECT_EQ(mask("a가😀\n·").size(), std::string("a가😀\n·").size());
}

// Cursor movement over Korean, emoji and combining text, one grapheme cluster at a time.
TEST(Editing, MovesByGraphemeClusters) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::size_t> stops;   // the cursor's offsets moving right from 0
  };
  // Stops are byte offsets. The family is three emoji of 4 bytes and two joiners of 3, 18 bytes in
  // all, so one step goes from 1 to 19.
  const Case cases[] = {
      {"hangul syllables", "한글", {3, 6}},
      {"decomposed hangul jamo", "\u1112\u1161\u11AB", {9}},
      {"combining accent", "e\u0301x", {3, 4}},
      {"family emoji", "a\U0001F468\u200D\U0001F469\u200D\U0001F467b", {1, 19, 20}},
      {"flag", "\U0001F1F0\U0001F1F7!", {8, 9}},
      {"skin tone", "\U0001F44D\U0001F3FD", {8}},
      {"crlf", "a\r\nb", {1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInput input("", c.text);
    apply(input, Motion::Top);
    for (std::size_t stop : c.stops) {
      apply(input, Motion::Right);
      EXPECT_EQ(input.cursor(), stop);
    }
    // Starts at the last stop but one, because the cursor already stands on the last. The two
    // moves after the loop reach 0 and then stay there.
    for (auto it = c.stops.rbegin() + 1; it != c.stops.rend(); ++it) {
      apply(input, Motion::Left);
      EXPECT_EQ(input.cursor(), *it);
    }
    apply(input, Motion::Left);
    EXPECT_EQ(input.cursor(), 0u);
    apply(input, Motion::Left);
    EXPECT_EQ(input.cursor(), 0u);
  }
}

TEST(Editing, MotionTable) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t anchor, cursor;
    Motion motion;
    bool masked;
    std::size_t new_anchor, new_cursor;
  };
  const std::string korean = "안녕 세상";   // 6 + 1 + 6 bytes
  // Plain motions leave anchor and cursor together; the selecting ones move only the cursor,
  // except SelectAll, which sets both. With a selection, Left and Right go to its edge without a
  // further step. Word motions stop at the end of a word going right and at its start going left:
  // from 9 in "foo, bar!" the "!" is skipped and the cursor lands on 5. In masked text they run to
  // the ends, so the space in "secret pass" does not show.
  const Case cases[] = {
      {"left collapses to the start", "abcdef", 2, 5, Motion::Left, false, 2, 2},
      {"right collapses to the end", "abcdef", 2, 5, Motion::Right, false, 5, 5},
      {"select left extends", "abc", 3, 3, Motion::SelectLeft, false, 3, 2},
      {"word right stops at the first hangul run", korean, 0, 0, Motion::WordRight, false, 6, 6},
      {"word left from the end", korean, 13, 13, Motion::WordLeft, false, 7, 7},
      {"word left skips punctuation", "foo, bar!", 9, 9, Motion::WordLeft, false, 5, 5},
      {"word left inside a word", "hello world", 8, 8, Motion::WordLeft, false, 6, 6},
      {"masked word left", "secret pass", 11, 11, Motion::WordLeft, true, 0, 0},
      {"masked word right", "secret pass", 0, 0, Motion::WordRight, true, 11, 11},
      {"home to the line start", "one\ntwo", 6, 6, Motion::Home, false, 4, 4},
      {"end to the line end", "one\ntwo", 1, 1, Motion::End, false, 3, 3},
      {"select home", "one\ntwo", 6, 6, Motion::SelectHome, false, 6, 4},
      {"select end", "one\ntwo", 4, 4, Motion::SelectEnd, false, 4, 7},
      {"top", "one\ntwo", 6, 6, Motion::Top, false, 0, 0},
      {"bottom", "one\ntwo", 1, 1, Motion::Bottom, false, 7, 7},
      {"select top", "one\ntwo", 6, 6, Motion::SelectTop, false, 6, 0},
      {"select bottom", "one\ntwo", 1, 1, Motion::SelectBottom, false, 1, 7},
      {"select all", "one\ntwo", 3, 3, Motion::SelectAll, false, 0, 7},
      {"select word right", "ab cd", 0, 0, Motion::SelectWordRight, false, 0, 2},
      {"select word left", "ab cd", 5, 5, Motion::SelectWordLeft, false, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInput input("", c.text);
    input.masked = c.masked;
    input.select(c.anchor, c.cursor);
    apply(input, c.motion);
    EXPECT_EQ(input.anchor(), c.new_anchor);
    EXPECT_EQ(input.cursor(), c.new_cursor);
  }
}

TEST(Editing, ChipsMoveAndDeleteAsUnits) {
  TextInput input;
  input.set_value_with_chips("[ab] x", {{0, 4}});
  input.select(4, 4);
  apply(input, Motion::Left);
  EXPECT_EQ(input.cursor(), 0u);
  apply(input, Motion::SelectRight);
  EXPECT_EQ(input.selection(), (Range{0, 4}));

  input.select(4, 4);
  // Removing a chip takes two presses: the first only selects it and leaves the text alone, the
  // second deletes the selection. delete_forward works the same way from the chip's other side.
  EXPECT_EQ(backspace(input), Deletion::SelectedChip);
  EXPECT_EQ(input.selection(), (Range{0, 4}));   // selected first
  EXPECT_EQ(input.content(), "[ab] x");
  EXPECT_EQ(backspace(input), Deletion::Deleted);
  EXPECT_EQ(input.content(), " x");
  EXPECT_TRUE(input.chip_ranges().empty());

  input.set_value_with_chips("[ab] x", {{0, 4}});
  input.select(0, 0);
  EXPECT_EQ(delete_forward(input), Deletion::SelectedChip);
  EXPECT_EQ(input.selection(), (Range{0, 4}));
  EXPECT_EQ(delete_forward(input), Deletion::Deleted);
  EXPECT_EQ(input.content(), " x");
}

TEST(Editing, TheWheelMovesTheFirstRowByWholeRows) {
  struct Case {
    const char* name;
    std::size_t rows, visible, first;
    float remainder;
    gui::ScrollDelta delta;
    WheelOutcome outcome;
    std::size_t new_first;
    float new_remainder;
  };
  using Unit = gui::ScrollDelta::Unit;
  // Rows are 20 pixels high and a positive delta moves towards the top. A remainder of 15 plus 15
  // makes 30: one row up, 10 kept. With 10 rows and 4 visible the first row cannot pass 6, so -200
  // from row 5 stops there, and the rest is dropped instead of being saved for the next turn.
  const Case cases[] = {
      {"all rows fit", 3, 3, 0, 0, {Unit::Pixels, {0, -40}}, WheelOutcome::Ignored, 0, 0},
      {"less than a row is kept", 10, 4, 2, 0, {Unit::Pixels, {0, 15}}, WheelOutcome::Taken, 2, 15},
      {"and adds up", 10, 4, 2, 15, {Unit::Pixels, {0, 15}}, WheelOutcome::Moved, 1, 10},
      {"down the text", 10, 4, 2, 0, {Unit::Pixels, {0, -45}}, WheelOutcome::Moved, 4, -5},
      {"lines are rows", 10, 4, 2, 0, {Unit::Lines, {0, -1}}, WheelOutcome::Moved, 3, 0},
      {"stops at the last row", 10, 4, 5, 0, {Unit::Pixels, {0, -200}}, WheelOutcome::Moved, 6, 0},
      {"taken at the top", 10, 4, 0, 0, {Unit::Pixels, {0, 40}}, WheelOutcome::Taken, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInput input;
    input.row_count = c.rows;
    input.visible_rows = c.visible;
    input.first_row = c.first;
    input.row_height = 20;
    input.scroll_remainder = c.remainder;
    EXPECT_EQ(scroll_rows(input, c.delta), c.outcome);
    EXPECT_EQ(input.first_row, c.new_first);
    EXPECT_FLOAT_EQ(input.scroll_remainder, c.new_remainder);
  }
  TextInput unpainted;   // no row height yet
  unpainted.row_count = 5;
  // Without a row height, pixels cannot be turned into rows, so the event is left alone although
  // there are rows.
  EXPECT_EQ(scroll_rows(unpainted, {gui::ScrollDelta::Unit::Pixels, {0, 40}}), WheelOutcome::Ignored);
}

TEST(Editing, DeletionRemovesOneClusterOrTheMarkedText) {
  TextInput input("", "a👍🏽");
  // The thumb and its skin tone are two code points, 8 bytes, but one cluster, so a single
  // backspace takes both.
  backspace(input);
  EXPECT_EQ(input.content(), "a");
  TextInput marked("", "가나");
  // Without a range and with nothing marked yet, the text goes in at the cursor and becomes the
  // marked range, which the backspace then removes as a whole.
  marked.replace_and_mark_text_in_range(std::nullopt, "다", std::nullopt);
  backspace(marked);
  EXPECT_EQ(marked.content(), "가나");
  EXPECT_FALSE(marked.marked_range());
  TextInput front("", "e\u0301x");
  front.select(0, 0);
  delete_forward(front);
  EXPECT_EQ(front.content(), "x");
}

gui::Keystroke key(std::string_view text) { return *gui::Keystroke::parse(text); }

TEST(Editing, EnterUpAndDown) {
  TextInput single("", "ab");
  EXPECT_EQ(multiline_key(single, key("enter"), nullptr, false), KeyOutcome::NotHandled);

  TextInput field("", "abc\nx\nlonger");
  field.rows = 3;
  field.select(3, 3);   // column 3 of "abc"
  EXPECT_EQ(multiline_key(field, key("down"), nullptr, false), KeyOutcome::Consumed);
  EXPECT_EQ(field.cursor(), 5u);   // the end of "x"
  EXPECT_EQ(multiline_key(field, key("down"), nullptr, false), KeyOutcome::Consumed);
  // The column is taken from the cursor each time and not remembered: after the short line "x" it
  // is 1, so the cursor lands on 6 + 1 = 7, not on column 3 again.
  EXPECT_EQ(field.cursor(), 7u);
  // On the last line Down is not handled, which leaves the key to the caller.
  EXPECT_EQ(multiline_key(field, key("down"), nullptr, false), KeyOutcome::NotHandled);
  EXPECT_EQ(multiline_key(field, key("shift-up"), nullptr, false), KeyOutcome::Consumed);
  EXPECT_EQ(field.anchor(), 7u);
  EXPECT_EQ(field.cursor(), 5u);
  EXPECT_EQ(multiline_key(field, key("enter"), nullptr, false), KeyOutcome::Consumed);
  // [5, 7) holds the line feed after "x" and the "l" of "longer"; Enter puts one line feed in
  // their place.
  EXPECT_EQ(field.content(), "abc\nx\nonger");   // the selection [5, 7) is replaced
  EXPECT_EQ(multiline_key(field, key("ctrl-enter"), nullptr, false), KeyOutcome::NotHandled);

  TextInput composer("", "hi");
  composer.rows = 2;
  composer.auto_grow = std::pair<std::size_t, std::size_t>{2, 12};
  // An auto-growing input submits on Enter, unlike the plain multi-line one above. The key only
  // reports this: the text is still "hi" when shift-enter adds its line feed.
  EXPECT_EQ(multiline_key(composer, key("enter"), nullptr, false), KeyOutcome::Submitted);
  EXPECT_EQ(multiline_key(composer, key("cmd-enter"), nullptr, false), KeyOutcome::SubmittedSecondary);
  EXPECT_EQ(multiline_key(composer, key("shift-enter"), nullptr, false), KeyOutcome::Consumed);
  EXPECT_EQ(composer.content(), "hi\n");
  EXPECT_EQ(multiline_key(composer, key("enter"), nullptr, true), KeyOutcome::Consumed);
  EXPECT_EQ(composer.content(), "hi\n\n");
  // The Enter that follows a finished composition is swallowed: it neither submits nor breaks the
  // line.
  composer.just_composed = true;
  EXPECT_EQ(multiline_key(composer, key("enter"), nullptr, false), KeyOutcome::Consumed);
  EXPECT_EQ(composer.content(), "hi\n\n");
}

TEST(Editing, VisualRowsForAutoGrowingInputs) {
  TextInput composer("", "abcdefgh");
  composer.rows = 2;
  composer.auto_grow = std::pair<std::size_t, std::size_t>{2, 12};
  // The first row wraps softly at 4, so offset 4 belongs to the start of the second row. Home from
  // 6 therefore gives 4, not the line start 0, and End on the first row has to stop at 3 to stay
  // on it.
  const std::vector<Row> rows = {{0, 4, true}, {4, 8, false}};
  composer.select(6, 6);
  apply(composer, Motion::Home, &rows);
  EXPECT_EQ(composer.cursor(), 4u);
  composer.select(1, 1);
  apply(composer, Motion::End, &rows);
  EXPECT_EQ(composer.cursor(), 3u);   // before the last cluster of a soft-wrapped row
  composer.select(6, 6);
  EXPECT_EQ(multiline_key(composer, key("up"), &rows, false), KeyOutcome::Consumed);
  // Offset 6 is column 2 of the second row, so Up gives column 2 of the first, although the text
  // has no line feed.
  EXPECT_EQ(composer.cursor(), 2u);
}

TEST(InputMethod, CompositionIsShownCommittedAndCancelled) {
  TextInput input("", "안");
  input.replace_and_mark_text_in_range(std::nullopt, "ㄴ", std::nullopt);
  EXPECT_EQ(input.content(), "안ㄴ");
  EXPECT_EQ(input.marked_range_utf16(), (Range{1, 2}));
  // Without a range, the marked text is replaced. The last argument is the selection inside the
  // new text, in UTF-16 units: 1 is after the syllable, which is byte 3 + 3 = 6.
  input.replace_and_mark_text_in_range(std::nullopt, "녀", Range{1, 1});
  EXPECT_EQ(input.content(), "안녀");
  EXPECT_EQ(input.cursor(), 6u);
  input.replace_and_mark_text_in_range(std::nullopt, "녕", std::nullopt);
  input.replace_text_in_range(std::nullopt, "녕");   // committed
  EXPECT_EQ(input.content(), "안녕");
  EXPECT_FALSE(input.marked_range());

  input.replace_and_mark_text_in_range(std::nullopt, "ㅎ", std::nullopt);
  // Empty text removes what was marked and ends the composition.
  input.replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);   // cancelled
  EXPECT_EQ(input.content(), "안녕");
  EXPECT_FALSE(input.marked_range());

  input.replace_and_mark_text_in_range(std::nullopt, "하", std::nullopt);
  EXPECT_TRUE(input.end_composition());   // focus lost: the characters stay
  EXPECT_EQ(input.content(), "안녕하");

  TextInput composer("", "");
  composer.auto_grow = std::pair<std::size_t, std::size_t>{2, 12};
  composer.rows = 2;
  composer.replace_and_mark_text_in_range(std::nullopt, "가", std::nullopt);
  composer.replace_text_in_range(std::nullopt, "가");
  // Set by the commit, this is the flag that makes multiline_key swallow the next Enter.
  EXPECT_TRUE(composer.just_composed);
}

// The input method counts UTF-16 units; "a😀가b" is bytes a 0, 😀 1, 가 5, b 8 (end 9) and units
// a 0, 😀 1, 가 3, b 4 (end 5). An offset between the emoji's surrogates is the emoji's start.
TEST(InputMethod, Utf16RangesAreConvertedAtTheBoundary) {
  TextInput input("", "a😀가b");
  const auto [text, used] = input.text_for_range({2, 4});
  EXPECT_EQ(text, "😀가");
  // The start, unit 2, falls inside the emoji and moves back to 1, so the range really used is
  // returned along with the text.
  EXPECT_EQ(used, (Range{1, 4}));
  EXPECT_EQ(input.text_for_range({4, 99}).second, (Range{4, 5}));

  // The anchor lies after the cursor; the range is still reported in rising order, and the
  // direction separately.
  input.select(9, 1);
  EXPECT_EQ(input.selected_range_utf16(), (Range{1, 5}));
  EXPECT_TRUE(input.selection_reversed());

  // Unit 2 goes back to byte 1 and unit 3 is byte 5, so the whole emoji is replaced and never half
  // of it.
  input.replace_text_in_range(Range{2, 3}, "x");   // the emoji, from inside its pair
  EXPECT_EQ(input.content(), "ax가b");
  EXPECT_EQ(input.selected_range_utf16(), (Range{2, 2}));

  // Unit 3 is now "b", at byte 5. The two emoji take bytes [5, 13), and the caret, 2 units into
  // them, is at 5 + 4 = 9.
  input.replace_and_mark_text_in_range(Range{3, 4}, "😀😀", Range{2, 2});   // over b; caret after one emoji
  EXPECT_EQ(input.content(), "ax가😀😀");
  EXPECT_EQ(input.marked_range(), (Range{5, 13}));
  EXPECT_EQ(input.marked_range_utf16(), (Range{3, 7}));
  EXPECT_EQ(input.cursor(), 9u);
  EXPECT_EQ(input.utf16_length(), 7u);

  input.set_selected_range({4, 6});   // from inside the first emoji to inside the second
  EXPECT_EQ(input.selection(), (Range{5, 9}));
}

TEST(InputMethod, LineBreaksSelectionAndMaskedText) {
  TextInput single("", "");
  // "\r\n" counts as one break, as does a lone "\r". A single-line input turns each into a space,
  // one with several rows into a line feed.
  single.replace_text_in_range(std::nullopt, "a\r\nb\rc");
  EXPECT_EQ(single.content(), "a b c");
  TextInput multi("", "");
  multi.rows = 3;
  multi.replace_text_in_range(std::nullopt, "a\r\nb\rc");
  EXPECT_EQ(multi.content(), "a\nb\nc");

  TextInput chips;
  chips.set_value_with_chips("x [ab] y", {{2, 6}});
  // An end that falls inside the chip [2, 6) moves outwards: the start 3 goes back to 2, and the
  // end 4 below goes on to 6.
  chips.set_selected_range({3, 7});
  EXPECT_EQ(chips.selection(), (Range{2, 7}));
  chips.set_selected_range({0, 4});
  EXPECT_EQ(chips.selection(), (Range{0, 6}));

  TextInput password("", "pa가");
  password.masked = true;
  // The input method gets the masked text too, not the characters typed.
  EXPECT_EQ(password.text_for_range({0, 3}).first, "**•");
  password.select(0, 5);
  // Masked text gives no copy even when all of it is selected; plain text gives none only while
  // the selection is empty.
  EXPECT_FALSE(password.copy_text());
  TextInput plain("", "hello");
  EXPECT_FALSE(plain.copy_text());
  plain.select(1, 3);
  EXPECT_EQ(plain.copy_text(), "el");
}

}  // namespace
}  // namespace tovrin_desktop::text_input
