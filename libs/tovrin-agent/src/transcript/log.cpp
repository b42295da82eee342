/*
 * Keeps a conversation's messages in order of arrival until they have been shown and saved. keys_
 * maps a key to its sequence number, and held_ maps that number to the message. Changes mark an
 * entry unshown and unsaved through touch; take_unshown and take_unsaved clear one mark apiece as
 * they hand the entry out, and forget then drops entries that are done.
 */
#include "tovrin-agent/transcript/log.h"

#include <algorithm>
#include <utility>

namespace tovrin_agent::chat::log {

store::MessageRow keyed(const Message& message) {
  auto [kind, body] = message.to_parts();
  store::MessageRow row{.key = message.key,
                        .kind = std::move(kind),
                        .body = std::move(body),
                        .open = is_open(message.item),
                        .created_unix = message.created_unix};
  // Only a delivered review prompt marks its comments sent.
  if (const Prompt* prompt = std::get_if<Prompt>(&message.item); prompt && prompt->state == PromptState::read) {
    if (const auto* review = prompt->source ? std::get_if<finish::Review>(&*prompt->source) : nullptr) {
      for (const finish::SentComment& comment : review->comments) row.comments.emplace_back(comment.id, comment.body);
    }
  }
  return row;
}

// A known key is ignored, even one already forgotten, so a repeated message can't come back after
// it was dropped.
void Log::add(std::string key, std::optional<std::string> parent, std::uint64_t now_ms, Item item) {
  if (contains(key)) return;
  const std::uint64_t sequence = next_++;
  // Copies the key, as it is moved into the message just below.
  keys_.emplace(key, sequence);
  Held held{.message = Message{.key = std::move(key),
                               .parent = std::move(parent),
                               .item = std::move(item),
                               .created_unix = static_cast<std::int64_t>(now_ms / 1000)}};
  held_.emplace(sequence, std::move(held));
  pending_ = Pending::urgent;
  changed_ = true;
}

const Item* Log::get(std::string_view key) const {
  const Held* held = find(key);
  return held ? &held->message.item : nullptr;
}

std::optional<std::string> Log::parent(std::string_view key) const {
  const Held* held = find(key);
  return held ? held->message.parent : std::nullopt;
}

bool Log::contains(std::string_view key) const { return keys_.contains(key) || forgotten_.contains(key); }

void Log::close_open(ToolState tool_state, Which which, std::uint64_t now_ms) {
  for (auto& [sequence, held] : held_) {
    if (which == Which::without_parent && held.message.parent) continue;
    // close returns false for an item that is not open, so finished ones aren't marked for saving
    // again.
    if (close(held.message.item, tool_state, now_ms)) touch(held, Pending::urgent);
  }
}

std::vector<Message> Log::take_unshown() {
  changed_ = false;
  std::vector<Message> messages;
  for (auto& [sequence, held] : held_) {
    if (!held.unshown) continue;
    held.unshown = false;
    messages.push_back(held.message);
  }
  forget();
  return messages;
}

std::vector<store::MessageRow> Log::take_unsaved() {
  std::vector<store::MessageRow> rows;
  for (auto& [sequence, held] : held_) {
    if (!held.unsaved) continue;
    held.unsaved = false;
    rows.push_back(keyed(held.message));
  }
  forget();
  return rows;
}

Held* Log::find(std::string_view key) {
  const auto found = keys_.find(key);
  if (found == keys_.end()) return nullptr;
  // at() throws on a mismatch: keys_ and held_ have to change together, as they do in add and
  // forget.
  return &held_.at(found->second);
}

const Held* Log::find(std::string_view key) const {
  const auto found = keys_.find(key);
  if (found == keys_.end()) return nullptr;
  return &held_.at(found->second);
}

void Log::touch(Held& held, Pending news) {
  held.unshown = true;
  held.unsaved = true;
  // Takes the higher of the two, so lesser news can't lower what is already pending.
  pending_ = std::max(pending_, news);
  changed_ = true;
}

void Log::forget() {
  // Stops at the first sequence not below settled_, which relies on held_ being in ascending
  // order.
  for (auto entry = held_.begin(); entry != held_.end() && entry->first < settled_;) {
    Held& held = entry->second;
    // An open item stays because it can still change.
    if (held.unshown || held.unsaved || is_open(held.message.item)) {
      ++entry;
      continue;
    }
    // Erased first, since the next line moves the key away.
    keys_.erase(held.message.key);
    forgotten_.insert(std::move(held.message.key));
    entry = held_.erase(entry);
  }
}

}  // namespace tovrin_agent::chat::log
