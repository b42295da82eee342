/*
 * Stores and reads the messages and events of a session. The main write path is record, which in
 * one transaction checks that this instance holds the session, appends events, inserts or rewrites
 * messages, marks the comments they carry as sent, takes sent prompts off the queue and updates
 * the session row. Messages have a key and can be rewritten; events are appended under a new id.
 * The entry reads share read_entry, so their selects must yield id, key, kind, body and
 * created_unix in that order.
 */
#include "tovrin-agent/store/records.h"

#include <algorithm>
#include <limits>

#include "store/codecs.h"
#include "store/run_claim.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"
#include "tovrin-agent/store/queue.h"

namespace tovrin_agent::store {

namespace {

// Both tables share their statements but for the table's name, which is never a parameter.
std::string_view append_statement(Table table) {
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when Table grows. A value outside the cases gives an empty statement text.
  switch (table) {
    case Table::messages: return "INSERT INTO messages (session, kind, body, created_unix) VALUES (?1, ?2, ?3, ?4)";
    case Table::events: return "INSERT INTO events (session, kind, body, created_unix) VALUES (?1, ?2, ?3, ?4)";
  }
  return {};
}

std::string_view page_statement(Table table) {
  switch (table) {
    case Table::messages:
      return "SELECT id, key, kind, body, created_unix FROM messages WHERE session = ?1 AND id < ?2"
             " ORDER BY id DESC LIMIT ?3";
    case Table::events:
      // NULL fills the key's position, so event rows fit the column order of read_entry and come
      // back without a key.
      return "SELECT id, NULL, kind, body, created_unix FROM events WHERE session = ?1 AND id < ?2"
             " ORDER BY id DESC LIMIT ?3";
  }
  return {};
}

// Steps the statement until it has no more rows. The expected count just reserves space and
// neither limits nor pads the result; one unreadable row fails the whole read.
StoreResult<std::vector<Entry>> read_entries(sqlite::Statement& select, std::size_t expected = 0) {
  std::vector<Entry> entries;
  entries.reserve(expected);
  for (;;) {
    auto row = step(select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto entry = read_entry(select);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }
  return entries;
}

// A batch may be written only by the instance that holds the session.
StoreResult<void> check_held_here(sqlite::Connection& connection, const session::SessionId& id,
                                  const std::string& run_id) {
  // The result wraps an optional, which gives three outcomes besides success: the read's own
  // error, missing when no run is saved, and elsewhere when the saved run is not run_id.
  auto run = saved_run(connection, id);
  if (!run) return std::unexpected(run.error());
  if (!*run) return std::unexpected(StoreError::missing());
  if (**run != run_id) return std::unexpected(StoreError::elsewhere());
  return {};
}

StoreResult<void> record_messages(sqlite::Connection& connection, const session::SessionId& id,
                                  const std::vector<MessageRow>& messages) {
  if (messages.empty()) return {};
  // A known key replaces kind, body and open flag in place, keeping the row's id and first time.
  auto upsert = prepare(connection,
                        "INSERT INTO messages (session, key, kind, body, open, created_unix)"
                        " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (session, key) DO UPDATE SET"
                        " kind = excluded.kind, body = excluded.body, open = excluded.open");
  if (!upsert) return std::unexpected(upsert.error());
  // Only a comment still worded as it was sent becomes sent.
  auto mark_sent = prepare(connection,
                           "UPDATE review_comments SET state = ?1 WHERE id = ?2 AND session = ?3 AND body = ?4"
                           " AND state IN (?5, ?6)");
  if (!mark_sent) return std::unexpected(mark_sent.error());
  for (const MessageRow& message : messages) {
    upsert->reset();
    // The open flag is stored as 1 or 0, which open_messages tests directly as a condition in its
    // WHERE clause.
    if (auto bound = bind_all(*upsert, id, message.key, message.kind, message.body,
                              static_cast<std::int64_t>(message.open ? 1 : 0), message.created_unix);
        !bound) {
      return bound;
    }
    if (auto written = run(*upsert); !written) return std::unexpected(written.error());
    // Each pair holds a comment's id and the wording that went out. If comment 7 was sent as
    // "rename this" and has since been edited to "rename both", the body no longer matches, no row
    // changes and the comment stays open. A resolved comment is also left alone, as its state is
    // not among the two accepted. Matching nothing is not an error.
    for (const auto& [comment, body] : message.comments) {
      mark_sent->reset();
      if (auto bound = bind_all(*mark_sent, review::CommentState::sent, comment, id, body, review::CommentState::open,
                                review::CommentState::to_check);
          !bound) {
        return bound;
      }
      if (auto marked = run(*mark_sent); !marked) return std::unexpected(marked.error());
    }
  }
  return {};
}

}  // namespace

StoreResult<Entry> read_entry(const sqlite::Statement& statement) {
  Entry entry;
  auto id = read_integer(statement, 0);
  if (!id) return std::unexpected(id.error());
  entry.id = *id;
  auto key = read_optional_text(statement, 1);
  if (!key) return std::unexpected(key.error());
  entry.key = std::move(*key);
  auto kind = read_text(statement, 2);
  if (!kind) return std::unexpected(kind.error());
  entry.kind = std::move(*kind);
  auto body = read_text(statement, 3);
  if (!body) return std::unexpected(body.error());
  entry.body = std::move(*body);
  auto created = read_integer(statement, 4);
  if (!created) return std::unexpected(created.error());
  entry.created_unix = *created;
  return entry;
}

// The returned id is the connection's last inserted rowid, so it has to be read before another
// insert runs on the same connection.
StoreResult<EntryId> append(sqlite::Connection& connection, Table table, const session::SessionId& id,
                            std::string_view kind, std::string_view body) {
  auto inserted = execute(connection, append_statement(table), id, kind, body, now_unix());
  if (!inserted) return std::unexpected(inserted.error());
  return connection.last_insert_rowid();
}

// Returns up to count entries older than before, oldest first. The select goes by falling id so
// that LIMIT keeps the newest ones, and the list is then reversed: with ids 1 to 5, before 4 and
// count 2, it reads 3 and 2 and returns 2, 3. Without before, the largest 64-bit integer serves as
// the bound, which gives the latest entries.
StoreResult<std::vector<Entry>> page(sqlite::Connection& connection, Table table, const session::SessionId& id,
                                     std::optional<EntryId> before, std::int64_t count) {
  auto select = statement(connection, page_statement(table), id,
                          before.value_or(std::numeric_limits<std::int64_t>::max()), count);
  if (!select) return std::unexpected(select.error());
  // The clamp affects the reserved space alone: a count of 5000 reserves 1000 places but can still
  // return 5000 entries. It also keeps a negative count from turning into a huge size; SQLite
  // itself takes a negative LIMIT as no limit.
  auto entries = read_entries(*select, static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, 1000)));
  if (!entries) return entries;
  std::reverse(entries->begin(), entries->end());
  return entries;
}

