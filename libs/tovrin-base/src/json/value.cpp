#include "tovrin-base/json/value.h"

#include "tovrin-base/json/writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>

// The text is read by nlohmann-json's SAX parser into our own Value tree, which keeps every
// member in order (so a key given twice is still seen twice) and the position of every value.
// The SAX events carry no positions, so the characters reach the parser through an iterator
// that tells a Tracker each character it hands over. The parser calls each event right after
// the token that caused it, with one exception: after a number it has already taken the next
// character (which it puts back for itself, not through the iterator). The Tracker therefore
// remembers where the current token began, and ignores what it sees until the next event.

namespace tovrin_base::json {

namespace {

// The 128th open bracket is refused, so 127 levels of nesting read.
constexpr std::size_t max_depth = 128;

class Tracker {
 public:
  explicit Tracker(std::string_view text) : text_(text) {}

  void consume(char c) {
    if (count_ == 0) {
      last_ = Position{1, 1};
    } else if (last_was_line_feed_) {
      last_ = Position{last_.line + 1, 1};
    } else {
      ++last_.column;
    }
    last_was_line_feed_ = c == '\n';
    const bool in_byte_order_mark = count_ < 3 && text_.starts_with("\xEF\xBB\xBF");
    ++count_;
    if (in_token_ || in_byte_order_mark) return;
    switch (c) {
      case ' ': case '\t': case '\n': case '\r':
      case ',': case ':': case '{': case '}': case '[': case ']':
        return;
      default:
        in_token_ = true;
        token_start_ = last_;
    }
  }

  // Called at every event: the next character the tracker sees starts a new token.
  void end_token() { in_token_ = false; }
  Position token_start() const { return token_start_; }
  // The last character the parser took: the bracket of a bracket event.
  Position last() const { return last_; }

  // The position of the character before byte `offset` (the parser's count of characters read
  // when it reports an error, which, unlike last(), leaves out a character it put back).
  Position before(std::size_t offset) const {
    offset = std::min(offset, text_.size());
    Position position{1, 0};
    for (std::size_t index = 0; index < offset; ++index) {
      if (index > 0 && text_[index - 1] == '\n') {
        ++position.line;
        position.column = 1;
      } else {
        ++position.column;
      }
    }
    return position;
  }

 private:
  std::string_view text_;
  std::size_t count_ = 0;
  Position last_{1, 0};
  bool last_was_line_feed_ = false;
  bool in_token_ = false;
  Position token_start_{1, 0};
};

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, Tracker* tracker) : at_(at), tracker_(tracker) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    tracker_->consume(*at_);
    ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  Tracker* tracker_ = nullptr;
};

class TreeBuilder {
 public:
  using number_integer_t = nlohmann::json::number_integer_t;
  using number_unsigned_t = nlohmann::json::number_unsigned_t;
  using number_float_t = nlohmann::json::number_float_t;
  using string_t = nlohmann::json::string_t;
  using binary_t = nlohmann::json::binary_t;

  explicit TreeBuilder(Tracker& tracker) : tracker_(tracker) {}

  bool null() { return scalar(Value(nullptr)); }
  bool boolean(bool value) { return scalar(Value(value)); }
  bool number_integer(number_integer_t value) { return scalar(Value(value)); }
  bool number_unsigned(number_unsigned_t value) { return scalar(Value(value)); }
  bool number_float(number_float_t value, const string_t& text) {
    if (!std::isfinite(value)) {
      error_ = Error::out_of_range(text, {}, tracker_.token_start());
      return false;
    }
    Value number(value);
    // Integer text beyond 64 bits arrives as a float; integer fields must still call it out of range.
    if (text.find_first_of(".eE") == std::string::npos) number.set_large_integer();
    return scalar(std::move(number));
  }
  bool string(string_t& value) { return scalar(Value(std::move(value))); }
  bool binary(binary_t&) { return false; }  // not produced by the JSON format

