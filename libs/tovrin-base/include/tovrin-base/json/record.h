#pragma once

// Strict JSON records, declared once and read and written from that declaration.
//
//   struct WindowState { float x = 0, y = 0, width = 0, height = 0; WindowMode mode = WindowMode::Windowed; };
//
//   template <>
//   struct tovrin_base::json::Enum<WindowMode> {
//     static constexpr std::string_view expected = "a window mode";
//     static constexpr std::pair<WindowMode, std::string_view> values[] = {
//         {WindowMode::Windowed, "Windowed"}, {WindowMode::Maximized, "Maximized"}, {WindowMode::Fullscreen, "Fullscreen"}};
//   };
//   template <>
//   struct tovrin_base::json::Record<WindowState> {
//     static constexpr std::string_view expected = "a window state";
//     static constexpr std::tuple fields{
//         json::field("x", &WindowState::x), json::field("y", &WindowState::y),
//         json::field("width", &WindowState::width), json::field("height", &WindowState::height),
//         json::field("mode", &WindowState::mode)};
//   };
//
//   json::Result<WindowState> window = json::read<WindowState>(text);
//   std::string text = json::write(*window, json::Style::Pretty);
//
// Reading: keys in any order, unknown keys skipped, a declared key given twice refused, a
// required key that is absent refused; a record may also be given as an array of its values in
// field order (a missing trailing value counts as a missing key). A field that is not required
// takes the value a default-constructed record holds. Writing: every record is an object with its
// keys in declared order; std::optional values that are absent are written as null unless the
// field says omit_when_empty().
//
// Types that read and write without a declaration: bool, every integer type (range-checked; a
// fraction is refused), float and double, std::string, Value (any JSON, kept as given),
// std::optional, std::vector, std::set (repeats collapse), std::array (exact length), std::pair
// (a two-element array), std::map with string keys (or keys whose codec reads and writes strings).
// Declared: Record<T> (objects), Enum<T> (names as strings, also {"name": null}), Union<T> for a
// std::variant (internally tagged by a key such as "kind", or externally tagged). Any other type
// gets its own Codec<T> specialisation (see the end of this file).

#include "tovrin-base/json/error.h"
#include "tovrin-base/json/value.h"
#include "tovrin-base/json/writer.h"

#include <array>
#include <cassert>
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
#include <variant>
#include <vector>

namespace tovrin_base::json {

// ----------------------------------------------------------------------------------------------
// Declarations, specialised by the owner of each type.

// static constexpr std::string_view expected = "a window state";    // named in invalid-type texts
// static constexpr std::tuple fields{json::field(…), …};            // in writing order
template <class T>
struct Record {};

// static constexpr std::string_view expected = "a theme";
// static constexpr std::pair<T, std::string_view> values[] = {{T::system, "system"}, …};  // writing names
template <class T>
struct Enum {};

// For a std::variant of declared records (or std::monostate):
// static constexpr std::string_view expected = "a grant";
// static constexpr Tagging tagging = json::internally_tagged("grant");   // or json::externally_tagged
// static constexpr std::string_view names[] = {"exact", "prefix", …};      // one per alternative, in order
template <class T>
struct Union {};

// The reader and writer of one type:
//   static constexpr std::string_view expected;
//   static Result<void> read(const Value& value, T& out);   // assigns the whole of `out` on success
//   static void write(Writer& writer, const T& value);
template <class T>
struct Codec;

// ----------------------------------------------------------------------------------------------
// Fields.

enum class Presence : std::uint8_t { Required, Defaulted };
enum class Omit : std::uint8_t { Never, WhenEmpty };
enum class Leniency : std::uint8_t { Strict, Lenient };

template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

template <class Owner, class T>
struct Field {
  using owner_type = Owner;
  using value_type = T;

  std::string_view key;
  T Owner::*member;
  Presence presence = Presence::Required;
  Omit omit = Omit::Never;
  Leniency leniency = Leniency::Strict;
  bool flattened = false;

