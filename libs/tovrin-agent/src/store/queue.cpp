/*
 * Holds the prompts waiting in a session's queue, ordered by place. change_queue applies a batch
 * of adds, edits, removals and reorders in one transaction, and SessionStore::queue lists the
 * result. Rows leave by a Remove, or through queue::sent when a user message with the same key is
 * recorded, so a prompt and the message made from it must share their key. queue::add and
 * queue::sent work on a connection handed to them, which lets them join a transaction the caller
 * has already begun.
 */
#include "tovrin-agent/store/queue.h"

#include "store/codecs.h"
#include "store/json_codec.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

namespace queue {

namespace {

// The aggregate always yields one row, so exactly one prompt goes in: at place 1 into an empty
// queue, else after the session's highest place. The time stored is the prompt's own.
constexpr std::string_view insert_statement =
    "INSERT INTO queued_prompts (session, key, place, body, source, again, created_unix)"
    " SELECT ?1, ?2, coalesce(max(place), 0) + 1, ?3, ?4, ?5, ?6 FROM queued_prompts WHERE session = ?1";

// Drops the count of changed rows, so a statement that matches nothing is a success. The function
// sent relies on this for user messages that were not queued.
sqlite::Result<void> run_unconverted(sqlite::Statement& statement) {
  auto changed = statement.run();
  if (!changed) return std::unexpected(std::move(changed).error());
  return {};
}

}  // namespace

// The random key is the prompt's identity from here on: edits, removals, reorders and sent find
// the row by it. The time is taken when the object is built, so it can be earlier than the insert.
Queued::Queued(std::string text, std::optional<chat::finish::PromptSource> source)
    : key(session::SessionId::random().text()), text(std::move(text)), source(std::move(source)),
      created_unix(now_unix()) {}

sqlite::Result<void> add(sqlite::Connection& connection, const session::SessionId& id, const Queued& prompt) {
  auto insert = connection.prepare(insert_statement);
  if (!insert) return std::unexpected(std::move(insert).error());
  // An absent source stays an empty optional instead of becoming JSON text, since the listing
  // tells the two apart by the column being NULL.
  const std::optional<std::string> source =
      prompt.source ? std::optional<std::string>(json_text(*prompt.source)) : std::nullopt;
  // The whole list is built before the loop starts, so the six binds have run by then; the loop
  // returns the first failure in parameter order.
  for (auto bound : {insert->bind(1, std::string_view(id.text())), insert->bind(2, std::string_view(prompt.key)),
                     insert->bind(3, std::string_view(prompt.text)), insert->bind(4, source),
                     insert->bind(5, prompt.again), insert->bind(6, prompt.created_unix)}) {
    if (!bound) return bound;
  }
  return run_unconverted(*insert);
}

sqlite::Result<void> sent(sqlite::Connection& connection, const session::SessionId& id,
                          std::span<const MessageRow> rows) {
  std::optional<sqlite::Statement> remove;
  for (const MessageRow& row : rows) {
    if (row.kind != "user") continue;
    // Prepared at the first user row and then reused, so a batch without user messages prepares
    // nothing.
    if (!remove) {
      auto prepared = connection.prepare("DELETE FROM queued_prompts WHERE session = ?1 AND key = ?2");
      if (!prepared) return std::unexpected(std::move(prepared).error());
      remove.emplace(std::move(*prepared));
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // must come before the binds.
    remove->reset();
    if (auto bound = remove->bind(1, std::string_view(id.text())); !bound) return bound;
    if (auto bound = remove->bind(2, std::string_view(row.key)); !bound) return bound;
    if (auto removed = run_unconverted(*remove); !removed) return removed;
  }
  return {};
}

}  // namespace queue

namespace {

// Visitor with one overload per kind of change. It keeps references to the connection and the
// session id, so it must not outlive them; change_queue builds one for each change inside its
// transaction. An edit, removal or reorder naming a key that is not queued changes no row and
// still succeeds.
struct ApplyChange {
  sqlite::Connection& connection;
  const session::SessionId& id;

