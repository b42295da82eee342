#pragma once

#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store {

// BEGIN IMMEDIATE when made, so the write lock is taken before the first read and a read and the
// write that follows it see the same rows even against another instance; ROLLBACK when
// destroyed unless commit() succeeded.
class WriteTransaction {
 public:
  [[nodiscard]] static StoreResult<WriteTransaction> begin(sqlite::Connection& connection);
  [[nodiscard]] StoreResult<void> commit() &&;

  WriteTransaction(WriteTransaction&& other) noexcept;
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  WriteTransaction(const WriteTransaction&) = delete;
  ~WriteTransaction();

 private:
  explicit WriteTransaction(sqlite::Connection& connection) : connection_(&connection) {}
  sqlite::Connection* connection_;              // null once committed or moved from
};

}  // namespace tovrin_agent::store