  // An absent key is an error (the default for every type but std::optional).
  constexpr Field required() const {
    Field copy = *this;
    copy.presence = Presence::Required;
    return copy;
  }
  // An absent key keeps the value of a default-constructed record.
  constexpr Field or_default() const {
    Field copy = *this;
    copy.presence = Presence::Defaulted;
    return copy;
  }
  // Left out on writing when the value is none, false, zero or empty.
  constexpr Field omit_when_empty() const {
    Field copy = *this;
    copy.omit = Omit::WhenEmpty;
    return copy;
  }
  // A value that does not read as its type (wrong type, unknown name, out of range, a bad
  // nested record) is dropped and the field keeps its default; malformed text still fails,
  // and so does the key given twice. Implies or_default().
  constexpr Field lenient() const {
    Field copy = *this;
    copy.leniency = Leniency::Lenient;
    copy.presence = Presence::Defaulted;
    return copy;
  }
};

// A field stored under `key`. Required unless the member is a std::optional (absent or null is none).
template <class Owner, class T>
constexpr Field<Owner, T> field(std::string_view key, T Owner::*member) {
  return Field<Owner, T>{key, member, is_optional_v<T> ? Presence::Defaulted : Presence::Required};
}

// A member whose own keys stand in this record's object (a record, or an internally tagged
// union: "parent" beside "kind" and the item's keys). A record with a flattened member is read
// from objects only.
template <class Owner, class T>
constexpr Field<Owner, T> flatten(T Owner::*member) {
  Field<Owner, T> result{{}, member, Presence::Required};
  result.flattened = true;
  return result;
}

struct Tagging {
  std::string_view key;  // empty: externally tagged
};
// {"kind": "text", "text": …}: the tag key stands among the alternative's keys (anywhere on reading, first on writing).
constexpr Tagging internally_tagged(std::string_view key) { return Tagging{key}; }
// "name" for an alternative without fields (also {"name": null} on reading), {"name": {…}} for the others.
inline constexpr Tagging externally_tagged{};

template <class T>
concept DeclaredRecord = requires {
  Record<T>::expected;
  Record<T>::fields;
};
template <class T>
concept DeclaredEnum = std::is_enum_v<T> && requires {
  Enum<T>::expected;
  Enum<T>::values;
};
template <class T>
concept DeclaredUnion = requires {
  Union<T>::expected;
  Union<T>::tagging;
  Union<T>::names;
};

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
// Everything below is the machinery behind the declarations.

namespace detail {

template <class T>
inline constexpr bool always_false_v = false;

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
    static_assert(always_false_v<V>, "omit_when_empty() needs a value that can be empty");
  }
}

