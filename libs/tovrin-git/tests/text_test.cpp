/*
 * Checks UTF-8 repair, UTF-8 validation and white-space trimming on byte strings, malformed ones
 * included.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::text::lossy_utf8;

TEST(Text, LossyUtf8ReplacesEachMaximalInvalidSequence) {
  // The literal with \xFF is split before "b" because b is a hex digit and would otherwise be read
  // as part of the escape.
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong: two bad bytes
      {"x\xE2\x82", "x\xEF\xBF\xBD"},                           // a cut sequence is one replacement
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},   // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},   // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lossy_utf8(c.bytes), c.text);
    // Repair leaves only valid input unchanged, so the same rows also give the expected answer for
    // is_utf8.
    EXPECT_EQ(tovrin_git::text::is_utf8(c.bytes), c.bytes == c.text);
  }
}

TEST(Text, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(tovrin_git::text::trim_white_space("\xE3\x80\x80 a b\t\xC2\xA0\n"), "a b");
  EXPECT_EQ(tovrin_git::text::trim_end_white_space("error\n\n"), "error");
  // An invalid byte does not count as white space: trimming stops there and keeps it.
  EXPECT_EQ(tovrin_git::text::trim_end_white_space("x\xFF\n"), "x\xFF");
  EXPECT_EQ(tovrin_git::text::trim_white_space("   "), "");
}

}  // namespace
