#pragma once

// Structured values as compact JSON text in TEXT columns, written only by the one serialiser
// (declared key order, maps in key order), so one value always gives the same text and
// compare-and-set on the text works.

#include <optional>
#include <string>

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

}  // namespace tovrin_agent::store