// Calls `visit(std::integral_constant<std::size_t, I>)` for the runtime index `index` < N.
template <std::size_t N, class Visit>
decltype(auto) with_index(std::size_t index, Visit&& visit) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    using R = decltype(visit(std::integral_constant<std::size_t, 0>{}));
    if constexpr (std::is_void_v<R>) {
      (void)((index == I ? (visit(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
    } else {
      R result{};
      (void)((index == I ? (result = visit(std::integral_constant<std::size_t, I>{}), true) : false) || ...);
      return result;
    }
  }(std::make_index_sequence<N>{});
}

// Looks `name` up in `names`; names.size() when absent.
std::size_t find_name(std::span<const std::string_view> names, std::string_view name);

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
NamedForm named_form(const Value& value);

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

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct Codec<T> {
  static constexpr std::string_view expected = detail::integer_expected<T>();
  [[nodiscard]] static Result<void> read(const Value& value, T& out) {
    if constexpr (std::is_signed_v<T>) {
      std::int64_t number = 0;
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

template <class T>
struct Codec<std::optional<T>> {
  static constexpr std::string_view expected = Codec<T>::expected;
  [[nodiscard]] static Result<void> read(const Value& value, std::optional<T>& out) {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    T inner{};
    auto read = Codec<T>::read(value, inner);
    if (!read) return read;
    out = std::move(inner);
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
      T item{};
      auto read = Codec<T>::read(element, item);
      if (!read) return read;
      result.push_back(std::move(item));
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

template <class T>
struct Codec<std::set<T>> {
  static constexpr std::string_view expected = "an array";
  [[nodiscard]] static Result<void> read(const Value& value, std::set<T>& out) {
    const Value::Array* elements = value.if_array();
    if (!elements) return std::unexpected(Error::invalid_type(expected, value));
    std::set<T> result;
    for (const Value& element : *elements) {
      T item{};
      auto read = Codec<T>::read(element, item);
      if (!read) return read;
      result.insert(std::move(item));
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

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
  static constexpr std::string_view expected = "an array";
  [[nodiscard]] static Result<void> read(const Value& value, std::array<T, N>& out) {
    const Value::Array* elements = value.if_array();
    if (!elements) return std::unexpected(Error::invalid_type(expected, value));
    if (elements->size() != N) return std::unexpected(Error::invalid_length(elements->size(), N, value.position()));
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

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static constexpr std::string_view expected = "an array";
  [[nodiscard]] static Result<void> read(const Value& value, std::pair<A, B>& out) {
    const Value::Array* elements = value.if_array();
    if (!elements) return std::unexpected(Error::invalid_type(expected, value));
    if (elements->size() != 2) return std::unexpected(Error::invalid_length(elements->size(), 2, value.position()));
    std::pair<A, B> result{};
    auto first = Codec<A>::read((*elements)[0], result.first);
    if (!first) return first;
    auto second = Codec<B>::read((*elements)[1], result.second);
    if (!second) return second;
    out = std::move(result);
    return {};
  }
  static void write(Writer& writer, const std::pair<A, B>& value) {
    writer.begin_array();
    Codec<A>::write(writer, value.first);
    Codec<B>::write(writer, value.second);
    writer.end_array();
  }
};

// Keys are strings, or any type whose codec reads from and writes a JSON string (an id).
template <class K, class T>
struct Codec<std::map<K, T>> {
  static constexpr std::string_view expected = "an object";
  [[nodiscard]] static Result<void> read(const Value& value, std::map<K, T>& out) {
    const Value::Object* members = value.if_object();
    if (!members) return std::unexpected(Error::invalid_type(expected, value));
    std::map<K, T> result;
    for (const Member& member : *members) {
      K key{};
      if constexpr (std::is_same_v<K, std::string>) {
        key = member.key;
      } else {
        Value text(member.key);
        text.set_positions(member.key_position, member.key_position);
        auto read_key = Codec<K>::read(text, key);
        if (!read_key) return read_key;
      }
      if (result.contains(key)) return std::unexpected(Error::duplicate_field(member.key, member.key_position));
      T item{};
      auto read = Codec<T>::read(member.value, item);
      if (!read) return read;
      result.emplace(std::move(key), std::move(item));
    }
    out = std::move(result);
    return {};
  }
  static void write(Writer& writer, const std::map<K, T>& value) {
    writer.begin_object();
    for (const auto& [key, item] : value) {
      if constexpr (std::is_same_v<K, std::string>) {
        writer.key(key);
      } else {
        Writer key_writer;
        Codec<K>::write(key_writer, key);
        Result<Value> text = parse(key_writer.text());
        assert(text && text->is_string() && "a map key must write as a JSON string");
        writer.key(*text->if_string());
      }
      Codec<T>::write(writer, item);
    }
    writer.end_object();
  }
};

// ----------------------------------------------------------------------------------------------
// Declared records.

template <class T>
struct RecordCodec {
  static constexpr std::string_view expected = Record<T>::expected;
  static constexpr std::size_t field_count = detail::field_count_v<decltype(Record<T>::fields)>;
  static constexpr bool has_flattened = std::apply(
      [](const auto&... fields) { return (false || ... || fields.flattened); }, Record<T>::fields);

  // An object, or an array of the values in field order.
  [[nodiscard]] static Result<void> read(const Value& value, T& out) {
    if constexpr (!has_flattened) {
      if (value.is_array()) return read_array(value, out);
    }
    return read_object(value, out);
  }

  // An object only (for types whose array form means something else).
  [[nodiscard]] static Result<void> read_object(const Value& value, T& out) {
    if (!value.is_object()) return std::unexpected(Error::invalid_type(expected, value));
    T result{};
    auto read = read_members(value, result);
    if (!read) return read;
    out = std::move(result);
    return {};
  }

  // The declared keys of an object into `out`, whose other fields keep their values; keys
  // that are not declared are skipped, so a flattening record and this one share the object.
  [[nodiscard]] static Result<void> read_members(const Value& value, T& out) {
    const Value::Object& members = *value.if_object();
    std::array<bool, field_count> seen{};
    for (const Member& member : members) {
      const std::size_t index = find_key(member.key);
      if (index == field_count) continue;
      if (seen[index]) return std::unexpected(Error::duplicate_field(member.key, member.key_position));
      seen[index] = true;
      auto read = detail::with_index<field_count>(index, [&](auto i) -> Result<void> {
        return read_field(std::get<decltype(i)::value>(Record<T>::fields), member.value, out);
      });
      if (!read) return read;
    }
    Result<void> status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((status = finish_field<I>(value, seen[I], out), status.has_value()) && ...);
    }(std::make_index_sequence<field_count>{});
    return status;
  }

  static void write(Writer& writer, const T& value) {
    writer.begin_object();
    write_members(writer, value);
    writer.end_object();
  }

  static void write_members(Writer& writer, const T& value) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (write_field<I>(writer, value), ...);
    }(std::make_index_sequence<field_count>{});
  }

 private:
  static constexpr std::array<std::string_view, field_count> keys = std::apply(
      [](const auto&... fields) { return std::array<std::string_view, field_count>{fields.key...}; },
      Record<T>::fields);

  static std::size_t find_key(std::string_view key) {
    for (std::size_t index = 0; index < field_count; ++index) {
      if (keys[index] == key && !key.empty()) return index;
    }
    return field_count;
  }

  template <class F>
  [[nodiscard]] static Result<void> read_field(const F& field, const Value& value, T& out) {
    using V = typename F::value_type;
    if (field.leniency == Leniency::Lenient) {
      V candidate{};
      if (Codec<V>::read(value, candidate)) out.*field.member = std::move(candidate);
      return {};
    }
    return Codec<V>::read(value, out.*field.member);
  }

  // After the object's members: a flattened member reads the same object; an absent required key fails.
  template <std::size_t I>
  [[nodiscard]] static Result<void> finish_field(const Value& value, bool seen, T& out) {
    static constexpr auto field = std::get<I>(Record<T>::fields);
    using V = typename std::remove_cvref_t<decltype(field)>::value_type;
    if constexpr (field.flattened) {
      if constexpr (requires { Codec<V>::read_members(value, out.*field.member); }) {
        return Codec<V>::read_members(value, out.*field.member);
      } else {
        static_assert(detail::always_false_v<V>, "flatten() needs a declared record or internally tagged union");
      }
    }
    if (!seen && field.presence == Presence::Required)
      return std::unexpected(Error::missing_field(field.key, value.end_position()));
    return {};
  }

  [[nodiscard]] static Result<void> read_array(const Value& value, T& out) {
    const Value::Array& elements = *value.if_array();
    T result{};
    std::array<bool, field_count> seen{};
    Result<void> status;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((I >= elements.size() ||
              (seen[I] = true, status = read_field(std::get<I>(Record<T>::fields), elements[I], result),
               status.has_value())) &&
             ...);
    }(std::make_index_sequence<field_count>{});
    if (!status) return status;
    if (elements.size() > field_count)
      return std::unexpected(Error::invalid_length(elements.size(), field_count, value.end_position()));
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((status = finish_field<I>(value, seen[I], result), status.has_value()) && ...);
    }(std::make_index_sequence<field_count>{});
    if (!status) return status;
    out = std::move(result);
    return {};
  }

  template <std::size_t I>
  static void write_field(Writer& writer, const T& value) {
    static constexpr auto field = std::get<I>(Record<T>::fields);
    using V = typename std::remove_cvref_t<decltype(field)>::value_type;
    const V& member = value.*field.member;
    if constexpr (field.flattened) {
      Codec<V>::write_members(writer, member);
    } else {
      if constexpr (field.omit == Omit::WhenEmpty) {
        if (detail::is_empty(member)) return;
      }
      writer.key(field.key);
      Codec<V>::write(writer, member);
    }
  }
};

template <DeclaredRecord T>
struct Codec<T> : RecordCodec<T> {};

// ----------------------------------------------------------------------------------------------
// Declared enumerations.

template <class T>
struct EnumCodec {
  static constexpr std::string_view expected = Enum<T>::expected;
  static constexpr std::size_t count = std::size(Enum<T>::values);
  static constexpr std::array<std::string_view, count> names = [] {
    std::array<std::string_view, count> result{};
    for (std::size_t index = 0; index < count; ++index) result[index] = Enum<T>::values[index].second;
    return result;
  }();

  [[nodiscard]] static Result<void> read(const Value& value, T& out) {
    const detail::NamedForm form = detail::named_form(value);
    if (!form.name) return std::unexpected(Error::invalid_type(expected, value));
    if (form.payload && !form.payload->is_null()) return std::unexpected(Error::invalid_type("null", *form.payload));
    const std::size_t index = detail::find_name(names, *form.name);
    if (index == count) return std::unexpected(Error::unknown_variant(*form.name, names, form.position));
    out = Enum<T>::values[index].first;
    return {};
  }

  static void write(Writer& writer, T value) { writer.string(name(value)); }

  // The stored name of a value; every value must be declared.
  static std::string_view name(T value) {
    for (const auto& [candidate, text] : Enum<T>::values) {
      if (candidate == value) return text;
    }
    assert(false && "enumeration value without a declared name");
    return {};
  }
};

template <DeclaredEnum T>
struct Codec<T> : EnumCodec<T> {};

// The stored name of a declared enumeration value ("dark").
template <DeclaredEnum T>
std::string_view name_of(T value) {
  return EnumCodec<T>::name(value);
}

// ----------------------------------------------------------------------------------------------
// Declared unions.

template <class T>
inline constexpr bool is_unit_v = false;
template <>
inline constexpr bool is_unit_v<std::monostate> = true;
template <DeclaredRecord T>
inline constexpr bool is_unit_v<T> = detail::field_count_v<decltype(Record<T>::fields)> == 0;

template <class T>
struct UnionCodec;

template <class... A>
struct UnionCodec<std::variant<A...>> {
  using T = std::variant<A...>;
  static constexpr std::string_view expected = Union<T>::expected;
  static constexpr std::string_view tag = Union<T>::tagging.key;
  static constexpr std::size_t count = sizeof...(A);
  static_assert(std::size(Union<T>::names) == count, "one name per alternative");
  static constexpr std::array<std::string_view, count> names = [] {
    std::array<std::string_view, count> result{};
    for (std::size_t index = 0; index < count; ++index) result[index] = Union<T>::names[index];
    return result;
  }();

  [[nodiscard]] static Result<void> read(const Value& value, T& out) {
    if constexpr (tag.empty()) {
      return read_external(value, out);
    } else {
      if (!value.is_object()) return std::unexpected(Error::invalid_type(expected, value));
      return read_members(value, out);
    }
  }

  // Internally tagged only: the alternative named by the tag key of this object.
  [[nodiscard]] static Result<void> read_members(const Value& value, T& out)
    requires(!tag.empty())
  {
    const Member* tag_member = nullptr;
    for (const Member& member : *value.if_object()) {
      if (member.key != tag) continue;
      if (tag_member) return std::unexpected(Error::duplicate_field(member.key, member.key_position));
      tag_member = &member;
    }
    if (!tag_member) return std::unexpected(Error::missing_field(tag, value.end_position()));
    const std::string* name = tag_member->value.if_string();
    if (!name) return std::unexpected(Error::invalid_type("a variant name", tag_member->value));
    const std::size_t index = detail::find_name(names, *name);
    if (index == count) return std::unexpected(Error::unknown_variant(*name, names, tag_member->value.position()));
    return detail::with_index<count>(index, [&](auto i) -> Result<void> {
      using Alternative = std::variant_alternative_t<decltype(i)::value, T>;
      Alternative alternative{};
      if constexpr (!std::is_same_v<Alternative, std::monostate>) {
        auto read = Codec<Alternative>::read_members(value, alternative);
        if (!read) return read;
      }
      out.template emplace<decltype(i)::value>(std::move(alternative));
      return {};
    });
  }

  static void write(Writer& writer, const T& value) {
    if constexpr (tag.empty()) {
      std::visit(
          [&](const auto& alternative) {
            using Alternative = std::remove_cvref_t<decltype(alternative)>;
            const std::string_view name = names[value.index()];
            if constexpr (is_unit_v<Alternative>) {
              writer.string(name);
            } else {
              writer.begin_object();
              writer.key(name);
              Codec<Alternative>::write(writer, alternative);
              writer.end_object();
            }
          },
          value);
    } else {
      writer.begin_object();
      write_members(writer, value);
      writer.end_object();
    }
  }

  static void write_members(Writer& writer, const T& value)
    requires(!tag.empty())
  {
    writer.key(tag);
    writer.string(names[value.index()]);
    std::visit(
        [&](const auto& alternative) {
          using Alternative = std::remove_cvref_t<decltype(alternative)>;
          if constexpr (!std::is_same_v<Alternative, std::monostate>) Codec<Alternative>::write_members(writer, alternative);
        },
        value);
  }

 private:
  [[nodiscard]] static Result<void> read_external(const Value& value, T& out) {
    const detail::NamedForm form = detail::named_form(value);
    if (!form.name) return std::unexpected(Error::invalid_type(expected, value));
    const std::size_t index = detail::find_name(names, *form.name);
    if (index == count) return std::unexpected(Error::unknown_variant(*form.name, names, form.position));
    return detail::with_index<count>(index, [&](auto i) -> Result<void> {
      using Alternative = std::variant_alternative_t<decltype(i)::value, T>;
      Alternative alternative{};
      if constexpr (is_unit_v<Alternative>) {
        if (form.payload && !form.payload->is_null())
          return std::unexpected(Error::invalid_type("null", *form.payload));
      } else {
        // A bare name is only the form of alternatives without fields.
        if (!form.payload) return std::unexpected(Error::invalid_type(expected, value));
        auto read = Codec<Alternative>::read(*form.payload, alternative);
        if (!read) return read;
      }
      out.template emplace<decltype(i)::value>(std::move(alternative));
      return {};
    });
  }
};

template <class... A>
  requires DeclaredUnion<std::variant<A...>>
struct Codec<std::variant<A...>> : UnionCodec<std::variant<A...>> {};

// ----------------------------------------------------------------------------------------------
// Entry points.

template <class T>
Result<T> from_value(const Value& value) {
  T out{};
  auto read = Codec<T>::read(value, out);
  if (!read) return std::unexpected(std::move(read).error());
  return out;
}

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
  return std::move(writer).take();
}

template <class T>
Value to_value(const T& value) {
  Result<Value> parsed = parse(write(value));
  assert(parsed && "the writer's own text always reads back");
  if (!parsed) return Value{};
  clear_positions(*parsed);
  return std::move(*parsed);
}

}  // namespace tovrin_base::json
