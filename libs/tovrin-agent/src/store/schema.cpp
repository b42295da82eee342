/*
 * Brings a database file up to `current_version` by running SQL steps in order, starting from the
 * number SQLite keeps in the file as `user_version`. The step at index n takes a file from version
 * n to n + 1, so a step's place in the array is its meaning. `migrate` reads the version through
 * `version`, once without a lock and once more under the write transaction, then runs the
 * remaining steps and records the new number in that same transaction.
 */
#include "tovrin-agent/store/schema.h"

#include <fmt/format.h>

#include <array>

#include "store/transaction.h"

namespace tovrin_agent::store::schema {

namespace {

// Each step as the file format has it; a released step is never edited, only followed by
// another. Every table is STRICT, and every reference cascades on delete.
constexpr std::array<std::string_view, current_version> step_statements{
    // 1
    "CREATE TABLE sessions (id TEXT NOT NULL PRIMARY KEY, title TEXT NOT NULL, project ANY NOT NULL,"
    " worktree ANY NOT NULL, branch TEXT, base TEXT, cli TEXT NOT NULL, role TEXT NOT NULL, mode TEXT NOT NULL,"
    " issue INTEGER, status TEXT NOT NULL, created_unix INTEGER NOT NULL, run TEXT) STRICT;"
    "CREATE TABLE messages (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " session TEXT NOT NULL REFERENCES sessions (id) ON DELETE CASCADE, kind TEXT NOT NULL, body TEXT NOT NULL,"
    " created_unix INTEGER NOT NULL) STRICT;"
    "CREATE INDEX messages_by_session ON messages (session, id);"
    "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " session TEXT NOT NULL REFERENCES sessions (id) ON DELETE CASCADE, kind TEXT NOT NULL, body TEXT NOT NULL,"
    " created_unix INTEGER NOT NULL) STRICT;"
    "CREATE INDEX events_by_session ON events (session, id);",
    // 2
    "ALTER TABLE sessions ADD COLUMN conversation TEXT;",
    // 3
    "ALTER TABLE messages ADD COLUMN key TEXT;"
    "ALTER TABLE messages ADD COLUMN open INTEGER NOT NULL DEFAULT 0;"
    "CREATE UNIQUE INDEX messages_by_key ON messages (session, key);"
    "CREATE INDEX open_messages ON messages (session) WHERE open;"
    "CREATE TABLE trusted_folders (path ANY NOT NULL PRIMARY KEY, created_unix INTEGER NOT NULL) STRICT;",
    // 4
    "ALTER TABLE sessions ADD COLUMN parent TEXT;",
    // 5
    "CREATE TABLE review_comments (id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " session TEXT NOT NULL REFERENCES sessions (id) ON DELETE CASCADE, path ANY NOT NULL, old_blob TEXT,"
    " first_line INTEGER NOT NULL, last_line INTEGER NOT NULL, code TEXT NOT NULL, body TEXT NOT NULL,"
    " state TEXT NOT NULL, created_unix INTEGER NOT NULL) STRICT;"
    "CREATE INDEX review_comments_by_session ON review_comments (session, id);"
    "ALTER TABLE sessions ADD COLUMN reviewed TEXT;",
    // 6
    "ALTER TABLE sessions ADD COLUMN read_only INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE sessions ADD COLUMN model_choice TEXT;",
    // 7
    "CREATE TABLE queued_prompts (session TEXT NOT NULL REFERENCES sessions (id) ON DELETE CASCADE,"
    " key TEXT NOT NULL, place INTEGER NOT NULL, body TEXT NOT NULL, source TEXT, again TEXT,"
    " created_unix INTEGER NOT NULL, PRIMARY KEY (session, key)) STRICT;"
    "ALTER TABLE sessions ADD COLUMN permission TEXT;",
    // 8: kept empty so that versions line up with files already in use
    "",
    // 9
    "CREATE TABLE session_cleanups (session TEXT NOT NULL PRIMARY KEY REFERENCES sessions (id) ON DELETE CASCADE,"
    " body TEXT NOT NULL) STRICT;",
    // 10
    "CREATE TABLE roles (id TEXT NOT NULL PRIMARY KEY, body TEXT NOT NULL, place INTEGER NOT NULL,"
    " updated_unix INTEGER NOT NULL) STRICT;"
    "CREATE TABLE session_roles (session TEXT NOT NULL PRIMARY KEY REFERENCES sessions (id) ON DELETE CASCADE,"
    " body TEXT NOT NULL) STRICT;",
    // 11: files older than the mark knew a documents proposal only by the sentence of its role text
    "CREATE TABLE docs_proposals (session TEXT NOT NULL PRIMARY KEY REFERENCES sessions (id) ON DELETE CASCADE)"
    " STRICT;"
    "INSERT INTO docs_proposals (session) SELECT s.id FROM sessions AS s JOIN session_roles AS r ON r.session = s.id"
    " WHERE s.role = 'documentation' AND s.parent IS NOT NULL AND s.read_only = 0"
    " AND instr(r.body, 'This session proposes changes to the documents of a branch.') > 0;",
    // 12
    "CREATE TABLE split_plans (session TEXT NOT NULL PRIMARY KEY REFERENCES sessions (id) ON DELETE CASCADE,"
    " body TEXT NOT NULL) STRICT;",
    // 13
    "CREATE TABLE split_plan_proposals (session TEXT NOT NULL PRIMARY KEY"
    " REFERENCES sessions (id) ON DELETE CASCADE, body TEXT NOT NULL) STRICT;"
    "CREATE INDEX sessions_by_parent ON sessions (parent);",
    // 14
    "CREATE TABLE split_issue_publications (session TEXT NOT NULL PRIMARY KEY"
    " REFERENCES split_plans (session) ON DELETE CASCADE, body TEXT NOT NULL) STRICT;",
    // 15
    "CREATE TABLE split_runs (session TEXT NOT NULL PRIMARY KEY REFERENCES split_plans (session) ON DELETE CASCADE,"
    " body TEXT NOT NULL) STRICT;",
    // 16
    "CREATE TABLE split_worker_notices (coordinator TEXT NOT NULL REFERENCES split_runs (session) ON DELETE CASCADE,"
    " message INTEGER NOT NULL REFERENCES messages (id) ON DELETE CASCADE, PRIMARY KEY (coordinator, message))"
    " STRICT;"
    "CREATE INDEX split_worker_notices_by_message ON split_worker_notices (message);",
    // 17
    "CREATE TABLE bot_runs (session TEXT NOT NULL PRIMARY KEY REFERENCES sessions (id) ON DELETE CASCADE,"
    " template TEXT) STRICT;"
    "INSERT INTO bot_runs (session, template) SELECT id, NULL FROM sessions;",
    // 18
    "CREATE TABLE bot_schedules (bot TEXT NOT NULL PRIMARY KEY, project ANY NOT NULL, body TEXT NOT NULL) STRICT;"
    "CREATE TABLE bot_schedule_slots (bot TEXT NOT NULL, day TEXT NOT NULL, project ANY NOT NULL,"
    " session TEXT NOT NULL, claimed INTEGER NOT NULL, PRIMARY KEY (bot, day)) STRICT;"
    "CREATE INDEX bot_schedule_slots_by_project ON bot_schedule_slots (project, claimed);",
    // 19
    "CREATE TABLE bot_webhook_slots (bot TEXT NOT NULL, delivery TEXT NOT NULL, repository TEXT NOT NULL,"
    " issue TEXT NOT NULL, project ANY NOT NULL, session TEXT NOT NULL, claimed INTEGER NOT NULL,"
    " PRIMARY KEY (bot, delivery), UNIQUE (bot, repository, issue)) STRICT;"
    "CREATE INDEX bot_webhook_slots_by_project ON bot_webhook_slots (project, claimed);",
    // 20
    "CREATE TABLE provider_conversations (session TEXT NOT NULL REFERENCES sessions (id) ON DELETE CASCADE,"
    " cli TEXT NOT NULL, conversation TEXT, PRIMARY KEY (session, cli)) STRICT;",
    // 21: kept empty so that versions line up with files already in use
    "",
};

}  // namespace

// The span points into a constant array, so it stays valid for the life of the program. Some
// entries are empty and must still be counted. Order matters beyond the numbering: step 11 fills
// its table from `session_roles`, which step 10 creates, and steps 14 and 15 refer to
// `split_plans` from step 12. The bot schedule and webhook slot tables name a session without a
// reference, so deleting the session does not remove their rows.
std::span<const std::string_view> steps() { return step_statements; }

// SQLite answers 0 for a file whose version was never set, which makes a new database start at the
// first step. `migrate` relies on this and has no separate path for creating a file.
StoreResult<std::int64_t> version(sqlite::Connection& connection) {
  auto statement = connection.prepare("PRAGMA user_version");
  if (!statement) return std::unexpected(StoreError::from(statement.error()));
  auto row = statement->step();
  if (!row) return std::unexpected(StoreError::from(row.error()));
  // Column 0 may only be read while the statement stands on a row, so an answer without one is
  // turned into an error first.
  if (!*row) return std::unexpected(StoreError::conversion("user_version gave no row"));
  return statement->integer(0);
}

// Can be called on every open: a current file costs one read, a newer one is refused unchanged,
// and an older one gets all its remaining steps or none of them.
StoreResult<void> migrate(sqlite::Connection& connection) {
  auto found = version(connection);
  if (!found) return std::unexpected(found.error());
  // A file from a newer program may hold tables and values these steps know nothing of, so it is
  // refused before a write lock is even asked for.
  if (*found > current_version) return std::unexpected(StoreError::newer(*found, current_version));
  // The usual case ends here, without making other writers wait.
  if (*found == current_version) return {};

  auto transaction = WriteTransaction::begin(connection);
  if (!transaction) return std::unexpected(transaction.error());
  // Another instance may have migrated between the first read and the write lock.
  auto locked = version(connection);
  if (!locked) return std::unexpected(locked.error());
  // The other instance may be a newer program, so the upper limit is tested again. If it brought
  // the file exactly to `current_version`, the loop below has nothing to run and the same number
  // is written once more.
  if (*locked > current_version) return std::unexpected(StoreError::newer(*locked, current_version));
  // Starts from the version read under the lock, not from the first read. A file at version 19
  // runs index 19, the entry labelled 20, and so gains `provider_conversations`; index 20,
  // labelled 21, is empty.
  for (std::int64_t step = *locked; step < current_version; ++step) {
    const std::string_view statements = step_statements[static_cast<std::size_t>(step)];
    // A skipped step still counts, because the version is set once at the end and not step by
    // step.
    if (statements.empty()) continue;
    // One entry may hold several statements. The first failure returns before the version is set
    // and before the commit.
    if (auto done = connection.execute(statements); !done) return std::unexpected(StoreError::from(done.error()));
  }
  // PRAGMA takes no bound values; the number is ours, never outside input.
  if (auto set = connection.execute(fmt::format("PRAGMA user_version = {}", current_version)); !set) {
    return std::unexpected(StoreError::from(set.error()));
  }
  // Both table changes and `user_version` are transactional in SQLite, so this one commit
  // publishes them together. No file can be left with new tables under an old number, which would
  // make the next start run the same steps again and fail on tables that exist.
  return std::move(*transaction).commit();
}

}  // namespace tovrin_agent::store::schema
