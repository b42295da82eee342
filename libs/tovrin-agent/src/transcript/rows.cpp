/*
 * Reads and writes messages as database rows and derives reports from them. Readers fetch entries,
 * decode them with Message::from_entry and return a store error as soon as one occurs. chat closes
 * items left open by a run that is gone, while last_finish and totals take them as stored. Those
 * two hold the connection in an inner block and decode after it ends.
 */
#include "tovrin-agent/transcript/rows.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "store/codecs.h"
#include "tovrin-agent/transcript/log.h"

namespace tovrin_agent::chat::rows {

namespace {

using store::StoreResult;

// Values above the signed maximum are held there; a plain cast would turn them negative.
std::int64_t row_limit(std::uint64_t limit) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(limit, std::numeric_limits<std::int64_t>::max()));
}

// Steps the statement to its end. One row that can't be read fails the whole call, and the entries
// gathered so far are dropped.
StoreResult<std::vector<store::Entry>> read_rows(store::sqlite::Statement& select) {
  std::vector<store::Entry> entries;
  for (;;) {
    auto row = store::step(select);
    if (!row) return std::unexpected(row.error());
    if (!*row) return entries;
    auto entry = store::read_entry(select);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }
}

Page to_page(std::vector<store::Entry> entries, bool running_here) {
  Page page;
  page.reserve(entries.size());
  for (store::Entry& entry : entries) {
    const store::EntryId id = entry.id;
    Message message = Message::from_entry(std::move(entry));
    // The run that could still finish these items is gone: show them as it left them.
    if (!running_here) close(message.item, ToolState::interrupted, std::nullopt);
    page.emplace_back(id, std::move(message));
  }
  return page;
}

// Costs are summed in whole micro-dollars, so that one set of turns always gives one sum. A
// figure beyond any real turn's (a tool's bad number) is held at a bound instead of overflowing.
constexpr double largest_micro_dollars = 1e15;

std::int64_t micro_dollars(double dollars) {
  // Rounds to the nearest whole unit, so 0.0123 dollars becomes 12300. Clamping comes first
  // because llround gives no dependable result for a value outside its range.
  return std::llround(std::clamp(dollars * 1'000'000.0, -largest_micro_dollars, largest_micro_dollars));
}

std::int64_t add_saturating(std::int64_t sum, std::int64_t more) {
  std::int64_t result = 0;
  if (!__builtin_add_overflow(sum, more, &result)) return result;
  // Two numbers of opposite sign can't overflow, so the sign of `more` alone tells which end was
  // passed.
  return more < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

}  // namespace

StoreResult<Page> chat(store::SessionStore& store, const session::SessionId& id, std::optional<store::EntryId> before,
                       std::uint64_t limit) {
  auto running = store.is_running_here(id);
  if (!running) return std::unexpected(running.error());
  auto entries = store.messages(id, before, row_limit(limit));
  if (!entries) return std::unexpected(entries.error());
  return to_page(std::move(*entries), *running);
}

// Turns the key into a row id and pages from there; an unknown key is reported as missing, not as
// an empty page.
StoreResult<Page> chat_before(store::SessionStore& store, const session::SessionId& id, std::string_view key,
                              std::uint64_t limit) {
  auto found = store.message(id, key);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::unexpected(store::StoreError::missing());
  return chat(store, id, (*found)->id, limit);
}

// Adds the message or replaces the one with the same key. On replacement created_unix keeps its
// first value and the row its id, so its place in id order stays. The row's `comments` are not
// written here.
StoreResult<void> put_message(store::SessionStore& store, const session::SessionId& id, const Message& message) {
  const store::MessageRow row = log::keyed(message);
  auto locked = store.connection();
  auto written = store::execute(*locked,
                                "INSERT INTO messages (session, key, kind, body, open, created_unix)"
                                " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (session, key) DO UPDATE"
                                " SET kind = excluded.kind, body = excluded.body, open = excluded.open",
                                id, row.key, row.kind, row.body, static_cast<std::int64_t>(row.open ? 1 : 0),
                                row.created_unix);
  if (!written) return std::unexpected(written.error());
  return {};
}

