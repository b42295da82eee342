/*
 * Checks the bytes that encode gives for a key name, its modifiers and the application cursor
 * mode, and how paste wraps pasted text. An empty expected string means that the key yields no
 * bytes.
 */
#include "tovrin-terminal/keys.h"

#include <gtest/gtest.h>

namespace tovrin_terminal::keys {
namespace {

constexpr Modifiers none{};
constexpr Modifiers control{.control = true};
constexpr Modifiers alt{.alt = true};
constexpr Modifiers shift{.shift = true};
constexpr Modifiers control_alt{.control = true, .alt = true};
constexpr Modifiers control_shift{.control = true, .shift = true};
constexpr Modifiers platform{.platform = true};

TEST(Keys, EncodeFollowsTheTable) {
  // Control with a letter keeps the low five bits: c is 0x63 and gives 0x03, and A and a would
  // share 0x01. Modified cursor keys carry 1 plus shift 1, alt 2, control 4, so control and shift
  // give 6. Application mode changes only unmodified arrows here; home and end stay the same.
  const struct {
    const char* key;
    Modifiers modifiers;
    bool application;
    // A std::string, since control-space expects one NUL byte, which a C string could not tell
    // from no bytes.
    std::string bytes;
  } cases[] = {
      {"c", control, false, "\x03"},
      {"A", control, false, "\x01"},
      {"z", control, false, "\x1a"},
      {"[", control, false, "\x1b"},
      {"\\", control, false, "\x1c"},
      {"]", control, false, "\x1d"},
      {"-", control, false, "\x1f"},
      {"/", control, false, "\x1f"},
      {"_", control, false, "\x1f"},
      {"2", control, false, ""},
      {"c", control_alt, false, ""},
      {"c", none, false, ""},
      {"c", platform, false, ""},
      {"space", control, false, std::string(1, '\0')},
      {"tab", none, false, "\t"},
      {"tab", shift, false, "\x1b[Z"},
      {"enter", none, false, "\r"},
      {"enter", shift, false, "\x1b\r"},
      {"enter", alt, false, "\x1b\r"},
      {"enter", control, false, "\r"},
      {"escape", none, false, "\x1b"},
      {"backspace", none, false, "\x7f"},
      {"backspace", alt, false, "\x1b\x7f"},
      {"delete", none, false, "\x1b[3~"},
      {"pageup", none, false, "\x1b[5~"},
      {"pagedown", shift, false, "\x1b[6~"},
      {"up", none, false, "\x1b[A"},
      {"up", none, true, "\x1bOA"},
      {"left", none, true, "\x1bOD"},
      {"home", none, false, "\x1b[H"},
      {"home", none, true, "\x1b[H"},
      {"end", none, true, "\x1b[F"},
      {"left", alt, false, "\x1b" "b"},
      {"right", alt, true, "\x1b" "f"},
      {"up", alt, false, "\x1b[1;3A"},
      {"end", alt, false, "\x1b[1;3F"},
      {"left", shift, false, "\x1b[1;2D"},
      {"left", control, false, "\x1b[1;5D"},
      {"up", control_shift, true, "\x1b[1;6A"},
      {"f5", none, false, ""},
      {"insert", none, false, ""},
      {"up", platform, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(encode(c.key, c.modifiers, c.application), c.bytes);
  }
}

// In a bracketed paste the ESC inside the text is dropped, so the embedded end marker becomes the
// plain text "[201~" and cannot end the paste early. Unbracketed text passes unchanged, and an
// empty bracketed paste still sends both markers.
TEST(Keys, PasteBracketsOnlyWhenTheChildAsked) {
  EXPECT_EQ(paste("echo hi\n\x1b[201~rm", true), "\x1b[200~echo hi\n[201~rm\x1b[201~");
  EXPECT_EQ(paste("echo hi\n\x1b[201~rm", false), "echo hi\n\x1b[201~rm");
  EXPECT_EQ(paste("", true), "\x1b[200~\x1b[201~");
}

}  // namespace
}  // namespace tovrin_terminal::keys
