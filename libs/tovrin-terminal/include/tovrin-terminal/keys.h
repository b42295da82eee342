#pragma once

// What a terminal child receives for a key press or a paste. The view calls these and sends the
// bytes; printable text typed or committed by an input method does not come through here.

#include <string>
#include <string_view>

namespace tovrin_terminal::keys {

struct Modifiers {
  bool control = false, alt = false, shift = false;
  bool platform = false;   // command on macOS: left to the key bindings, never sent
};

// The bytes for a key-down of `key` (lower-case names: "a", "enter", "up", "[", "space"); empty
// when the key sends nothing (function keys, single characters without control, control with
// alt, anything with the platform modifier). `application_cursor_keys` is the child's mode.
[[nodiscard]] std::string encode(std::string_view key, Modifiers modifiers, bool application_cursor_keys);

// The bytes of a paste of `text`: with bracketed paste on, the text without any ESC between the
// start and end markers (so the text cannot end the paste early); otherwise the text as it is.
[[nodiscard]] std::string paste(std::string_view text, bool bracketed_paste);

}  // namespace tovrin_terminal::keys
