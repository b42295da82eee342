/*
 * Builds the store's errors from SQLite results, I/O failures and version mismatches, and turns
 * them into text for the user. Each factory sets a kind and the details that message() needs for
 * it.
 */
#include "tovrin-agent/store/store_error.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <utility>

namespace tovrin_agent::store {

StoreError StoreError::newer(std::int64_t found, std::int64_t supported) {
  StoreError error(Kind::newer);
  error.found_ = found;
  error.supported_ = supported;
  return error;
}

StoreError StoreError::io(std::string text) {
  StoreError error(Kind::io);
  error.text_ = std::move(text);
  return error;
}

StoreError StoreError::from(const sqlite::Error& error) {
  // Compares primary codes, so the extended variants of corruption count as damage too.
  if (error.code != 0 && (error.primary() == SQLITE_CORRUPT || error.primary() == SQLITE_NOTADB)) {
    StoreError damaged(Kind::damaged);
    damaged.text_ = error.text;
    return damaged;
  }
  // Needs the full extended code, since the primary one is shared by all constraint failures. A
  // broken reference means that the row pointed to does not exist.
  if (error.code == SQLITE_CONSTRAINT_FOREIGNKEY) return missing();
  StoreError other(Kind::sqlite);
  other.text_ = error.text;
  return other;
}

// Shares the sqlite kind, so message() shows the text unchanged.
StoreError StoreError::conversion(std::string text) {
  StoreError error(Kind::sqlite);
  error.text_ = std::move(text);
  return error;
}

std::string StoreError::message() const {
  switch (kind_) {
    case Kind::newer:
      return fmt::format("The session file has version {}, but this version of Tovrin reads up to {}", found_,
                         supported_);
    case Kind::damaged: return "The session file is damaged: " + text_;
    case Kind::missing: return "The session, message or comment is not in the session file";
    case Kind::elsewhere: return "Another Tovrin is running this session";
    case Kind::io:
    case Kind::sqlite: return text_;
  }
  return text_;
}

}  // namespace tovrin_agent::store
