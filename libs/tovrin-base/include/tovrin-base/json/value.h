#pragma once

#include "tovrin-base/json/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace tovrin_base::json {

struct Member;

// A JSON value kept as it was given: object members in their order (a key given twice stays
// twice), integers apart from fractions (non-negative integers as unsigned, negative ones as
// signed), strings as UTF-8. Free-form data (tool inputs, raw replies) is held in this type.
// A value read from text remembers where it began, for error messages; equality ignores that.
class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::vector<Member>;
  using Data = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

  enum class Type : std::uint8_t { Null, Boolean, Integer, Float, String, Array, Object };

  Value() : data_(nullptr) {}
  Value(std::nullptr_t) : data_(nullptr) {}
  Value(bool value) : data_(value) {}
  // Any integer; negative ones are kept as signed, others as unsigned, so equal numbers compare equal.
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Value(I value) {
    if constexpr (std::is_signed_v<I>) {
      if (value < 0) {
        data_ = static_cast<std::int64_t>(value);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(value);
  }
  Value(double value) : data_(value) {}
  Value(std::string value) : data_(std::move(value)) {}
  Value(std::string_view value) : data_(std::string(value)) {}
  Value(const char* value) : data_(std::string(value)) {}
  Value(Array value) : data_(std::move(value)) {}
  Value(Object value) : data_(std::move(value)) {}

  Type type() const;
  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
  bool is_object() const { return std::holds_alternative<Object>(data_); }
  bool is_array() const { return std::holds_alternative<Array>(data_); }
  bool is_string() const { return std::holds_alternative<std::string>(data_); }

  // Each returns null when the value holds another type.
  const bool* if_bool() const { return std::get_if<bool>(&data_); }
  const std::uint64_t* if_unsigned() const { return std::get_if<std::uint64_t>(&data_); }
  const std::int64_t* if_negative() const { return std::get_if<std::int64_t>(&data_); }
  const double* if_float() const { return std::get_if<double>(&data_); }
  const std::string* if_string() const { return std::get_if<std::string>(&data_); }
  const Array* if_array() const { return std::get_if<Array>(&data_); }
  Array* if_array() { return std::get_if<Array>(&data_); }
  const Object* if_object() const { return std::get_if<Object>(&data_); }
  Object* if_object() { return std::get_if<Object>(&data_); }

  // The first member with this key, or null (also when the value is no object).
  const Value* find(std::string_view key) const;

  const Data& data() const { return data_; }
  Data& data() { return data_; }

  // Where the value began in the text it was read from (0:0 when built in memory).
  Position position() const { return position_; }
  // For an object or array read from text: its closing bracket; otherwise the same as position().
  Position end_position() const { return end_position_; }
  void set_positions(Position begin, Position end) {
    position_ = begin;
    end_position_ = end;
  }
  // The integer text was too large for 64 bits, so the value is held as a float.
  bool is_large_integer() const { return large_integer_; }
  void set_large_integer() { large_integer_ = true; }

  friend bool operator==(const Value& a, const Value& b);

 private:
  Data data_;
  Position position_;
  Position end_position_;
  bool large_integer_ = false;
};

struct Member {
  std::string key;
  Value value;
  Position key_position;  // where the key's opening quote stood
  friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

// Reads one whole JSON text: one value, white space around it, nothing else. Refuses malformed
// text, nesting at the 128th level, numbers beyond the range of a 64-bit float, and anything
// after the value. Never throws.
[[nodiscard]] Result<Value> parse(std::string_view text);

// Forgets where `value` and everything in it stood in its text (for values moved into a new context).
void clear_positions(Value& value);

// The plain JSON type name used in "found …" texts: "null", "a boolean", "an integer", …
std::string_view type_text(const Value& value);

}  // namespace tovrin_base::json
