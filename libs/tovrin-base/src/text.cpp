#include "tovrin-base/text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace tovrin_base {
namespace {

// One step of decoding: a character, or a bad sequence of `length` bytes.
struct Decoded {
  std::size_t length;
  std::optional<char32_t> character;             // none: a bad sequence
  bool incomplete = false;                       // bad only because the text ended
};

constexpr bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

// What a lead byte allows, from the well-formed byte sequences of Unicode's table 3-7: the
// sequence's length (0: the byte never begins a character) and the range of the second byte,
// which is what keeps out overlong forms, surrogates and values past U+10FFFF.
struct LeadByte {
  std::uint8_t length = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
};

constexpr std::array<LeadByte, 256> lead_bytes = [] {
  std::array<LeadByte, 256> table{};
  for (int byte = 0x00; byte <= 0x7F; ++byte) table[byte].length = 1;
  for (int byte = 0xC2; byte <= 0xDF; ++byte) table[byte].length = 2;
  for (int byte = 0xE0; byte <= 0xEF; ++byte) table[byte].length = 3;
  for (int byte = 0xF0; byte <= 0xF4; ++byte) table[byte].length = 4;
  table[0xE0].second_low = 0xA0;
  table[0xED].second_high = 0x9F;
  table[0xF0].second_low = 0x90;
  table[0xF4].second_high = 0x8F;
  return table;
}();

// Decodes at `position` of `bytes` (before its end).
Decoded decode_next(std::string_view bytes, std::size_t position) {
  const auto byte_at = [&](std::size_t offset) { return static_cast<std::uint8_t>(bytes[position + offset]); };
  const std::size_t available = bytes.size() - position;
  const std::uint8_t lead = byte_at(0);
  const LeadByte rule = lead_bytes[lead];
  if (rule.length == 1) return {1, lead};
  if (rule.length == 0) return {1, std::nullopt};
  char32_t value = lead & (0x7F >> rule.length);
  for (std::size_t offset = 1; offset < rule.length; ++offset) {
    if (offset >= available) return {offset, std::nullopt, true};
    const std::uint8_t byte = byte_at(offset);
    const bool fits = offset == 1 ? in_range(byte, rule.second_low, rule.second_high) : in_range(byte, 0x80, 0xBF);
    if (!fits) return {offset, std::nullopt};   // the maximal subpart ends before this byte
    value = (value << 6) | (byte & 0x3F);
  }
  return {rule.length, value};
}

// The length of the well-formed sequence at `position`, or 0 when there is none: the check
// alone, without the character's value, for the common case of valid text.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t position) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + position;
  const LeadByte rule = lead_bytes[data[0]];
  if (rule.length > bytes.size() - position) return 0;
  switch (rule.length) {
    case 4:
      if ((data[3] & 0xC0) != 0x80) return 0;
      [[fallthrough]];
    case 3:
      if ((data[2] & 0xC0) != 0x80) return 0;
      [[fallthrough]];
    case 2:
      if (data[1] < rule.second_low || data[1] > rule.second_high) return 0;
      [[fallthrough]];
    default:
      return rule.length;
  }
}

// The end of the run of ASCII bytes starting at `position`, eight bytes at a time: most text
// that passes through here is mostly ASCII.
std::size_t skip_ascii(std::string_view bytes, std::size_t position) {
  constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
  while (position + 8 <= bytes.size()) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + position, sizeof word);
    if ((word & high_bits) != 0) break;
    position += 8;
  }
  while (position < bytes.size() && static_cast<std::uint8_t>(bytes[position]) < 0x80) ++position;
  return position;
}

icu::UnicodeString to_icu(std::string_view text);

std::string from_icu(const icu::UnicodeString& text) {
  std::string bytes;
  text.toUTF8String(bytes);
  return bytes;
}

}  // namespace

std::expected<void, Utf8Error> check_utf8(std::string_view bytes) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[position]) < 0x80) {
      position = skip_ascii(bytes, position);
      continue;
    }
    if (const std::size_t length = valid_sequence_length(bytes, position); length != 0) {
      position += length;
      continue;
    }
    const Decoded decoded = decode_next(bytes, position);
    if (!decoded.character) {
      return std::unexpected(Utf8Error{
          .valid_up_to = position,
          .error_length = decoded.incomplete ? std::nullopt : std::optional<std::size_t>(decoded.length),
      });
    }
    position += decoded.length;
  }
  return {};
}

bool is_valid_utf8(std::string_view bytes) { return check_utf8(bytes).has_value(); }

std::size_t utf8_sequence_length(std::string_view bytes) {
  return bytes.empty() ? 0 : valid_sequence_length(bytes, 0);
}

std::string decode_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + 16);
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t ascii_end = skip_ascii(bytes, position);
    text.append(bytes.substr(position, ascii_end - position));
    position = ascii_end;
    if (position == bytes.size()) break;
    const Decoded decoded = decode_next(bytes, position);
    if (decoded.character) {
      text.append(bytes.substr(position, decoded.length));
    } else {
      text.append(replacement);
    }
    position += decoded.length;
  }
  return text;
}

namespace {

icu::UnicodeString to_icu(std::string_view text) {
  const std::string decoded = decode_utf8_lossy(text);
  return icu::UnicodeString::fromUTF8(icu::StringPiece(decoded.data(), static_cast<std::int32_t>(decoded.size())));
}

}  // namespace

bool is_white_space(char32_t character) {
  switch (character) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020: case 0x0085: case 0x00A0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return character >= 0x2000 && character <= 0x200A;
  }
}

bool is_control(char32_t character) { return character <= 0x1F || (character >= 0x7F && character <= 0x9F); }

bool has_control_character(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    const Decoded decoded = decode_next(text, position);
    if (decoded.character && is_control(*decoded.character)) return true;
    position += decoded.length;
  }
  return false;
}

std::string_view trim_start_white_space(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    const Decoded decoded = decode_next(text, position);
    if (!decoded.character || !is_white_space(*decoded.character)) break;
    position += decoded.length;
  }
  return text.substr(position);
}

std::string_view trim_end_white_space(std::string_view text) {
  // Forwards, remembering where the last character that stays ends: decoding backwards could
  // misread the tail of a bad sequence as a character.
  std::size_t position = 0;
  std::size_t kept = 0;
  while (position < text.size()) {
    const Decoded decoded = decode_next(text, position);
    position += decoded.length;
    if (!decoded.character || !is_white_space(*decoded.character)) kept = position;
  }
  return text.substr(0, kept);
}

std::string_view trim_white_space(std::string_view text) { return trim_end_white_space(trim_start_white_space(text)); }

std::string normalize_nfc(std::string_view text) {
  const icu::UnicodeString input = to_icu(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status) || nfc == nullptr) return from_icu(input);
  const icu::UnicodeString normalized = nfc->normalize(input, status);
  if (U_FAILURE(status)) return from_icu(input);
  return from_icu(normalized);
}

std::string to_lower(std::string_view text) {
  icu::UnicodeString value = to_icu(text);
  value.toLower(icu::Locale::getRoot());
  return from_icu(value);
}

}  // namespace tovrin_base
