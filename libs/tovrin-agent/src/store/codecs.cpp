/*
 * Moves values between C++ types and SQLite columns and turns SQLite failures into store errors.
 * Binding goes through `checked`, while the readers test the column's stored type before taking
 * the value, so a wrong type is an error and not a silent conversion. The optional variants map an
 * empty optional to NULL and back, and hand everything else to their plain counterpart. `prepare`,
 * `run` and `step` are the steps that the templates and the store's methods build on.
 */
#include "store/codecs.h"

#include <chrono>
#include <cstring>

#include "tovrin-base/text.h"

namespace tovrin_agent::store {

std::int64_t now_unix() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

StoreResult<void> checked(sqlite::Result<void> bound) {
  if (!bound) return std::unexpected(StoreError::from(bound.error()));
  return {};
}

StoreResult<void> bind_id(sqlite::Statement& statement, int index, const session::SessionId& id) {
  return checked(statement.bind(index, std::string_view(id.text())));
}

// An empty id becomes a real NULL, which lets a query treat the parameter as an absent filter with
// `?2 IS NULL`.
StoreResult<void> bind_id(sqlite::Statement& statement, int index, const std::optional<session::SessionId>& id) {
  if (!id) return checked(statement.bind_null(index));
  return bind_id(statement, index, *id);
}

StoreResult<void> bind_text(sqlite::Statement& statement, int index, std::string_view text) {
  return checked(statement.bind(index, text));
}

StoreResult<void> bind_text(sqlite::Statement& statement, int index, const std::optional<std::string>& text) {
  return checked(statement.bind(index, text));
}

StoreResult<void> bind_integer(sqlite::Statement& statement, int index, std::int64_t value) {
  return checked(statement.bind(index, value));
}

StoreResult<void> bind_integer(sqlite::Statement& statement, int index, const std::optional<std::int64_t>& value) {
  return checked(statement.bind(index, value));
}

// The choice between TEXT and BLOB depends only on the bytes, so one path is bound the same way
// each time. That matters for comparisons such as `project = ?2`, because SQLite never treats a
// TEXT and a BLOB as equal even when their bytes match. A path holding a lone 0xFF byte, for
// example, is not UTF-8 and goes in as a BLOB.
StoreResult<void> bind_path(sqlite::Statement& statement, int index, const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (tovrin_base::is_valid_utf8(bytes)) return checked(statement.bind(index, std::string_view(bytes)));
  return checked(statement.bind_blob(index, std::as_bytes(std::span(bytes.data(), bytes.size()))));
}

namespace {

StoreError invalid_type(const sqlite::Statement& statement, int column) {
  (void)statement;
  return StoreError::conversion("invalid column type at index " + std::to_string(column));
}

}  // namespace

StoreResult<std::string> read_text(const sqlite::Statement& statement, int column) {
  if (statement.type(column) != sqlite::Type::text) return std::unexpected(invalid_type(statement, column));
  const std::string_view text = statement.text(column);
  if (!tovrin_base::is_valid_utf8(text)) return std::unexpected(StoreError::conversion("invalid UTF-8 at index " + std::to_string(column)));
  // The result is a copy of its own, so it stays usable after the statement is stepped or reset.
  return std::string(text);
}

// NULL and empty text stay distinct: NULL gives an empty optional, while '' gives an optional
// holding an empty string.
StoreResult<std::optional<std::string>> read_optional_text(const sqlite::Statement& statement, int column) {
  if (statement.type(column) == sqlite::Type::null) return std::optional<std::string>{};
  auto text = read_text(statement, column);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

StoreResult<std::int64_t> read_integer(const sqlite::Statement& statement, int column) {
  if (statement.type(column) != sqlite::Type::integer) return std::unexpected(invalid_type(statement, column));
  return statement.integer(column);
}

StoreResult<std::optional<std::int64_t>> read_optional_integer(const sqlite::Statement& statement, int column) {
  if (statement.type(column) == sqlite::Type::null) return std::optional<std::int64_t>{};
  auto value = read_integer(statement, column);
  if (!value) return std::unexpected(value.error());
  return std::optional<std::int64_t>(*value);
}

// Reverses `bind_path`. BLOB bytes are taken as they are, without a UTF-8 check, since that form
// exists for paths that would fail it. TEXT goes through `read_text` and is checked. NULL and
// numbers are errors.
StoreResult<std::filesystem::path> read_path(const sqlite::Statement& statement, int column) {
  switch (statement.type(column)) {
    case sqlite::Type::blob: {
      const auto bytes = statement.blob(column);
      return std::filesystem::path(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    case sqlite::Type::text: {
      auto text = read_text(statement, column);
      if (!text) return std::unexpected(text.error());
      return std::filesystem::path(std::move(*text));
    }
    default: return std::unexpected(invalid_type(statement, column));
  }
}

// Text that is valid but does not parse as an id is a conversion error that carries the text, so
// the bad row can be found.
StoreResult<session::SessionId> read_id(const sqlite::Statement& statement, int column) {
  auto text = read_text(statement, column);
  if (!text) return std::unexpected(text.error());
  auto id = session::SessionId::parse(*text);
  if (!id) return std::unexpected(StoreError::conversion("invalid session id: " + *text));
  return std::move(*id);
}

StoreResult<std::optional<session::SessionId>> read_optional_id(const sqlite::Statement& statement, int column) {
  if (statement.type(column) == sqlite::Type::null) return std::optional<session::SessionId>{};
  auto id = read_id(statement, column);
  if (!id) return std::unexpected(id.error());
  return std::optional<session::SessionId>(std::move(*id));
}

// Statements come from the connection's cache, so repeated calls with the same SQL text can reuse
// the prepared form. Pass values as parameters rather than building them into the text, or each
// value makes a new entry.
StoreResult<sqlite::Statement> prepare(sqlite::Connection& connection, std::string_view sql) {
  auto prepared = connection.prepare_cached(sql);
  if (!prepared) return std::unexpected(StoreError::from(prepared.error()));
  return std::move(*prepared);
}

// The row count returned here is what callers use to learn whether a conditional write took
// effect: 0 means that no row met its conditions, which is not an error.
StoreResult<std::int64_t> run(sqlite::Statement& statement) {
  auto changed = statement.run();
  if (!changed) return std::unexpected(StoreError::from(changed.error()));
  return *changed;
}

StoreResult<bool> step(sqlite::Statement& statement) {
  auto row = statement.step();
  if (!row) return std::unexpected(StoreError::from(row.error()));
  return *row;
}

// Looking a column up by name spares the caller from depending on the order of the SELECT list.
StoreResult<int> column_named(const sqlite::Statement& statement, std::string_view name) {
  auto column = statement.column(name);
  if (!column) return std::unexpected(StoreError::conversion("no column named " + std::string(name)));
  return *column;
}

}  // namespace tovrin_agent::store
