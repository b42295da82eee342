#pragma once

// The settings record and every record nested in it, with the forms the settings file
// "session.json" keeps them in. Reading is strict: a value of the wrong type, an unknown name,
// a key given twice or a bad nested record refuses the whole file, except for the few values
// read leniently, which fall back to their defaults. Unknown keys are skipped and not kept.
// Each record's default is what a default-constructed value holds. The stored forms are
// declared in state.cpp, the one place that reads and writes them.

#include "bot_resident.h"
#include "localization.h"
#include "theme.h"

#include "tovrin-agent/agent_cli.h"
#include "tovrin-agent/session.h"
#include "tovrin-base/json/error.h"
#include "tovrin-gui/geometry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tovrin_desktop::frame {
struct Displays;
}

namespace tovrin_desktop::session_state {

using tovrin_agent::AgentCli;
using tovrin_agent::Permission;
using tovrin_agent::session::SessionId;

// A path as kept in the settings: a JSON string when its bytes are UTF-8, else an object with
// "platform" "Unix" and the raw bytes. Equal when their components are: repeated and trailing
// separators and "." components after the first make no difference.
class StoredPath {
 public:
  StoredPath() = default;
  StoredPath(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }
  friend bool operator==(const StoredPath& a, const StoredPath& b);

  static bool slice_contains(std::span<const StoredPath> list, const std::filesystem::path& path);

 private:
  std::filesystem::path path_;
};

// How a stored path is written: as text when its bytes are UTF-8, else in the native form.
enum class PathEncoding : std::uint8_t { Text, Native };
PathEncoding path_encoding(const StoredPath& path);

// Paths compared component by component, as StoredPath equality does.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// One saved bot. Read from the object, or from the earlier [project, slug, name] array, which
// gets an id of its own ("legacy:" and the array's compact text) and is written as an object.
struct SavedBot {
  std::string id;
  StoredPath project;
  std::string slug;
  std::string name;

  static SavedBot new_(std::filesystem::path project, std::string slug, std::string name);
  // A stored session without a bot reference belongs to a legacy bot with its project and title.
  bool legacy_matches(const tovrin_agent::session::StoredSession& stored) const;
  friend bool operator==(const SavedBot&, const SavedBot&) = default;
};

enum class OnboardingStep : std::uint8_t { detect, sign_in, choose, workspace, first_message };
enum class InitialSetup : std::uint8_t { Theme, Cli, Accounts, Project };
enum class Effort : std::uint8_t { low, medium, high };
enum class WindowMode : std::uint8_t { Windowed, Maximized, Fullscreen };

struct Onboarding {
  bool done = false;
  OnboardingStep step = OnboardingStep::detect;
  std::optional<StoredPath> project;
  AgentCli cli = AgentCli::claude_code;
  std::optional<std::string> model;
  std::optional<Effort> effort;
  bool read_only = false;
  std::optional<std::string> base;
  std::string branch;
  bool without_setup = false;
  friend bool operator==(const Onboarding&, const Onboarding&) = default;
};

struct SessionDefaults {
  AgentCli cli = AgentCli::claude_code;
  std::optional<std::string> model;
  std::optional<Effort> effort;
  Permission permission = Permission::auto_;
  std::optional<StoredPath> worktree_root;      // none: the built-in root of session worktrees

  tovrin_agent::session::ModelChoice model_choice() const;
  // These defaults with the session's own model and effort, when it has a model choice.
  SessionDefaults for_session(const tovrin_agent::session::Session& session) const;
  friend bool operator==(const SessionDefaults&, const SessionDefaults&) = default;
};

// The saved bounds of the main window; every key is required.
struct WindowState {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  WindowMode mode = WindowMode::Windowed;

  // These bounds fitted to the displays that exist now, or none when they cannot be used (not
  // finite, or no display at all). The mode plays no part.
  std::optional<gui::Bounds> restore(const frame::Displays& displays) const;
  friend bool operator==(const WindowState&, const WindowState&) = default;
};

struct AuthorProfile {
  std::string label;
  std::string name;
  std::string email;
  friend bool operator==(const AuthorProfile&, const AuthorProfile&) = default;
};

struct RepositoryGroup {
  std::string name;
  std::vector<StoredPath> repositories;
  friend bool operator==(const RepositoryGroup&, const RepositoryGroup&) = default;
};

struct RepositoryAiPolicy {
  bool enabled = false;
  std::vector<std::string> excludes;            // path patterns
  friend bool operator==(const RepositoryAiPolicy&, const RepositoryAiPolicy&) = default;
};

struct RepositoryAiPreference {
  StoredPath git_dir;
  bool confirm_each_send = false;
  RepositoryAiPolicy policy;
  friend bool operator==(const RepositoryAiPreference&, const RepositoryAiPreference&) = default;
};

// User key bindings; a blank text stands for the built-in key.
struct ShortcutPreferences {
  std::string palette;
  std::string open;
  std::string close;

