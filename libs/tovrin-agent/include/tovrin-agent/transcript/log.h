#pragma once

// The transcript of one agent conversation while it is being produced. A provider adapter adds
// a message for every prompt, reply, thinking block, tool call, request, question, turn and
// notice it sees, each under a key of its own choosing, and edits open messages in place as the
// tool streams or reports. Two consumers take what changed, each at its own pace: the user
// interface (`take_unshown`) and the runtime's worker, which stores rows (`take_unsaved`).
//
// Invariants:
//   - a key is held or forgotten, never both, and a key once seen is never added again;
//   - `held` is the transcript order: sequence numbers rise by one per added message;
//   - a message is forgotten only when it lies before `settled`, both consumers have its
//     latest form and it is closed, so a long conversation keeps little more than its turn.
//
// The log has no lock: it lives inside its adapter, under the chat run's lock.

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tovrin-agent/store/records.h"
#include "tovrin-agent/transcript/message.h"

namespace tovrin_agent::chat::log {

// How urgently the worker should hear of news; only ever raised until the chat run resets it.
enum class Pending : std::uint8_t { none, minor, urgent };

// Which open messages `close_open` closes.
enum class Which : std::uint8_t { without_parent, all };

struct Held {
  Message message;
  bool unshown = true;                          // the user interface has not taken this form
  bool unsaved = true;                          // the worker has not taken this form
};

// The store's row form of a message: kind and body from `Message::to_parts`, the open flag,
// and for a delivered review prompt the comments it carried with their texts as sent.
[[nodiscard]] store::MessageRow keyed(const Message& message);

class Log {
 public:
  // Adds a message at the end, made at `now_ms` (its `created_unix` is the whole seconds). A key
  // already held or forgotten drops the item and changes nothing.
  void add(std::string key, std::optional<std::string> parent, std::uint64_t now_ms, Item item);

  // The held message's item, valid until the log next changes; null for a key not held,
  // forgotten ones included.
  [[nodiscard]] const Item* get(std::string_view key) const;
  [[nodiscard]] std::optional<std::string> parent(std::string_view key) const;
  // Held or forgotten.
  [[nodiscard]] bool contains(std::string_view key) const;

  // Changes the held message's item in place and marks it for both consumers, raising the
  // pending mark to `news` (minor for streamed text, urgent for everything else). False, with
  // nothing marked, for a key that is not held.
  template <class Change>
    requires std::invocable<Change&, Item&>
  bool edit(std::string_view key, Pending news, Change&& change) {
    Held* held = find(key);
    if (!held) return false;
    std::invoke(change, held->message.item);
    touch(*held, news);
    return true;
  }

  // Closes every open message that has no parent, or every open one with Which::all: a running
  // tool call takes `tool_state`; closing times are `now_ms`. Forgets nothing.
  void close_open(ToolState tool_state, Which which, std::uint64_t now_ms);

  // Copies of the messages the user interface has not seen in their latest form, in order;
  // clears the changed flag. Then forgets what may be forgotten.
  [[nodiscard]] std::vector<Message> take_unshown();
  // The row forms of the messages the worker has not stored in their latest form, in order.
  // Then forgets what may be forgotten.
  [[nodiscard]] std::vector<store::MessageRow> take_unsaved();

  // The sequence number the next added message gets.
  std::uint64_t next() const { return next_; }
  std::uint64_t settled() const { return settled_; }
  // Messages before `settled` may be forgotten; adapters move it to `next()` when a turn ends.
  void set_settled(std::uint64_t settled) { settled_ = settled; }
  Pending pending() const { return pending_; }
  void reset_pending() { pending_ = Pending::none; }
  // Something is there for the user interface to take.
  bool changed() const { return changed_; }
  // How many messages are held (forgotten ones not counted).
  std::size_t held_count() const { return held_.size(); }

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

  Held* find(std::string_view key);
  const Held* find(std::string_view key) const;
  void touch(Held& held, Pending news);
  void forget();

  std::unordered_map<std::string, std::uint64_t, KeyHash, std::equal_to<>> keys_;
  KeySet forgotten_;
  std::map<std::uint64_t, Held> held_;
  std::uint64_t next_ = 0;
  std::uint64_t settled_ = 0;
  Pending pending_ = Pending::none;
  bool changed_ = false;
};

}  // namespace tovrin_agent::chat::log
