/*
 * Turns key names and pasted text into the bytes a terminal program reads, in the xterm style.
 * encode tries control characters first, then keys with fixed codes, then the cursor keys, and
 * gives an empty string for a key it has no code for, such as a plain letter.
 */
#include "tovrin-terminal/keys.h"

#include <string>

namespace tovrin_terminal::keys {

namespace {

constexpr char escape = '\x1b';

std::string with_escape(std::string_view rest) {
  std::string out(1, escape);
  out += rest;
  return out;
}

// The final letter of the cursor and home/end keys, 0 for other keys.
char cursor_letter(std::string_view key) {
  if (key == "up") return 'A';
  if (key == "down") return 'B';
  if (key == "right") return 'C';
  if (key == "left") return 'D';
  if (key == "home") return 'H';
  if (key == "end") return 'F';
  return 0;
}

std::string control_character(std::string_view key) {
  const char c = key[0];
  // Either case maps to 1 to 26, so "c" and "C" both give 3.
  if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 1));
  if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 1));
  if (c == '[') return std::string(1, '\x1b');
  if (c == '\\') return std::string(1, '\x1c');
  if (c == ']') return std::string(1, '\x1d');
  if (c == '-' || c == '/' || c == '_') return std::string(1, '\x1f');
  return {};
}

}  // namespace

std::string encode(std::string_view key, Modifiers modifiers, bool application_cursor_keys) {
  if (modifiers.platform || key.empty()) return {};
  // With alt held as well, single characters encode to nothing, while cursor keys still carry both
  // modifiers.
  if (modifiers.control && !modifiers.alt) {
    if (key.size() == 1) return control_character(key);
    if (key == "space") return std::string(1, '\0');
  }
  if (key == "tab") return modifiers.shift ? with_escape("[Z") : std::string("\t");
  if (key == "enter") return modifiers.alt || modifiers.shift ? with_escape("\r") : std::string("\r");
  if (key == "escape") return std::string(1, escape);
  if (key == "backspace") return modifiers.alt ? with_escape("\x7f") : std::string("\x7f");
  if (key == "delete") return with_escape("[3~");
  if (key == "pageup") return with_escape("[5~");
  if (key == "pagedown") return with_escape("[6~");
  const char letter = cursor_letter(key);
  if (letter == 0) return {};
  // The xterm modifier number: control alone makes 5, so control with right gives ESC [1;5C.
  const int m = 1 + (modifiers.shift ? 1 : 0) + (modifiers.alt ? 2 : 0) + (modifiers.control ? 4 : 0);
  const bool arrow = letter != 'H' && letter != 'F';
  if (m == 1) return with_escape(std::string(arrow && application_cursor_keys ? "O" : "[") + letter);
  if (m == 3) {   // alt alone: word motion on the sides, the xterm form up and down
    if (letter == 'C') return with_escape("f");
    if (letter == 'D') return with_escape("b");
    return with_escape(std::string("[1;3") + letter);
  }
  return with_escape("[1;" + std::to_string(m) + letter);
}

std::string paste(std::string_view text, bool bracketed_paste) {
  if (!bracketed_paste) return std::string(text);
  std::string out = "\x1b[200~";
  // Escape bytes are dropped, so the text cannot contain the closing marker and end the paste
  // early.
  for (char c : text)
    if (c != escape) out.push_back(c);
  out += "\x1b[201~";
  return out;
}

}  // namespace tovrin_terminal::keys
