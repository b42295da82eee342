// A session's run claim, and the calls that move it:
//   unclaimed      -> held here    claim_for, when no living instance holds the recorded run
//   held elsewhere -> held here    claim_for, once that instance has ended (its lock is free)
//   held here      -> unclaimed    set_running(false), or record with the run ended
//   held elsewhere                 claim_for refuses with `elsewhere` and writes nothing
// Invariant: at most one living instance holds a session, so two never write one transcript.
// BEGIN IMMEDIATE serialises claims between instances: of two claiming at once, exactly one
// ends up holding the session.

#include "store/run_claim.h"

#include "store/codecs.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

StoreResult<std::optional<std::string>> saved_run(sqlite::Connection& connection, const session::SessionId& id) {
  auto select = statement(connection, "SELECT run FROM sessions WHERE id = ?1", id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(StoreError::missing());
  return read_optional_text(*select, 0);
}

StoreResult<std::filesystem::path> SessionStore::run_folder() {
  std::lock_guard lock(run_folder_mutex_);
  if (!run_folder_) {
    auto created = RunFolder::create(runs_folder_, run_id_);
    if (!created) return std::unexpected(StoreError::io(created.error().message()));
    run_folder_.emplace(std::move(*created));
  }
  return run_folder_->path();
}

StoreResult<bool> SessionStore::held_by_another(const std::optional<std::string>& run) const {
  if (!run || *run == run_id_) return false;
  // A run id names a folder; only the form we make can be one of ours, and nothing else
  // (a "..", a slash) may reach the file system.
  if (!session::SessionId::parse(*run)) return false;
  auto held = RunFolder::is_held(runs_folder_, *run);
  if (!held) return std::unexpected(StoreError::io(held.error().message()));
  return *held;
}

StoreResult<bool> SessionStore::is_held_by_another(const std::optional<std::string>& run) {
  return held_by_another(run);
}

StoreResult<bool> SessionStore::runs_elsewhere(const session::SessionId& id) {
  auto locked = connection();
  auto run = saved_run(*locked, id);
  if (!run) return std::unexpected(run.error());
  return held_by_another(*run);
}

StoreResult<bool> SessionStore::is_running_here(const session::SessionId& id) {
  auto locked = connection();
  auto run = saved_run(*locked, id);
  if (!run) return std::unexpected(run.error());
  return *run == run_id_;
}

StoreResult<session::Mode> SessionStore::claim_for(const session::SessionId& id, session::Mode mode,
                                                   const std::optional<Expected>& expected) {
  if (auto folder = run_folder(); !folder) return std::unexpected(folder.error());
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  auto run = saved_run(*locked, id);
  if (!run) return std::unexpected(run.error());
  auto elsewhere = held_by_another(*run);
  if (!elsewhere) return std::unexpected(elsewhere.error());
  if (*elsewhere) return std::unexpected(StoreError::elsewhere());

  auto select = statement(*locked, "SELECT mode, cli, conversation FROM sessions WHERE id = ?1", id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(StoreError::missing());
  auto before = read_name<session::Mode>(*select, 0);
  if (!before) return std::unexpected(before.error());
  if (expected) {
    auto cli = read_name<AgentCli>(*select, 1);
    if (!cli) return std::unexpected(cli.error());
    auto conversation = read_optional_text(*select, 2);
    if (!conversation) return std::unexpected(conversation.error());
    // The session was switched since the caller read it.
    if (*cli != expected->cli || *conversation != expected->conversation) {
      return std::unexpected(StoreError::elsewhere());
    }
  }
  select->reset();                             // done reading before the write
  auto claimed = execute(*locked, "UPDATE sessions SET run = ?2, mode = ?3 WHERE id = ?1", id, run_id_, mode);
  if (!claimed) return std::unexpected(claimed.error());
  if (auto committed = std::move(*transaction).commit(); !committed) return std::unexpected(committed.error());
  return *before;
}

StoreResult<void> SessionStore::set_running(const session::SessionId& id, bool running) {
  auto locked = connection();
  auto changed = execute(*locked, "UPDATE sessions SET run = ?2 WHERE id = ?1", id,
                         running ? std::optional<std::string>(run_id_) : std::nullopt);
  if (!changed) return std::unexpected(changed.error());
  if (*changed == 0) return std::unexpected(StoreError::missing());
  return {};
}

}  // namespace tovrin_agent::store
