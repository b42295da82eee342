/*
 * Checks how numbers, strings and whole documents are turned into JSON text. Number formatting is
 * compared with fixed texts and then by reading back many floats. The writer tests build text
 * through its calls, covering escaping, invalid UTF-8 and pretty layout. The last test goes the
 * full way round, parsing compact text and writing the value out again.
 */
#include "tovrin-base/json/writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace json = tovrin_base::json;

namespace {

// Whole numbers keep a decimal point so that they read back as fractions, not integers. The switch
// to an exponent depends on the type: 1e12 is still plain as a float and 1e13 is not, while a
// double stays plain up to 1e15. Infinity and NaN have no JSON form and become null.
TEST(FormatNumber, ShortestTextKeepsPointZero) {
  const struct {
    float value;
    std::string_view text;
  } floats[] = {
      {400.0f, "400.0"},
      {240.0f, "240.0"},
      {240.5f, "240.5"},
      {0.1f, "0.1"},
      {-1.5f, "-1.5"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {3.4028235e38f, "3.4028235e38"},
      {16777216.0f, "16777216.0"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : floats) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::format_number(c.value), c.text);
  }
  // Doubles need their own table because the shortest text depends on precision: the last digit of
  // 0.30000000000000004 separates it from 0.3.
  const struct {
    double value;
    std::string_view text;
  } doubles[] = {
      {400.0, "400.0"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e300, "1.5e300"},
      {0.0001, "0.0001"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {12.25, "12.25"},
      {std::nan(""), "null"},
  };
  for (const auto& c : doubles) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::format_number(c.value), c.text);
  }
}

// Every float must come back from its text, read as a double and narrowed as the reader does.
TEST(FormatNumber, FloatTextReadsBackToTheSameFloat) {
  // A fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 200000; ++round) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value = 0;
    // Random bit patterns reach subnormals and extreme exponents that a uniform range of values
    // would hardly touch.
    std::memcpy(&value, &bits, sizeof value);
    // Infinities and NaNs are written as null, which from_chars cannot read as a number.
    if (!std::isfinite(value)) continue;
    const std::string text = json::format_number(value);
    double wide = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), wide);
    ASSERT_EQ(error, std::errc()) << text;
    ASSERT_EQ(static_cast<float>(wide), value) << text;
  }
}

TEST(Writer, EscapesOnlyWhatJsonRequires) {
  json::Writer writer;
  writer.string("\"\\/\b\f\n\r\t\x01\x1f\x7f 한국어 é");
  EXPECT_EQ(writer.text(), "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f 한국어 é\"");
}

TEST(Writer, ReplacesInvalidUtf8SoTheTextReadsBack) {
  json::Writer writer;
  // The literal is split because a hex escape takes in all hex digits that follow, so b or c would
  // otherwise join the byte before it.
  writer.string("a\xFF" "b\xC0\x80" "c\xED\xA0\x80");
  const std::string replacement = "\xEF\xBF\xBD";
  // Each invalid byte gets its own replacement character: one for FF, two for C0 80 and three for
  // the encoded surrogate ED A0 80.
  EXPECT_EQ(writer.text(), "\"a" + replacement + "b" + replacement + replacement + "c" + replacement + replacement +
                               replacement + "\"");
  EXPECT_TRUE(json::parse(writer.text()));
}

TEST(Writer, PrettyFormUsesTwoSpacesAndEmptyBrackets) {
  json::Writer writer(json::Style::Pretty);
  // The caller supplies just structure, with a key before each object value; commas, line breaks
  // and indentation come from the writer. Containers closed right after opening stay on one line.
  writer.begin_object();
  writer.key("format");
  writer.unsigned_integer(1);
  writer.key("recent");
  writer.begin_array();
  writer.string("/w/app");
  writer.begin_object();
  writer.key("platform");
  writer.string("Unix");
  writer.end_object();
  writer.end_array();
  writer.key("tabs");
  writer.begin_array();
  writer.end_array();
  writer.key("shortcuts");
  writer.begin_object();
  writer.end_object();
  writer.key("active");
  writer.null();
  writer.end_object();
  EXPECT_EQ(writer.text(),
            "{\n"
            "  \"format\": 1,\n"
            "  \"recent\": [\n"
            "    \"/w/app\",\n"
            "    {\n"
            "      \"platform\": \"Unix\"\n"
            "    }\n"
            "  ],\n"
            "  \"tabs\": [],\n"
            "  \"shortcuts\": {},\n"
            "  \"active\": null\n"
            "}");
}

TEST(Writer, ValuesWriteBackAsGiven) {
  // Output must match byte for byte, so these texts have no spaces and use the shortest number
  // forms. The repeated key b shows that members are not merged, and the integers sit at both
  // 64-bit limits.
  const std::string_view texts[] = {
      R"({"b":1,"a":[true,null,-3,2.5,"x"],"b":{}})",
      R"([18446744073709551615,-9223372036854775808,0.1,1e-7,{"k":[]}])",
  };
  for (std::string_view text : texts) {
    auto value = json::parse(text);
    ASSERT_TRUE(value) << value.error().message();
    EXPECT_EQ(json::write(*value), text);
  }
}

}  // namespace
