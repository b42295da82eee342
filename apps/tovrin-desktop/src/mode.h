#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovrin_desktop::mode {

// The six purposes of the one executable, chosen by the first command-line argument alone.
struct Version {
  bool json = false;
};
struct DocsGuard {
  std::string folder;                           // empty when none was given
};
struct AgentHook {
  std::string endpoint_path;
};
struct TovrinCli {
  std::vector<std::string> arguments;           // everything after "--tovrin-cli"
};
struct LayoutPreview {};
struct TerminalPreview {};
struct Application {
  std::optional<std::string> first_argument;    // handed unchanged to the main window
};

using Mode = std::variant<Version, DocsGuard, AgentHook, TovrinCli, LayoutPreview, TerminalPreview, Application>;

// Picks the mode from the arguments after the program path. A first argument that is not
// valid UTF-8 is never a mode word.
Mode choose(const std::vector<std::string>& arguments);

}  // namespace tovrin_desktop::mode