// Returns the newest finish request and everything after it, in id order. The result is empty both
// when there was no such request and when the agent is still at work on it.
StoreResult<std::vector<Message>> last_finish(store::SessionStore& store, const session::SessionId& id) {
  auto running = store.is_running_here(id);
  if (!running) return std::unexpected(running.error());
  std::optional<store::EntryId> request;
  {
    auto locked = store.connection();
    auto select = store::statement(*locked,
                                   "SELECT id FROM messages WHERE session = ?1 AND kind = 'user'"
                                   " AND body ->> '$.source.from' = 'finish' ORDER BY id DESC LIMIT 1",
                                   id);
    if (!select) return std::unexpected(select.error());
    auto row = store::step(*select);
    if (!row) return std::unexpected(row.error());
    if (*row) {
      auto found = store::read_integer(*select, 0);
      if (!found) return std::unexpected(found.error());
      request = *found;
    }
  }
  if (!request) return std::vector<Message>{};
  std::vector<store::Entry> entries;
  {
    // Locals go in reverse order of declaration, so the statement is released before the
    // connection it belongs to.
    auto locked = store.connection();
    auto select = store::statement(*locked,
                                   "SELECT id, key, kind, body, created_unix FROM messages"
                                   " WHERE session = ?1 AND id >= ?2 ORDER BY id",
                                   id, *request);
    if (!select) return std::unexpected(select.error());
    auto read = read_rows(*select);
    if (!read) return std::unexpected(read.error());
    entries = std::move(*read);
  }
  std::vector<Message> messages;
  messages.reserve(entries.size());
  for (store::Entry& entry : entries) messages.push_back(Message::from_entry(std::move(entry)));
  if (*running && !messages.empty()) {
    // The rows start at the request's id, so the first message is the request.
    const Prompt* prompt = std::get_if<Prompt>(&messages.front().item);
    // A stored Turn counts as the end of the request, though the session may still run.
    const bool turn_ended = std::any_of(messages.begin(), messages.end(),
                                        [](const Message& message) { return std::holds_alternative<Turn>(message.item); });
    // The agent is still working on the request.
    if (prompt && prompt->state == PromptState::read && !turn_ended) return std::vector<Message>{};
  }
  return messages;
}

StoreResult<finish::Totals> totals(store::SessionStore& store, const session::SessionId& id) {
  std::vector<store::Entry> entries;
  {
    auto locked = store.connection();
    auto select = store::statement(*locked,
                                   "SELECT id, key, kind, body, created_unix FROM messages"
                                   " WHERE session = ?1 AND kind = ?2 ORDER BY id",
                                   id, "turn");
    if (!select) return std::unexpected(select.error());
    auto read = read_rows(*select);
    if (!read) return std::unexpected(read.error());
    entries = std::move(*read);
  }
  finish::Totals totals;
  // Stays unset if no turn carries a cost, which keeps an unknown cost apart from zero.
  std::optional<std::int64_t> cost;
  for (store::Entry& entry : entries) {
    const Message message = Message::from_entry(std::move(entry));
    const Turn* turn = std::get_if<Turn>(&message.item);
    // A row of kind `turn` whose body doesn't decode comes back as Unknown and is left out of the
    // count.
    if (!turn) continue;
    ++totals.turns;
    // A turn with total_cost_usd but no cost_usd adds nothing to the sum and is counted as
    // unpriced; one with neither is not.
    if (turn->cost_usd) {
      cost = add_saturating(cost.value_or(0), micro_dollars(*turn->cost_usd));
    } else if (turn->total_cost_usd) {
      ++totals.unpriced_turns;
    }
    totals.duration_ms += turn->duration_ms;
    totals.usage.input += turn->usage.input;
    totals.usage.output += turn->usage.output;
    totals.usage.cache_read += turn->usage.cache_read;
    totals.usage.cache_write += turn->usage.cache_write;
  }
  // Turns of 0.1 and 0.2 dollars add up as 100000 + 200000 and give 0.3.
  if (cost) totals.cost_usd = static_cast<double>(*cost) / 1'000'000.0;
  return totals;
}

}  // namespace tovrin_agent::chat::rows
