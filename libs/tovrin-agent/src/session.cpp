/*
 * Turns the session enums, session ids and roles into text and back. Each enum has one table that
 * both directions search, `name` through `name_of` and `from_name` through `find_name`, so a pair
 * added to a table is written and read alike. Session ids are 36 characters of lower case text,
 * whether made at random or parsed. Roles use a table for the presets and carry their own text for
 * the rest, so reading a role does not fail.
 */
#include "tovrin-agent/session.h"

#include <uuid/uuid.h>

#include <array>
#include <utility>

namespace tovrin_agent {

namespace {

// Matches the whole text, case included. When nothing matches, `value` keeps what the caller had
// in it, so the result must be checked before `value` is used.
template <class T, std::size_t N>
bool find_name(const std::array<std::pair<T, std::string_view>, N>& names, std::string_view text, T& value) {
  for (const auto& [candidate, candidate_name] : names) {
    if (candidate_name == text) {
      value = candidate;
      return true;
    }
  }
  return false;
}

// A value with no pair in the table gives an empty view. The views point at string literals, so
// they stay valid after the call.
template <class T, std::size_t N>
std::string_view name_of(const std::array<std::pair<T, std::string_view>, N>& names, T value) {
  for (const auto& [candidate, candidate_name] : names) {
    if (candidate == value) return candidate_name;
  }
  return {};
}

constexpr std::array<std::pair<AgentCli, std::string_view>, 3> cli_names{{
    {AgentCli::claude_code, "claude_code"},
    {AgentCli::codex, "codex"},
    {AgentCli::antigravity, "antigravity"},
}};

constexpr std::array<std::pair<Permission, std::string_view>, 5> permission_names{{
    {Permission::accept_edits, "accept_edits"},
    {Permission::ask, "ask"},
    {Permission::auto_, "auto"},
    {Permission::deny, "deny"},
    {Permission::yolo, "yolo"},
}};

// The count must match the list: with too few pairs the array fills up with value-initialised
// ones, whose empty name would make `find_name` accept an empty text.
constexpr std::array<std::pair<session::Status, std::string_view>, 10> status_names{{
    {session::Status::not_started, "not_started"},
    {session::Status::blocked, "blocked"},
    {session::Status::working, "working"},
    {session::Status::waiting_for_input, "waiting_for_input"},
    {session::Status::permission_requested, "permission_requested"},
    {session::Status::question_asked, "question_asked"},
    {session::Status::completed, "completed"},
    {session::Status::failed, "failed"},
    {session::Status::archived, "archived"},
    {session::Status::cleaned, "cleaned"},
}};

constexpr std::array<std::pair<session::Mode, std::string_view>, 2> mode_names{{
    {session::Mode::chat, "chat"},
    {session::Mode::terminal, "terminal"},
}};

using RoleKind = session::Role::Kind;
// `custom` and `unrecognised` are left out because their text depends on the role's id; the plain
// text "custom" therefore reads as an unrecognised role.
constexpr std::array<std::pair<RoleKind, std::string_view>, 7> preset_names{{
    {RoleKind::development, "development"},
    {RoleKind::review, "review"},
    {RoleKind::documentation, "documentation"},
    {RoleKind::qa, "qa"},
    {RoleKind::planning, "planning"},
    {RoleKind::research, "research"},
    {RoleKind::design, "design"},
}};

constexpr std::string_view custom_prefix = "custom:";

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string_view name(AgentCli cli) { return name_of(cli_names, cli); }
bool from_name(std::string_view text, AgentCli& cli) { return find_name(cli_names, text, cli); }
std::string_view name(Permission permission) { return name_of(permission_names, permission); }
bool from_name(std::string_view text, Permission& permission) { return find_name(permission_names, text, permission); }

namespace session {

SessionId SessionId::random() {
  uuid_t bytes;
  uuid_generate_random(bytes);
  // 36 characters and the terminating null that `uuid_unparse_lower` writes; the null is left out
  // of the id.
  std::array<char, 37> text{};
  uuid_unparse_lower(bytes, text.data());
  return SessionId(std::string(text.data(), 36));
}

std::optional<SessionId> SessionId::parse(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  std::string lower(text);
  for (std::size_t index = 0; index < lower.size(); ++index) {
    char& c = lower[index];
    const bool hyphen_place = index == 8 || index == 13 || index == 18 || index == 23;
    // Rejects both a missing hyphen at places 8, 13, 18 and 23 and a hyphen anywhere else.
    if (hyphen_place != (c == '-')) return std::nullopt;
    if (hyphen_place) continue;
    if (!is_hex(c)) return std::nullopt;
    // Folding to lower case gives ids that differ only in letter case the same text, in the form
    // `random` makes.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return SessionId(std::move(lower));
}

Role Role::custom(std::string id) {
  Role role(Kind::custom);
  role.id_ = std::move(id);
  return role;
}

// Presets are tried first, then the prefix: "custom:abc" gives a custom role with id "abc", and
// "custom:" one with an empty id. Other text is kept whole as the id, so `name` gives back exactly
// what was read.
Role Role::from(std::string_view text) {
  Kind preset{};
  if (find_name(preset_names, text, preset)) return Role(preset);
  if (text.starts_with(custom_prefix)) return custom(std::string(text.substr(custom_prefix.size())));
  Role unrecognised(Kind::unrecognised);
  unrecognised.id_ = std::string(text);
  return unrecognised;
}

std::string Role::name() const {
  switch (kind_) {
    case Kind::custom: return std::string(custom_prefix) + id_;
    case Kind::unrecognised: return id_;
    default: return std::string(name_of(preset_names, kind_));
  }
}

// The flag alone is not enough: it counts only for a documentation session that has a parent and
// may write.
bool Session::is_docs_proposal() const {
  return docs_proposal && role.kind() == Role::Kind::documentation && parent.has_value() && !read_only;
}

std::string_view name(Status status) { return name_of(status_names, status); }
bool from_name(std::string_view text, Status& status) { return find_name(status_names, text, status); }
std::string_view name(Mode mode) { return name_of(mode_names, mode); }
bool from_name(std::string_view text, Mode& mode) { return find_name(mode_names, text, mode); }

}  // namespace session
}  // namespace tovrin_agent
