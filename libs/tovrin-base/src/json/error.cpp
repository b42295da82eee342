/*
 * Builds the errors of JSON reading. Each factory fixes the kind, keeps the offending key or name
 * where there is one, and words the problem without its place; message() adds line and column only
 * when asked. The texts are built as owned strings, so an error does not depend on the views or
 * the Value it was made from.
 */
#include "tovrin-base/json/error.h"

#include "tovrin-base/json/value.h"

#include <fmt/format.h>

namespace tovrin_base::json {

Error Error::invalid_json(Position position) { return Error(ErrorKind::InvalidJson, {}, "invalid JSON", position); }

// type_text calls a float flagged as a large integer "an integer", so the text matches what was
// written in the JSON.
Error Error::invalid_type(std::string_view expected, const Value& found) {
  return Error(ErrorKind::InvalidType, {}, fmt::format("invalid type: expected {}, found {}", expected, type_text(found)),
               found.position());
}

Error Error::missing_field(std::string_view key, Position position) {
  return Error(ErrorKind::MissingField, std::string(key), fmt::format("missing field `{}`", key), position);
}

Error Error::duplicate_field(std::string_view key, Position position) {
  return Error(ErrorKind::DuplicateField, std::string(key), fmt::format("duplicate field `{}`", key), position);
}

namespace {

// "expected one of `a`, `b`", or `none` when there is nothing to expect.
std::string expected_names(std::span<const std::string_view> names, std::string_view none) {
  if (names.empty()) return std::string(none);
  std::string text = "expected one of ";
  // Names keep the caller's order, so a list of b, a reads "expected one of `b`, `a`".
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (index > 0) text += ", ";
    text += fmt::format("`{}`", names[index]);
  }
  return text;
}

}  // namespace

Error Error::unknown_variant(std::string_view name, std::span<const std::string_view> expected, Position position) {
  return Error(ErrorKind::UnknownVariant, std::string(name),
               fmt::format("unknown variant `{}`, {}", name, expected_names(expected, "there are no variants")),
               position);
}

Error Error::unknown_field(std::string_view key, std::span<const std::string_view> expected, Position position) {
  return Error(ErrorKind::UnknownField, std::string(key),
               fmt::format("unknown field `{}`, {}", key, expected_names(expected, "there are no fields")), position);
}

Error Error::invalid_length(std::size_t length, std::size_t expected, Position position) {
  return Error(ErrorKind::InvalidLength, {}, fmt::format("invalid length {}, expected {} elements", length, expected),
               position);
}

// The parser picks this over invalid_json once the outermost value is complete, as for the second
// number in "1 2".
Error Error::trailing_characters(Position position) {
  return Error(ErrorKind::TrailingCharacters, {}, "trailing characters", position);
}

Error Error::recursion_limit_exceeded(Position position) {
  return Error(ErrorKind::RecursionLimitExceeded, {}, "recursion limit exceeded", position);
}

Error Error::out_of_range(std::string_view number, std::string_view expected, Position position) {
  // With nothing expected, the number is left out of the text too. The parser uses this form for
  // numbers such as 1e400 that no finite double can hold.
  if (expected.empty()) return Error(ErrorKind::OutOfRange, {}, "number out of range", position);
  return Error(ErrorKind::OutOfRange, {}, fmt::format("invalid value: integer `{}`, expected {}", number, expected),
               position);
}

Error Error::invalid_value(std::string problem, Position position) {
  return Error(ErrorKind::InvalidValue, {}, std::move(problem), position);
}

std::string Error::message() const {
  if (position_.line == 0) return problem_;
  return fmt::format("{} at line {} column {}", problem_, position_.line, position_.column);
}

}  // namespace tovrin_base::json
