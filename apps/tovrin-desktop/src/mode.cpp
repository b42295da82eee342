/*
 * Compares the first argument with the mode words, whole and case-sensitively, and hands whatever
 * matches none to the application unchanged.
 */
#include "mode.h"

#include "tovrin-base/text.h"

#include <string_view>

namespace tovrin_desktop::mode {

Mode choose(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return Application{};
  const std::string& first = arguments[0];
  if (!tovrin_base::is_valid_utf8(first)) return Application{first};

  const auto second = [&]() -> std::optional<std::string> {
    if (arguments.size() < 2) return std::nullopt;
    return arguments[1];
  };
  // Only the place right after the word counts: "--version --json" gives JSON, "--version x
  // --json" does not.
  if (first == "--version") return Version{.json = second() == "--json"};
  if (first == "docs-guard") return DocsGuard{second().value_or("")};
  if (first == "agent-hook") {
    // The path is required: "agent-hook" alone is treated as an ordinary first argument of the
    // application.
    if (auto path = second()) return AgentHook{*path};
    return Application{first};
  }
  if (first == "--tovrin-cli") return TovrinCli{{arguments.begin() + 1, arguments.end()}};
  if (first == "--layout-preview") return LayoutPreview{};
  if (first == "--terminal-preview") return TerminalPreview{};
  return Application{first};
}

}  // namespace tovrin_desktop::mode
