#pragma once

#include "tovrin-base/json/value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_base::json {

// Compact: no white space at all. Pretty: one member or element a line, two spaces of indent a
// level, ": " after keys, "[]" and "{}" for empty containers. Neither adds a final line feed;
// a file that wants one adds it itself.
enum class Style : std::uint8_t { Compact, Pretty };

// Writes JSON text in one pass, byte-stable: the same calls give the same bytes.
// Strings escape only the quote, the backslash and control characters (\b \f \n \r \t, others
// as \u00XX); every other character is written as its UTF-8 bytes. Invalid UTF-8 in a string is
// written as U+FFFD, so the text always reads back. Floats are written as the shortest text
// that reads back to the same value of their own width, with ".0" kept on integral values
// ("400.0"); a value that is not finite has no JSON form and is written as null.
// Misuse (a key outside an object, unbalanced ends) is a programming error and asserts.
class Writer {
 public:
  explicit Writer(Style style = Style::Compact) : style_(style) {}

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void number(float value);
  void string(std::string_view value);
  void value(const Value& value);

  void begin_object();
  void key(std::string_view key);
  void end_object();
  void begin_array();
  void end_array();

  Style style() const { return style_; }
  const std::string& text() const { return text_; }
  std::string take() && { return std::move(text_); }

 private:
  struct Level {
    bool is_object;
    bool has_entries = false;
  };
  void before_value();
  void new_line();

  Style style_;
  std::string text_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// The text of a single value.
[[nodiscard]] std::string write(const Value& value, Style style = Style::Compact);

// The shortest text that reads back to the same value, ".0" kept on integral values; used by
// Writer::number and useful where a number is shown.
std::string format_number(double value);
std::string format_number(float value);

}  // namespace tovrin_base::json
