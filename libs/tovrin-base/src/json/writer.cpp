/*
 * Writes JSON text piece by piece into one string. Every value first passes through before_value,
 * which adds the comma and line break that its place calls for, while a stack of levels records
 * which containers are open and whether they have entries. Callers must balance begin and end
 * calls, give a key before each value in an object, and write a single outermost value; asserts
 * check this order. The write function drives the same methods over a whole Value tree.
 */
#include "tovrin-base/json/writer.h"

#include "tovrin-base/text.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace tovrin_base::json {

namespace {

void append_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t index = 0;
  while (index < text.size()) {
    // The unsigned type matters: as a negative char, a byte from 0x80 up would miss the test below
    // and count as a control character.
    const unsigned char c = static_cast<unsigned char>(text[index]);
    if (c >= 0x80) {
      const std::size_t length = utf8_sequence_length(text.substr(index));
      // Length 0 marks a byte that starts no valid sequence. It alone is replaced, and the scan
      // resumes at the next byte, so the output stays valid UTF-8.
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++index;
      } else {
        out.append(text.substr(index, length));
        index += length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++index;
  }
  out += '"';
}

// Lays out the shortest digits of a finite value: plain decimals while the number has at most
// `max_plain` integer digits and no more than `max_leading_zeros` zeros after the point,
// otherwise "1.5e20" / "1e-7" (no "+", no padding). Integral values keep ".0".
template <class F>
std::string format_shortest(F value, int max_plain, int max_leading_zeros) {
  // JSON has no infinity or NaN. The null written instead does not read back as a number:
  // read_double rejects it.
  if (!std::isfinite(value)) return "null";
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::scientific);
  assert(error == std::errc());
  std::string_view scientific(buffer.data(), static_cast<std::size_t>(end - buffer.data()));

  std::string result;
  if (scientific.front() == '-') {
    result += '-';
    scientific.remove_prefix(1);
  }
  const std::size_t e_at = scientific.find('e');
  std::string digits;
  for (char c : scientific.substr(0, e_at)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  const std::string_view exponent_text = scientific.substr(e_at + 1);
  // from_chars accepts a minus but no plus, so a leading plus is skipped.
  std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                  exponent_text.data() + exponent_text.size(), exponent);
  if (digits == "0") return result + "0.0";

  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;          // digits before the decimal point
  const int k = point - length;            // value = digits × 10^k
  // 1500 has digits "15" and exponent 3, so point is 4 and k is 2: two zeros are added, giving
  // 1500.0. The ".0" makes it read back as a float and not as an integer.
  if (k >= 0 && point <= max_plain) {
    result += digits;
    result.append(static_cast<std::size_t>(k), '0');
    result += ".0";
  } else if (point > 0 && point <= max_plain) {
    // 12.5 has digits "125" and point 2, so the split falls after "12".
    result += digits.substr(0, static_cast<std::size_t>(point));
    result += '.';
    result += digits.substr(static_cast<std::size_t>(point));
  } else if (point > -max_leading_zeros && point <= 0) {
    // 0.0015 has digits "15" and point -2, so two zeros go between the decimal point and the
    // digits.
    result += "0.";
    result.append(static_cast<std::size_t>(-point), '0');
    result += digits;
  } else {
    result += digits[0];
    if (length > 1) {
      result += '.';
      result += digits.substr(1);
    }
    result += 'e';
    result += std::to_string(point - 1);
  }
  return result;
}

}  // namespace

// The limits put 1e15 in plain form but leave 1e16 with an exponent; likewise 0.00001 is plain and
// 1e-6 is not.
std::string format_number(double value) { return format_shortest(value, 16, 5); }
// Floats are formatted as floats, since 0.1f widened to double would print as 0.10000000149011612.
std::string format_number(float value) { return format_shortest(value, 13, 6); }

void Writer::new_line() {
  text_ += '\n';
  text_.append(levels_.size() * 2, ' ');
}

// In an object the comma and line break were already written by key(), so only the pending key is
// used up here; in an array this is the place for them.
void Writer::before_value() {
  if (levels_.empty()) {
    assert(text_.empty() && "a writer holds one value");
    return;
  }
  Level& level = levels_.back();
  if (level.is_object) {
    assert(after_key_ && "a value inside an object needs its key first");
    after_key_ = false;
    return;
  }
  if (level.has_entries) text_ += ',';
  level.has_entries = true;
  if (style_ == Style::Pretty) new_line();
}

void Writer::null() {
  before_value();
  text_ += "null";
}

void Writer::boolean(bool value) {
  before_value();
  text_ += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
  before_value();
  text_ += std::to_string(value);
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  text_ += std::to_string(value);
}

void Writer::number(double value) {
  before_value();
  text_ += format_number(value);
}

void Writer::number(float value) {
  before_value();
  text_ += format_number(value);
}

void Writer::string(std::string_view value) {
  before_value();
  append_string(text_, value);
}

void Writer::value(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: null(); return;
    case Value::Type::Boolean: boolean(*value.if_bool()); return;
    // Integers have two stored forms, and a value that is not in the unsigned one is taken from
    // the other without a check.
    case Value::Type::Integer:
      if (const std::uint64_t* number = value.if_unsigned()) {
        unsigned_integer(*number);
      } else {
        integer(*value.if_negative());
      }
      return;
    case Value::Type::Float: number(*value.if_float()); return;
    case Value::Type::String: string(*value.if_string()); return;
    case Value::Type::Array:
      begin_array();
      for (const Value& element : *value.if_array()) this->value(element);
      end_array();
      return;
    case Value::Type::Object:
      begin_object();
      // Members go out in stored order, and a key held twice is written twice.
      for (const Member& member : *value.if_object()) {
        key(member.key);
        this->value(member.value);
      }
      end_object();
      return;
  }
}

void Writer::begin_object() {
  // This must come before the push, because it has to see the enclosing level and not the new one.
  before_value();
  text_ += '{';
  levels_.push_back(Level{true});
}

void Writer::key(std::string_view key) {
  assert(!levels_.empty() && levels_.back().is_object && !after_key_ && "a key belongs inside an object");
  Level& level = levels_.back();
  if (level.has_entries) text_ += ',';
  level.has_entries = true;
  if (style_ == Style::Pretty) new_line();
  append_string(text_, key);
  text_ += style_ == Style::Pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::end_object() {
  assert(!levels_.empty() && levels_.back().is_object && !after_key_ && "unbalanced end_object");
  // The level is copied because the pop destroys it. Popping before new_line puts the closing
  // bracket at the parent's indent, and an empty object stays "{}" even in pretty style.
  const Level level = levels_.back();
  levels_.pop_back();
  if (style_ == Style::Pretty && level.has_entries) new_line();
  text_ += '}';
}

void Writer::begin_array() {
  before_value();
  text_ += '[';
  levels_.push_back(Level{false});
}

void Writer::end_array() {
  // No pending key can exist here, as begin_array used up any key before the array's level was
  // pushed.
  assert(!levels_.empty() && !levels_.back().is_object && "unbalanced end_array");
  const Level level = levels_.back();
  levels_.pop_back();
  if (style_ == Style::Pretty && level.has_entries) new_line();
  text_ += ']';
}

std::string write(const Value& value, Style style) {
  Writer writer(style);
  writer.value(value);
  // take() is called on an rvalue, so the writer is finished after this.
  return std::move(writer).take();
}

}  // namespace tovrin_base::json
