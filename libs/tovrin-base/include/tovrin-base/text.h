#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

// Text support. Strings hold UTF-8 bytes that may come from outside and so may be invalid; each
// function says what it does with invalid bytes.

namespace tovrin_base {

// ---- UTF-8

// Where a text stops being valid UTF-8.
struct Utf8Error {
  std::size_t valid_up_to = 0;                   // the bytes before the first bad sequence are valid
  // The bytes of the bad sequence (its maximal subpart: the longest start of a valid sequence,
  // at least one byte). None when the text ends inside a sequence that more bytes could still
  // complete, which is what a reader of a stream cut at any byte sees.
  std::optional<std::size_t> error_length;

  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

[[nodiscard]] std::expected<void, Utf8Error> check_utf8(std::string_view bytes);
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);
// The length of the well-formed sequence that `bytes` starts with (1 for an ASCII byte), or 0
// when it starts with none (an overlong form, a surrogate, a value past U+10FFFF, a stray or
// cut-off byte) or is empty.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view bytes);

// The text with every bad sequence replaced by one U+FFFD, one per maximal subpart as Unicode
// (chapter 3, "U+FFFD Substitution of Maximal Subparts") and the WHATWG Encoding Standard
// prescribe: "\xF0\x90\x80" becomes one U+FFFD, "\xC0\x80" two. Valid text comes back unchanged.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

// ---- Characters

// The Unicode White_Space property: U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
[[nodiscard]] bool is_white_space(char32_t character);

// The Unicode general category Cc: U+0000-001F and U+007F-009F.
[[nodiscard]] bool is_control(char32_t character);

// Whether the text holds a control character. Invalid bytes are no characters and so no controls.
[[nodiscard]] bool has_control_character(std::string_view text);

// The text without the White_Space characters at its start, its end, or both. Trimming stops at
// the first byte that is not a valid white-space character, invalid bytes included.
[[nodiscard]] std::string_view trim_white_space(std::string_view text);
[[nodiscard]] std::string_view trim_start_white_space(std::string_view text);
[[nodiscard]] std::string_view trim_end_white_space(std::string_view text);

// ---- Unicode transformations (ICU)
// Bad sequences of the input become U+FFFD first. Should ICU fail (it can only when its data is
// missing), the input comes back decoded but otherwise unchanged.

// Normalization Form C: canonical composition, so "e" + U+0301 becomes "é".
[[nodiscard]] std::string normalize_nfc(std::string_view text);

// Full Unicode lower-casing, the same in every locale: one character may become several
// ("İ" → "i̇"), and a final capital sigma becomes "ς".
[[nodiscard]] std::string to_lower(std::string_view text);

}  // namespace tovrin_base
