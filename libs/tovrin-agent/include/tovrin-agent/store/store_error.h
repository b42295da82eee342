#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "tovrin-agent/store/sqlite.h"

namespace tovrin_agent::store {

// The session store's one error class. Callers branch on kind(); message() is the fixed
// English text shown to the user.
class StoreError {
 public:
  enum class Kind : std::uint8_t { newer, damaged, missing, elsewhere, io, sqlite };

  static StoreError newer(std::int64_t found, std::int64_t supported);
  static StoreError missing() { return StoreError(Kind::missing); }
  static StoreError elsewhere() { return StoreError(Kind::elsewhere); }
  static StoreError io(std::string text);
  // Every SQLite failure comes here: a corrupt file or one that is no database is `damaged`,
  // a foreign-key failure `missing`, everything else `sqlite`.
  static StoreError from(const sqlite::Error& error);
  // A stored value that cannot be read back (a bad name, bad JSON, a wrong column type).
  static StoreError conversion(std::string text);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return text_; }
  std::string message() const;

 private:
  explicit StoreError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::int64_t found_ = 0;                      // newer
  std::int64_t supported_ = 0;                  // newer
  std::string text_;                            // damaged, io, sqlite
};

template <class T>
using StoreResult = std::expected<T, StoreError>;

}  // namespace tovrin_agent::store
