#include "store/transaction.h"

#include <utility>

namespace tovrin_agent::store {

StoreResult<WriteTransaction> WriteTransaction::begin(sqlite::Connection& connection) {
  if (auto begun = connection.execute("BEGIN IMMEDIATE"); !begun) return std::unexpected(StoreError::from(begun.error()));
  return WriteTransaction(connection);
}

StoreResult<void> WriteTransaction::commit() && {
  sqlite::Connection* connection = std::exchange(connection_, nullptr);
  auto committed = connection->execute("COMMIT");
  if (committed) return {};
  // A failed COMMIT may leave the transaction open (SQLITE_BUSY); nothing of it may stay.
  if (connection->in_transaction()) (void)connection->execute("ROLLBACK");
  return std::unexpected(StoreError::from(committed.error()));
}

WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)) {}

WriteTransaction::~WriteTransaction() {
  // SQLite may already have rolled back on its own after some failures (a full disk).
  if (connection_ != nullptr && connection_->in_transaction()) (void)connection_->execute("ROLLBACK");
}

}  // namespace tovrin_agent::store
