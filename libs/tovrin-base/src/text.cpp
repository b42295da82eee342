#include "tovrin-base/text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace tovrin_base {
namespace {

// One step of decoding: a character, or a bad sequence of `length` bytes.
struct Decoded {
  std::size_t length;
  std::optional<char32_t> character;             // none: a bad sequence
  bool incomplete = false;                       // bad only because the text ended
};

constexpr bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

// Decodes at the start of `bytes` (not empty) following the well-formed byte sequences of
// Unicode's table 3-7. The second byte's range depends on the lead byte: that is what keeps out
// overlong forms, surrogates and values past U+10FFFF.
Decoded decode_next(std::string_view bytes) {
  const auto byte_at = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[index]); };
  const std::uint8_t lead = byte_at(0);
  if (lead < 0x80) return {1, lead};
  std::size_t length = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
  char32_t value = 0;
  if (in_range(lead, 0xC2, 0xDF)) {
    length = 2;
    value = lead & 0x1F;
  } else if (in_range(lead, 0xE0, 0xEF)) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (in_range(lead, 0xF0, 0xF4)) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {1, std::nullopt};                    // 80-C1, F5-FF never begin a character
  }
  for (std::size_t index = 1; index < length; ++index) {
    if (index >= bytes.size()) return {index, std::nullopt, true};
    const std::uint8_t byte = byte_at(index);
    const bool fits = index == 1 ? in_range(byte, second_low, second_high) : in_range(byte, 0x80, 0xBF);
    if (!fits) return {index, std::nullopt};    // the maximal subpart ends before this byte
    value = (value << 6) | (byte & 0x3F);
  }
  return {length, value};
}

// Bad sequences are replaced here rather than by ICU, so every function counts them alike.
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
    const Decoded decoded = decode_next(bytes.substr(position));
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

std::string decode_utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string text;
  text.reserve(bytes.size());
  std::size_t position = 0;
  while (position < bytes.size()) {
    const Decoded decoded = decode_next(bytes.substr(position));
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
    const Decoded decoded = decode_next(text.substr(position));
    if (decoded.character && is_control(*decoded.character)) return true;
    position += decoded.length;
  }
  return false;
}

std::string_view trim_start_white_space(std::string_view text) {
  std::size_t position = 0;
  while (position < text.size()) {
    const Decoded decoded = decode_next(text.substr(position));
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
    const Decoded decoded = decode_next(text.substr(position));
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
