#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tovrin_base::json {

class Value;

// Where a value stands in the text it was read from: 1-based line and byte column.
// Both are 0 for a value that was built in memory rather than read.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

enum class ErrorKind : std::uint8_t {
  InvalidJson,             // the text is not JSON at all
  InvalidType,             // a JSON value of the wrong type
  MissingField,            // a required key is absent (key() names it)
  DuplicateField,          // a key stands twice in one object (key() names it)
  UnknownVariant,          // an enumeration or union name that is not declared (key() names it)
  InvalidLength,           // an array with the wrong number of elements
  TrailingCharacters,      // something other than white space after the value
  RecursionLimitExceeded,  // the 128th level of nesting
  OutOfRange,              // a number that does not fit the target type
  InvalidValue,            // refused by a type's own reader; the text is that reader's
  UnknownField,            // a key a record that refuses unknown keys does not declare (key() names it)
};

// The one error of the JSON layer. Callers branch on kind() and key(); message() is the
// text shown to people: "{problem} at line {L} column {C}".
class Error {
 public:
  [[nodiscard]] static Error invalid_json(Position position);
  [[nodiscard]] static Error invalid_type(std::string_view expected, const Value& found);
  [[nodiscard]] static Error missing_field(std::string_view key, Position position);
  [[nodiscard]] static Error duplicate_field(std::string_view key, Position position);
  [[nodiscard]] static Error unknown_variant(std::string_view name, std::span<const std::string_view> expected,
                                             Position position);
  [[nodiscard]] static Error invalid_length(std::size_t length, std::size_t expected, Position position);
  [[nodiscard]] static Error trailing_characters(Position position);
  [[nodiscard]] static Error recursion_limit_exceeded(Position position);
  // `number` is the number as text ("65536", "-1"); `expected` names the target ("an unsigned 16-bit integer").
  [[nodiscard]] static Error out_of_range(std::string_view number, std::string_view expected, Position position);
  // For readers of single types (a path, an id): `problem` is the whole fixed text, e.g. "invalid path value".
  [[nodiscard]] static Error invalid_value(std::string problem, Position position);
  [[nodiscard]] static Error unknown_field(std::string_view key, std::span<const std::string_view> expected,
                                           Position position);

  ErrorKind kind() const { return kind_; }
  // The field or variant name the error is about; empty for the other kinds.
  const std::string& key() const { return key_; }
  Position position() const { return position_; }
  std::uint32_t line() const { return position_.line; }
  std::uint32_t column() const { return position_.column; }
  // The problem alone, without the position ("missing field `height`").
  const std::string& problem() const { return problem_; }
  // "{problem} at line {L} column {C}"; the problem alone for a value built in memory.
  std::string message() const;

 private:
  Error(ErrorKind kind, std::string key, std::string problem, Position position)
      : kind_(kind), key_(std::move(key)), problem_(std::move(problem)), position_(position) {}

  ErrorKind kind_;
  std::string key_;
  std::string problem_;
  Position position_;
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace tovrin_base::json
