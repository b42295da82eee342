// Split plans and split runs. A plan is editable until a run or a publication is created
// against its exact text; from then on it is frozen, because every later save tests for both in
// the same statement as it writes. Each change here is a single statement, so it is atomic
// against another instance on the same file as well.

#include "tovrin-agent/store/orchestration.h"

#include "store/json_codec.h"
#include "store/session_rows.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

namespace {

// Separates three outcomes: an error, no row (an empty optional) and a row with its text. A row
// whose body is NULL is an error, not an empty result, because `read_text` accepts only TEXT.
StoreResult<std::optional<std::string>> one_text(sqlite::Connection& connection, std::string_view sql,
                                                 const session::SessionId& id) {
  auto select = statement(connection, sql, id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::string>{};
  auto text = read_text(*select, 0);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

// `now_unix` gives 0 for a clock set before the epoch, so 0 is treated as an unknown time and left
// empty instead of being stored as a real start.
std::optional<std::uint64_t> started_now() {
  const std::int64_t now = now_unix();
  if (now <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(now);
}

}  // namespace

StoreResult<std::optional<std::string>> SessionStore::split_plan(const session::SessionId& id) {
  auto locked = connection();
  return one_text(*locked, "SELECT body FROM split_plans WHERE session = ?1", id);
}

// Proposals live in their own table, so reading or writing one leaves the saved plan as it is.
StoreResult<std::optional<std::string>> SessionStore::split_plan_proposal(const session::SessionId& id) {
  auto locked = connection();
  return one_text(*locked, "SELECT body FROM split_plan_proposals WHERE session = ?1", id);
}

StoreResult<std::unordered_map<session::SessionId, std::string>> SessionStore::split_plans() {
  auto locked = connection();
  return read_session_map<std::string>(*locked, "SELECT session, body FROM split_plans", read_text);
}

// A compare-and-set on the plan's text, where `previous` is what the caller last read and an empty
// optional means it saw no plan. If two callers both read "A" and the first saves "B", it gets
// true; the second still passes "A", matches no row and gets false. False is therefore a normal
// answer that calls for a fresh read, and an error is a database failure.
StoreResult<bool> SessionStore::save_split_plan(const session::SessionId& id,
                                                const std::optional<std::string>& previous, const std::string& text) {
  auto locked = connection();
  if (!previous) {
    // DO NOTHING keeps a plan that another caller stored first, and the row count of 0 reports
    // that as false.
    auto inserted = execute(*locked,
                            "INSERT INTO split_plans (session, body) VALUES (?1, ?2) ON CONFLICT (session) DO NOTHING",
                            id, text);
    if (!inserted) return std::unexpected(inserted.error());
    return *inserted == 1;
  }
  // The text comparison and both NOT EXISTS tests belong in the UPDATE itself. Run as separate
  // queries beforehand, they would let a run or publication appear between the test and the write,
  // and the plan it was made from would change.
  auto replaced = execute(*locked,
                          "UPDATE split_plans SET body = ?2 WHERE session = ?1 AND body = ?3"
                          " AND NOT EXISTS (SELECT 1 FROM split_issue_publications WHERE session = ?1)"
                          " AND NOT EXISTS (SELECT 1 FROM split_runs WHERE session = ?1)",
                          id, text, *previous);
  if (!replaced) return std::unexpected(replaced.error());
  return *replaced == 1;
}

// The SELECT from `sessions` acts as the gate: the session must exist, be held by this store's
// `run_id_`, and be a planning chat. Otherwise nothing is selected, nothing is written and the
// result is false. An accepted proposal replaces the earlier one without comparing texts.
StoreResult<bool> SessionStore::propose_split_plan(const session::SessionId& id, const std::string& text) {
  auto locked = connection();
  auto stored_rows = execute(*locked,
                             "INSERT INTO split_plan_proposals (session, body)"
                             " SELECT id, ?2 FROM sessions"
                             " WHERE id = ?1 AND run = ?3 AND mode = 'chat' AND role = 'planning'"
                             " ON CONFLICT (session) DO UPDATE SET body = excluded.body",
                             id, text, run_id_);
  if (!stored_rows) return std::unexpected(stored_rows.error());
  return *stored_rows == 1;
}

StoreResult<std::unordered_map<session::SessionId, orchestration::SplitRun>> SessionStore::split_runs() {
  auto locked = connection();
  return read_json_map<orchestration::SplitRun>(*locked, "SELECT session, body FROM split_runs");
}

// Can be repeated: the first call on branch `main` inserts a run, and a second call with the same
// plan and branch returns the stored run with its original start time. A call with another branch
// gets an empty optional, and the stored run stays unchanged.
StoreResult<std::optional<orchestration::SplitRun>> SessionStore::begin_split_run(const session::SessionId& id,
                                                                                  const std::string& plan,
                                                                                  const std::string& parent_branch) {
  auto locked = connection();
  const orchestration::SplitRun fresh{.parent_branch = parent_branch, .started_unix = started_now()};
  // Inserted only against the exact plan text, and never over an existing run.
  auto inserted = execute(*locked,
                          "INSERT INTO split_runs (session, body) SELECT session, ?3 FROM split_plans"
                          " WHERE session = ?1 AND body = ?2 ON CONFLICT (session) DO NOTHING",
                          id, plan, json_text(fresh));
  if (!inserted) return std::unexpected(inserted.error());
  // The insert count is not used, because 0 can mean either an existing run or a plan that no
  // longer matches. Reading back through the join on the plan text separates them: only a run
  // whose plan still equals `plan` is found.
  auto select = statement(*locked,
                          "SELECT r.body FROM split_runs r JOIN split_plans p USING (session)"
                          " WHERE r.session = ?1 AND p.body = ?2",
                          id, plan);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<orchestration::SplitRun>{};
  auto run = read_json<orchestration::SplitRun>(*select, 0);
  if (!run) return std::unexpected(run.error());
  // A run begun earlier on another branch is not this one.
  if (run->parent_branch != parent_branch) return std::optional<orchestration::SplitRun>{};
  return std::optional<orchestration::SplitRun>(std::move(*run));
}

// Uses a lock file per session instead of the database, so holding a lease keeps no connection or
// transaction busy. The file is named after the session id and sits in a folder beside the runs
// folder, which is created on demand.
StoreResult<std::optional<orchestration::SplitRunLease>> SessionStore::lease_split_run(const session::SessionId& id) {
  const std::filesystem::path locks = runs_folder_.parent_path() / "split-run-locks";
  if (auto made = tovrin_base::create_private_folder(locks, tovrin_base::MissingParents::CreatePrivate); !made) {
    return std::unexpected(StoreError::io(made.error().message()));
  }
  auto lock = tovrin_base::LockFile::try_acquire(locks / id.text());
  if (!lock) return std::unexpected(StoreError::io(lock.error().message()));
  // A lock held elsewhere is an expected result and gives an empty optional, while failing to try
  // at all is an I/O error. On success the lock moves into the lease, so the caller must keep the
  // lease for as long as it needs the run to itself.
  if (!*lock) return std::optional<orchestration::SplitRunLease>{};
  return std::optional<orchestration::SplitRunLease>(orchestration::SplitRunLease(std::move(**lock)));
}

// The row is replaced only while its body equals the serialised `previous`, so `previous` has to
// be the run as last read or returned. The result can differ from `next` in its times, and the
// caller must pass that result, not `next`, as `previous` in the following call, or the comparison
// can fail.
StoreResult<std::optional<orchestration::SplitRun>> SessionStore::save_split_merge_receipt(
    const session::SessionId& id, const orchestration::SplitRun& previous, const orchestration::SplitRun& next) {
  auto locked = connection();
  // Only the branch and the merged value are taken from `next`. The merge time is renewed when
  // `merged` differs from before; a save that changes just the branch keeps the old time, and a
  // `last_merge_unix` set in `next` is ignored.
  orchestration::SplitRun written{.parent_branch = next.parent_branch,
                                  .merged = next.merged,
                                  .started_unix = previous.started_unix,   // the caller cannot move it
                                  .last_merge_unix = previous.merged == next.merged ? previous.last_merge_unix
                                                                                    : started_now()};
  auto changed = execute(*locked, "UPDATE split_runs SET body = ?3 WHERE session = ?1 AND body = ?2", id,
                         json_text(previous), json_text(written));
  if (!changed) return std::unexpected(changed.error());
  if (*changed != 1) return std::optional<orchestration::SplitRun>{};
  return std::optional<orchestration::SplitRun>(std::move(written));
}

// Lists the sessions whose parent is the coordinator, in the same project and without those marked
// as docs proposals; `only` narrows this to one id. If the coordinator has no row, the project
// subquery gives NULL, the comparison is not true and the list is empty.
StoreResult<std::vector<session::StoredSession>> SessionStore::workers(const session::SessionId& coordinator,
                                                                       const std::optional<session::SessionId>& only,
                                                                       std::uint64_t limit) {
  auto locked = connection();
  // SQLite reads a negative LIMIT as no limit. Without the clamp, a limit of 2^64 - 1 would be
  // converted to -1 and work only by accident, and other large values would also turn negative. A
  // limit of 0 stays 0 and returns no rows.
  const std::int64_t rows =
      limit > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(limit);
  // `rowid` breaks ties between sessions created in the same second, so the order, and with it the
  // rows that LIMIT keeps, stays the same from call to call.
  auto select = statement(*locked,
                          std::string(session_query) +
                              " WHERE parent = ?1 AND id != ?1"
                              " AND project = (SELECT project FROM sessions WHERE id = ?1)"
                              " AND docs_proposal = 0 AND (?2 IS NULL OR id = ?2)"
                              " ORDER BY created_unix, rowid LIMIT ?3",
                          coordinator, only, rows);
  if (!select) return std::unexpected(select.error());
  return list_sessions(*select, run_id_);
}

}  // namespace tovrin_agent::store
