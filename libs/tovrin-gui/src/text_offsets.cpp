#include "tovrin-gui/text_system.h"

#include <cstdint>
#include <cstring>

namespace gui {

namespace {
// Whether the 8 bytes at `at` are all ASCII: each is one UTF-16 unit, so long texts of code are
// walked a word at a time.
bool ascii_word_at(std::string_view text, std::size_t at) {
  if (at + 8 > text.size()) return false;
  std::uint64_t word = 0;
  std::memcpy(&word, text.data() + at, 8);
  return (word & 0x8080808080808080ULL) == 0;
}

std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;   // a stray continuation byte counts alone
}
}  // namespace

std::size_t utf16_to_byte(std::string_view text, std::size_t utf16_offset) {
  std::size_t byte = 0, units = 0;
  while (byte < text.size()) {
    if (units + 8 <= utf16_offset && ascii_word_at(text, byte)) {
      units += 8;
      byte += 8;
      continue;
    }
    const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text[byte])), text.size() - byte);
    const std::size_t width = len == 4 ? 2 : 1;
    if (units + width > utf16_offset) return byte;   // inside a surrogate pair: the character's start
    units += width;
    byte += len;
  }
  return text.size();
}

std::size_t byte_to_utf16(std::string_view text, std::size_t byte_offset) {
  std::size_t byte = 0, units = 0;
  while (byte < text.size() && byte < byte_offset) {
    if (byte + 8 <= byte_offset && ascii_word_at(text, byte)) {
      units += 8;
      byte += 8;
      continue;
    }
    const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text[byte])), text.size() - byte);
    units += len == 4 ? 2 : 1;
    byte += len;
  }
  return units;
}

}  // namespace gui
