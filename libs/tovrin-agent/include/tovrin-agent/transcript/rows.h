#pragma once

// A session's transcript as the session store keeps it: one row of `messages` per message key,
// in insertion order. These are the store's transcript operations; they work through the
// store's connection and row reader and belong beside its other operations.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin-agent/session.h"
#include "tovrin-agent/store.h"
#include "tovrin-agent/store/records.h"
#include "tovrin-agent/store/store_error.h"
#include "tovrin-agent/transcript/items.h"
#include "tovrin-agent/transcript/message.h"

namespace tovrin_agent::chat::finish {

// The figures summed over a session's turn records. Requests are not summed.
struct Totals {
  std::optional<double> cost_usd{};             // none when no turn carries a cost
  std::uint64_t turns = 0;
  std::uint64_t duration_ms = 0;
  Usage usage{};
  // Turns without "cost_usd" that carry "total_cost_usd": a resumed tool reports a first turn's
  // cost only together with the earlier run's, so it is left out of the sum.
  std::uint64_t unpriced_turns = 0;
  friend bool operator==(const Totals&, const Totals&) = default;
};

}  // namespace tovrin_agent::chat::finish

namespace tovrin_agent::chat::rows {

using Page = std::vector<std::pair<store::EntryId, Message>>;

// The `limit` newest messages before `before` (all when none), oldest first. When this instance
// does not hold the session's run, open items are shown closed (a waiting prompt undelivered,
// a running tool interrupted, a pending request or question unanswered, streaming stopped),
// without closing times; the rows stay as they are.
[[nodiscard]] store::StoreResult<Page> chat(store::SessionStore& store, const session::SessionId& id,
                                            std::optional<store::EntryId> before, std::uint64_t limit);
// The page before the message with this key; `missing` when the session has no such message.
[[nodiscard]] store::StoreResult<Page> chat_before(store::SessionStore& store, const session::SessionId& id,
                                                   std::string_view key, std::uint64_t limit);
// Stores the message under its key; a stored one keeps its row id and first time, and takes
// the new kind, body and open flag.
[[nodiscard]] store::StoreResult<void> put_message(store::SessionStore& store, const session::SessionId& id,
                                                   const Message& message);
// The latest finishing request's prompt and every message after it, oldest first; empty when
// there is none, or while this instance runs the session and the agent has read the request
// without a turn ending since.
[[nodiscard]] store::StoreResult<std::vector<Message>> last_finish(store::SessionStore& store,
                                                                   const session::SessionId& id);
// Sums the session's turn records; a body that does not read as a turn is skipped.
[[nodiscard]] store::StoreResult<finish::Totals> totals(store::SessionStore& store, const session::SessionId& id);

}  // namespace tovrin_agent::chat::rows
