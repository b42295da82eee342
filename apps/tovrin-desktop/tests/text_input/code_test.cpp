/*
 * Checks how code is found in input text and how it then looks and behaves. find_code turns text
 * into byte ranges, in_fenced_block asks whether an offset lies in one of the fenced ranges, and
 * styled_runs cuts a row into runs by chip, code and marked text. The last test joins the first
 * two with multiline_key, which is told through a flag that the cursor is inside a fence.
 */
#include "text_input/code.h"
#include "text_input/editing.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::text_input {
namespace {

TEST(Code, FindsFencedBlocksAndInlineSpans) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Code> code;
  };
  // A range covers its backticks but not the line feed after a closing fence: in
  // "hi\n```\ncode\n```\nafter" the block starts at 3 and ends at 15, just before the last line
  // feed. The first flag is true for fenced blocks, the second for a block that reaches the end of
  // the text unclosed.
  const Case cases[] = {
      {"inline", "run `ls -l` now", {{4, 11, false, false}}},
      {"double backticks hold a single one", "a ``x`y`` b", {{2, 9, false, false}}},
      {"an unmatched run is plain", "a ` b", {}},
      {"closed block", "hi\n```\ncode\n```\nafter", {{3, 15, true, false}}},
      {"open block", "```cc\nint x;", {{0, 12, true, true}}},
      {"indented fence", "  ```\nx\n  ```", {{0, 13, true, false}}},
      {"a fence line with another backtick is inline", "```a` b", {}},
      {"inline inside a block is not looked for", "```\n`x`\n```", {{0, 11, true, false}}},
      {"spans never cross lines", "`a\nb`", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_code(c.text), c.code);
  }
  const auto open = find_code("```\nx");
  // Offset 5 is the end of the text and still inside, because nothing closes the block. In the
  // closed text below, the end, 9, is outside.
  EXPECT_TRUE(in_fenced_block(open, 5));
  const auto closed = find_code("```\nx\n```");
  EXPECT_FALSE(in_fenced_block(closed, 9));
  EXPECT_TRUE(in_fenced_block(closed, 4));
}

TEST(Code, RunsCoverTheRowWithChipCodeAndMarkedStyles) {
  const gui::Font font{"DejaVu Sans"};
  const RunColors colors{gui::rgb(0x111111), gui::rgb(0x2222FF), gui::rgb(0x000000), gui::rgb(0xFFAA00)};
  // "@ab `x` ok": chip [0, 3), code [4, 7), marked [8, 10).
  const std::vector<Range> chips = {{0, 3}};
  const std::vector<Code> code = {{4, 7, false, false}};
  // The five runs are chip [0, 3), plain [3, 4), code [4, 7), plain [7, 8) and marked [8, 10).
  // Their lengths must add up to the row's 10 bytes.
  auto runs = styled_runs(0, 10, font, colors, Range{8, 10}, chips, std::nullopt, code, {});
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].length, 3u);
  EXPECT_EQ(runs[0].color, colors.chip);
  EXPECT_EQ(runs[2].color, colors.inline_code);
  EXPECT_TRUE(runs[4].underline);
  EXPECT_FALSE(runs[3].underline);
  std::size_t total = 0;
  for (const auto& r : runs) total += r.length;
  EXPECT_EQ(total, 10u);
  runs = styled_runs(0, 10, font, colors, std::nullopt, chips, Range{0, 3}, code, {});
  EXPECT_EQ(runs[0].color, colors.selected_chip);
  // An empty row still gives one run, not an empty list.
  EXPECT_EQ(styled_runs(5, 5, font, colors, std::nullopt, {}, std::nullopt, {}, {}).size(), 1u);
  // Marked text over a chip keeps the chip's colour and is underlined.
  runs = styled_runs(0, 10, font, colors, Range{1, 3}, chips, std::nullopt, {}, {});
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1].length, 2u);
  EXPECT_EQ(runs[1].color, colors.chip);
  EXPECT_TRUE(runs[1].underline);
  EXPECT_FALSE(runs[0].underline);
  EXPECT_EQ(code_font(font).family.view(), "Menlo");
  // The code face is monospaced here too.
  EXPECT_EQ(gui::TextSystem().advance(code_font(font), 14, U'i'), gui::TextSystem().advance(code_font(font), 14, U'W'));
}

TEST(Code, EnterInsideAnOpenFenceInsertsALineFeed) {
  TextInput composer("", "```\nint x;");
  composer.rows = 2;
  composer.auto_grow = std::pair<std::size_t, std::size_t>{2, 12};
  // The cursor must be at the end, offset 10, for the flag to be true. With false, Enter in an
  // auto-growing input submits instead.
  const bool open = in_fenced_block(find_code(composer.content()), composer.cursor());
  EXPECT_EQ(multiline_key(composer, *gui::Keystroke::parse("enter"), nullptr, open), KeyOutcome::Consumed);
  EXPECT_EQ(composer.content(), "```\nint x;\n");
}

}  // namespace
}  // namespace tovrin_desktop::text_input