// To go further back, pass the id of the oldest entry already received as before. The bound is
// exclusive, so that entry is not repeated.
StoreResult<std::vector<Entry>> SessionStore::messages(const session::SessionId& id, std::optional<EntryId> before,
                                                       std::int64_t count) {
  auto locked = connection();
  return page(*locked, Table::messages, id, before, count);
}

StoreResult<std::vector<Entry>> SessionStore::events(const session::SessionId& id, std::optional<EntryId> before,
                                                     std::int64_t count) {
  auto locked = connection();
  return page(*locked, Table::events, id, before, count);
}

StoreResult<std::optional<Entry>> SessionStore::message(const session::SessionId& id, std::string_view key) {
  auto locked = connection();
  auto select = statement(*locked,
                          "SELECT id, key, kind, body, created_unix FROM messages WHERE session = ?1 AND key = ?2", id,
                          key);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  // An unknown key is a successful empty answer, not a missing error.
  if (!*row) return std::optional<Entry>{};
  auto entry = read_entry(*select);
  if (!entry) return std::unexpected(entry.error());
  return std::optional<Entry>(std::move(*entry));
}

// Returns the messages whose latest recorded version has the open flag set, in id order. There is
// no limit on the count, unlike in page.
StoreResult<std::vector<Entry>> SessionStore::open_messages(const session::SessionId& id) {
  auto locked = connection();
  auto select = statement(*locked,
                          "SELECT id, key, kind, body, created_unix FROM messages WHERE session = ?1 AND open"
                          " ORDER BY id",
                          id);
  if (!select) return std::unexpected(select.error());
  return read_entries(*select);
}

// Returns the subset of keys that have a message in this session. One prepared statement is reset
// and run per key; the presence of a row is the answer, and repeated keys collapse in the set.
StoreResult<std::set<std::string>> SessionStore::known_keys(const session::SessionId& id,
                                                            const std::vector<std::string>& keys) {
  auto locked = connection();
  auto select = prepare(*locked, "SELECT 1 FROM messages WHERE session = ?1 AND key = ?2");
  if (!select) return std::unexpected(select.error());
  std::set<std::string> known;
  for (const std::string& key : keys) {
    select->reset();
    if (auto bound = bind_all(*select, id, key); !bound) return std::unexpected(bound.error());
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    if (*row) known.insert(key);
  }
  return known;
}

StoreResult<void> SessionStore::record(const session::SessionId& id, const RecordBatch& batch) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  // Checked inside the transaction and ahead of the first write, so a batch from an instance that
  // does not hold the session leaves nothing behind.
  if (auto held = check_held_here(*locked, id, run_id_); !held) return held;
  for (const EventRow& event : batch.events) {
    if (auto appended = append(*locked, Table::events, id, event.kind, event.body); !appended) {
      return std::unexpected(appended.error());
    }
  }
  if (auto recorded = record_messages(*locked, id, batch.messages); !recorded) return recorded;
  // The queued prompt goes in the same commit that stores its message. Split into two commits, a
  // failure between them could leave the prompt both queued and recorded, or in neither place.
  if (auto sent = queue::sent(*locked, id, batch.messages); !sent) return std::unexpected(StoreError::from(sent.error()));
  // An absent status or conversation leaves the stored column as it was; it does not clear it.
  if (batch.status) {
    auto changed = execute(*locked, "UPDATE sessions SET status = ?2 WHERE id = ?1", id, *batch.status);
    if (!changed) return std::unexpected(changed.error());
  }
  if (batch.conversation) {
    auto changed = execute(*locked, "UPDATE sessions SET conversation = ?2 WHERE id = ?1", id, *batch.conversation);
    if (!changed) return std::unexpected(changed.error());
  }
  // Clearing the run belongs to the same commit as the final rows, so a session is not seen as
  // ended while its last messages are still unwritten.
  if (batch.ended) {
    auto changed = execute(*locked, "UPDATE sessions SET run = NULL WHERE id = ?1", id);
    if (!changed) return std::unexpected(changed.error());
  }
  return std::move(*transaction).commit();
}

}  // namespace tovrin_agent::store