  StoreResult<void> operator()(const queue::Add& change) const {
    if (auto added = queue::add(connection, id, change.prompt); !added) {
      return std::unexpected(StoreError::from(added.error()));
    }
    return {};
  }
  StoreResult<void> operator()(const queue::Edit& change) const {
    // New text clears again and source but leaves key, place and created_unix alone, so the edited
    // prompt keeps its position in the queue.
    auto changed = execute(connection,
                           "UPDATE queued_prompts SET body = ?3, again = NULL, source = NULL"
                           " WHERE session = ?1 AND key = ?2",
                           id, change.key, change.text);
    if (!changed) return std::unexpected(changed.error());
    return {};
  }
  StoreResult<void> operator()(const queue::Remove& change) const {
    auto changed = execute(connection, "DELETE FROM queued_prompts WHERE session = ?1 AND key = ?2", id, change.key);
    if (!changed) return std::unexpected(changed.error());
    return {};
  }
  StoreResult<void> operator()(const queue::Reorder& change) const {
    auto update = prepare(connection, "UPDATE queued_prompts SET place = ?3 WHERE session = ?1 AND key = ?2");
    if (!update) return std::unexpected(update.error());
    // Places are numbered from 0 in the order of the keys. With a, b, c at 1, 2, 3, the list c, a,
    // b gives c 0, a 1 and b 2, and the next add gets 3. A row left out of the list keeps its old
    // place, and a key listed twice ends at its later position.
    std::int64_t place = 0;
    for (const std::string& key : change.keys) {
      update->reset();
      if (auto bound = bind_all(*update, id, key, place++); !bound) return bound;
      if (auto changed = run(*update); !changed) return std::unexpected(changed.error());
    }
    return {};
  }
};

}  // namespace

StoreResult<void> SessionStore::change_queue(const session::SessionId& id,
                                             const std::vector<queue::QueueChange>& changes) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  // Changes run in the order given and see the effect of earlier ones, so a batch can add a prompt
  // and then reorder it by its key.
  for (const queue::QueueChange& change : changes) {
    // A batch is applied whole or not at all: the first failure rolls every change back.
    if (auto applied = std::visit(ApplyChange{*locked, id}, change); !applied) return applied;
  }
  return std::move(*transaction).commit();
}

StoreResult<std::vector<queue::Queued>> SessionStore::queue(const session::SessionId& id) {
  auto locked = connection();
  // The column positions read below follow this select list. The rowid settles the order when two
  // rows have the same place, which a reorder of part of the queue can cause.
  auto select = statement(*locked,
                          "SELECT key, body, source, again, created_unix FROM queued_prompts"
                          " WHERE session = ?1 ORDER BY place, rowid",
                          id);
  if (!select) return std::unexpected(select.error());
  std::vector<queue::Queued> listed;
  for (;;) {
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    queue::Queued prompt;
    auto key = read_text(*select, 0);
    if (!key) return std::unexpected(key.error());
    prompt.key = std::move(*key);
    auto text = read_text(*select, 1);
    if (!text) return std::unexpected(text.error());
    prompt.text = std::move(*text);
    // A source that cannot be read as one lists as absent, so the prompt itself is never lost.
    if (select->type(2) != sqlite::Type::null) {
      auto source = read_json<chat::finish::PromptSource>(*select, 2);
      if (source) prompt.source = std::move(*source);
    }
    auto again = read_optional_text(*select, 3);
    if (!again) return std::unexpected(again.error());
    prompt.again = std::move(*again);
    auto created = read_integer(*select, 4);
    if (!created) return std::unexpected(created.error());
    prompt.created_unix = *created;
    listed.push_back(std::move(prompt));
  }
  return listed;
}

}  // namespace tovrin_agent::store
