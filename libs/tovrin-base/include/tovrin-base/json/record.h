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
// std::optional, std::vector, std::set (repeats collapse), std::array (exact length), std::pair and
// std::tuple (arrays of exactly their elements), std::map with string keys (or keys whose codec
// reads and writes strings).
// Declared: Record<T> (objects), Enum<T> (names as strings, also {"name": null}), Union<T> for a
// std::variant (internally tagged by a key such as "kind", or externally tagged). Any other type
// gets its own Codec<T> specialisation (codec.h).

#include "tovrin-base/json/codec.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace tovrin_base::json {

// ----------------------------------------------------------------------------------------------
// Declarations, specialised by the owner of each type.

// static constexpr std::string_view expected = "a window state";    // named in invalid-type texts
// static constexpr std::tuple fields{json::field(…), …};            // in writing order
// static constexpr json::UnknownKeys unknown_keys = json::UnknownKeys::Refuse;   // optional; Skip when absent
template <class T>
struct Record {};

// What a record does with a key it does not declare. Refuse is for the few formats that must
// reject them (requests); the tag key of an internally tagged union is never unknown to its
// alternatives. Records that share an object through flatten() cannot refuse: neither the
// flattening record nor what it flattens.
enum class UnknownKeys : std::uint8_t { Skip, Refuse };

// static constexpr std::string_view expected = "a theme";
// static constexpr std::pair<T, std::string_view> values[] = {{T::system, "system"}, …};  // writing names
template <class T>
struct Enum {};

// For a std::variant of declared records (or std::monostate; an internally tagged alternative may
// also be any type whose Codec has read_members(value, out[, tag_key]) and write_members(writer,
// value), such as a box around a record):
// static constexpr std::string_view expected = "a grant";
// static constexpr Tagging tagging = json::internally_tagged("grant");   // or json::externally_tagged
// static constexpr std::string_view names[] = {"exact", "prefix", …};      // one per alternative, in order
template <class T>
struct Union {};

// ----------------------------------------------------------------------------------------------
// Fields.

enum class Presence : std::uint8_t { Required, Defaulted };
enum class Omit : std::uint8_t { Never, WhenEmpty };
enum class Leniency : std::uint8_t { Strict, Lenient };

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
// Declared records.

template <class T>
struct RecordCodec {
  static constexpr std::string_view expected = Record<T>::expected;
  static constexpr std::size_t field_count = detail::field_count_v<decltype(Record<T>::fields)>;
  static constexpr bool has_flattened = std::apply(
      [](const auto&... fields) { return (false || ... || fields.flattened); }, Record<T>::fields);
  static constexpr UnknownKeys unknown_keys = [] {
    if constexpr (requires { Record<T>::unknown_keys; }) {
      return Record<T>::unknown_keys;
    } else {
      return UnknownKeys::Skip;
    }
  }();
  static_assert(!(has_flattened && unknown_keys == UnknownKeys::Refuse),
                "a record with a flattened member shares its object and cannot refuse unknown keys");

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
  // `tag_key` is the key of the union this record is an alternative of, never unknown.
  [[nodiscard]] static Result<void> read_members(const Value& value, T& out, std::string_view tag_key = {}) {
    const Value::Object* members = value.if_object();
    if (!members) return std::unexpected(Error::invalid_type(expected, value));
    std::array<bool, field_count> seen{};
    for (const Member& member : *members) {
      const std::size_t index = find_key(member.key);
      if (index == field_count) {
        if (unknown_keys == UnknownKeys::Refuse && member.key != tag_key)
          return std::unexpected(Error::unknown_field(member.key, keys, member.key_position));
        continue;
      }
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
      if constexpr (DeclaredRecord<V>) {
        static_assert(RecordCodec<V>::unknown_keys == UnknownKeys::Skip,
                      "a flattened record shares its object and cannot refuse unknown keys");
      }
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

// The stored name of a declared enumeration value ("dark"), and back (for text columns).
template <DeclaredEnum T>
std::string_view name_of(T value) {
  return EnumCodec<T>::name(value);
}
template <DeclaredEnum T>
std::optional<T> from_name(std::string_view name) {
  const std::size_t index = detail::find_name(EnumCodec<T>::names, name);
  if (index == EnumCodec<T>::count) return std::nullopt;
  return Enum<T>::values[index].first;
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
      return read_members(value, out);
    }
  }

  // Internally tagged only: the alternative named by the tag key of this object.
  [[nodiscard]] static Result<void> read_members(const Value& value, T& out)
    requires(!tag.empty())
  {
    const Value::Object* members = value.if_object();
    if (!members) return std::unexpected(Error::invalid_type(expected, value));
    const Member* tag_member = nullptr;
    for (const Member& member : *members) {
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
      if constexpr (requires { Codec<Alternative>::read_members(value, alternative, tag); }) {
        auto read = Codec<Alternative>::read_members(value, alternative, tag);
        if (!read) return read;
      } else if constexpr (!std::is_same_v<Alternative, std::monostate>) {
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

}  // namespace tovrin_base::json
