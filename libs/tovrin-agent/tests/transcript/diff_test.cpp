/*
 * Checks how diffs are built, limited, written as JSON and compared. Hunk::replacing finds the
 * changed lines between two texts, Diff::of_new_file makes a diff from one text, and Diff::new_
 * counts the lines of given hunks and then cuts them to a line limit and a byte limit. The JSON
 * tests read a Diff directly, which leaves its hunks as they stand in the text.
 */
#include "tovrin-agent/transcript/diff.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace chat = tovrin_agent::chat;
namespace json = tovrin_base::json;

// The length counts the one-byte mark, so a length of 1'024 gives the mark and 1'023 times 'x'. It
// must be at least 1, since length - 1 is unsigned and would wrap round at 0.
std::vector<std::string> lines(std::string_view mark, std::size_t count, std::size_t length = 1) {
  std::vector<std::string> result;
  for (std::size_t index = 0; index < count; ++index) result.push_back(std::string(mark) + std::string(length - 1, 'x'));
  return result;
}

TEST(Hunk, ReplacingKeepsCommonStartAndEnd) {
  const struct {
    const char* name;
    std::string_view old_text;
    std::string_view new_text;
    // The expected lines carry their mark in front: a space for a common line, '-' for a removed
    // and '+' for an added one. In the case with "a\na" and "a\na\na" the common start already
    // takes both old lines, so the common end may take none; counting them again would use old
    // lines twice. A line feed at the end of a text adds no empty last line.
    std::vector<std::string> lines;
  } cases[] = {
      {"EqualTexts", "a\nb\n", "a\nb\n", {" a", " b"}},
      {"EmptyOld", "", "a\nb", {"+a", "+b"}},
      {"LineRemovedInTheMiddle", "x\ny\nz", "x\nz", {" x", "-y", " z"}},
      {"LineEndsAreNoChange", "a\r\nb\r\n", "a\nb\n", {" a", " b"}},
      {"SuffixNeverReachesIntoThePrefix", "a\na", "a\na\na", {" a", " a", "+a"}},
      {"EverythingChanged", "a\nb", "c", {"-a", "-b", "+c"}},
      {"EmptyNew", "a\n", "", {"-a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chat::Hunk hunk = chat::Hunk::replacing(c.old_text, c.new_text);
    EXPECT_EQ(hunk.lines, c.lines);
    // The two texts may be pieces from anywhere in a file, so no line number is made up for them.
    EXPECT_FALSE(hunk.old_start);
    EXPECT_FALSE(hunk.new_start);
  }
}

TEST(Diff, OfNewFileAddsEveryLine) {
  const chat::Diff diff = chat::Diff::of_new_file("notes.txt", "a\nb\n");
  EXPECT_EQ(json::write(diff),
            R"({"path":"notes.txt","created":true,"added":2,"removed":0,"hunks":[{"old_start":0,"new_start":1,"lines":["+a","+b"]}]})");
  // A file without lines gets no hunk at all rather than one with an empty list.
  const chat::Diff empty = chat::Diff::of_new_file("empty.txt", "");
  EXPECT_TRUE(empty.hunks.empty());
  EXPECT_EQ(empty.added, 0u);
  EXPECT_FALSE(empty.cut);
}

TEST(Diff, KeepsLinesWithinTheLineLimit) {
  const struct {
    const char* name;
    std::size_t lines;
    std::size_t kept;
  } cases[] = {{"Below", 3'999, 3'999}, {"At", 4'000, 4'000}, {"Above", 4'001, 4'000}, {"FarAbove", 4'500, 4'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second hunk shows what happens to the room that the first one leaves. With 3'999 lines
    // before it, one of its ten lines is kept; with 4'000 or more it has no room and disappears as
    // a whole.
    std::vector<chat::Hunk> hunks{{.lines = lines("+", c.lines)}, {.lines = lines("-", 10)}};
    const chat::Diff diff = chat::Diff::new_("a", false, std::move(hunks));
    // The counts describe the full change, not what was kept: 4'500 added lines are reported
    // although 4'000 remain.
    EXPECT_EQ(diff.added, c.lines);
    EXPECT_EQ(diff.removed, 10u);
    ASSERT_FALSE(diff.hunks.empty());
    EXPECT_EQ(diff.hunks[0].lines.size(), c.kept);
    // The second hunk survives only while the total stays within the limit.
    const std::size_t total = c.lines + 10;
    EXPECT_EQ(diff.cut, total > chat::diff_line_limit);
    if (c.lines >= chat::diff_line_limit) {
      EXPECT_EQ(diff.hunks.size(), 1u);
    } else {
      ASSERT_EQ(diff.hunks.size(), 2u);
      EXPECT_EQ(diff.hunks[1].lines.size(), chat::diff_line_limit - c.lines);
    }
  }
}

// The limit is 131'072 bytes, counted over the lines without line ends. One more byte in the last
// line makes that whole line go, as lines are never split. After the first line that does not fit
// nothing more is taken: "+short" would fit by itself but is dropped behind the line of 131'073
// bytes.
TEST(Diff, KeepsBytesWithinTheByteLimit) {
  // Lines of 1,024 bytes: 128 of them fill the byte limit exactly.
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::size_t kept;
  } cases[] = {
      {"ExactlyTheLimit", lines("+", 128, 1'024), 128},
      {"OneByteOver", [] {
         auto made = lines("+", 128, 1'024);
         made.back().push_back('x');
         return made;
       }(), 127},
      {"OneLongFirstLine", {std::string(131'073, '+'), "+short"}, 0},
      {"LongLineAtTheLimit", {std::string(131'072, '+'), "+"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chat::Diff diff = chat::Diff::new_("a", false, {chat::Hunk{.lines = c.lines}});
    EXPECT_EQ(diff.added, c.lines.size());
    EXPECT_EQ(diff.cut, c.kept < c.lines.size());
    if (c.kept == 0) {
      EXPECT_TRUE(diff.hunks.empty());
    } else {
      ASSERT_EQ(diff.hunks.size(), 1u);
      EXPECT_EQ(diff.hunks[0].lines.size(), c.kept);
    }
  }
}

TEST(Diff, DropsEmptyHunksWithoutCalledItACut) {
  // A hunk that was empty from the start loses nothing when it is dropped, so the cut flag stays
  // off. The line " same" is context and counts as neither added nor removed.
  const chat::Diff diff = chat::Diff::new_("a", false, {chat::Hunk{}, chat::Hunk{.lines = {" same"}}, chat::Hunk{}});
  ASSERT_EQ(diff.hunks.size(), 1u);
  EXPECT_FALSE(diff.cut);
  EXPECT_EQ(diff.added + diff.removed, 0u);
}

TEST(Diff, ReadsAndWritesItsOmissions) {
  const struct {
    const char* name;
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"Defaults", R"({"path":"a","added":1,"removed":0,"hunks":[{"lines":["+x"]}]})",
       R"({"path":"a","added":1,"removed":0,"hunks":[{"lines":["+x"]}]})"},
      {"FalseFlagsLeftOut", R"({"path":"a","created":false,"added":0,"removed":0,"hunks":[],"cut":false})",
       R"({"path":"a","added":0,"removed":0,"hunks":[]})"},
      {"Full", R"({"path":"a","created":true,"added":1,"removed":1,"hunks":[{"old_start":3,"new_start":4,"lines":["-a","+b"]}],"cut":true})",
       R"({"path":"a","created":true,"added":1,"removed":1,"hunks":[{"old_start":3,"new_start":4,"lines":["-a","+b"]}],"cut":true})"},
      {"EmptyHunkReads", R"({"path":"a","added":0,"removed":0,"hunks":[{"lines":[]}]})",
       R"({"path":"a","added":0,"removed":0,"hunks":[{"lines":[]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto diff = json::read<chat::Diff>(c.text);
    ASSERT_TRUE(diff) << diff.error().message();
    EXPECT_EQ(json::write(*diff), c.written);
  }
  // The key "hunks" is required even when there are none; a writer must give an empty list.
  auto without_hunks = json::read<chat::Diff>(R"({"path":"a","added":0,"removed":0})");
  ASSERT_FALSE(without_hunks);
  EXPECT_EQ(without_hunks.error().kind(), json::ErrorKind::MissingField);
  EXPECT_EQ(without_hunks.error().key(), "hunks");
}

TEST(Diff, AbsentStartDiffersFromZero) {
  const chat::Hunk absent{.lines = {"+a"}};
  // A start of 0 is a real value, as in the diff of a new file, so it must not compare equal to a
  // start that is not known.
  const chat::Hunk zero{.old_start = 0, .lines = {"+a"}};
  EXPECT_NE(absent, zero);
  EXPECT_EQ(chat::Diff::new_("a", false, {absent}), chat::Diff::new_("a", false, {absent}));
  EXPECT_NE(chat::Diff::new_("a", false, {absent}), chat::Diff::new_("a", false, {zero}));
}

}  // namespace
