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

#include "tovrin-agent/session.h"
#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store {

bool is_utf8(std::string_view bytes);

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

// The column of a result by name; a missing one is a conversion failure.
[[nodiscard]] StoreResult<int> column_named(const sqlite::Statement& statement, std::string_view name);

}  // namespace tovrin_agent::store
