#pragma once

// Structured values as compact JSON text in TEXT columns, written only by the one serialiser
// (declared key order, maps in key order), so one value always gives the same text and
// compare-and-set on the text works.

#include <optional>
#include <string>
#include <unordered_map>

#include "store/codecs.h"
#include "tovrin-base/json/record.h"

namespace tovrin_agent::store {

template <class T>
std::string json_text(const T& value) {
  return tovrin_base::json::write(value);
}

template <class T>
[[nodiscard]] StoreResult<T> read_json(const sqlite::Statement& statement, int column) {
  if (statement.type(column) != sqlite::Type::text) {
    return std::unexpected(StoreError::conversion("invalid column type at index " + std::to_string(column)));
  }
  auto text = read_text(statement, column);
  if (!text) return std::unexpected(text.error());
  auto value = tovrin_base::json::read<T>(*text);
  if (!value) return std::unexpected(StoreError::conversion(value.error().message()));
  return std::move(*value);
}

// Every row of a `SELECT session, body …` as a map from session id to the read body. The first
// row that does not read fails the whole listing: no partial map is returned.
template <class T, class ReadBody>
[[nodiscard]] StoreResult<std::unordered_map<session::SessionId, T>> read_session_map(sqlite::Connection& connection,
                                                                                     std::string_view sql,
                                                                                     ReadBody read_body) {
  auto select = prepare(connection, sql);
  if (!select) return std::unexpected(select.error());
  std::unordered_map<session::SessionId, T> rows;
  for (;;) {
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto id = read_id(*select, 0);
    if (!id) return std::unexpected(id.error());
    StoreResult<T> body = read_body(*select, 1);
    if (!body) return std::unexpected(body.error());
    rows.insert_or_assign(std::move(*id), std::move(*body));
  }
  return rows;
}

template <class T>
[[nodiscard]] StoreResult<std::unordered_map<session::SessionId, T>> read_json_map(sqlite::Connection& connection,
                                                                                  std::string_view sql) {
  return read_session_map<T>(connection, sql, [](const sqlite::Statement& row, int column) {
    return read_json<T>(row, column);
  });
}

}  // namespace tovrin_agent::store
