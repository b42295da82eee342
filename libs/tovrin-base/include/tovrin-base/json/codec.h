/*
 * Turns C++ values into JSON and back, with the conversion for each type picked at compile time.
 * Reading parses the text into a Value tree, then the codec of the requested type walks that tree,
 * container codecs calling the codecs of their elements. Writing skips the tree and sends the
 * value straight to a Writer. The first element that fails ends a read, and its Error is passed up
 * unchanged; container codecs build their result in a local, so the caller's object keeps its old
 * content on failure. Codecs hold no state, being static functions and constants.
 */
#pragma once

// The reader and writer of each type (Codec<T>), the codecs of the plain and standard types, and
// the entry points. Records, enumerations and unions are declared through record.h, which is the
// header to include.

#include "tovrin-base/json/error.h"
#include "tovrin-base/json/value.h"
#include "tovrin-base/json/writer.h"

#include <array>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovrin_base::json {

// The reader and writer of one type:
//   static constexpr std::string_view expected;
//   static Result<void> read(const Value& value, T& out);   // assigns the whole of `out` on success
//   static void write(Writer& writer, const T& value);
// A type without a default value (an id that is never empty) gives instead, or as well,
//   static Result<T> read(const Value& value);
// and then serves as an element of the standard containers, a map key, an optional or a pair;
// only a record member needs a default value, as a record is built from its default.
template <class T>
struct Codec;

// False for a type that is not an optional; the partial specialization below turns it true. A
// const or reference-qualified optional does not match, so pass the bare type.
template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// ----------------------------------------------------------------------------------------------
// Entry points.

template <class T>
[[nodiscard]] Result<T> from_value(const Value& value);
// One whole text, strictly: malformed text anywhere, nesting at the 128th level and trailing
// characters refuse it before any field is looked at.
template <class T>
[[nodiscard]] Result<T> read(std::string_view text);
template <class T>
[[nodiscard]] std::string write(const T& value, Style style = Style::Compact);
template <class T>
[[nodiscard]] Value to_value(const T& value);

// ----------------------------------------------------------------------------------------------
// Helpers of the codecs here and in record.h.

