/*
 * Checks the JSON parser through a table of texts and four focused tests. Each table entry becomes
 * one parameterized test that either expects success or compares the error's kind and, where
 * given, its line and column. The other tests look into parsed values: member order and repeated
 * keys, how numbers are classed, start and end positions, and the wording of an error. Lines and
 * columns count from 1.
 */
#include "tovrin-base/json/value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace json = tovrin_base::json;

namespace {

struct ParseCase {
  const char* name;
  std::string_view text;
  // Left empty, the text must parse; otherwise parsing must fail with this kind.
  std::optional<json::ErrorKind> error = std::nullopt;
  json::Position position = {};  // where the error is reported
};

std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// These strings must stay above the table, since its entries hold views into them and globals in
// one file are initialized in order of definition. At 127 levels the text still parses; at 128 the
// error falls on the 128th opening bracket, hence column 128.
const std::string deepest_allowed = nested(127);
const std::string one_too_deep = nested(128);

// Positions name the byte where parsing stopped making sense. In TrailingWord the object ends at
// column 8, a space follows, and the stray x is column 10. OutOfRange points at the start of the
// number instead. ColumnsCountBytes counts the three bytes of the skipped byte order mark and the
// three of the Korean letter: brace 4, quote 5, letter 6 to 8, quote 9, space 10, so the
// unexpected 1 is at 11.
const ParseCase parse_cases[] = {
    {"Object", R"({"a": [1, 2.5, "x", true, null, {}]})"},
    {"Scalar", "42"},
    {"WhiteSpaceAround", " \n\t{} \r\n"},
    {"Nesting127Levels", deepest_allowed},
    {"Nesting128Levels", one_too_deep, json::ErrorKind::RecursionLimitExceeded, {1, 128}},
    {"TrailingWord", R"({"a": 1} x)", json::ErrorKind::TrailingCharacters, {1, 10}},
    {"TrailingBracket", "{}}", json::ErrorKind::TrailingCharacters, {1, 3}},
    {"SecondValue", "1 2", json::ErrorKind::TrailingCharacters, {1, 3}},
    {"NumberThenLetter", "1x", json::ErrorKind::TrailingCharacters, {1, 2}},
    {"Empty", "", json::ErrorKind::InvalidJson},
    {"Unclosed", R"({"a": 1)", json::ErrorKind::InvalidJson},
    {"BrokenLiteral", "{\n  \"a\": tru\n}", json::ErrorKind::InvalidJson, {2, 11}},
    {"TrailingComma", "[1,]", json::ErrorKind::InvalidJson, {1, 4}},
    {"SingleQuotes", "{'a': 1}", json::ErrorKind::InvalidJson, {1, 2}},
    {"Comment", "// x\n{}", json::ErrorKind::InvalidJson},
    {"ControlCharacterInString", "\"a\tb\"", json::ErrorKind::InvalidJson},
    {"InvalidUtf8", "\"\xFF\"", json::ErrorKind::InvalidJson},
    {"NumberBeyondDouble", "[1e400]", json::ErrorKind::OutOfRange, {1, 2}},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBF{}"},
    {"ColumnsCountBytes", "\xEF\xBB\xBF{\"\xED\x95\x9C\" 1}", json::ErrorKind::InvalidJson, {1, 11}},
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, FollowsTheTable) {
  const ParseCase& c = GetParam();
  auto value = json::parse(c.text);
  if (!c.error) {
    // The streamed message is evaluated only when the expectation fails, so error() is not called
    // on a successful result.
    EXPECT_TRUE(value) << value.error().message();
    return;
  }
  ASSERT_FALSE(value);
  EXPECT_EQ(value.error().kind(), *c.error) << value.error().message();
  if (c.position.line != 0) {
    EXPECT_EQ(value.error().line(), c.position.line) << value.error().message();
    EXPECT_EQ(value.error().column(), c.position.column) << value.error().message();
  }
}

INSTANTIATE_TEST_SUITE_P(Json, Parse, testing::ValuesIn(parse_cases),
                         [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(Value, KeepsMembersInOrderWithRepeatsAndPositions) {
  auto value = json::parse("{\n  \"b\": 1,\n  \"a\": [true],\n  \"b\": \"x\"\n}");
  ASSERT_TRUE(value) << value.error().message();
  const json::Value::Object& members = *value->if_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].key, "b");
  EXPECT_EQ(members[1].key, "a");
  EXPECT_EQ(members[2].key, "b");
  EXPECT_EQ(members[2].key_position, (json::Position{4, 3}));
  EXPECT_EQ(members[2].value.position(), (json::Position{4, 8}));
  EXPECT_EQ(members[1].value.position(), (json::Position{3, 8}));
  // An end position is that of the last character, not one past it: the bracket opens at column 8,
  // true fills 9 to 12, and the closing bracket is 13.
  EXPECT_EQ(members[1].value.end_position(), (json::Position{3, 13}));
  EXPECT_EQ(value->end_position(), (json::Position{5, 1}));
  EXPECT_EQ(*value->find("b"), json::Value(1));  // the first of the two
}

TEST(Value, KeepsIntegersApartFromFractions) {
  auto value = json::parse(R"([1, 1.0, -1, 18446744073709551615, 18446744073709551616, -0])");
  ASSERT_TRUE(value) << value.error().message();
  const json::Value::Array& numbers = *value->if_array();
  EXPECT_EQ(numbers[0].type(), json::Value::Type::Integer);
  EXPECT_EQ(numbers[1].type(), json::Value::Type::Float);
  // Equality follows the stored type, so 1 and 1.0 differ although their numeric values match.
  EXPECT_NE(numbers[0], numbers[1]);
  ASSERT_NE(numbers[2].if_negative(), nullptr);
  EXPECT_EQ(*numbers[2].if_negative(), -1);
  ASSERT_NE(numbers[3].if_unsigned(), nullptr);
  EXPECT_EQ(*numbers[3].if_unsigned(), 18446744073709551615u);
  // The previous element is the largest 64-bit unsigned value; this one is a single step above it
  // and must be flagged as large rather than wrap to 0.
  EXPECT_TRUE(numbers[4].is_large_integer());
  EXPECT_EQ(numbers[5], json::Value(0));
}

TEST(Value, PositionsAfterNumbersAtLineEnds) {
  // The parser reads one character past a number; a line feed there must not shift what follows.
  auto value = json::parse("[1\n,\"x\",2\n]");
  ASSERT_TRUE(value) << value.error().message();
  const json::Value::Array& elements = *value->if_array();
  EXPECT_EQ(elements[0].position(), (json::Position{1, 2}));
  EXPECT_EQ(elements[1].position(), (json::Position{2, 2}));
  // The second line reads ,"x",2 so the comma is column 1, the string starts at 2 and the number
  // at 6.
  EXPECT_EQ(elements[2].position(), (json::Position{2, 6}));
  EXPECT_EQ(value->end_position(), (json::Position{3, 1}));
}

TEST(Value, ErrorMessageCarriesLineAndColumn) {
  auto value = json::parse("{\n  \"a\": tru\n}");
  ASSERT_FALSE(value);
  // The incomplete word fills columns 8 to 10, so the line feed where a letter was due is column
  // 11.
  EXPECT_EQ(value.error().message(), "invalid JSON at line 2 column 11");
}

}  // namespace
