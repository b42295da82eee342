#pragma once

// What a running agent tool tells the app about itself (the models it offers, its slash
// commands), and the setting changes that pass between the user interface and an adapter.
// Held in memory only: the composer compares what a run reports with what it holds to tell
// whether anything changed.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovrin-agent/agent_cli.h"
#include "tovrin-base/json/value.h"

namespace tovrin_agent::chat::control {

struct ModelInfo {
  std::string display_name{};
  std::string description{};                    // empty when the tool gave none
  std::vector<std::string> efforts{};           // reasoning levels, in the tool's order
  std::optional<std::string> model{};           // the name to request; none for the tool's default
  bool overflow = false;                        // listed among the tool's further models
  friend bool operator==(const ModelInfo&, const ModelInfo&) = default;
};

struct CommandInfo {
  std::string name{};
  std::string description{};
  std::string argument_hint{};
  friend bool operator==(const CommandInfo&, const CommandInfo&) = default;
};

struct CliInfo {
  std::vector<ModelInfo> models{};
  std::vector<CommandInfo> commands{};
  friend bool operator==(const CliInfo&, const CliInfo&) = default;
};

namespace setting {
struct Model {
  std::optional<std::string> model{};           // none: the tool's default
  friend bool operator==(const Model&, const Model&) = default;
};
struct Effort {
  std::optional<std::string> effort{};
  friend bool operator==(const Effort&, const Effort&) = default;
};
struct PermissionMode {
  Permission permission = Permission::ask;
  friend bool operator==(const PermissionMode&, const PermissionMode&) = default;
};
}  // namespace setting

// A change the user asks of a running tool.
using Setting = std::variant<setting::Model, setting::Effort, setting::PermissionMode>;

// A change an adapter reports back, with a text whose meaning is the adapter's.
struct Changed {
  Setting setting{};
  std::optional<std::string> text{};
  friend bool operator==(const Changed&, const Changed&) = default;
};

// One element of the "models" array of Claude Code's initialize reply; none for an element
// that is no object or whose "value" is no non-empty string. "default" names the default model.
[[nodiscard]] std::optional<ModelInfo> claude_model(const tovrin_base::json::Value& entry);
// One element of Claude Code's command lists; none without a non-empty "name" or for a name
// beginning with "__", which the tool keeps for itself.
[[nodiscard]] std::optional<CommandInfo> claude_command(const tovrin_base::json::Value& entry);
// One element of the "data" array of Codex's model list; none without a string "model".
[[nodiscard]] std::optional<ModelInfo> codex_model(const tovrin_base::json::Value& entry);

// The information in Claude Code's initialize reply, from its "models" and "commands" arrays;
// a missing array gives an empty list.
[[nodiscard]] CliInfo claude_info(const tovrin_base::json::Value& reply);
// The commands of a command list Claude Code sends later.
[[nodiscard]] std::vector<CommandInfo> claude_commands(const tovrin_base::json::Value& commands);
// The models of Codex's answer to the model list request, from its "data" array.
[[nodiscard]] std::vector<ModelInfo> codex_models(const tovrin_base::json::Value& answer);

}  // namespace tovrin_agent::chat::control
