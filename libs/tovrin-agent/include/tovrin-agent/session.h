#pragma once

// The records and enumerations that name an agent session everywhere: in the store's columns,
// in JSON bodies, in the settings file and in the command line's replies. Each enumeration
// has exactly one stored text form.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tovrin-agent/agent_cli.h"

namespace tovrin_agent::session {

// A random version-4 UUID, always held in its 36-character lower-case hyphenated form.
class SessionId {
 public:
  // The nil UUID: a placeholder for records read in place, never an id the store hands out.
  SessionId() : text_("00000000-0000-0000-0000-000000000000") {}
  static SessionId random();
  // Accepts the hyphenated form in either letter case; anything else is none.
  static std::optional<SessionId> parse(std::string_view text);

  const std::string& text() const { return text_; }
  friend bool operator==(const SessionId&, const SessionId&) = default;
  friend auto operator<=>(const SessionId&, const SessionId&) = default;

 private:
  explicit SessionId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

enum class Status : std::uint8_t {
  not_started,
  blocked,
  working,
  waiting_for_input,
  permission_requested,
  question_asked,
  completed,
  failed,
  archived,
  cleaned,
};

enum class Mode : std::uint8_t { chat, terminal };

// A built-in role, a saved custom role ("custom:" and its id), or a name this version does not
// know, which is kept and written back unchanged. Reading a role never fails.
class Role {
 public:
  enum class Kind : std::uint8_t { development, review, documentation, qa, planning, research, design, custom, unrecognised };

  Role() = default;
  explicit Role(Kind preset) : kind_(preset) {}
  static Role custom(std::string id);
  static Role from(std::string_view text);

  Kind kind() const { return kind_; }
  bool is_preset() const { return kind_ != Kind::custom && kind_ != Kind::unrecognised; }
  // The custom role's id, or the unrecognised text.
  const std::string& id() const { return id_; }
  std::string name() const;

  friend bool operator==(const Role&, const Role&) = default;

 private:
  Kind kind_ = Kind::development;
  std::string id_;
};

struct ModelChoice {
  std::optional<std::string> model{};
  std::optional<std::string> effort{};
  friend bool operator==(const ModelChoice&, const ModelChoice&) = default;
};

struct Session {
  SessionId id{};
  std::string title{};
  std::filesystem::path project{};
  std::filesystem::path worktree{};
  std::optional<std::string> branch{};
  std::optional<std::string> base{};
  AgentCli cli = AgentCli::claude_code;
  Role role{};
  Mode mode = Mode::chat;
  std::optional<std::uint64_t> issue{};
  std::optional<SessionId> parent{};
  bool read_only = false;
  bool docs_proposal = false;
  std::optional<ModelChoice> model_choice{};
  std::optional<Permission> permission{};
  Status status = Status::not_started;
  std::int64_t created_unix = 0;

  bool is_docs_proposal() const;
  friend bool operator==(const Session&, const Session&) = default;
};

// Whether a sessions row names a run, and whether it is this instance's own.
enum class RunPlace : std::uint8_t { none, here, elsewhere };

// The bot record of a session a bot started.
struct BotRecord {
  std::optional<std::string> template_;         // the bot template's name
  friend bool operator==(const BotRecord&, const BotRecord&) = default;
};

struct StoredSession {
  Session session;
  std::optional<BotRecord> bot{};
  std::int64_t active_unix = 0;                 // creation, raised to the newest message or event
  RunPlace run = RunPlace::none;
  friend bool operator==(const StoredSession&, const StoredSession&) = default;
};

// A model choice as JSON: {"model":…,"effort":…}, both keys always written (null when absent).
// Reading also takes the array [model, effort]; a key given twice fails.
std::string write_json(const ModelChoice& choice);
[[nodiscard]] std::expected<ModelChoice, std::string> read_model_choice(std::string_view text);

// Whether a role definition (its JSON text) lists allowed or denied tools, which only Claude
// Code honours.
[[nodiscard]] std::expected<bool, std::string> role_limits_tools(std::string_view role);

std::string_view name(Status status);
[[nodiscard]] bool from_name(std::string_view text, Status& status);
std::string_view name(Mode mode);
[[nodiscard]] bool from_name(std::string_view text, Mode& mode);

}  // namespace tovrin_agent::session

template <>
struct std::hash<tovrin_agent::session::SessionId> {
  std::size_t operator()(const tovrin_agent::session::SessionId& id) const noexcept {
    return std::hash<std::string>{}(id.text());
  }
};
