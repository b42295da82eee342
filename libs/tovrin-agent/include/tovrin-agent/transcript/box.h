#pragma once

// Two small building blocks of the transcript records: a deep-copying owner for the large
// records an item holds through a pointer, and the marker of records without keys.

#include <cassert>
#include <concepts>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

#include "tovrin-base/json/record.h"

namespace tovrin_agent::chat {

// One heap allocation holding a T, copied whole with its owner, so an item stays small while
// behaving as a plain value. Never empty, except after being moved from.
template <class T>
class Box {
 public:
  Box() : value_(std::make_unique<T>()) {}
  // Converts like the value it holds, so an item can be made from the record itself.
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() {
    assert(value_ && "a box used after it was moved from");
    return *value_;
  }
  const T& operator*() const {
    assert(value_ && "a box used after it was moved from");
    return *value_;
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

 private:
  std::unique_ptr<T> value_;
};

// Base of the records that carry nothing but their tag ({"grant": "edits"}, {"note": "denied"}):
// every such record equals every other of its type.
struct Unit {
  friend bool operator==(const Unit&, const Unit&) = default;
};

}  // namespace tovrin_agent::chat

// A box reads and writes as what it holds, also flattened into an enclosing object.
template <class T>
struct tovrin_base::json::Codec<tovrin_agent::chat::Box<T>> {
  static constexpr std::string_view expected = Codec<T>::expected;
  [[nodiscard]] static Result<void> read(const Value& value, tovrin_agent::chat::Box<T>& out) {
    return read_into(out, [&](T& inner) { return Codec<T>::read(value, inner); });
  }
  [[nodiscard]] static Result<void> read_members(const Value& value, tovrin_agent::chat::Box<T>& out) {
    return read_into(out, [&](T& inner) { return Codec<T>::read_members(value, inner); });
  }
  static void write(Writer& writer, const tovrin_agent::chat::Box<T>& value) { Codec<T>::write(writer, *value); }
  static void write_members(Writer& writer, const tovrin_agent::chat::Box<T>& value) {
    Codec<T>::write_members(writer, *value);
  }

 private:
  // Reads into a fresh record, so a failed read leaves `out` as it was.
  template <class Read>
  [[nodiscard]] static Result<void> read_into(tovrin_agent::chat::Box<T>& out, Read read) {
    T inner{};
    auto status = read(inner);
    if (!status) return status;
    out = tovrin_agent::chat::Box<T>(std::move(inner));
    return {};
  }
};

// The declaration of a record whose one key carries its one member (a grant's command, a
// note's count). Used inside namespace tovrin_base::json.
#define TOVRIN_CHAT_ONE_KEY_RECORD(Type, expected_text, key_name, member_name) \
  template <>                                                                  \
  struct Record<Type> {                                                        \
    static constexpr std::string_view expected = expected_text;                \
    static constexpr std::tuple fields{field(key_name, &Type::member_name)};   \
  };

template <class T>
  requires std::derived_from<T, tovrin_agent::chat::Unit>
struct tovrin_base::json::Record<T> {
  static constexpr std::string_view expected = "an object";
  static constexpr std::tuple<> fields{};
};
