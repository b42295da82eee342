/*
 * Pins down how settings text becomes a SessionState and how a SessionState becomes text again. A
 * table of rows feeds read_settings one text at a time and checks either the state that comes out
 * or the kind of refusal. The write tests check the key order, omissions and number formatting of
 * write_settings, then pass its output back through read_settings to show that nothing is lost.
 * The remaining tests cover path comparison, matching bots to sessions, and how a session's own
 * model choice overrides the defaults. Each test builds its own state, so their order does not
 * matter.
 */
#include "session_state/state.h"

#include "tovrin-base/json/value.h"
#include "tovrin-base/json/writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace tovrin_desktop::session_state {
namespace {

namespace json = tovrin_base::json;

// Both texts must parse as a SessionId, because id() dereferences the result unchecked. They
// differ, so a test can tell an entry stored under one from an entry stored under the other.
constexpr std::string_view id_a = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view id_b = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

// Pass only text that is known to parse. Bad ids belong inside the JSON text of a row, where
// read_settings deals with them.
SessionId id(std::string_view text) { return *SessionId::parse(text); }

// The top-level keys of a written file, in order.
std::vector<std::string> written_keys(const SessionState& state) {
  // Goes through the general JSON parser instead of read_settings, so it sees the keys that were
  // really written, in file order, before defaults could fill in an absent one.
  auto value = json::parse(write_settings(state));
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(value) << value.error().message();
  std::vector<std::string> keys;
  for (const json::Member& member : *value->if_object()) keys.push_back(member.key);
  return keys;
}

// A row expects either success or refusal. Setting check selects success, and then error and key
// are not looked at. With check null the text must be refused, and error and key narrow down how.
struct ReadCase {
  // Becomes the last part of the gtest name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  std::function<void(const SessionState&)> check = nullptr;   // the text reads; then this holds
  std::optional<json::ErrorKind> error = std::nullopt;        // or it is refused with this kind
  // Compared with the key of the error, which is not always a field name. For a missing or
  // duplicate field it is the field, such as "mode", but for an unknown variant it is the
  // offending text, so {"theme": "blue"} reports "blue". Left empty, nothing is compared.
  std::string_view key = {};                                   // naming this key, when given
};

// Supplies only the outer braces: the members "format": 2 become {"format": 2}. Separators and
// quotes inside are the caller's job, which lets rows hold malformed text.
std::string with(std::string_view members) { return "{" + std::string(members) + "}"; }

// The rows contrast two policies. Strict fields refuse the whole file on a bad value, while
// lenient ones fall back: "bot_resident_mode": 3 reads as Off. Leniency covers wrong values, not
// broken JSON, so "bot_resident_mode": tru is still InvalidJson. A lenient collection falls back
// as a whole, so one bad id empties folded_sessions. Null means absent for an optional such as
// active, but is InvalidType for a list such as tabs.
const std::vector<ReadCase>& read_cases() {
  // A function-local static is built on the first call, so using the table during test
  // registration does not depend on the initialization order of globals. It also keeps the
  // returned reference valid until the program ends.
  static const std::vector<ReadCase> cases = {
      {"EmptyObjectIsTheDefault", "{}", [](const SessionState& s) { EXPECT_EQ(s, SessionState{}); }},
      {"MissingFormatReadsAsOne", with(R"("recent": [])"), [](const SessionState& s) { EXPECT_EQ(s.format, 1); }},
      {"FormatTwoReads", with(R"("format": 2)"), [](const SessionState& s) { EXPECT_EQ(s.format, 2); }},
      {"NegativeFormat", with(R"("format": -1)"), nullptr, json::ErrorKind::OutOfRange},
      {"NullFormat", with(R"("format": null)"), nullptr, json::ErrorKind::InvalidType},
      {"ThemeDark", with(R"("theme": "dark")"), [](const SessionState& s) { EXPECT_EQ(s.theme, theme::Theme::Dark); }},
      {"ThemeDarkObjectForm", with(R"("theme": {"dark": null})"),
       [](const SessionState& s) { EXPECT_EQ(s.theme, theme::Theme::Dark); }},
      {"ThemeWithCapital", with(R"("theme": "Dark")"), nullptr, json::ErrorKind::UnknownVariant, "Dark"},
      {"ThemeUnknown", with(R"("theme": "blue")"), nullptr, json::ErrorKind::UnknownVariant, "blue"},
      {"LocaleEnglish", with(R"("locale": "english")"),
       [](const SessionState& s) { EXPECT_EQ(s.locale, localization::Locale::English); }},
      {"TextScaleObjectForm", with(R"("text_scale": {"ExtraLarge": null})"),
       [](const SessionState& s) { EXPECT_EQ(s.text_scale, localization::TextScale::ExtraLarge); }},
      {"ResidentModeOn", with(R"("bot_resident_mode": "on")"),
       [](const SessionState& s) { EXPECT_EQ(s.bot_resident_mode, bot_resident::Mode::On); }},
      {"ResidentModeTrue", with(R"("bot_resident_mode": true)"),
       [](const SessionState& s) { EXPECT_EQ(s.bot_resident_mode, bot_resident::Mode::Off); }},
      {"ResidentModeNumber", with(R"("format": 1, "bot_resident_mode": 3)"),
       [](const SessionState& s) { EXPECT_EQ(s.bot_resident_mode, bot_resident::Mode::Off); }},
      {"ResidentModeUnknownName", with(R"("bot_resident_mode": "always")"),
       [](const SessionState& s) { EXPECT_EQ(s.bot_resident_mode, bot_resident::Mode::Off); }},
      {"ResidentModeMalformed", with(R"("bot_resident_mode": tru)"), nullptr, json::ErrorKind::InvalidJson},
      {"WorkerRetriesEmptyObject", with(R"("worker_retries": {})"),
       [](const SessionState& s) { EXPECT_TRUE(s.worker_retries.empty()); }},
      {"WorkerRetriesArray", with(R"("worker_retries": [])"),
       [](const SessionState& s) { EXPECT_TRUE(s.worker_retries.empty()); }},
      {"WorkerRetriesGood", with(R"("worker_retries": {")" + std::string(id_a) + R"(": 2})"),
       [](const SessionState& s) { EXPECT_EQ(s.worker_retries.at(id(id_a)), 2u); }},
      {"WorkerRetriesOneBadKeyEmptiesAll",
       with(R"("worker_retries": {")" + std::string(id_a) + R"(": 2, "not-an-id": 1})"),
       [](const SessionState& s) { EXPECT_TRUE(s.worker_retries.empty()); }},
      {"WorkerRetriesNegativeCountEmptiesAll", with(R"("worker_retries": {")" + std::string(id_a) + R"(": -1})"),
       [](const SessionState& s) { EXPECT_TRUE(s.worker_retries.empty()); }},
      {"FoldedSessionsCollapseRepeats",
       with(R"("folded_sessions": [")" + std::string(id_a) + R"(", ")" + std::string(id_a) + R"("])"),
       [](const SessionState& s) { EXPECT_EQ(s.folded_sessions, (std::set<SessionId>{id(id_a)})); }},
      {"FoldedSessionsOneBadIdEmptiesAll", with(R"("folded_sessions": [")" + std::string(id_a) + R"(", 5])"),
       [](const SessionState& s) { EXPECT_TRUE(s.folded_sessions.empty()); }},
      {"DismissedProposals", with(R"("dismissed_bot_proposals": [[")" + std::string(id_b) + R"(", "고칠 것"]])"),
       [](const SessionState& s) {
         // Guards the indexing below. A failed ASSERT leaves only this lambda, which is enough
         // because the caller does nothing after check.
         ASSERT_EQ(s.dismissed_bot_proposals.size(), 1u);
         EXPECT_EQ(s.dismissed_bot_proposals[0].first, id(id_b));
         EXPECT_EQ(s.dismissed_bot_proposals[0].second, "고칠 것");
       }},
      {"DismissedProposalWithBadIdRefuses", with(R"("dismissed_bot_proposals": [["x", "y"]])"), nullptr,
       json::ErrorKind::InvalidValue},
      {"OnboardingNumberIsTheDefault", with(R"("onboarding": 5)"),
       [](const SessionState& s) { EXPECT_EQ(s.onboarding, Onboarding{}); }},
      {"OnboardingUnknownStepKeepsDone", with(R"("onboarding": {"done": true, "step": "nope"})"),
       [](const SessionState& s) {
         // The unknown step falls back on its own and leaves done as read. Compare the row with
         // "done": "yes", where a bad done sends the whole onboarding record to its default, even
         // though "choose" is given as the step.
         EXPECT_TRUE(s.onboarding.done);
         EXPECT_EQ(s.onboarding.step, OnboardingStep::detect);
       }},
      {"OnboardingStrictRowSendsAllToDefault", with(R"("onboarding": {"done": "yes", "step": "choose"})"),
       [](const SessionState& s) { EXPECT_EQ(s.onboarding, Onboarding{}); }},
      {"OnboardingMalformedRefuses", with(R"("onboarding": {"done": tru})"), nullptr, json::ErrorKind::InvalidJson},
      {"SessionDefaultsUnknownPermission", with(R"("session_defaults": {"permission": "nope"})"),
       [](const SessionState& s) { EXPECT_EQ(s.session_defaults, SessionDefaults{}); }},
      {"SessionDefaultsLenientRows", with(R"("session_defaults": {"cli": 7, "effort": "extreme", "model": "m"})"),
       [](const SessionState& s) {
         // In this object cli and effort are lenient one by one: 7 becomes claude_code and
         // "extreme" becomes no effort, while the good model survives. The model itself is strict,
         // so the next row's 5 refuses the file.
         EXPECT_EQ(s.session_defaults.cli, AgentCli::claude_code);
         EXPECT_EQ(s.session_defaults.effort, std::nullopt);
         EXPECT_EQ(s.session_defaults.model, "m");
       }},
      {"SessionDefaultsStrictModel", with(R"("session_defaults": {"model": 5})"), nullptr, json::ErrorKind::InvalidType},
      {"ExecutionLimitsTooShort", with(R"("execution_limits": [3, 2])"), nullptr, json::ErrorKind::InvalidLength},
      {"ExecutionLimitsTooLong", with(R"("execution_limits": [3, 2, 5, 1])"), nullptr, json::ErrorKind::InvalidLength},
      {"ExecutionLimitsOutOfRange", with(R"("execution_limits": [3, 2, 256])"), nullptr, json::ErrorKind::OutOfRange},
      {"CallbackPortTooLarge", with(R"("gitlab_callback_port": 65536)"), nullptr, json::ErrorKind::OutOfRange},
      {"CallbackPortZero", with(R"("gitlab_callback_port": 0)"),
       [](const SessionState& s) { EXPECT_EQ(s.gitlab_callback_port, 0); }},
      {"PanelWidthInteger", with(R"("panel_width": 240)"), [](const SessionState& s) { EXPECT_EQ(s.panel_width, 240.0f); }},
      {"KeyGivenTwice", with(R"("tabs": [], "tabs": [])"), nullptr, json::ErrorKind::DuplicateField, "tabs"},
      {"NullList", with(R"("tabs": null)"), nullptr, json::ErrorKind::InvalidType},
      {"NullActiveIsAbsent", with(R"("active": null)"), [](const SessionState& s) { EXPECT_EQ(s.active, std::nullopt); }},
      {"NullInitialSetupIsAbsent", with(R"("initial_setup": null)"),
       [](const SessionState& s) { EXPECT_EQ(s.initial_setup, std::nullopt); }},
      {"UnknownKeyIsSkipped", with(R"("later_feature": {"a": [1, 2]})"),
       [](const SessionState& s) { EXPECT_EQ(s, SessionState{}); }},
      {"UnknownKeyMalformed", with(R"("later_feature": [1, )"), nullptr, json::ErrorKind::InvalidJson},
      {"KeysAreCaseSensitive", with(R"("Theme": "blue")"), [](const SessionState& s) { EXPECT_EQ(s, SessionState{}); }},
      {"PositionalFormat", "[1]", [](const SessionState& s) { EXPECT_EQ(s, SessionState{}); }},
      {"PositionalTabs", R"([1, [], ["/w/a"]])",
       [](const SessionState& s) { EXPECT_EQ(s.tabs, (std::vector<StoredPath>{StoredPath("/w/a")})); }},
      {"TopLevelString", R"("settings")", nullptr, json::ErrorKind::InvalidType},
      {"TrailingText", "{} x", nullptr, json::ErrorKind::TrailingCharacters},
      {"EmptyText", "", nullptr, json::ErrorKind::InvalidJson},
      {"WindowWithoutMode", with(R"("window": {"x": 1, "y": 2, "width": 800, "height": 600})"), nullptr,
       json::ErrorKind::MissingField, "mode"},
      {"Window", with(R"("window": {"x": 1.5, "y": 2, "width": 800, "height": 600, "mode": "Fullscreen"})"),
       [](const SessionState& s) {
         // The whole numbers 2, 800 and 600 are accepted for floating-point fields. The mode has
         // no default here, as the row above shows by refusing a window without it.
         EXPECT_EQ(s.window, (WindowState{.x = 1.5f, .y = 2, .width = 800, .height = 600, .mode = WindowMode::Fullscreen}));
       }},
      {"EmptyStorageRules", with(R"("storage_rules": {}, "notify_about": {})"),
       [](const SessionState& s) {
         // An empty object takes the default of each field, which is not the same as all false:
         // merged, protect_ignored and notify come out true.
         EXPECT_EQ(s.storage_rules, (StorageRules{.automatic = false, .merged = true, .unchanged = false,
                                                  .inactive = false, .protect_ignored = true, .notify = true}));
         EXPECT_EQ(s.notify_about, (NotifyAbout{.completed = true, .permission = true, .input = true, .failed = true}));
       }},
      {"ShortcutsAsArray", with(R"("shortcuts": ["cmd-shift-p"])"),
       [](const SessionState& s) {
         // An array fills the fields by position, and palette is the first. Unlike
         // execution_limits, which refuses two values with InvalidLength, a short array is
         // accepted here and the other shortcuts keep their built-in keys.
         EXPECT_EQ(s.shortcuts.palette, "cmd-shift-p");
         EXPECT_EQ(s.shortcuts.open_key(), "cmd-o");
         EXPECT_EQ(s.shortcuts.close_key(), "cmd-w");
       }},
      {"BlankShortcutKeepsTheBuiltIn", with(R"("shortcuts": {"palette": "  "})"),
       [](const SessionState& s) { EXPECT_EQ(s.shortcuts.palette_key(), "cmd-k"); }},
      {"NativePath", with(R"("active": {"path": [47, 119], "platform": "Unix"})"),
       [](const SessionState& s) { EXPECT_EQ(s.active->path().native(), "/w"); }},
      {"NativePathAsPair", with(R"("active": ["Unix", [47, 119]])"),
       [](const SessionState& s) { EXPECT_EQ(s.active->path().native(), "/w"); }},
      {"NativePathOtherPlatform", with(R"("active": {"platform": "Windows", "path": [47]})"), nullptr,
       json::ErrorKind::InvalidValue},
      {"PathNumber", with(R"("recent": [5])"), nullptr, json::ErrorKind::InvalidValue},
      {"LegacyBot", with(R"("bot_templates": [["/w/app", "triage", "Triage"]])"),
       [](const SessionState& s) {
         ASSERT_EQ(s.bot_templates.size(), 1u);
         // An array of three values carries no id, so one is derived: "legacy:" followed by the
         // three values as compact JSON. The same three values therefore give the same id on a
         // later read, and changing this spelling would change the identity of such bots.
         EXPECT_EQ(s.bot_templates[0].id, R"(legacy:["/w/app","triage","Triage"])");
         EXPECT_EQ(s.bot_templates[0].project, StoredPath("/w/app"));
         EXPECT_EQ(s.bot_templates[0].name, "Triage");
       }},
      {"BotWithoutId", with(R"("bot_templates": [{"project": "/w", "slug": "s", "name": "n"}])"), nullptr,
       json::ErrorKind::InvalidValue},
      {"BotOfTwoValues", with(R"("bot_templates": [["/w", "s"]])"), nullptr, json::ErrorKind::InvalidValue},
      {"HostAccount", with(R"("active_gitlab": {"provider": "GitLab", "origin": "https://gitlab.com", "id": "7", "login": "kim"})"),
       [](const SessionState& s) { EXPECT_EQ(s.active_gitlab->provider, HostKind::GitLab); }},
      {"HostAccountWithoutLogin", with(R"("host_accounts": [{"provider": "GitHub", "origin": "o", "id": "1"}])"), nullptr,
       json::ErrorKind::MissingField, "login"},
      {"HostKindUnknown", with(R"("host_accounts": [{"provider": "Gitea", "origin": "o", "id": "1", "login": "l"}])"),
       nullptr, json::ErrorKind::UnknownVariant, "Gitea"},
      {"JiraSite", with(R"("jira_site": {"id": "1", "name": "Team", "url": "https://team.atlassian.net"})"),
       [](const SessionState& s) { EXPECT_EQ(s.jira_site->url, "https://team.atlassian.net"); }},
      {"JiraSiteWithoutUrl", with(R"("jira_site": {"id": "1", "name": "Team", "url": "team"})"), nullptr,
       json::ErrorKind::InvalidValue},
      {"AiProfilePartial", with(R"("ai_profile": {"provider": "Claude", "price": {"input_microusd_per_million": 3, "output_microusd_per_million": 15}})"),
       [](const SessionState& s) {
         EXPECT_EQ(s.ai_profile.provider, AiProvider::Claude);
         // The row gives only provider and price, so this limit and the endpoint below come from
         // the defaults. A partial profile is filled in field by field instead of being refused.
         EXPECT_EQ(s.ai_profile.output_limit, 1200u);
         EXPECT_EQ(s.ai_profile.local_endpoint, "http://127.0.0.1:11434/");
         EXPECT_EQ(s.ai_profile.price, (ModelPrice{3, 15}));
       }},
      {"AiPolicyKeyTwice", with(R"("ai_repositories": [{"git_dir": "/w/.git", "policy": {"enabled": true, "enabled": false}}])"),
       nullptr, json::ErrorKind::DuplicateField, "enabled"},
      {"SetupApprovalWithoutDigest", with(R"("setup_approvals": [{"repository": "/w"}])"), nullptr,
       json::ErrorKind::MissingField, "digest"},
  };
  return cases;
}

class ReadSettings : public testing::TestWithParam<ReadCase> {};

// Runs once for each row. The kind is checked before the key, and both use EXPECT so that one
// failure still shows the other.
TEST_P(ReadSettings, FollowsTheRules) {
  const ReadCase& c = GetParam();
  auto state = read_settings(c.text);
  if (c.check) {
    // Must stop on failure, because the next line dereferences the state.
    ASSERT_TRUE(state) << state.error().message();
    c.check(*state);
    return;
  }
  // Needed even when the row names no kind, and it must stop the test, since error() is meaningful
  // only after a failed read.
  ASSERT_FALSE(state);
  if (c.error) {
    EXPECT_EQ(state.error().kind(), *c.error) << state.error().message();
  }
  if (!c.key.empty()) {
    EXPECT_EQ(state.error().key(), c.key);
  }
}

// Without the naming function gtest would number the rows. With it a failure reads as
// Settings/ReadSettings.FollowsTheRules/ThemeDark, which can also be used as a filter.
INSTANTIATE_TEST_SUITE_P(Settings, ReadSettings, testing::ValuesIn(read_cases()),
                         [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(WriteSettings, DefaultsHaveFortyFourKeysInOrder) {
  // Starts from the state read from "{}", while the key list below starts from SessionState{}. The
  // EmptyObjectIsTheDefault row holds the two equal.
  const std::string text = write_settings(*read_settings("{}"));
  EXPECT_TRUE(text.starts_with("{\n  \"format\": 1,\n"));
  EXPECT_TRUE(text.ends_with("\n}\n"));
  // The searches begin with a newline and exactly two spaces, so they match top-level keys only; a
  // nested key is indented further. The width keeps its ".0" although it is a whole number.
  EXPECT_NE(text.find("\n  \"panel_width\": 400.0,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"execution_limits\": [\n    3,\n    2,\n    5\n  ],\n"), std::string::npos);
  // An absent active is still written, as null. That differs from initial_setup, which is left out
  // entirely when absent.
  EXPECT_NE(text.find("\n  \"active\": null,\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"recent\": [],\n"), std::string::npos);
  // Compares order as well as names. Order is part of the format, because the positional form
  // assigns values by their place in this sequence.
  EXPECT_EQ(written_keys(SessionState{}),
            (std::vector<std::string>{
                "format", "recent", "tabs", "active", "collapsed_projects", "repository_groups", "active_group",
                "jira_site", "window", "panel_width", "theme", "storage_rules", "storage_checked", "execution_limits",
                "auto_start_split", "ask_on_file_overlap", "check_worker_completion", "bot_templates",
                "bot_resident_mode", "locale", "text_scale", "auto_fetch", "shortcuts", "ide_executable", "profiles",
                "active_profile", "host_accounts", "github_client_id", "active_github", "active_gitlab",
                "active_bitbucket", "active_azure_devops", "azure_devops_client_id", "gitlab_oauth_url",
                "gitlab_client_id", "gitlab_callback_port", "ai_profile", "ai_repositories", "setup_approvals",
                "session_defaults", "onboarding", "session_notifications", "notify_about", "auto_cleanup"}));
}

TEST(WriteSettings, OmittableKeysAppearOnceTheyHoldSomething) {
  // Fills the six fields that are left out while empty. Added to the 44 keys of the defaults they
  // give the 50 expected below.
  SessionState state;
  state.dismissed_bot_proposals.emplace_back(id(id_a), "제안");
  state.worker_retries.emplace(id(id_a), 1);
  state.folded_sessions.insert(id(id_b));
  state.initial_setup = InitialSetup::Cli;
  state.opened_project_skills.emplace_back("/w/app");
  state.allowed_commands.emplace_back("npm test");
  const auto keys = written_keys(state);
  EXPECT_EQ(keys.size(), 50u);
  // Positions count from zero and pin where the optional keys sit among the others. A key added or
  // moved ahead of them shifts these numbers.
  EXPECT_EQ(keys[5], "dismissed_bot_proposals");
  EXPECT_EQ(keys[14], "initial_setup");
  // Lands after auto_cleanup, which ends the list when nothing optional is written.
  EXPECT_EQ(keys.back(), "allowed_commands");
}

TEST(WriteSettings, UnknownAndFallenBackValuesAreNotKept) {
  // Each value is lost in its own way: the unknown key is skipped, the array falls back to no
  // retries, 3 falls back to Off, and null means absent.
  auto state = read_settings(R"({"later_feature": 1, "worker_retries": [], "bot_resident_mode": 3, "initial_setup": null})");
  ASSERT_TRUE(state);
  const std::string text = write_settings(*state);
  EXPECT_EQ(text.find("later_feature"), std::string::npos);
  EXPECT_EQ(text.find("worker_retries"), std::string::npos);
  EXPECT_EQ(text.find("initial_setup"), std::string::npos);
  // This key is not omittable, so the fallback is written out as "off". Reading and then writing a
  // file thus replaces the odd value for good.
  EXPECT_NE(text.find("\"bot_resident_mode\": \"off\""), std::string::npos);
}

TEST(WriteSettings, RoundTripsEveryRecordByteForByte) {
  // A field left at its default would compare equal even if the writer dropped it. Give a new
  // field a non-default value here, or this test does not cover it.
  SessionState state;
  // The bytes ff and fe can never occur in UTF-8, so the second path cannot be a JSON string and
  // takes the platform-and-bytes form. The first is valid Korean text and stays a string.
  state.recent = {StoredPath("/w/앱"), StoredPath(std::string("/w/\xff\xfe"))};
  state.tabs = {StoredPath("")};
  state.active = StoredPath("/w/앱");
  // Covers the quote, backslash and newline, which JSON must escape, next to Korean, which needs
  // no escape.
  state.dismissed_bot_proposals.emplace_back(id(id_a), "따옴표 \" 와 \\ 그리고 \n");
  state.worker_retries.emplace(id(id_b), 3);
  state.folded_sessions = {id(id_a), id(id_b)};
  state.repository_groups = {RepositoryGroup{.name = "팀", .repositories = {StoredPath("/w/a")}}};
  state.active_group = "팀";
  state.jira_site = JiraSite{.id = "1", .name = "Team", .url = "https://team.atlassian.net"};
  state.window = WindowState{.x = 10.25f, .y = -3, .width = 1440, .height = 900.5f, .mode = WindowMode::Maximized};
  // 333.3 has no exact binary form. Widened to double it would print as 333.29998779..., so the
  // text checked below shows that the number is written with float precision.
  state.panel_width = 333.3f;
  state.theme = theme::Theme::Light;
  state.initial_setup = InitialSetup::Accounts;
  // Off by default, as the EmptyStorageRules row shows, so losing it in writing would break the
  // comparison.
  state.storage_rules.automatic = true;
  // The largest 64-bit unsigned value. It would not survive a trip through a double, which holds
  // integers exactly only up to 2^53.
  state.storage_checked = 18446744073709551615u;
  // 255 is the largest value that fits; the ExecutionLimitsOutOfRange row shows 256 refused. The 0
  // checks that it is not taken for unset.
  state.execution_limits = {255, 0, 7};
  state.bot_templates = {SavedBot{.id = "legacy:x", .project = StoredPath("/w/b"), .slug = "s", .name = "n"}};
  state.bot_resident_mode = bot_resident::Mode::Paused;
  state.locale = localization::Locale::English;
  state.text_scale = localization::TextScale::Large;
  state.shortcuts.palette = "cmd-shift-p";
  state.ide_executable = StoredPath("/usr/bin/code");
  state.profiles = {AuthorProfile{.label = "work", .name = "Kim", .email = "kim@example.com"}};
  state.host_accounts = {Account{.provider = HostKind::AzureDevOps, .origin = "https://dev.azure.com", .id = "9", .login = "k"}};
  state.active_bitbucket = Account{.provider = HostKind::Bitbucket, .origin = "https://bitbucket.org", .id = "2", .login = "b"};
  state.ai_profile.price = ModelPrice{.input_microusd_per_million = 1, .output_microusd_per_million = 2};
  state.ai_repositories = {RepositoryAiPreference{
      .git_dir = StoredPath("/w/a/.git"), .confirm_each_send = true, .policy = {.enabled = true, .excludes = {"*.env"}}}};
  state.opened_project_skills = {StoredPath("/w/a")};
  state.setup_approvals = {SetupApproval{.repository = "/w/a", .digest = "abc"}};
  state.session_defaults = SessionDefaults{.cli = AgentCli::codex, .model = "gpt", .effort = Effort::high,
                                           .permission = Permission::yolo, .worktree_root = StoredPath("/w/trees")};
  state.onboarding = Onboarding{.done = true, .step = OnboardingStep::first_message, .project = StoredPath("/w/a"),
                                .cli = AgentCli::antigravity, .model = "m", .effort = Effort::low, .read_only = true,
                                .base = "main", .branch = "b", .without_setup = true};
  state.session_notifications = false;
  state.notify_about.input = false;
  state.allowed_commands = {"make test"};

  const std::string text = write_settings(state);
  auto read = read_settings(text);
  ASSERT_TRUE(read) << read.error().message() << "\n" << text;
  EXPECT_EQ(*read, state);
  // Looks at the raw bytes themselves, so the check does not depend on how StoredPath defines
  // equality.
  EXPECT_EQ(read->recent[1].path().native(), "/w/\xff\xfe");
  // Equal states alone would not show this: writing the state that was read must give the same
  // bytes, so repeated saves leave the file unchanged.
  EXPECT_EQ(write_settings(*read), text);
  EXPECT_NE(text.find("\"panel_width\": 333.3,"), std::string::npos);
  EXPECT_NE(text.find("\"x\": 10.25,"), std::string::npos);
  EXPECT_NE(text.find("\"/w/앱\""), std::string::npos) << "Korean is written as UTF-8, not escaped";
  // The entry sits inside the recent array, hence six spaces before its fields. The platform comes
  // first, then the bytes as numbers, where 47 is the leading '/'.
  EXPECT_NE(text.find("{\n      \"platform\": \"Unix\",\n      \"path\": [\n        47,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"tabs\": [\n    \"\"\n  ]"), std::string::npos) << "an empty path is a string";
}

TEST(ReadSettings, PositionalFormHoldsAtMostFiftyValues) {
  // All six omittable fields must hold something. If one were left out, each later value would
  // move up a place and be read into the wrong field.
  SessionState state;
  state.dismissed_bot_proposals.emplace_back(id(id_a), "제안");
  state.worker_retries.emplace(id(id_a), 1);
  state.folded_sessions.insert(id(id_b));
  state.initial_setup = InitialSetup::Cli;
  state.opened_project_skills.emplace_back("/w/app");
  state.allowed_commands.emplace_back("npm test");
  state.theme = theme::Theme::Dark;
  auto object = json::parse(write_settings(state));
  ASSERT_TRUE(object);
  json::Value::Array values;
  // Drops the keys and keeps the written order, which turns the object into its positional form.
  for (const json::Member& member : *object->if_object()) values.push_back(member.value);
  ASSERT_EQ(values.size(), 50u);

  auto positional = read_settings(json::write(json::Value(values)));
  ASSERT_TRUE(positional) << positional.error().message();
  EXPECT_EQ(*positional, state);

  // One value past the last field. Its content does not matter, since the length alone is refused.
  // Too few values are fine, as the PositionalFormat row shows with [1], and extra keys in an
  // object are skipped, so only this case is strict.
  values.emplace_back(0);
  auto too_long = read_settings(json::write(json::Value(values)));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().kind(), json::ErrorKind::InvalidLength);
}

// Repeated slashes, a trailing slash and an inner "." do not count. A leading "./" does count,
// ".." is not resolved, so "/w/app/.." differs from "/w", and letter case matters.
TEST(StoredPath, ComparesByComponents) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"/w/app", "/w/app/", true},   {"/w//app", "/w/app", true}, {"/w/./app", "/w/app", true},
      {"./w", "w", false},           {"/w/App", "/w/app", false}, {"/w/app/..", "/w", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    // Adds the pair to a failure message, which would otherwise show only the shared line in the
    // loop.
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    EXPECT_EQ(same_path(c.a, c.b), c.same);
  }
  const std::vector<StoredPath> list = {StoredPath("/w/a"), StoredPath("/w/b/")};
  // Matches although the list holds "/w/b/", so the lookup follows the same component rule and not
  // the text.
  EXPECT_TRUE(StoredPath::slice_contains(list, "/w/b"));
  EXPECT_FALSE(StoredPath::slice_contains(list, "/w/c"));
  EXPECT_EQ(path_encoding(StoredPath("/w/앱")), PathEncoding::Text);
  // The bytes c0 af are an overlong form of '/', which UTF-8 forbids. The check must therefore
  // refuse badly formed sequences, not just bytes outside the encoding.
  EXPECT_EQ(path_encoding(StoredPath(std::string("/\xc0\xaf"))), PathEncoding::Native);
}

TEST(SavedBot, LegacyBotsMatchTheirSessions) {
  auto state = read_settings(R"({"bot_templates": [["/w/app", "triage", "Triage"]]})");
  ASSERT_TRUE(state);
  // Refers into the state, so the state must stay alive and its list unchanged while bot is in
  // use.
  const SavedBot& bot = state->bot_templates[0];
  // The session matches by project and title. The trailing slash in "/w/app/" does not prevent it,
  // because the project is compared as a path.
  tovrin_agent::session::StoredSession stored{.session = {.id = SessionId::random(), .title = "Triage", .project = "/w/app/"},
                                              .bot = std::nullopt};
  EXPECT_TRUE(bot.legacy_matches(stored));
  // This is the bot's slug, not its name. The match is on the name and respects case, so "triage"
  // fails where "Triage" passed.
  stored.session.title = "triage";
  EXPECT_FALSE(bot.legacy_matches(stored));

  const std::string text = write_settings(*state);
  // The derived id is now stored as an ordinary field, with its inner quotes escaped. The array
  // form becomes an object on the first save, and the next read takes the id from it instead of
  // deriving one.
  EXPECT_NE(text.find(R"("id": "legacy:[\"/w/app\",\"triage\",\"Triage\"]")"), std::string::npos) << text;
  auto again = read_settings(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->bot_templates, state->bot_templates);

  const SavedBot fresh = SavedBot::new_("/w/app", "triage", "Triage");
  // A new bot gets an id that parses as a SessionId, so it cannot be confused with one that starts
  // with "legacy:".
  EXPECT_TRUE(SessionId::parse(fresh.id));
  // Project and title agree with the bot, just as in the legacy case above. What differs is the
  // id, so matching by title is kept to bots with a legacy id.
  EXPECT_FALSE(fresh.legacy_matches(tovrin_agent::session::StoredSession{
      .session = {.id = SessionId::random(), .title = "Triage", .project = "/w/app"}, .bot = std::nullopt}));
}

TEST(SessionDefaults, TakeTheSessionsOwnModel) {
  const SessionDefaults defaults{.cli = AgentCli::codex, .model = "base", .effort = Effort::medium,
                                 .permission = Permission::ask, .worktree_root = std::nullopt};
  // The enum is turned into its name here: Effort::medium becomes the text "medium". for_session
  // goes the other way.
  EXPECT_EQ(defaults.model_choice(), (tovrin_agent::session::ModelChoice{.model = "base", .effort = "medium"}));

  tovrin_agent::session::Session session{.id = SessionId::random()};
  // A session without a model choice of its own gets the defaults back unchanged.
  EXPECT_EQ(defaults.for_session(session), defaults);
  // The choice replaces model and effort together. Its empty model therefore clears "base" instead
  // of falling back to it, while cli, which is not part of the choice, is kept.
  session.model_choice = tovrin_agent::session::ModelChoice{.model = std::nullopt, .effort = "high"};
  const SessionDefaults chosen = defaults.for_session(session);
  EXPECT_EQ(chosen.model, std::nullopt);
  EXPECT_EQ(chosen.effort, Effort::high);
  EXPECT_EQ(chosen.cli, AgentCli::codex);
  // No Effort carries this name, so the result is no effort at all, and not the default medium.
  session.model_choice->effort = "max";
  EXPECT_EQ(defaults.for_session(session).effort, std::nullopt);
}

}  // namespace
}  // namespace tovrin_desktop::session_state
