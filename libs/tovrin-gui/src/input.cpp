/*
 * Converts between key binding text such as "ctrl-shift-a" and Keystroke values. Parsing strips
 * modifiers from the front one at a time and checks what remains against the known key names; a
 * sequence is split on single spaces and each piece goes through the same parser. Errors are
 * returned as messages quoting the offending text.
 */
#include "tovrin-gui/input.h"

#include <array>
#include <cctype>

namespace gui {

namespace {

constexpr std::array named_keys{
    "enter", "escape", "tab", "backspace", "delete", "space", "left", "right", "up", "down",
    "home", "end", "pageup", "pagedown", "insert", "menu", "contextmenu",
};

bool is_key_name(std::string_view key) {
  if (key.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(key[0]);
    // The cast to unsigned char is needed because the cctype functions are undefined for negative
    // values. "a" passes and "A" does not.
    if (std::isupper(c)) return false;   // letters are written lower-case; shift is a modifier
    // isgraph excludes the blank, so the space bar has to be written "space".
    return std::isgraph(c) != 0;
  }
  for (const char* name : named_keys) {
    if (key == name) return true;
  }
  // Accepts "f1" to "f24". "f0" and "f05" fail on the leading zero and "f25" on the range; a lone
  // "f" was handled above as a letter.
  if (key.size() >= 2 && key[0] == 'f') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      n = n * 10 + (c - '0');
    }
    return key[1] != '0' && n >= 1 && n <= 24;
  }
  return false;
}

}  // namespace

std::expected<Keystroke, std::string> Keystroke::parse(std::string_view text) {
  Keystroke keystroke;
  std::string_view rest = text;
  // A key may itself be "-" ("cmd--"), so only split on a dash that has something after it.
  while (true) {
    const std::size_t dash = rest.find('-');
    // "cmd--" splits at index 3 and leaves "-", where the dash at 0 ends the loop and becomes the
    // key. "ctrl-" has nothing after its dash, so it stays whole and is reported as an unknown
    // key.
    if (dash == std::string_view::npos || dash + 1 >= rest.size() || dash == 0) break;
    const std::string_view modifier = rest.substr(0, dash);
    Modifiers& m = keystroke.modifiers;
    if (modifier == "ctrl" || modifier == "control") {
      m.control = true;
    } else if (modifier == "alt" || modifier == "option") {
      m.alt = true;
    } else if (modifier == "shift") {
      m.shift = true;
    } else if (modifier == "cmd" || modifier == "platform") {
      m.platform = true;
    } else if (modifier == "fn" || modifier == "function") {
      m.function = true;
    } else {
      return std::unexpected("unknown modifier \"" + std::string(modifier) + "\" in \"" + std::string(text) + "\"");
    }
    rest = rest.substr(dash + 1);
  }
  // Reached only for empty input, since a split always leaves at least one character.
  if (rest.empty()) return std::unexpected("empty key in \"" + std::string(text) + "\"");
  if (!is_key_name(rest)) return std::unexpected("unknown key \"" + std::string(rest) + "\" in \"" + std::string(text) + "\"");
  keystroke.key = std::string(rest);
  return keystroke;
}

// Empty text gives an empty sequence, not an error. The first bad keystroke ends parsing and its
// message is passed on.
std::expected<std::vector<Keystroke>, std::string> Keystroke::parse_sequence(std::string_view text) {
  std::vector<Keystroke> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    // Catches a leading space and two spaces in a row.
    if (end == start) return std::unexpected("empty keystroke in \"" + std::string(text) + "\"");
    auto keystroke = parse(text.substr(start, end - start));
    if (!keystroke) return std::unexpected(keystroke.error());
    out.push_back(std::move(*keystroke));
    start = end + 1;
    // For "a ", end is 1 and start becomes 2, the size, so the loop would otherwise finish without
    // noticing the space.
    if (end < text.size() && start == text.size()) return std::unexpected("trailing space in \"" + std::string(text) + "\"");
  }
  return out;
}

// Writes modifiers in a fixed order under one spelling, so "shift-control-a" parses and comes back
// as "ctrl-shift-a".
std::string Keystroke::text() const {
  std::string out;
  if (modifiers.control) out += "ctrl-";
  if (modifiers.alt) out += "alt-";
  if (modifiers.shift) out += "shift-";
  if (modifiers.platform) out += "cmd-";
  if (modifiers.function) out += "fn-";
  out += key;
  return out;
}

}  // namespace gui
