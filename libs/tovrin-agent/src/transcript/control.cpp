/*
 * Turns JSON replies into lists of models and commands, for two reply formats. The list functions
 * find the array and pass its entries to a reader through each(), which drops those the reader
 * rejects. Missing or mistyped optional members leave defaults, so one odd entry does not spoil
 * the list.
 */
#include "tovrin-agent/transcript/control.h"

namespace tovrin_agent::chat::control {

namespace json = tovrin_base::json;

namespace {

// Null stands for both a missing member and one that is not a string.
const std::string* string_member(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  return member ? member->if_string() : nullptr;
}

const std::string* non_empty_member(const json::Value& object, std::string_view key) {
  const std::string* text = string_member(object, key);
  return text && !text->empty() ? text : nullptr;
}

const json::Value::Array* array_member(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  return member ? member->if_array() : nullptr;
}

// Accepts the null that array_member gives for a missing array and returns an empty list. Accepted
// items keep their order.
template <class T, class Read>
std::vector<T> each(const json::Value::Array* elements, Read read) {
  std::vector<T> result;
  if (!elements) return result;
  for (const json::Value& element : *elements) {
    if (std::optional<T> item = read(element)) result.push_back(std::move(*item));
  }
  return result;
}

}  // namespace

std::optional<ModelInfo> claude_model(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  const std::string* value = non_empty_member(entry, "value");
  if (!value) return std::nullopt;
  ModelInfo model;
  // For "default" the model name is left unset, though the word still serves as the display name
  // if the entry has none.
  if (*value != "default") model.model = *value;
  if (const json::Value::Array* levels = array_member(entry, "supportedEffortLevels")) {
    for (const json::Value& level : *levels) {
      if (const std::string* text = level.if_string()) model.efforts.push_back(*text);
    }
  }
  const std::string* display = non_empty_member(entry, "displayName");
  model.display_name = display ? *display : *value;
  if (const std::string* description = string_member(entry, "description")) model.description = *description;
  // Tests that the member is a boolean, not that it is true, so an explicit false is stored as
  // well.
  if (const json::Value* overflow = entry.find("overflow"); overflow && overflow->if_bool()) {
    model.overflow = *overflow->if_bool();
  }
  return model;
}

std::optional<CommandInfo> claude_command(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  const std::string* name = non_empty_member(entry, "name");
  // Names starting with two underscores are left out of the list, as are entries without a name.
  if (!name || name->starts_with("__")) return std::nullopt;
  CommandInfo command{.name = *name};
  if (const std::string* description = string_member(entry, "description")) command.description = *description;
  // An empty hint counts as none and leaves the field unset.
  if (const std::string* hint = non_empty_member(entry, "argumentHint")) command.argument_hint = *hint;
  return command;
}

// Unlike claude_model, this accepts empty strings, so an empty displayName is kept and only a
// missing one falls back to the model name.
std::optional<ModelInfo> codex_model(const json::Value& entry) {
  if (!entry.is_object()) return std::nullopt;
  const std::string* name = string_member(entry, "model");
  if (!name) return std::nullopt;
  ModelInfo model{.model = *name};
  const std::string* display = string_member(entry, "displayName");
  model.display_name = display ? *display : *name;
  if (const std::string* description = string_member(entry, "description")) model.description = *description;
  if (const json::Value::Array* efforts = array_member(entry, "supportedReasoningEfforts")) {
    // Here each effort is an object, such as {"reasoningEffort": "low"}, which adds "low"; entries
    // of another shape are skipped.
    for (const json::Value& effort : *efforts) {
      if (!effort.is_object()) continue;
      if (const std::string* text = string_member(effort, "reasoningEffort")) model.efforts.push_back(*text);
    }
  }
  return model;
}

// The two lists are read independently, so a reply without "models" can still supply commands.
CliInfo claude_info(const json::Value& reply) {
  CliInfo info;
  if (!reply.is_object()) return info;
  info.models = each<ModelInfo>(array_member(reply, "models"), claude_model);
  info.commands = each<CommandInfo>(array_member(reply, "commands"), claude_command);
  return info;
}

// Takes the bare array rather than an object holding it; another type gives an empty list.
std::vector<CommandInfo> claude_commands(const json::Value& commands) {
  return each<CommandInfo>(commands.if_array(), claude_command);
}

// The models are expected in the array under "data"; without it the list is empty, which callers
// can't tell from a reply with no models.
std::vector<ModelInfo> codex_models(const json::Value& answer) {
  if (!answer.is_object()) return {};
  return each<ModelInfo>(array_member(answer, "data"), codex_model);
}

}  // namespace tovrin_agent::chat::control
