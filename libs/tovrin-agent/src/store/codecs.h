#pragma once

// How the store's values become column values and back. Enumerations and ids are their
// stored names as TEXT; paths are TEXT when their bytes are UTF-8 and otherwise a BLOB of the
// raw bytes (the path columns are ANY for this reason). A value that does not read back is a
// conversion failure, reported as the `sqlite` error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "tovrin-agent/session.h"
#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store {

// Seconds since the Unix epoch; 0 when the clock reads earlier.
std::int64_t now_unix();

// ---- Binding. Every bind failure is SQLite's (a range or memory error) and converts as such.

[[nodiscard]] StoreResult<void> checked(sqlite::Result<void> bound);

template <class T>
[[nodiscard]] StoreResult<void> bind_name(sqlite::Statement& statement, int index, const T& value) {
  using session::name;
  using tovrin_agent::name;
  return checked(statement.bind(index, std::string_view(name(value))));
}

template <class T>
[[nodiscard]] StoreResult<void> bind_name(sqlite::Statement& statement, int index, const std::optional<T>& value) {
  if (!value) return checked(statement.bind_null(index));
  return bind_name(statement, index, *value);
}

[[nodiscard]] StoreResult<void> bind_id(sqlite::Statement& statement, int index, const session::SessionId& id);
[[nodiscard]] StoreResult<void> bind_id(sqlite::Statement& statement, int index,
                                        const std::optional<session::SessionId>& id);
[[nodiscard]] StoreResult<void> bind_text(sqlite::Statement& statement, int index, std::string_view text);
[[nodiscard]] StoreResult<void> bind_text(sqlite::Statement& statement, int index,
                                          const std::optional<std::string>& text);
[[nodiscard]] StoreResult<void> bind_integer(sqlite::Statement& statement, int index, std::int64_t value);
[[nodiscard]] StoreResult<void> bind_integer(sqlite::Statement& statement, int index,
                                             const std::optional<std::int64_t>& value);
[[nodiscard]] StoreResult<void> bind_path(sqlite::Statement& statement, int index, const std::filesystem::path& path);

// ---- Reading one column of the current row.

[[nodiscard]] StoreResult<std::string> read_text(const sqlite::Statement& statement, int column);
[[nodiscard]] StoreResult<std::optional<std::string>> read_optional_text(const sqlite::Statement& statement,
                                                                         int column);
[[nodiscard]] StoreResult<std::int64_t> read_integer(const sqlite::Statement& statement, int column);
[[nodiscard]] StoreResult<std::optional<std::int64_t>> read_optional_integer(const sqlite::Statement& statement,
                                                                             int column);
[[nodiscard]] StoreResult<std::filesystem::path> read_path(const sqlite::Statement& statement, int column);
[[nodiscard]] StoreResult<session::SessionId> read_id(const sqlite::Statement& statement, int column);
[[nodiscard]] StoreResult<std::optional<session::SessionId>> read_optional_id(const sqlite::Statement& statement,
                                                                               int column);

template <class T>
[[nodiscard]] StoreResult<T> read_name(const sqlite::Statement& statement, int column) {
  using session::from_name;
  using tovrin_agent::from_name;
  auto text = read_text(statement, column);
  if (!text) return std::unexpected(text.error());
  T value{};
  if (!from_name(*text, value)) return std::unexpected(StoreError::conversion("unknown stored name: " + *text));
  return value;
}

template <class T>
[[nodiscard]] StoreResult<std::optional<T>> read_optional_name(const sqlite::Statement& statement, int column) {
  if (statement.type(column) == sqlite::Type::null) return std::optional<T>{};
  auto value = read_name<T>(statement, column);
  if (!value) return std::unexpected(value.error());
  return std::optional<T>(*value);
}

// ---- Statements: prepared, every value bound by position, errors converted.

[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, const session::SessionId& v) { return bind_id(s, i, v); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, const std::optional<session::SessionId>& v) { return bind_id(s, i, v); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, std::string_view v) { return bind_text(s, i, v); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, const std::string& v) { return bind_text(s, i, std::string_view(v)); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, const char* v) { return bind_text(s, i, std::string_view(v)); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, const std::optional<std::string>& v) { return bind_text(s, i, v); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, std::int64_t v) { return bind_integer(s, i, v); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, const std::optional<std::int64_t>& v) { return bind_integer(s, i, v); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, const std::filesystem::path& v) { return bind_path(s, i, v); }
[[nodiscard]] inline StoreResult<void> bind_value(sqlite::Statement& s, int i, std::nullptr_t) { return checked(s.bind_null(i)); }
template <class T>
  requires std::is_enum_v<T>
[[nodiscard]] StoreResult<void> bind_value(sqlite::Statement& s, int i, T v) { return bind_name(s, i, v); }
template <class T>
  requires std::is_enum_v<T>
[[nodiscard]] StoreResult<void> bind_value(sqlite::Statement& s, int i, const std::optional<T>& v) { return bind_name(s, i, v); }

// Binds the values to ?1, ?2, … in order.
template <class... Values>
[[nodiscard]] StoreResult<void> bind_all(sqlite::Statement& statement, const Values&... values) {
  StoreResult<void> bound;
  int index = 0;
  ((bound ? (void)(bound = bind_value(statement, ++index, values)) : (void)0), ...);
  return bound;
}

[[nodiscard]] StoreResult<sqlite::Statement> prepare(sqlite::Connection& connection, std::string_view sql);

template <class... Values>
[[nodiscard]] StoreResult<sqlite::Statement> statement(sqlite::Connection& connection, std::string_view sql,
                                                      const Values&... values) {
  auto prepared = prepare(connection, sql);
  if (!prepared) return prepared;
  if (auto bound = bind_all(*prepared, values...); !bound) return std::unexpected(bound.error());
  return prepared;
}

// Runs to the end; the number of rows changed.
[[nodiscard]] StoreResult<std::int64_t> run(sqlite::Statement& statement);
// One step: true while there is a row.
[[nodiscard]] StoreResult<bool> step(sqlite::Statement& statement);

template <class... Values>
[[nodiscard]] StoreResult<std::int64_t> execute(sqlite::Connection& connection, std::string_view sql,
                                                const Values&... values) {
  auto prepared = statement(connection, sql, values...);
  if (!prepared) return std::unexpected(prepared.error());
  return run(*prepared);
}

// The column of a result by name; a missing one is a conversion failure.
[[nodiscard]] StoreResult<int> column_named(const sqlite::Statement& statement, std::string_view name);

}  // namespace tovrin_agent::store
