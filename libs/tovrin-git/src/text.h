#pragma once

// Text helpers shared by the sources of the git layer: git prints bytes, the layer hands out
// UTF-8 text, and these are the only two conversions between them.

#include <string>
#include <string_view>

namespace tovrin_git::text {

// The bytes as UTF-8, each maximal invalid sequence replaced by one U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8.
bool is_utf8(std::string_view bytes);

// The text without Unicode White_Space at its ends (the text must be UTF-8).
std::string_view trim_white_space(std::string_view text);
std::string_view trim_end_white_space(std::string_view text);

// ASCII white space only (space, tab, line feed, vertical tab, form feed, carriage return).
std::string_view trim_ascii(std::string_view text);

// A decimal number that fits 64 bits unsigned, optionally after one "+"; nothing else.
bool parse_u64(std::string_view text, unsigned long long& value);

}  // namespace tovrin_git::text
