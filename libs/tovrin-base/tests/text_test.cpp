/*
 * Checks the UTF-8 and Unicode text helpers against fixed tables of byte strings. The tests share
 * one shape: a local table of named cases, a loop, and a SCOPED_TRACE or streamed value so that a
 * failure names its case. The first tests settle which bytes are well formed and where a sequence
 * breaks off; the later ones build on the same notion for trimming, control characters,
 * normalization and lower-casing. Inputs are mostly written as hex escapes, so the exact bytes
 * stay visible, malformed ones included.
 */
#include "tovrin-base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrin_base {
namespace {

constexpr std::string_view fffd = "\xEF\xBF\xBD";

// Builds the expected text for a run of replacements, three bytes for each one; a count of zero
// gives an empty string.
std::string replaced(int count) {
  std::string text;
  for (int index = 0; index < count; ++index) text += fffd;
  return text;
}

// A maximal subpart is the longest start of a sequence that could still have become valid, and it
// yields one U+FFFD. F0 90 80 is such a start, so three bytes give one replacement. E0 must be
// followed by A0 to BF, so in E0 80 80 the lead stands alone and each 80 is then a stray byte:
// three replacements.
TEST(Utf8, LossyDecodingReplacesEachMaximalSubpartOnce) {
  const struct {
    const char* name;
    // A view rather than a C string, because the NUL case needs an explicit length: a plain
    // literal would end at its first zero byte.
    std::string_view bytes;
    std::string text;
  } cases[] = {
      {"valid text is kept", "tovrin \xEC\x84\xB8\xEC\x85\x98 \xF0\x9F\x98\x80", "tovrin \xEC\x84\xB8\xEC\x85\x98 \xF0\x9F\x98\x80"},
      {"NUL is a character", std::string_view("a\0b", 3), std::string("a\0b", 3)},
      {"lone continuation byte", "a\x80z", "a" + replaced(1) + "z"},
      {"C0 and C1 never lead", "\xC0\x80\xC1\xBF", replaced(4)},
      {"F5 and above never lead", "\xF5\xFF", replaced(2)},
      {"overlong three-byte form", "\xE0\x80\x80", replaced(3)},
      {"surrogate", "\xED\xA0\x80", replaced(3)},
      {"past U+10FFFF", "\xF4\x90\x80\x80", replaced(4)},
      {"largest character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"cut four-byte sequence at the end", "x\xF0\x90\x80", "x" + replaced(1)},
      {"cut sequence before ASCII", "\xE1\x80" "a", replaced(1) + "a"},
      {"cut sequence before a new lead", "\xE1\x80\xE1\x80\x80", replaced(1) + "\xE1\x80\x80"},
      // Unicode's own example of maximal subparts (chapter 3, table 3-8).
      {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + replaced(3) + "b" + replaced(1) + "c" + replaced(2) + "d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text);
    // Ties the two functions together: input is valid exactly when lossy decoding leaves it
    // unchanged.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
    EXPECT_TRUE(is_valid_utf8(decode_utf8_lossy(c.bytes)));
  }
}

// The first number is the offset where the bad sequence starts, the second how many bytes are bad.
// A missing second number means the input ended inside a sequence that more bytes could complete:
// "ab" E1 80 gives offset 2 and none, while the same bytes followed by x give 2 and 2.
TEST(Utf8, CheckTellsWhereAndWhetherMoreBytesCouldHelp) {
  const struct {
    const char* name;
    std::string_view bytes;
    // The outer optional is empty for valid input; that is a different thing from an error whose
    // own length is empty.
    std::optional<Utf8Error> error;
  } cases[] = {
      {"empty", "", std::nullopt},
      {"valid", "a\xC3\xA9", std::nullopt},
      {"bad lead", "ab\xFF", Utf8Error{2, 1}},
      {"cut at the end", "ab\xE1\x80", Utf8Error{2, std::nullopt}},
      {"cut before another byte", "ab\xE1\x80x", Utf8Error{2, 2}},
      {"surrogate is bad at its second byte", "\xED\xA0\x80", Utf8Error{0, 1}},
      {"lone lead at the end", "\xF0", Utf8Error{0, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_utf8(c.bytes);
    if (!c.error) {
      EXPECT_TRUE(checked);
      continue;
    }
    // ASSERT rather than EXPECT, so that the test stops before error() is read from a result that
    // holds none.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), *c.error);
  }
}

// Only the first sequence counts, so a bad byte after a complete character does not matter. Zero
// stands for empty, malformed and cut-off input alike; a caller that must tell these apart needs
// check_utf8.
TEST(Text, SequenceLengthIsThatOfTheWellFormedSequenceAtTheStart) {
  const struct {
    const char* name;
    std::string_view bytes;
    std::size_t length;
  } cases[] = {
      {"empty", "", 0},
      {"ASCII, whatever follows", "a\xFF", 1},
      {"two bytes", "\xC3\xA9x", 2},
      {"Hangul", "\xED\x95\x9C", 3},
      {"emoji", "\xF0\x9F\x98\x80", 4},
      {"largest character", "\xF4\x8F\xBF\xBF", 4},
      {"stray continuation", "\x80", 0},
      {"overlong two-byte form", "\xC0\x80", 0},
      {"overlong three-byte form", "\xE0\x80\x80", 0},
      {"surrogate", "\xED\xA0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"lead past F4", "\xF5\x80\x80\x80", 0},
      {"cut off", "\xE1\x80", 0},
      {"bad third byte", "\xE1\x80x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_sequence_length(c.bytes), c.length);
  }
}

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
  const struct {
    const char* name;
    std::string_view text;
    // What is left after trimming both ends, only the start, and only the end, in that order.
    std::string_view both, start, end;
  } cases[] = {
      {"ASCII", " \t\r\n a b \x0B\x0C", "a b", "a b \x0B\x0C", " \t\r\n a b"},
      {"wide spaces", "\xE3\x80\x80\xC2\xA0x\xE2\x80\xAF\xC2\x85", "x", "x\xE2\x80\xAF\xC2\x85", "\xE3\x80\x80\xC2\xA0x"},
      {"line and paragraph separators", "\xE2\x80\xA8y\xE2\x80\xA9", "y", "y\xE2\x80\xA9", "\xE2\x80\xA8y"},
      {"zero-width space is not white space", "\xE2\x80\x8Bz", "\xE2\x80\x8Bz", "\xE2\x80\x8Bz", "\xE2\x80\x8Bz"},
      {"only white space", " \xE2\x80\x80 ", "", "", ""},
      {"invalid bytes stop trimming", " \xE2\x80 ", "\xE2\x80", "\xE2\x80 ", " \xE2\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim_white_space(c.text), c.both);
    EXPECT_EQ(trim_start_white_space(c.text), c.start);
    EXPECT_EQ(trim_end_white_space(c.text), c.end);
  }
}

TEST(Text, WhiteSpaceAndControlFollowTheirUnicodeProperties) {
  for (const char32_t character : {0x09, 0x0A, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F,
                                   0x205F, 0x3000}) {
    // The cast is needed for printing: C++20 deletes the narrow stream operator for char32_t.
    EXPECT_TRUE(is_white_space(character)) << std::hex << static_cast<std::uint32_t>(character);
  }
  for (const char32_t character : {0x08, 0x1C, 0x200B, 0x180E, 0xFEFF, 0x41}) {
    EXPECT_FALSE(is_white_space(character)) << std::hex << static_cast<std::uint32_t>(character);
  }
  // The values sit on the edges of the control ranges, 00 to 1F and 7F to 9F; the next loop takes
  // their neighbours 20, 7E and A0, which must not count.
  for (const char32_t character : {0x00, 0x1B, 0x1F, 0x7F, 0x80, 0x9F}) {
    EXPECT_TRUE(is_control(character)) << std::hex << static_cast<std::uint32_t>(character);
  }
  for (const char32_t character : {0x20, 0x7E, 0xA0, 0x200B, 0x2028}) {
    EXPECT_FALSE(is_control(character)) << std::hex << static_cast<std::uint32_t>(character);
  }
}

// The check works on characters, not bytes: U+009B is found as C2 9B, but a lone 9B is no
// character at all. Some literals are split before "b" because a hex escape would otherwise take
// that letter as another digit.
TEST(Text, FindsControlCharactersInText) {
  const struct {
    const char* name;
    std::string_view text;
    bool has_control;
  } cases[] = {
      {"plain", "feature/세션", false},
      {"escape", "red\x1B[31m", true},
      {"C1 control as UTF-8", "a\xC2\x9B" "b", true},
      {"C1 byte alone is invalid, not a control", "a\x9B" "b", false},
      {"delete", "\x7F", true},
      {"NUL", std::string_view("a\0", 2), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(has_control_character(c.text), c.has_control);
  }
}

// The Hangul case can be worked out: lead 18, vowel 0 and tail 4 give AC00 + 18 * 588 + 4 = D55C,
// the bytes ED 95 9C.
TEST(Text, NormalizesToNfc) {
  const struct {
    const char* name;
    std::string_view text;
    std::string_view nfc;
  } cases[] = {
      {"combining accent", "e\xCC\x81", "\xC3\xA9"},
      {"Hangul jamo compose", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "\xED\x95\x9C"},
      {"already composed", "caf\xC3\xA9 \xED\x95\x9C", "caf\xC3\xA9 \xED\x95\x9C"},
      {"canonical order of marks", "a\xCC\x87\xCC\xA3", "\xE1\xBA\xA1\xCC\x87"},   // dot below sorts first
      {"invalid bytes become U+FFFD", "e\xCC", "e\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(normalize_nfc(c.text), c.nfc);
  }
}

// Lower-casing may change the byte length in either direction: C4 B0 grows from two bytes to
// three, E1 BA 9E shrinks from three to two. It also depends on the neighbours, since the sigma
// that ends a word becomes CF 82 while the first one becomes CF 83.
TEST(Text, LowerCasesFullyInEveryLocale) {
  const struct {
    const char* name;
    std::string_view text;
    std::string_view lower;
  } cases[] = {
      {"ASCII", "Feature/ABC-12", "feature/abc-12"},
      {"dotted capital I becomes two characters", "\xC4\xB0", "i\xCC\x87"},
      {"plain I stays i whatever the locale", "I", "i"},
      {"final sigma", "\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82"},
      {"capital sharp s", "\xE1\xBA\x9E", "\xC3\x9F"},
      {"Hangul has no case", "\xEC\x84\xB8\xEC\x85\x98", "\xEC\x84\xB8\xEC\x85\x98"},
      {"invalid bytes become U+FFFD", "A\xFF", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_lower(c.text), c.lower);
  }
}

}  // namespace
}  // namespace tovrin_base
