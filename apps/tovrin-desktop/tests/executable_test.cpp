// The executable's command-line modes, run as a separate process.
#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Runs the app with its own home and data folder, so nothing of the user's is read or made.
tovrin_test::CommandResult run_app(const tovrin_test::TempFolder& root, std::vector<std::string> arguments) {
  // `env` sets the variables for the child process only. The XDG ones are set to empty, which
  // counts as unset, so values from the tester's own session cannot leak in. The app's arguments
  // have to come after the executable, or `env` would take them as its own.
  std::vector<std::string> command = {"/usr/bin/env", "HOME=" + (root.path() / "home").string(),
                                      "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                      "TOVRIN_DATA_DIR=" + (root.path() / "data").string(), TOVRIN_DESKTOP_EXECUTABLE};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return tovrin_test::run(root.path(), command);
}

// JSON is chosen only when `--json`, in lower case, directly follows `--version`; in other places
// or spellings the plain line is printed. The JSON rows give just a prefix, because the commit
// depends on the build.
TEST(Executable, VersionModesPrintOneLineAndTouchNoSettings) {
  const struct {
    std::vector<std::string> arguments;
    std::string_view starts;
  } cases[] = {
      {{"--version"}, "Tovrin Desktop 0.1.6\n"},
      {{"--version", "--JSON"}, "Tovrin Desktop 0.1.6\n"},
      {{"--version", "other", "--json"}, "Tovrin Desktop 0.1.6\n"},
      {{"--version", "--json"}, R"({"version":"0.1.6","sourceCommit":)"},
      {{"--version", "--json", "extra"}, R"({"version":"0.1.6","sourceCommit":)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    tovrin_test::TempFolder root;
    const auto result = run_app(root, c.arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.output.starts_with(c.starts)) << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
    EXPECT_TRUE(result.output.ends_with("\n"));
    // Searches only behind the expected prefix, since the plain line has spaces of its own; the
    // rest of the JSON must have none.
    EXPECT_EQ(result.output.find(' ', c.starts.size()), std::string::npos);
    EXPECT_FALSE(fs::exists(root.path() / "data")) << "no settings file is read or made";
  }
}

TEST(Executable, ToolModesThatAreNotBuiltYetSayItAndExitWithTwo) {
  // The first list names its type because the element type of the whole braced list is deduced
  // from it.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--tovrin-cli", "docs", "list"}, {"docs-guard"}, {"agent-hook", "/tmp/endpoint.json"}}) {
    SCOPED_TRACE(arguments.front());
    tovrin_test::TempFolder root;
    const auto result = run_app(root, arguments);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(fs::exists(root.path() / "data"));
  }
}

}  // namespace
