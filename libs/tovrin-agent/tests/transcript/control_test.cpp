/*
 * Hands literal JSON replies to the readers for two command-line tools and compares the whole
 * lists of structs they return, so an entry that is wrongly kept, dropped or reshaped fails a
 * test. A literal goes through parse into a json::Value, and the control functions pick from it
 * what they can use. The last test checks the equality that the other comparisons rest on.
 */
#include "tovrin-agent/transcript/control.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

namespace control = tovrin_agent::chat::control;
namespace json = tovrin_base::json;

// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns a
// value. A literal that does not parse fails the test, which then goes on with a default Value.
json::Value parse(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? std::move(*value) : json::Value{};
}

TEST(CliInfo, ReadsClaudeCodesInitializeReply) {
  const control::CliInfo info = control::claude_info(parse(R"j({
    "models": [
      {"value": "default", "displayName": "Default (recommended)", "description": "Opus", "supportedEffortLevels": ["low", 3, "high"]},
      {"value": "sonnet", "displayName": "", "overflow": true},
      {"value": ""}, "not an object", {"displayName": "no value"}
    ],
    "commands": [
      {"name": "review", "description": "Review a change", "argumentHint": "[pr]"},
      {"name": "__internal"}, {"name": "_"}, {"name": "_private", "argumentHint": ""}, {"name": ""}, {"description": "x"}
    ]})j"));
  // The value "default" gives a model name that is absent, an empty displayName falls back to the
  // value, and the effort 3 is skipped because it is no string.
  EXPECT_EQ(info.models, (std::vector<control::ModelInfo>{
                             {.display_name = "Default (recommended)", .description = "Opus", .efforts = {"low", "high"}},
                             {.display_name = "sonnet", .model = "sonnet", .overflow = true}}));
  // Two leading underscores hide a command, one does not.
  EXPECT_EQ(info.commands, (std::vector<control::CommandInfo>{
                               {.name = "review", .description = "Review a change", .argument_hint = "[pr]"},
                               {.name = "_"},
                               {.name = "_private"}}));
  EXPECT_EQ(control::claude_info(parse("{}")), control::CliInfo{});
  EXPECT_EQ(control::claude_commands(parse(R"j([{"name":"init"}])j")), (std::vector<control::CommandInfo>{{.name = "init"}}));
}

TEST(CliInfo, ReadsCodexsModelList) {
  const auto models = control::codex_models(parse(R"j({"data": [
      {"model": "gpt-5", "displayName": "", "supportedReasoningEfforts": [{"reasoningEffort": "high"}, "medium", {"other": 1}]},
      {"model": "", "description": "empty name"},
      {"displayName": "no model"}
    ]})j"));
  // Here an empty model name is kept and an empty displayName stays empty; only the entry without
  // the key "model" is dropped.
  EXPECT_EQ(models, (std::vector<control::ModelInfo>{{.display_name = "", .efforts = {"high"}, .model = "gpt-5"},
                                                     {.display_name = "", .description = "empty name", .model = ""}}));
  EXPECT_TRUE(control::codex_models(parse("[]")).empty());
}

TEST(CliInfo, EqualityLooksAtEveryField) {
  const control::CliInfo info{.models = {{.display_name = "A", .efforts = {"low"}, .model = "a"}},
                              .commands = {{.name = "init"}}};
  control::CliInfo other = info;
  EXPECT_EQ(info, other);
  other.models[0].model.reset();
  EXPECT_NE(info, other);
  other = info;
  other.commands[0].argument_hint = "x";
  EXPECT_NE(info, other);
}

}  // namespace