  bool start_object(std::size_t) { return open(Value(Value::Object{})); }
  bool start_array(std::size_t) { return open(Value(Value::Array{})); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& key) {
    Position position = tracker_.token_start();
    tracker_.end_token();
    open_.back()->if_object()->push_back(Member{std::move(key), Value{}, position});
    return true;
  }

  bool parse_error(std::size_t read, const std::string&, const nlohmann::detail::exception& problem) {
    // 406: a number beyond the range of a 64-bit float ("1e400"), well-formed but not representable.
    constexpr int number_overflow = 406;
    if (problem.id == number_overflow) {
      error_ = Error::out_of_range({}, {}, tracker_.token_start());
      return false;
    }
    const Position position = tracker_.before(read);
    error_ = complete_ ? Error::trailing_characters(position) : Error::invalid_json(position);
    return false;
  }

  Result<Value> take() && {
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(root_);
  }

 private:
  bool scalar(Value value) {
    const Position position = tracker_.token_start();
    tracker_.end_token();
    value.set_positions(position, position);
    place(std::move(value));
    if (open_.empty()) complete_ = true;
    return true;
  }

  bool open(Value container) {
    const Position position = tracker_.last();
    tracker_.end_token();
    if (open_.size() + 1 >= max_depth) {
      error_ = Error::recursion_limit_exceeded(position);
      return false;
    }
    container.set_positions(position, position);
    open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    tracker_.end_token();
    Value* closed = open_.back();
    closed->set_positions(closed->position(), tracker_.last());
    open_.pop_back();
    if (open_.empty()) complete_ = true;
    return true;
  }

  // Only the innermost open container grows, so the pointers to the outer ones stay valid.
  Value* place(Value value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Value& parent = *open_.back();
    if (Value::Array* elements = parent.if_array()) {
      elements->push_back(std::move(value));
      return &elements->back();
    }
    Member& member = parent.if_object()->back();
    member.value = std::move(value);
    return &member.value;
  }

  Tracker& tracker_;
  Value root_;
  std::vector<Value*> open_;
  bool complete_ = false;
  std::optional<Error> error_;
};

}  // namespace

Value::Type Value::type() const {
  switch (data_.index()) {
    case 0: return Type::Null;
    case 1: return Type::Boolean;
    case 2:
    case 3: return Type::Integer;
    case 4: return Type::Float;
    case 5: return Type::String;
    case 6: return Type::Array;
    default: return Type::Object;
  }
}

const Value* Value::find(std::string_view key) const {
  const Object* members = if_object();
  if (!members) return nullptr;
  for (const Member& member : *members) {
    if (member.key == key) return &member.value;
  }
  return nullptr;
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

Result<Value> parse(std::string_view text) {
  Tracker tracker(text);
  TreeBuilder builder(tracker);
  const CountingIterator begin(text.data(), &tracker);
  const CountingIterator end(text.data() + text.size(), &tracker);
  (void)nlohmann::json::sax_parse(begin, end, &builder, nlohmann::json::input_format_t::json, true, false);
  return std::move(builder).take();
}

void clear_positions(Value& value) {
  value.set_positions({}, {});
  if (Value::Array* elements = value.if_array()) {
    for (Value& element : *elements) clear_positions(element);
  } else if (Value::Object* members = value.if_object()) {
    for (Member& member : *members) {
      member.key_position = {};
      clear_positions(member.value);
    }
  }
}

std::string_view type_text(const Value& value) {
  switch (value.type()) {
    case Value::Type::Null: return "null";
    case Value::Type::Boolean: return "a boolean";
    case Value::Type::Integer: return "an integer";
    case Value::Type::Float: return value.is_large_integer() ? "an integer" : "a floating-point number";
    case Value::Type::String: return "a string";
    case Value::Type::Array: return "an array";
    case Value::Type::Object: return "an object";
  }
  return "a value";
}

}  // namespace tovrin_base::json
