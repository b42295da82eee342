/*
 * Converts messages to and from stored rows and handles their open or closed state. A row keeps
 * the item's kind in a column of its own, apart from the JSON body: to_parts takes the `kind`
 * member out of the object, and from_entry puts it back before decoding. close asks is_open first,
 * so the two have to agree on which states count as unfinished.
 */
#include "tovrin-agent/transcript/message.h"

#include <string>
#include <type_traits>
#include <utility>

#include "tovrin-base/json/value.h"
#include "tovrin-base/json/writer.h"

namespace tovrin_agent::chat {

namespace json = tovrin_base::json;

namespace {

// Strips Box from a type; comparing the result with the type itself tells whether an alternative
// has to be dereferenced.
template <class T>
struct Unboxed {
  using type = T;
};
template <class T>
struct Unboxed<Box<T>> {
  using type = T;
};

// Calls `visit` with the record itself, boxed or not.
template <class Visit>
decltype(auto) visit_record(Item& item, Visit&& visit) {
  return std::visit(
      [&](auto& alternative) -> decltype(auto) {
        using A = std::remove_cvref_t<decltype(alternative)>;
        if constexpr (std::is_same_v<A, typename Unboxed<A>::type>) {
          return visit(alternative);
        } else {
          return visit(*alternative);
        }
      },
      item);
}

}  // namespace

// The names have to stand in the same order as the alternatives of Item, since the variant's index
// picks one.
std::string_view kind_of(const Item& item) { return json::Union<Item>::names[item.index()]; }

bool is_open(const Item& item) {
  return std::visit(
      [](const auto& alternative) {
        using A = std::remove_cvref_t<decltype(alternative)>;
        if constexpr (std::is_same_v<A, Prompt>) {
          return alternative.state == PromptState::waiting;
        } else if constexpr (std::is_same_v<A, Text> || std::is_same_v<A, Thinking>) {
          return alternative.active;
        } else if constexpr (std::is_same_v<A, Box<Tool>>) {
          return alternative->state == ToolState::running;
        } else if constexpr (std::is_same_v<A, Box<Permission>>) {
          return std::holds_alternative<permission_state::Pending>(alternative->state);
        } else if constexpr (std::is_same_v<A, Question>) {
          return alternative.state == QuestionState::pending;
        } else {
          return false;
        }
      },
      item);
}

// Returns whether the item was open and is now closed. Without `now_ms` the end times stay as they
// were; `tool_state` matters just for a Tool, as the other kinds have one fixed closed state.
bool close(Item& item, ToolState tool_state, std::optional<std::uint64_t> now_ms) {
  if (!is_open(item)) return false;
  visit_record(item, [&](auto& record) {
    using R = std::remove_cvref_t<decltype(record)>;
    if constexpr (std::is_same_v<R, Prompt>) {
      record.state = PromptState::undelivered;
    } else if constexpr (std::is_same_v<R, Text>) {
      record.active = false;
    } else if constexpr (std::is_same_v<R, Thinking>) {
      record.active = false;
      if (now_ms) record.ended_ms = now_ms;
    } else if constexpr (std::is_same_v<R, Tool>) {
      record.state = tool_state;
      if (now_ms) record.ended_ms = now_ms;
    } else if constexpr (std::is_same_v<R, Permission>) {
      record.state = permission_state::Unanswered{};
      if (now_ms) record.closed_ms = now_ms;
    } else if constexpr (std::is_same_v<R, Question>) {
      record.state = QuestionState::unanswered;
      if (now_ms) record.closed_ms = now_ms;
    }
  });
  return true;
}

Message Message::from_entry(store::Entry entry) {
  Message message;
  // A row without a key gets one from its id, such as "entry/12".
  message.key = entry.key ? std::move(*entry.key) : "entry/" + std::to_string(entry.id);
  message.created_unix = entry.created_unix;
  json::Result<json::Value> body = json::parse(entry.body);
  if (body && body->is_object()) {
    json::Value::Object& members = *body->if_object();
    // A `kind` already in the body gives way to the column's, so the object holds exactly one.
    std::erase_if(members, [](const json::Member& member) { return member.key == "kind"; });
    members.push_back(json::Member{.key = "kind", .value = json::Value(entry.kind), .key_position = {}});
    json::Result<Message> read = json::from_value<Message>(*body);
    if (read) {
      // Key and time stay those of the row, whatever the body says.
      message.parent = std::move(read->parent);
      message.item = std::move(read->item);
      return message;
    }
  }
  // Reached when the body isn't a JSON object or doesn't decode; the raw text is kept, clipped, so
  // the row still yields a message.
  message.item = Unknown{.raw = Clip(entry.body, unreadable_budget)};
  return message;
}

std::pair<std::string, std::string> Message::to_parts() const {
  json::Value object = json::to_value(*this);
  std::string kind = "unknown";
  if (json::Value::Object* members = object.if_object()) {
    for (std::size_t index = 0; index < members->size(); ++index) {
      if ((*members)[index].key != "kind") continue;
      if (const std::string* text = (*members)[index].value.if_string()) kind = *text;
      // Fills the gap with the last member instead of shifting the rest, so member order may
      // change. When `kind` is itself last, popping is enough and a self-move is avoided.
      if (index + 1 < members->size()) (*members)[index] = std::move(members->back());
      members->pop_back();
      break;
    }
  }
  return {std::move(kind), json::write(object)};
}

}  // namespace tovrin_agent::chat
