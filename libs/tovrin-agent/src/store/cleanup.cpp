/*
 * Stores the cleanup record of each session and the single storage policy. Every change runs
 * inside a write transaction, and an early return on error leaves without committing, so the
 * partial work is rolled back. Finishing a cleanup writes the record and the session status
 * together, while a policy change is a read, a callback and a conditional write in one
 * transaction.
 */
#include "tovrin-agent/store/cleanup.h"

#include "store/json_codec.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

namespace {

StoreResult<void> upsert_cleanup(sqlite::Connection& connection, const session::SessionId& id,
                                 const cleanup::Cleanup& record) {
  auto saved = execute(connection,
                       "INSERT INTO session_cleanups (session, body) VALUES (?1, ?2)"
                       " ON CONFLICT (session) DO UPDATE SET body = excluded.body",
                       id, json_text(record));
  if (!saved) return std::unexpected(saved.error());
  return {};
}

}  // namespace

// Works for the first save and for later ones, because the upsert replaces the body already held
// for the session. The session's status is left as it is; only `finish_cleanup` changes it.
StoreResult<void> SessionStore::save_cleanup(const session::SessionId& id, const cleanup::Cleanup& record) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto saved = upsert_cleanup(*locked, id, record); !saved) return saved;
  return std::move(*transaction).commit();
}

StoreResult<void> SessionStore::finish_cleanup(const session::SessionId& id, const cleanup::Cleanup& record) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  if (auto saved = upsert_cleanup(*locked, id, record); !saved) return saved;
  // Sharing the transaction with the upsert keeps the two in step: no reader finds the session
  // marked as cleaned with an older cleanup record.
  auto marked = execute(*locked, "UPDATE sessions SET status = ?2 WHERE id = ?1", id, session::Status::cleaned);
  if (!marked) return std::unexpected(marked.error());
  if (*marked == 0) return std::unexpected(StoreError::missing());   // the upsert goes with the rollback
  return std::move(*transaction).commit();
}

StoreResult<std::unordered_map<session::SessionId, cleanup::Cleanup>> SessionStore::cleanups() {
  auto locked = connection();
  return read_json_map<cleanup::Cleanup>(*locked, "SELECT session, body FROM session_cleanups");
}

// The callback edits a copy in memory while the write transaction is open, so no other writer can
// change the policy between the read and the write. Keep the callback short, because other writers
// wait for it.
StoreResult<void> SessionStore::change_storage_policy(const std::function<void(cleanup::StoragePolicy&)>& change) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  // Files made before the policy existed lack its table; it is made on first use, not migrated.
  if (auto made = locked->execute("CREATE TABLE IF NOT EXISTS storage_policy (id INTEGER PRIMARY KEY, body TEXT NOT NULL)");
      !made) {
    return std::unexpected(StoreError::from(made.error()));
  }
  auto select = prepare(*locked, "SELECT body FROM storage_policy WHERE id=1");
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  // Without a stored row the callback starts from the default-constructed policy.
  cleanup::StoragePolicy policy;
  if (*row) {
    // An unreadable policy is never replaced by one made from defaults.
    auto stored_policy = read_json<cleanup::StoragePolicy>(*select, 0);
    if (!stored_policy) return std::unexpected(stored_policy.error());
    policy = std::move(*stored_policy);
  }
  // The body has already been copied into `policy`, so the read can end here, before the same
  // table is written.
  select->reset();
  const cleanup::StoragePolicy before = policy;
  change(policy);
  // An unchanged policy is not written, so defaults that the callback leaves alone create no row.
  // The commit below still runs and keeps a table made in this call.
  if (policy != before) {
    auto written = execute(*locked, "INSERT OR REPLACE INTO storage_policy VALUES(1,?1)", json_text(policy));
    if (!written) return std::unexpected(written.error());
  }
  return std::move(*transaction).commit();
}

}  // namespace tovrin_agent::store
