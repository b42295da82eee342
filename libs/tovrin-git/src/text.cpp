/*
 * Validates, repairs and trims byte strings that should hold UTF-8, and parses decimal numbers,
 * all independent of the locale. One scanner serves the UTF-8 functions: a positive result is the
 * length of a good character, a negative one the count of bad bytes to step over. It does not
 * return zero, so the loops that use it keep advancing. The trimming functions return views into
 * the caller's bytes, which must outlive them.
 */
#include "text.h"

#include <limits>

namespace tovrin_git::text {
namespace {

// Length of the well-formed UTF-8 sequence at `bytes[at]`, or, for an ill-formed one, the
// negated length of its maximal subpart (at least 1), as Unicode's substitution rule counts it.
int sequence_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int needed = 0;
  // The second byte's range narrows after some leads: E0 and F0 raise the lower bound to exclude
  // overlong forms, ED lowers the upper one to exclude surrogates, and F4 to stop at U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes, C0, C1 and F5 to FF cannot begin a sequence, so just this one byte is
    // stepped over.
    return -1;
  }
  for (int index = 1; index <= needed; ++index) {
    const std::size_t position = at + static_cast<std::size_t>(index);
    if (position >= bytes.size()) return -index;
    const unsigned char next = byte(position);
    const unsigned char first_low = index == 1 ? low : 0x80;
    const unsigned char first_high = index == 1 ? high : 0xBF;
    // The offending byte is left out of the count and gets read again as a possible lead. E2 82 41
    // gives -2, and the 41 then stands as the letter A.
    if (next < first_low || next > first_high) return -index;
  }
  return needed + 1;
}

// Decodes the code point of a well-formed sequence of `length` bytes.
char32_t decode(std::string_view bytes, std::size_t at, int length) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
  if (length == 1) return byte(at);
  // The shifted mask keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x0F, and
  // the value grows from 2 to 0x82 to 0x20AC.
  char32_t value = byte(at) & (0x7F >> length);
  for (int index = 1; index < length; ++index) value = (value << 6) | (byte(at + static_cast<std::size_t>(index)) & 0x3F);
  return value;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Where the first byte at or after `at` that is not ASCII is, or the end.
std::size_t ascii_run_end(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
  return at;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  // Most of git's output is ASCII: copy it whole when it is.
  std::size_t at = ascii_run_end(bytes, 0);
  if (at == bytes.size()) return std::string(bytes);
  std::string out;
  // A replacement takes three bytes and may stand for one bad byte, so the result can outgrow the
  // input.
  out.reserve(bytes.size() + 8);
  out.append(bytes.substr(0, at));
  while (at < bytes.size()) {
    const int length = sequence_length(bytes, at);
    if (length > 0) {
      out.append(bytes.substr(at, static_cast<std::size_t>(length)));
      at += static_cast<std::size_t>(length);
    } else {
      out.append("\xEF\xBF\xBD");
      at += static_cast<std::size_t>(-length);
    }
  }
  return out;
}

bool is_utf8(std::string_view bytes) {
  std::size_t at = ascii_run_end(bytes, 0);
  while (at < bytes.size()) {
    const int length = sequence_length(bytes, at);
    if (length < 0) return false;
    at += static_cast<std::size_t>(length);
  }
  return true;
}

std::string_view trim_end_white_space(std::string_view text) {
  // Walk forward, remembering where the last non-space character ended.
  std::size_t keep = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    int length = sequence_length(text, at);
    if (length < 0) {
      at += static_cast<std::size_t>(-length);
      // Ill-formed bytes count as content, so trimming does not remove them.
      keep = at;
      continue;
    }
    const char32_t c = decode(text, at, length);
    at += static_cast<std::size_t>(length);
    if (!is_white_space(c)) keep = at;
  }
  return text.substr(0, keep);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const int length = sequence_length(text, start);
    if (length < 0 || !is_white_space(decode(text, start, length))) break;
    start += static_cast<std::size_t>(length);
  }
  return trim_end_white_space(text.substr(start));
}

std::string_view trim_ascii(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

// Accepts one optional plus sign followed by digits only, and writes value only on success.
bool parse_u64(std::string_view text, unsigned long long& value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  unsigned long long result = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Tests the limit before multiplying, since unsigned overflow would wrap silently. With 64
    // bits, a result of 1844674407370955161 still accepts the digit 5 but refuses 6.
    if (result > (std::numeric_limits<unsigned long long>::max() - digit) / 10) return false;
    result = result * 10 + digit;
  }
  value = result;
  return true;
}

}  // namespace tovrin_git::text
