#pragma once

#include <cstdint>
#include <string_view>

namespace tovrin_agent {

// The agent tool a session runs. Stored by name; an unknown name does not read.
enum class AgentCli : std::uint8_t { claude_code, codex, antigravity };

// The permission mode chosen for a session. `auto` is a keyword, hence `auto_`; code never
// relies on the order of the values.
enum class Permission : std::uint8_t { accept_edits, ask, auto_, deny, yolo };

std::string_view name(AgentCli cli);
[[nodiscard]] bool from_name(std::string_view text, AgentCli& cli);
std::string_view name(Permission permission);
[[nodiscard]] bool from_name(std::string_view text, Permission& permission);

}  // namespace tovrin_agent
