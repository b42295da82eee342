/*
 * Checks how long text and JSON values are shortened to a byte budget. A Clip keeps the head and
 * the tail of a text and notes where the gap is and how many bytes it took; its JSON form carries
 * that note only when there is one. clip_value::copy instead walks a JSON value and charges each
 * part to a budget shared by the whole walk, so later parts get what earlier ones left.
 */
#include "tovrin-agent/transcript/clip.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace chat = tovrin_agent::chat;
namespace json = tovrin_base::json;

// at is the byte offset where the kept head ends, and bytes is the size of the gap after it; no
// cut means the text came through whole.
struct ClipCase {
  const char* name;
  std::string text;
  std::size_t budget;
  std::string kept;
  std::optional<chat::Cut> cut;
};

// The budget is divided into quarters rounded down, three for the head and one for the tail. A
// budget of 9 gives quarters of 2, so 6 + 2 = 8 bytes are kept and one goes unused; a budget of 3
// gives quarters of 0 and keeps nothing.
TEST(Clip, FollowsItsBudget) {
  const std::string letters(100'000, 'a');
  // "é" is two bytes: at offset 5 of "abcde" + "é" + … it straddles a head that ends at byte 6.
  const ClipCase cases[] = {
      {"ExactlyTheBudget", "0123456789", 10, "0123456789", std::nullopt},
      {"OneByteOver", "0123456789", 9, "01234589", chat::Cut{.at = 6, .bytes = 2}},
      {"BudgetEight", "0123456789", 8, "01234589", chat::Cut{.at = 6, .bytes = 2}},
      {"EmptyText", "", 0, "", std::nullopt},
      {"LargeBudgetExactly", std::string(65'536, 'a'), chat::text_budget, std::string(65'536, 'a'), std::nullopt},
      {"LargeBudgetOneOver", std::string(65'537, 'a'), chat::text_budget, std::string(65'536, 'a'), chat::Cut{.at = 49'152, .bytes = 1}},
      {"BudgetBelowFour", "abcdef", 3, "", chat::Cut{.at = 0, .bytes = 6}},
      {"BudgetZero", "a", 0, "", chat::Cut{.at = 0, .bytes = 1}},
      // head 6 would split "é" (bytes 5 and 6): it ends before it; tail start 10 - 2 = 8.
      {"HeadEndsBeforeACharacter", "abcde\xC3\xA9xyz", 8, "abcdeyz", chat::Cut{.at = 5, .bytes = 3}},
      // tail start 12 - 2 = 10 falls inside "€" (bytes 9 to 11): the tail starts after it.
      {"TailStartsAfterACharacter", "abcdefghi\xE2\x82\xAC", 8, "abcdef", chat::Cut{.at = 6, .bytes = 6}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const chat::Clip clip(c.text, c.budget);
    EXPECT_EQ(clip.text, c.kept);
    ASSERT_EQ(clip.cut.has_value(), c.cut.has_value());
    if (!c.cut) continue;
    EXPECT_EQ(clip.cut->at, c.cut->at);
    EXPECT_EQ(clip.cut->bytes, c.cut->bytes);
    // Kept and cut bytes add up to the original, also when a cut was moved to a character
    // boundary.
    EXPECT_EQ(clip.text.size() + clip.cut->bytes, c.text.size());
    EXPECT_LE(clip.text.size(), c.budget);
  }
}

// A quarter of 65,536 is 16,384, so the head is 49,152 bytes and the gap 100,000 - 65,536 =
// 34,464. The markers at both ends show that the tail comes from the end of the text.
TEST(Clip, KeepsThreeQuartersHeadAndAQuarterTail) {
  std::string text(100'000, 'a');
  text.replace(0, 3, "xyz");
  text.replace(text.size() - 3, 3, "end");
  const chat::Clip clip(text, chat::text_budget);
  ASSERT_TRUE(clip.cut);
  EXPECT_EQ(clip.text.size(), 65'536u);
  EXPECT_EQ(clip.cut->at, 49'152u);
  EXPECT_EQ(clip.cut->bytes, 34'464u);
  EXPECT_TRUE(clip.text.starts_with("xyz"));
  EXPECT_TRUE(clip.text.ends_with("end"));
}

TEST(Clip, MovesAroundMultiByteCharactersAtTheLargeBudget) {
  // A three-byte character starting at 49,151 straddles the head's end; one starting at
  // L - 16,384 - 1 straddles the tail's start.
  std::string text(100'000, 'a');
  text.replace(49'151, 3, "\xE2\x82\xAC");
  // 100,000 - 16,384 = 83,616. The character covers bytes 83,615 to 83,617, so the tail moves on
  // to 83,618 and loses two bytes, hence the 16,382 below.
  const std::size_t tail_start = text.size() - 16'384;
  text.replace(tail_start - 1, 3, "\xE2\x82\xAC");
  const chat::Clip clip(text, chat::text_budget);
  ASSERT_TRUE(clip.cut);
  EXPECT_EQ(clip.cut->at, 49'151u);
  EXPECT_EQ(clip.text.size(), 49'151u + 16'382u);
  EXPECT_EQ(clip.cut->bytes, 100'000u - clip.text.size());
}

TEST(Clip, WritesCutOnlyWhenSomethingWasCut) {
  EXPECT_EQ(json::write(chat::Clip("abc", 10)), R"({"text":"abc"})");
  EXPECT_EQ(json::write(chat::Clip("0123456789", 8)), R"({"text":"01234589","cut":{"at":6,"bytes":2}})");
  // An absent cut and a null one read the same, and both are written back without the key.
  for (std::string_view text : {R"({"text":"abc"})", R"({"text":"abc","cut":null})"}) {
    auto clip = json::read<chat::Clip>(text);
    ASSERT_TRUE(clip) << clip.error().message();
    EXPECT_EQ(json::write(*clip), R"({"text":"abc"})");
  }
  // A cut that is present must be complete; the error names the field inside it.
  auto missing = json::read<chat::Clip>(R"({"text":"abc","cut":{"at":1}})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), json::ErrorKind::MissingField);
  EXPECT_EQ(missing.error().key(), "bytes");
}

// left is what remains of the caller's budget after the copy, which is taken down in place.
struct CopyCase {
  const char* name;
  std::string_view value;
  std::size_t budget;
  std::string_view copied;
  bool cut;
  std::size_t left;
};

// Every value costs 8, and strings and keys add their bytes. OrderKept spends 8 for the object, 1
// + 8 for "b", 1 for "a" and 8 + 16 for its array, 42 in all. The budget stops at 0 instead of
// wrapping, and cut is set only if something was dropped: [1,2] at 24 spends everything yet is
// whole.
TEST(ClipValue, CopiesWithinTheBudget) {
  const CopyCase cases[] = {
      {"ScalarsCostEight", "[1,true,null]", 100, "[1,true,null]", false, 100 - 32},
      {"StringKeepsWhatIsLeft", R"("01234567890123456789")", 16, R"("01234567")", true, 0},
      {"StringThatFits", R"("abc")", 16, R"("abc")", false, 5},
      {"StringBackToBoundary", "\"ab\xC3\xA9\"", 11, "\"ab\"", true, 1},
      {"EmptyArrayStaysEmpty", "[]", 0, "[]", false, 0},
      {"ArrayWithNothingLeft", "[1]", 8, "[]", true, 0},
      {"ArrayStopsWhenSpent", "[1,2,3]", 24, "[1,2]", true, 0},
      {"LastElementSpendsAll", "[1,2]", 24, "[1,2]", false, 0},
      {"KeyThatNoLongerFits", R"({"a":1,"long_key":2})", 20, R"({"a":1})", true, 3},
      {"KeyFitsValueCut", R"({"key":"value"})", 11, R"({"key":""})", true, 0},
      {"OrderKept", R"({"b":1,"a":[2,3]})", 1000, R"({"b":1,"a":[2,3]})", false, 1000 - 42},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = json::parse(c.value);
    ASSERT_TRUE(value);
    std::size_t budget = c.budget;
    bool cut = false;
    const json::Value copy = chat::clip_value::copy(*value, budget, cut);
    EXPECT_EQ(json::write(copy), c.copied);
    EXPECT_EQ(cut, c.cut);
    EXPECT_EQ(budget, c.left);
  }
}

// The flag is only ever raised, so a caller can pass the same one through several copies and learn
// whether any of them was cut.
TEST(ClipValue, NeverClearsTheFlag) {
  auto value = json::parse(R"("x")");
  ASSERT_TRUE(value);
  std::size_t budget = 100;
  bool cut = true;
  (void)chat::clip_value::copy(*value, budget, cut);
  EXPECT_TRUE(cut);
}

}  // namespace