namespace detail {

// Depends on T so that a static_assert using it fires only when its branch is instantiated; a
// plain `false` could be refused as soon as the template is parsed.
template <class T>
inline constexpr bool always_false_v = false;

// A new value read by its codec: through the one-argument read when the codec has one (types
// without a default value), else into a default value.
template <class T>
[[nodiscard]] Result<T> read_new(const Value& value) {
  // The return type is part of the test: a codec offering only the two-argument form fails the
  // requires-expression and takes the other branch. When both forms exist, the one-argument form
  // wins.
  if constexpr (requires { { Codec<T>::read(value) } -> std::same_as<Result<T>>; }) {
    return Codec<T>::read(value);
  } else {
    T out{};
    auto read = Codec<T>::read(value, out);
    // Result<void> and Result<T> are different types, so the error is moved out and wrapped again
    // rather than returned as it is.
    if (!read) return std::unexpected(std::move(read).error());
    return out;
  }
}

// Decides whether a value counts as empty for omit_when_empty(): no value, false, zero, JSON null,
// or a container or string without elements. Only the outermost layer is looked at, so an optional
// holding 0 is not empty, while a plain 0 is.
template <class V>
constexpr bool is_empty(const V& value) {
  if constexpr (is_optional_v<V>) {
    return !value.has_value();
  } else if constexpr (std::is_same_v<V, bool>) {
    return !value;
  } else if constexpr (std::is_arithmetic_v<V>) {
    return value == V{};
  } else if constexpr (std::is_same_v<V, Value>) {
    return value.is_null();
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    // A type with no notion of emptiness stops the build here instead of being silently kept or
    // dropped.
    static_assert(always_false_v<V>, "omit_when_empty() needs a value that can be empty");
  }
}

// Calls `visit(std::integral_constant<std::size_t, I>)` for the runtime index `index` < N.
template <std::size_t N, class Visit>
decltype(auto) with_index(std::size_t index, Visit&& visit) {
  // The fold compares index with 0, 1, 2 and so on and stops at the first match, so `visit` runs
  // at most once: with N = 4 and index 2 it makes three comparisons and calls visit with the
  // constant 2. The constant's type carries the number, which lets the visitor use it as a
  // template argument.
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    using R = decltype(visit(std::integral_constant<std::size_t, 0>{}));
    // The type returned for index 0 stands for the others, so the visitor's results must be
    // assignable to it. For void, an index of N or more does nothing.
    if constexpr (std::is_void_v<R>) {
      (void)((index == I ? (visit(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
    } else {
      // The result starts as a default value and is then assigned, so R must allow both. An index
      // outside the range gives back this default without any sign of the mistake, so callers
      // check the range first if it matters.
      R result{};
      (void)((index == I ? (result = visit(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
      return result;
    }
  }(std::make_index_sequence<N>{});
}

// Looks `name` up in `names`; names.size() when absent.
std::size_t find_name(std::span<const std::string_view> names, std::string_view name);

// Not a template: the integer codecs of different widths share this function by passing their own
// upper limit and their own wording for errors, and narrow the 64-bit result themselves.
[[nodiscard]] Result<void> read_unsigned(const Value& value, std::uint64_t max, std::string_view expected,
                                         std::uint64_t& out);
[[nodiscard]] Result<void> read_signed(const Value& value, std::int64_t min, std::int64_t max,
                                       std::string_view expected, std::int64_t& out);
[[nodiscard]] Result<void> read_double(const Value& value, double& out);
[[nodiscard]] Result<void> read_float(const Value& value, float& out);

// For enumerations and externally tagged unions: the name of a "name" or {"name": …} form.
struct NamedForm {
  const std::string* name = nullptr;  // null: neither form
  Position position;
  const Value* payload = nullptr;     // the member's value in the object form; null in the string form
};
// The returned struct holds bare pointers and owns nothing, so what they point to must outlive its
// use.
NamedForm named_form(const Value& value);

// Chooses the wording by size and sign rather than by type name, so types such as long get the
// right text on each platform: a 4-byte long is "a signed 32-bit integer", an 8-byte one falls to
// the default case.
template <class T>
constexpr std::string_view integer_expected() {
  constexpr bool is_signed = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return is_signed ? "a signed 8-bit integer" : "an unsigned 8-bit integer";
    case 2: return is_signed ? "a signed 16-bit integer" : "an unsigned 16-bit integer";
    case 4: return is_signed ? "a signed 32-bit integer" : "an unsigned 32-bit integer";
    default: return is_signed ? "a signed 64-bit integer" : "an unsigned 64-bit integer";
  }
}

// Qualifiers and references are stripped first because std::tuple_size has no definition for a
// reference type, which is what decltype often yields.
template <class Fields>
inline constexpr std::size_t field_count_v = std::tuple_size_v<std::remove_cvref_t<Fields>>;

}  // namespace detail

// ----------------------------------------------------------------------------------------------
// Codecs of the plain types.

template <>
struct Codec<bool> {
  static constexpr std::string_view expected = "a boolean";
  [[nodiscard]] static Result<void> read(const Value& value, bool& out) {
    const bool* flag = value.if_bool();
    if (!flag) return std::unexpected(Error::invalid_type(expected, value));
    out = *flag;
    return {};
  }
  static void write(Writer& writer, bool value) { writer.boolean(value); }
};

// Covers the integral types apart from bool, which has its own codec above. The character types
// are integral too, so a lone char is written as a number, not as text.
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Codec<T> {
  static constexpr std::string_view expected = detail::integer_expected<T>();
  [[nodiscard]] static Result<void> read(const Value& value, T& out) {
    if constexpr (std::is_signed_v<T>) {
      std::int64_t number = 0;
      // The limits are those of T, for example -128 and 127 for int8_t, so the range is judged on
      // the 64-bit number before the cast below narrows it. Reading straight into T would lose the
      // high bits before they could be checked.
      auto read = detail::read_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                                      expected, number);
      if (!read) return read;
      out = static_cast<T>(number);
    } else {
      std::uint64_t number = 0;
      auto read = detail::read_unsigned(value, std::numeric_limits<T>::max(), expected, number);
      if (!read) return read;
      out = static_cast<T>(number);
    }
    return {};
  }
  static void write(Writer& writer, T value) {
    if constexpr (std::is_signed_v<T>) {
      writer.integer(value);
    } else {
      writer.unsigned_integer(value);
    }
  }
};

template <>
struct Codec<double> {
  static constexpr std::string_view expected = "a number";
  [[nodiscard]] static Result<void> read(const Value& value, double& out) { return detail::read_double(value, out); }
  static void write(Writer& writer, double value) { writer.number(value); }
};

template <>
struct Codec<float> {
  static constexpr std::string_view expected = "a number";
  [[nodiscard]] static Result<void> read(const Value& value, float& out) { return detail::read_float(value, out); }
  static void write(Writer& writer, float value) { writer.number(value); }
};

template <>
struct Codec<std::string> {
  static constexpr std::string_view expected = "a string";
  [[nodiscard]] static Result<void> read(const Value& value, std::string& out) {
    const std::string* text = value.if_string();
    if (!text) return std::unexpected(Error::invalid_type(expected, value));
    out = *text;
    return {};
  }
  static void write(Writer& writer, const std::string& value) { writer.string(value); }
};

template <>
struct Codec<Value> {
  static constexpr std::string_view expected = "any JSON value";
  [[nodiscard]] static Result<void> read(const Value& value, Value& out) {
    out = value;
    return {};
  }
  static void write(Writer& writer, const Value& value) { writer.value(value); }
};

// JSON null stands for the empty optional, which makes nested cases ambiguous: an
// optional<optional<int>> holding an empty inner optional writes null and reads back with the
// outer one empty. The expected text is that of T, so errors do not mention null.
template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view expected = Codec<T>::expected;
  [[nodiscard]] static Result<void> read(const Value& value, std::optional<T>& out) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    // T may have no default value, so the inner value is made by read_new and moved in, not read
    // into an emplaced one.
    Result<T> inner = detail::read_new<T>(value);
    if (!inner) return std::unexpected(std::move(inner).error());
    out = std::move(*inner);
    return {};
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    if (value) {
      Codec<T>::write(writer, *value);
    } else {
      writer.null();
    }
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static constexpr std::string_view expected = "an array";
  [[nodiscard]] static Result<void> read(const Value& value, std::vector<T>& out) {
    const Value::Array* elements = value.if_array();
    if (!elements) return std::unexpected(Error::invalid_type(expected, value));
    std::vector<T> result;
    result.reserve(elements->size());
    for (const Value& element : *elements) {
      Result<T> item = detail::read_new<T>(element);
      if (!item) return std::unexpected(std::move(item).error());
      result.push_back(std::move(*item));
    }
    out = std::move(result);
    return {};
  }
  static void write(Writer& writer, const std::vector<T>& value) {
    writer.begin_array();
    for (const T& item : value) Codec<T>::write(writer, item);
    writer.end_array();
  }
};

// Repeated elements are merged, not refused, and order is not kept: [3,1,3] reads as {1,3} and
// writes back as [1,3]. Compare the map codec, which refuses repeated keys.
template <class T>
struct Codec<std::set<T>> {
  static constexpr std::string_view expected = "an array";
  [[nodiscard]] static Result<void> read(const Value& value, std::set<T>& out) {
    const Value::Array* elements = value.if_array();
    if (!elements) return std::unexpected(Error::invalid_type(expected, value));
    std::set<T> result;
    for (const Value& element : *elements) {
      Result<T> item = detail::read_new<T>(element);
      if (!item) return std::unexpected(std::move(item).error());
      result.insert(std::move(*item));
    }
    out = std::move(result);
    return {};
  }
  static void write(Writer& writer, const std::set<T>& value) {
    writer.begin_array();
    for (const T& item : value) Codec<T>::write(writer, item);
    writer.end_array();
  }
};

// The length must match exactly; a shorter array is not padded and a longer one is not cut. Unlike
// the vector codec, this one needs an element type with a default value and a two-argument read,
// because the elements exist before they are read.
template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static constexpr std::string_view expected = "an array";
  [[nodiscard]] static Result<void> read(const Value& value, std::array<T, N>& out) {
    const Value::Array* elements = value.if_array();
    if (!elements) return std::unexpected(Error::invalid_type(expected, value));
    // Checked before the loop, which indexes the parsed array up to N without further bounds
    // checks.
    if (elements->size() != N)
      return std::unexpected(Error::invalid_length(elements->size(), N, value.end_position()));
    std::array<T, N> result{};
    for (std::size_t index = 0; index < N; ++index) {
      auto read = Codec<T>::read((*elements)[index], result[index]);
      if (!read) return read;
    }
    out = std::move(result);
    return {};
  }
  static void write(Writer& writer, const std::array<T, N>& value) {
    writer.begin_array();
    for (const T& item : value) Codec<T>::write(writer, item);
    writer.end_array();
  }
};

// A pair or tuple is an array of exactly its elements ([session id, text]).
template <class Tuple>
struct TupleCodec {
  static constexpr std::string_view expected = "an array";
  static constexpr std::size_t size = std::tuple_size_v<Tuple>;

  // The form read_new picks, so a pair or tuple whose elements have no default value can itself be
  // an element of a container.
  [[nodiscard]] static Result<Tuple> read(const Value& value) {
    const Value::Array* elements = value.if_array();
    if (!elements) return std::unexpected(Error::invalid_type(expected, value));
    if (elements->size() != size)
      return std::unexpected(Error::invalid_length(elements->size(), size, value.end_position()));
    return [&]<std::size_t... I>(std::index_sequence<I...>) -> Result<Tuple> {
      // Each element waits in its own optional until the whole tuple can be built at once, which
      // is what spares the element types a default value.
      std::tuple<std::optional<std::tuple_element_t<I, Tuple>>...> parts;
      // Starts as success, so an empty tuple, whose fold has no terms, passes. Otherwise the &&
      // fold stops at the first failing element and status keeps its error: if element 1 of 3
      // fails, element 2 is never read.
      Result<void> status;
      (void)((status = read_part<I>((*elements)[I], std::get<I>(parts)), status.has_value()) && ...);
      if (!status) return std::unexpected(std::move(status).error());
      // Every optional is filled here, since the status check above let only a complete read
      // through.
      return Tuple(std::move(*std::get<I>(parts))...);
    }(std::make_index_sequence<size>{});
  }
  // For callers that already have a tuple to fill; it delegates to the one-argument form and
  // assigns only on success.
  [[nodiscard]] static Result<void> read(const Value& value, Tuple& out) {
    Result<Tuple> read_tuple = read(value);
    if (!read_tuple) return std::unexpected(std::move(read_tuple).error());
    out = std::move(*read_tuple);
    return {};
  }
  static void write(Writer& writer, const Tuple& value) {
    writer.begin_array();
    std::apply([&](const auto&... items) { (Codec<std::remove_cvref_t<decltype(items)>>::write(writer, items), ...); },
               value);
    writer.end_array();
  }

 private:
  // Reads one element into its slot; the type E is deduced from the optional, so the caller names
  // only the index.
  template <std::size_t I, class E>
  [[nodiscard]] static Result<void> read_part(const Value& value, std::optional<E>& part) {
    Result<E> item = detail::read_new<E>(value);
    if (!item) return std::unexpected(std::move(item).error());
    part.emplace(std::move(*item));
    return {};
  }
};

template <class A, class B>
struct Codec<std::pair<A, B>> : TupleCodec<std::pair<A, B>> {};
template <class... A>
struct Codec<std::tuple<A...>> : TupleCodec<std::tuple<A...>> {};

// Keys are strings, or any type whose codec reads from and writes a JSON string (an id).
template <class K, class T>
struct Codec<std::map<K, T>> {
  static constexpr std::string_view expected = "an object";
  [[nodiscard]] static Result<void> read(const Value& value, std::map<K, T>& out) {
    const Value::Object* members = value.if_object();
    if (!members) return std::unexpected(Error::invalid_type(expected, value));
    std::map<K, T> result;
    for (const Member& member : *members) {
      // The key is wrapped in a Value so that it goes through the same codec as any other value.
      // Both its positions are set to the key's place in the text, so an error raised by the key's
      // codec can point there.
      Value text(member.key);
      text.set_positions(member.key_position, member.key_position);
      Result<K> key = detail::read_new<K>(text);
      if (!key) return std::unexpected(std::move(key).error());
      // Compares converted keys, not their text, so two different spellings that a codec reads as
      // the same K are refused as well. Without this check, emplace would quietly keep the first
      // and drop the second.
      if (result.contains(*key)) return std::unexpected(Error::duplicate_field(member.key, member.key_position));
      Result<T> item = detail::read_new<T>(member.value);
      if (!item) return std::unexpected(std::move(item).error());
      result.emplace(std::move(*key), std::move(*item));
    }
    out = std::move(result);
    return {};
  }
  static void write(Writer& writer, const std::map<K, T>& value) {
    writer.begin_object();
    // Members come out in the map's key order, so equal maps give the same text whatever order
    // they were filled in.
    for (const auto& [key, item] : value) {
      if constexpr (std::is_same_v<K, std::string>) {
        writer.key(key);
      } else {
        // The key's codec can only write a whole JSON string, quotes and escapes included, whereas
        // key() is given plain text, as in the branch above. So the key is written to a scratch
        // writer and parsed back: an id a"b becomes "a\"b" there and a"b again before key() gets
        // it.
        Writer key_writer;
        Codec<K>::write(key_writer, key);
        Result<Value> text = parse(key_writer.text());
        // A rule for codecs of key types: they must write exactly one JSON string. The assert
        // checks it only in builds without NDEBUG, and the next line dereferences the result on
        // the strength of it.
        assert(text && text->is_string() && "a map key must write as a JSON string");
        writer.key(*text->if_string());
      }
      Codec<T>::write(writer, item);
    }
    writer.end_object();
  }
};

// ----------------------------------------------------------------------------------------------
// The entry points, defined.

template <class T>
Result<T> from_value(const Value& value) {
  return detail::read_new<T>(value);
}

// The parsed tree is a local that dies on return, so a codec must copy what it keeps; a T holding
// views or pointers into the Value would dangle.
template <class T>
Result<T> read(std::string_view text) {
  Result<Value> value = parse(text);
  if (!value) return std::unexpected(std::move(value).error());
  return from_value<T>(*value);
}

template <class T>
std::string write(const T& value, Style style) {
  Writer writer(style);
  Codec<T>::write(writer, value);
  // take() is called on an rvalue, so the writer is spent afterwards.
  return std::move(writer).take();
}

// Goes through text, writing the value and parsing it again, so codecs need no second way of
// writing; the cost is a full write and parse per call.
template <class T>
Value to_value(const T& value) {
  Result<Value> parsed = parse(write(value));
  assert(parsed && "the writer's own text always reads back");
  // Reached only where asserts are compiled out; the caller then gets a default Value with no
  // error to inspect.
  if (!parsed) return Value{};
  // The positions refer to the temporary text above, which the caller never sees, so they are
  // cleared rather than left to mislead later error messages.
  clear_positions(*parsed);
  return std::move(*parsed);
}

}  // namespace tovrin_base::json
