/*
 * Turns the command line into one mode, runs it and returns its result as the exit code. The
 * version mode prints one line and gives 0, the modes that are not available yet report on
 * standard error and give 2. The terminal preview and the application build a session first and
 * pass it on to startup::run, whose result is returned.
 */
#include "build_info.h"
#include "mode.h"
#include "session_state/session.h"
#include "startup.h"

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace {

// Joins the lambdas into one callable with all their call operators, so std::visit picks the
// branch by type and a mode without a branch does not compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

int not_available(const char* what) {
  std::fprintf(stderr, "Tovrin Desktop: %s is not available yet\n", what);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Skips the program path. With argc 0 the offset is 0 too, which keeps the range empty instead
  // of starting past its end.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  using namespace tovrin_desktop;
  const mode::Mode chosen = mode::choose(arguments);
  return std::visit(
      Overloaded{
          [](const mode::Version& version) {
            const BuildInfo info = build_info();
            const std::string line = version.json ? version_json(info) : version_line(info);
            std::fputs(line.c_str(), stdout);
            std::fputc('\n', stdout);
            return 0;
          },
          [](const mode::DocsGuard&) { return not_available("docs-guard"); },
          [](const mode::AgentHook&) { return not_available("agent-hook"); },
          [](const mode::TovrinCli&) { return not_available("--tovrin-cli"); },
          [](const mode::LayoutPreview&) { return not_available("the layout preview"); },
          [](const mode::TerminalPreview&) {
            // The preview session has no writer, so a save in this mode does nothing.
            return startup::run(startup::StartUp{.session = session_state::Session::preview(),
                                                 .first_argument = std::nullopt,
                                                 .terminal_preview = true});
          },
          [](const mode::Application& application) {
            // The settings are read, and their writer started, before any window or global exists.
            return startup::run(startup::StartUp{.session = session_state::Session::for_user(),
                                                 .first_argument = application.first_argument});
          },
      },
      chosen);
}
