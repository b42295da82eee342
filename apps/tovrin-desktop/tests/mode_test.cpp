/*
 * Checks how the words of the command line select one alternative of a variant, with Application
 * as the fallback that keeps the first word. std::get throws if another alternative is held, so
 * most lines test the chosen mode and its field at once.
 */
#include "mode.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::mode {
namespace {

TEST(ChooseMode, FollowsTheFirstArgumentOnly) {
  EXPECT_TRUE(std::holds_alternative<Application>(choose({})));
  EXPECT_FALSE(std::get<Application>(choose({})).first_argument);

  EXPECT_FALSE(std::get<Version>(choose({"--version"})).json);
  EXPECT_TRUE(std::get<Version>(choose({"--version", "--json"})).json);
  // --json counts only as the word right after --version and in this exact case; words behind it
  // are ignored.
  EXPECT_TRUE(std::get<Version>(choose({"--version", "--json", "extra"})).json);
  EXPECT_FALSE(std::get<Version>(choose({"--version", "--JSON"})).json);
  EXPECT_FALSE(std::get<Version>(choose({"--version", "other", "--json"})).json);

  EXPECT_EQ(std::get<DocsGuard>(choose({"docs-guard"})).folder, "");
  EXPECT_EQ(std::get<DocsGuard>(choose({"docs-guard", "/work"})).folder, "/work");

  EXPECT_EQ(std::get<AgentHook>(choose({"agent-hook", "/run/endpoint.json"})).endpoint_path, "/run/endpoint.json");
  // Without its path the hook word is no mode and falls through to the application, whereas
  // docs-guard accepts a missing folder as "".
  EXPECT_EQ(std::get<Application>(choose({"agent-hook"})).first_argument, "agent-hook");

  EXPECT_EQ(std::get<TovrinCli>(choose({"--tovrin-cli", "docs", "list"})).arguments,
            (std::vector<std::string>{"docs", "list"}));
  EXPECT_TRUE(std::holds_alternative<LayoutPreview>(choose({"--layout-preview"})));
  EXPECT_TRUE(std::holds_alternative<TerminalPreview>(choose({"--terminal-preview"})));
}

TEST(ChooseMode, AnythingElseIsHandedToTheApplication) {
  const char* const words[] = {"--VERSION", "-version", "/home/user/project", "--layout-preview=1", ""};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    EXPECT_EQ(std::get<Application>(choose({word})).first_argument, word);
  }
}

// The samples are a lead byte without followers, an overlong slash and an encoded surrogate. Each
// must arrive at the application byte for byte.
TEST(ChooseMode, ArgumentThatIsNotUtf8IsNoModeWord) {
  const std::string latin1 = "--version\xE9";
  const std::string overlong = "\xC0\xAF";
  const std::string surrogate = "\xED\xA0\x80";
  for (const std::string& word : {latin1, overlong, surrogate}) {
    EXPECT_EQ(std::get<Application>(choose({word, "--json"})).first_argument, word);
  }
  EXPECT_EQ(std::get<Application>(choose({"프로젝트"})).first_argument, "프로젝트");
}

}  // namespace
}  // namespace tovrin_desktop::mode