  std::string palette_key() const;              // "cmd-k" when blank
  std::string open_key() const;                 // "cmd-o" when blank
  std::string close_key() const;                // "cmd-w" when blank
  friend bool operator==(const ShortcutPreferences&, const ShortcutPreferences&) = default;
};

struct StorageRules {
  bool automatic = false;
  bool merged = true;
  bool unchanged = false;
  bool inactive = false;
  bool protect_ignored = true;
  bool notify = true;
  friend bool operator==(const StorageRules&, const StorageRules&) = default;
};

struct NotifyAbout {
  bool completed = true;
  bool permission = true;
  bool input = true;
  bool failed = true;
  friend bool operator==(const NotifyAbout&, const NotifyAbout&) = default;
};

// Records of the hosting, AI and worktree layers that the settings keep, in the forms those
// layers define.
enum class HostKind : std::uint8_t { GitHub, GitLab, Bitbucket, AzureDevOps };

struct Account {
  HostKind provider = HostKind::GitHub;
  std::string origin;
  std::string id;
  std::string login;
  friend bool operator==(const Account&, const Account&) = default;
};

struct JiraSite {
  std::string id;
  std::string name;
  std::string url;                              // an absolute URL
  friend bool operator==(const JiraSite&, const JiraSite&) = default;
};

enum class AiProvider : std::uint8_t { OpenAi, Claude, Local };

struct ModelPrice {
  std::uint64_t input_microusd_per_million = 0;
  std::uint64_t output_microusd_per_million = 0;
  friend bool operator==(const ModelPrice&, const ModelPrice&) = default;
};

struct AiProfile {
  AiProvider provider = AiProvider::Local;
  std::string model;
  std::string local_endpoint = "http://127.0.0.1:11434/";   // a model server on this machine
  std::uint32_t output_limit = 1200;
  std::uint64_t request_budget_microusd = 0;
  std::optional<ModelPrice> price;
  friend bool operator==(const AiProfile&, const AiProfile&) = default;
};

struct SetupApproval {
  std::string repository;
  std::string digest;
  friend bool operator==(const SetupApproval&, const SetupApproval&) = default;
};

// Every user setting and every piece of remembered interface state. Owned by the main window
// on the UI thread; a save hands a copy to the writer thread.
struct SessionState {
  std::uint16_t format = 1;
  std::vector<StoredPath> recent;
  std::vector<StoredPath> tabs;
  std::optional<StoredPath> active;
  std::vector<StoredPath> collapsed_projects;
  std::vector<std::pair<SessionId, std::string>> dismissed_bot_proposals;
  std::map<SessionId, std::uint64_t> worker_retries;
  std::set<SessionId> folded_sessions;
  std::vector<RepositoryGroup> repository_groups;
  std::optional<std::string> active_group;
  std::optional<JiraSite> jira_site;
  std::optional<WindowState> window;
  float panel_width = 400.0f;
  theme::Theme theme = theme::Theme::System;
  std::optional<InitialSetup> initial_setup;
  StorageRules storage_rules;
  std::uint64_t storage_checked = 0;
  std::array<std::uint8_t, 3> execution_limits = {3, 2, 5};   // concurrent sessions, subtask depth, approval queue
  bool auto_start_split = false;
  bool ask_on_file_overlap = false;
  bool check_worker_completion = true;
  std::vector<SavedBot> bot_templates;
  bot_resident::Mode bot_resident_mode = bot_resident::Mode::Off;
  localization::Locale locale = localization::Locale::Korean;
  localization::TextScale text_scale = localization::TextScale::Normal;
  bool auto_fetch = false;
  ShortcutPreferences shortcuts;
  std::optional<StoredPath> ide_executable;
  std::vector<AuthorProfile> profiles;
  std::optional<std::string> active_profile;
  std::vector<Account> host_accounts;
  std::string github_client_id;
  std::optional<std::string> active_github;
  std::optional<Account> active_gitlab;
  std::optional<Account> active_bitbucket;
  std::optional<Account> active_azure_devops;
  std::string azure_devops_client_id;
  std::string gitlab_oauth_url = "https://gitlab.com/";
  std::string gitlab_client_id;
  std::uint16_t gitlab_callback_port = 8765;
  AiProfile ai_profile;
  std::vector<RepositoryAiPreference> ai_repositories;
  std::vector<StoredPath> opened_project_skills;
  std::vector<SetupApproval> setup_approvals;
  SessionDefaults session_defaults;
  Onboarding onboarding;
  bool session_notifications = true;
  NotifyAbout notify_about;
  bool auto_cleanup = false;
  std::vector<std::string> allowed_commands;

  friend bool operator==(const SessionState&, const SessionState&) = default;
};

// The settings file's text: two-space pretty JSON ending in "}" and a line feed.
std::string write_settings(const SessionState& state);

// Reads the settings file's text; nothing but white space may follow the object. The format
// and panel-width rules are the loader's.
[[nodiscard]] tovrin_base::json::Result<SessionState> read_settings(std::string_view text);

}  // namespace tovrin_desktop::session_state
