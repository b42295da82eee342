/*
 * Specialises the JSON library's templates for the session types, so that generic code can convert
 * them without knowing them. Enumerations are tables of value and text, a model choice is a list
 * of keys tied to members, and session ids and roles have codecs of their own because their text
 * needs parsing. Include this header before any code that converts these types: C++ requires a
 * specialisation to be declared before the use that would instantiate it.
 */
#pragma once

// The JSON forms of the session vocabulary: every enumeration as its stored name, a model
// choice as {"model":…,"effort":…} with both keys always written.

#include <string_view>
#include <utility>

#include "tovrin-agent/agent_cli.h"
#include "tovrin-agent/session.h"
#include "tovrin-base/json/record.h"

// The strings are the JSON form itself, so changing one changes what is written and what earlier
// text must match.
template <>
struct tovrin_base::json::Enum<tovrin_agent::AgentCli> {
  static constexpr std::string_view expected = "an agent tool";
  static constexpr std::pair<tovrin_agent::AgentCli, std::string_view> values[] = {
      {tovrin_agent::AgentCli::claude_code, "claude_code"},
      {tovrin_agent::AgentCli::codex, "codex"},
      {tovrin_agent::AgentCli::antigravity, "antigravity"},
  };
};

// The text need not match the enumerator: auto_ carries an underscore only because auto is a
// keyword, and its JSON form is "auto".
template <>
struct tovrin_base::json::Enum<tovrin_agent::Permission> {
  static constexpr std::string_view expected = "a permission mode";
  static constexpr std::pair<tovrin_agent::Permission, std::string_view> values[] = {
      {tovrin_agent::Permission::accept_edits, "accept_edits"}, {tovrin_agent::Permission::ask, "ask"},
      {tovrin_agent::Permission::auto_, "auto"},                {tovrin_agent::Permission::deny, "deny"},
      {tovrin_agent::Permission::yolo, "yolo"},
  };
};

// The array takes its size from its rows, so a new status has to be added here by hand as well as
// to the enumeration.
template <>
struct tovrin_base::json::Enum<tovrin_agent::session::Status> {
  using Status = tovrin_agent::session::Status;
  static constexpr std::string_view expected = "a session status";
  static constexpr std::pair<Status, std::string_view> values[] = {
      {Status::not_started, "not_started"},
      {Status::blocked, "blocked"},
      {Status::working, "working"},
      {Status::waiting_for_input, "waiting_for_input"},
      {Status::permission_requested, "permission_requested"},
      {Status::question_asked, "question_asked"},
      {Status::completed, "completed"},
      {Status::failed, "failed"},
      {Status::archived, "archived"},
      {Status::cleaned, "cleaned"},
  };
};

template <>
struct tovrin_base::json::Enum<tovrin_agent::session::Mode> {
  static constexpr std::string_view expected = "a session mode";
  static constexpr std::pair<tovrin_agent::session::Mode, std::string_view> values[] = {
      {tovrin_agent::session::Mode::chat, "chat"},
      {tovrin_agent::session::Mode::terminal, "terminal"},
  };
};

template <>
struct tovrin_base::json::Record<tovrin_agent::session::ModelChoice> {
  using ModelChoice = tovrin_agent::session::ModelChoice;
  static constexpr std::string_view expected = "a model choice";
  // Each entry ties a JSON key to a member pointer. Both members are optional, so a model can be
  // set without an effort and the other way round.
  static constexpr std::tuple fields{json::field("model", &ModelChoice::model),
                                     json::field("effort", &ModelChoice::effort)};
};

// A session id reads from and writes its text; any other text is refused.
template <>
struct tovrin_base::json::Codec<tovrin_agent::session::SessionId> {
  static constexpr std::string_view expected = "a session id";
  // The outcome is in the result, which must be checked before `out` is used.
  [[nodiscard]] static Result<void> read(const Value& value, tovrin_agent::session::SessionId& out);
  static void write(Writer& writer, const tovrin_agent::session::SessionId& value) { writer.string(value.text()); }
};

// A role reads from any text and writes its stored name.
template <>
struct tovrin_base::json::Codec<tovrin_agent::session::Role> {
  static constexpr std::string_view expected = "a role";
  [[nodiscard]] static Result<void> read(const Value& value, tovrin_agent::session::Role& out);
  // Writes name(), not id(): a preset role is built with an empty id, so writing that would lose
  // which role it is.
  static void write(Writer& writer, const tovrin_agent::session::Role& value) { writer.string(value.name()); }
};
