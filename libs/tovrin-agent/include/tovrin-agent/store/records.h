#pragma once

// The two append-only tables of what a running agent produces: `messages`, the transcript, one
// row per message keyed within its session, and `events`, raw records kept beside it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin-agent/session.h"
#include "tovrin-agent/store/review.h"
#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store {

// The row id of a message or event, increasing in insertion order.
using EntryId = std::int64_t;

// The two tables that share `append` and `page`. A table is never named by text.
enum class Table : std::uint8_t { messages, events };

// One stored row.
struct Entry {
  EntryId id = 0;
  std::optional<std::string> key{};             // always none for events
  std::string kind{};
  std::string body{};
  std::int64_t created_unix = 0;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct EventRow {
  std::string kind{};
  std::string body{};
};

// One transcript message as recorded: its body is the message's JSON text.
struct MessageRow {
  std::string key{};
  std::string kind{};
  std::string body{};
  bool open = false;                            // may still change (a running tool, a pending question)
  std::int64_t created_unix = 0;
  // The review comments the message carried, each with its text as it was sent.
  std::vector<std::pair<review::CommentId, std::string>> comments{};
};

// One batch of a run's output, written whole or not at all.
struct RecordBatch {
  std::vector<EventRow> events{};
  std::vector<MessageRow> messages{};
  std::optional<session::Status> status{};
  // Outer none: leave the conversation id; inner none: clear it.
  std::optional<std::optional<std::string>> conversation{};
  bool ended = false;                           // the run has ended: release the session
};

// Appends one row to the table; its time is now.
[[nodiscard]] StoreResult<EntryId> append(sqlite::Connection& connection, Table table, const session::SessionId& id,
                                          std::string_view kind, std::string_view body);
// The newest `count` rows before `before` (all rows when none), oldest first. A caller pages
// backwards by passing the smallest id of the page it has.
[[nodiscard]] StoreResult<std::vector<Entry>> page(sqlite::Connection& connection, Table table,
                                                   const session::SessionId& id, std::optional<EntryId> before,
                                                   std::int64_t count);
// Reads a row of the five columns id, key, kind, body, created_unix.
[[nodiscard]] StoreResult<Entry> read_entry(const sqlite::Statement& statement);

}  // namespace tovrin_agent::store
