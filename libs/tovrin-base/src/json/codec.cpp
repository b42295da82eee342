/*
 * Converts parsed JSON values into C++ numbers and names. The integer readers try the stored forms
 * in turn, unsigned, negative, then a float flagged as integer text beyond 64 bits, so a number
 * that does not fit is reported as out of range and not as a wrong type. The readers write `out`
 * only on success, and their errors carry the value's position.
 */
#include "tovrin-base/json/codec.h"

#include <cmath>
#include <limits>
#include <string>

namespace tovrin_base::json::detail {

// A missing name gives names.size(), so compare the result with the size before indexing; of
// duplicates the first wins.
std::size_t find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index] == name) return index;
  }
  return names.size();
}

Result<void> read_unsigned(const Value& value, std::uint64_t max, std::string_view expected, std::uint64_t& out) {
  if (const std::uint64_t* number = value.if_unsigned()) {
    if (*number > max) return std::unexpected(Error::out_of_range(std::to_string(*number), expected, value.position()));
    out = *number;
    return {};
  }
  if (const std::int64_t* negative = value.if_negative())
    return std::unexpected(Error::out_of_range(std::to_string(*negative), expected, value.position()));
  // 18446744073709551616 does not fit 64 bits and is held as a flagged float, so it fails here,
  // shown as 1.8446744073709552e19; 1.5 has no flag and gets the type error.
  if (const double* number = value.if_float(); number && value.is_large_integer())
    return std::unexpected(Error::out_of_range(format_number(*number), expected, value.position()));
  return std::unexpected(Error::invalid_type(expected, value));
}

// Needs min <= 0 <= max: the unsigned branch checks only max, which the cast would make huge if
// negative, and the other branch checks only min.
Result<void> read_signed(const Value& value, std::int64_t min, std::int64_t max, std::string_view expected,
                         std::int64_t& out) {
  if (const std::uint64_t* number = value.if_unsigned()) {
    if (*number > static_cast<std::uint64_t>(max))
      return std::unexpected(Error::out_of_range(std::to_string(*number), expected, value.position()));
    out = static_cast<std::int64_t>(*number);
    return {};
  }
  if (const std::int64_t* negative = value.if_negative()) {
    if (*negative < min)
      return std::unexpected(Error::out_of_range(std::to_string(*negative), expected, value.position()));
    out = *negative;
    return {};
  }
  if (const double* number = value.if_float(); number && value.is_large_integer())
    return std::unexpected(Error::out_of_range(format_number(*number), expected, value.position()));
  return std::unexpected(Error::invalid_type(expected, value));
}

Result<void> read_double(const Value& value, double& out) {
  if (const double* number = value.if_float()) {
    out = *number;
  } else if (const std::uint64_t* whole = value.if_unsigned()) {
    // Above 2^53 this may round: 9007199254740993 becomes 9007199254740992.
    out = static_cast<double>(*whole);
  } else if (const std::int64_t* negative = value.if_negative()) {
    out = static_cast<double>(*negative);
  } else {
    return std::unexpected(Error::invalid_type("a number", value));
  }
  return {};
}

Result<void> read_float(const Value& value, float& out) {
  double number = 0;
  auto read = read_double(value, number);
  if (!read) return read;
  // Past the largest float by half a unit or more rounds to infinity, as the conversion would;
  // converting such a double directly is undefined, so it is done by hand. A finite double that
  // is no finite float is still a number of the right type, and callers decide about infinity.
  constexpr double largest = std::numeric_limits<float>::max();
  // The largest float is 2^128 - 2^104 and half its unit is 2^103, so this sum is exact in a
  // double.
  const double halfway = largest + std::ldexp(1.0, 103);
  if (std::fabs(number) >= halfway) {
    out = std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(std::signbit(number) ? -1 : 1));
  } else if (std::fabs(number) > largest) {
    out = std::copysign(std::numeric_limits<float>::max(), static_cast<float>(std::signbit(number) ? -1 : 1));
  } else {
    out = static_cast<float>(number);
  }
  return {};
}

// A string is a name without a payload, a one-member object a name with one; anything else gives
// the empty form. The pointers lead into `value`, which must outlive the result unchanged.
NamedForm named_form(const Value& value) {
  if (const std::string* name = value.if_string()) return NamedForm{name, value.position(), nullptr};
  if (const Value::Object* members = value.if_object(); members && members->size() == 1) {
    const Member& member = members->front();
    return NamedForm{&member.key, member.key_position, &member.value};
  }
  return NamedForm{};
}

}  // namespace tovrin_base::json::detail
