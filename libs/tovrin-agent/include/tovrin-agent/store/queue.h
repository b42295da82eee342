#pragma once

// The prompt queue of a session: prompts waiting to be sent to its agent, in order. A queued
// prompt leaves the queue in the same transaction in which the transcript records the user
// message it became, so a prompt is never both sent and still queued.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tovrin-agent/session.h"
#include "tovrin-agent/store/records.h"
#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/transcript/finish.h"

namespace tovrin_agent::store::queue {

struct Queued {
  Queued() = default;
  // A new prompt: a new random key, the current time, not sent again.
  explicit Queued(std::string text, std::optional<chat::finish::PromptSource> source = std::nullopt);

  std::string key{};                            // the transcript message it becomes has this key
  std::string text{};
  std::optional<std::string> again{};           // the key of an earlier message this one sends again
  std::optional<chat::finish::PromptSource> source{};   // where it came from; none when typed
  std::int64_t created_unix = 0;
  friend bool operator==(const Queued&, const Queued&) = default;
};

struct Add {
  Queued prompt;
};
struct Edit {
  std::string key;
  std::string text;                             // clears the prompt's source and `again`
};
struct Remove {
  std::string key;
};
struct Reorder {
  std::vector<std::string> keys;                // each listed prompt gets its index as place
};
using QueueChange = std::variant<Add, Edit, Remove, Reorder>;

// These two run inside a transaction their caller holds, and return SQLite's result as it is.
[[nodiscard]] sqlite::Result<void> add(sqlite::Connection& connection, const session::SessionId& id,
                                       const Queued& prompt);
// Removes the queued prompts that these recorded rows deliver: a "user" message with its key.
[[nodiscard]] sqlite::Result<void> sent(sqlite::Connection& connection, const session::SessionId& id,
                                        std::span<const MessageRow> rows);

}  // namespace tovrin_agent::store::queue
