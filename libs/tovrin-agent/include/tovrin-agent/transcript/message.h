#pragma once

// A transcript message: one item under a key that is unique within its session, optionally
// under a parent message (the tool call of a sub-agent). While its item is open it may still
// change; every new version keeps the key and takes the place of the one before, in the
// store's row as in the view.
//
// The JSON object of a message is "parent" (when present), "kind", then the item's own keys.
// The store keeps "kind" in a column of its own and the rest of the object as the row's body;
// `to_parts` and `from_entry` are the only ways between the two, so a stored body read and
// written back is byte for byte what was stored.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tovrin-agent/store/records.h"
#include "tovrin-agent/transcript/box.h"
#include "tovrin-agent/transcript/finish.h"
#include "tovrin-agent/transcript/items.h"
#include "tovrin-base/json/record.h"

namespace tovrin_agent::chat {

// The three large records are held through a box of their own, so an item stays small.
using Item = std::variant<Prompt, Text, Thinking, Box<Tool>, Box<Permission>, Question, Turn, Notice,
                          Box<finish::FinishReport>, Unknown>;

// The kind tag of an item ("user", "text", …).
[[nodiscard]] std::string_view kind_of(const Item& item);

// Whether the item may still change: a prompt waiting, a text or thinking block active, a tool
// call running, a permission request or question pending. Turns, notices, finish reports and
// unknown items never are. The store keeps this as the row's open flag.
[[nodiscard]] bool is_open(const Item& item);

// Closes an open item that can no longer be answered or finished: a waiting prompt becomes
// undelivered, a text or thinking block stops streaming, a running tool call takes
// `tool_state`, a pending permission request or question becomes unanswered. With `now_ms` the
// closed item gets its end time (a thinking block's and a tool call's "ended_ms", a request's
// or question's "closed_ms"); without it, none is set, which is how a transcript whose run is
// gone is shown. A closed item is left as it is. Returns whether the item changed.
bool close(Item& item, ToolState tool_state, std::optional<std::uint64_t> now_ms);

// The budget of the raw body of a stored message that does not read.
inline constexpr std::size_t unreadable_budget = text_budget;

struct Message {
  std::string key{};                            // not in the JSON object
  std::optional<std::string> parent{};
  Item item{};
  std::int64_t created_unix = 0;                // not in the JSON object

  // A stored row as a message. A body that is no JSON object, or does not read as a message
  // once the row's kind is put back as "kind", becomes an "unknown" item holding the body
  // clipped, with no parent, so the transcript keeps its place. A row without a key gets
  // "entry/" and its id. Never fails.
  [[nodiscard]] static Message from_entry(store::Entry entry);

  // The row's kind and body: the message's object without "kind", whose place the object's
  // last key takes (the stored form, kept as it has always been written). Never fails.
  [[nodiscard]] std::pair<std::string, std::string> to_parts() const;
};

}  // namespace tovrin_agent::chat

namespace tovrin_base::json {

template <>
struct Union<tovrin_agent::chat::Item> {
  static constexpr std::string_view expected = "a transcript item";
  static constexpr Tagging tagging = internally_tagged("kind");
  static constexpr std::string_view names[] = {"user", "text",     "thinking", "tool",   "permission",
                                               "question", "turn", "notice",   "finish", "unknown"};
};

template <>
struct Record<tovrin_agent::chat::Message> {
  using S = tovrin_agent::chat::Message;
  static constexpr std::string_view expected = "a transcript message";
  static constexpr std::tuple fields{field("parent", &S::parent).omit_when_empty(), flatten(&S::item)};
};

}  // namespace tovrin_base::json
