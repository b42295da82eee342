#pragma once

// The records a transcript item carries, one per kind: a prompt of the user, a text or thinking
// block of the agent, a tool call, a permission request, a question, the end of a turn and a
// notice of the system. Each is read from and written to the keys of its message's own JSON
// object (see message.h); keys are written in the declared order of the fields, and left out
// where the declarations say so, so that a record read and written back gives the same bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovrin-agent/transcript/box.h"
#include "tovrin-agent/transcript/clip.h"
#include "tovrin-agent/transcript/diff.h"
#include "tovrin-agent/transcript/finish.h"
#include "tovrin-base/json/record.h"
#include "tovrin-base/json/value.h"

namespace tovrin_agent::chat {

// ---- Prompts, texts, thinking

enum class PromptState : std::uint8_t {
  waiting,                                      // handed to the run, not yet delivered: open
  read,                                         // the agent tool has it
  cancelled,                                    // the user stopped the agent first
  undelivered,
};

struct Prompt {
  Clip text{};
  PromptState state = PromptState::waiting;
  std::optional<finish::PromptSource> source{};   // none: the user typed it
};

struct Text {
  std::string text{};
  bool active = false;                          // still streaming in: open
};

struct Thinking {
  std::string text{};
  std::optional<std::uint64_t> tokens{};        // the agent tool's estimate, when it gives one
  std::optional<std::uint64_t> started_ms{};
  std::optional<std::uint64_t> ended_ms{};
  bool active = false;
};

// ---- Tool calls

enum class ToolState : std::uint8_t {
  running,                                      // open
  succeeded,
  failed,
  denied,                                       // refused at its permission request (may follow failed)
  interrupted,                                  // the turn or the run stopped while it ran
  no_result,                                    // the turn ended without its result
};

struct Tool {
  std::string name{};
  tovrin_base::json::Value input{};             // clipped copy of the tool's input; null while unknown
  bool input_cut = false;
  ToolState state = ToolState::running;
  std::optional<Clip> output{};
  std::optional<Diff> diff{};
  std::optional<std::uint64_t> started_ms{};
  std::optional<std::uint64_t> ended_ms{};
};

// ---- Permission requests

// The scopes a request may be allowed for, for the rest of the session.
namespace grant {
struct Exact {                                  // one shell command, exactly as written
  std::string command{};
  friend bool operator==(const Exact&, const Exact&) = default;
};
struct Prefix {                                 // every shell command beginning with this text
  std::string prefix{};
  friend bool operator==(const Prefix&, const Prefix&) = default;
};
struct Domain {                                 // web fetches from this domain
  std::string domain{};
  friend bool operator==(const Domain&, const Domain&) = default;
};
struct Tool {                                   // every use of the named tool
  std::string tool{};
  friend bool operator==(const Tool&, const Tool&) = default;
};
struct Rule {                                   // a rule in the agent tool's own syntax
  std::string rule{};
  friend bool operator==(const Rule&, const Rule&) = default;
};
struct Folder {                                 // a further folder the agent tool may use
  std::string path{};
  friend bool operator==(const Folder&, const Folder&) = default;
};
struct Edits : Unit {};                         // file edits without asking
}  // namespace grant

using Grant = std::variant<grant::Exact, grant::Prefix, grant::Domain, grant::Tool, grant::Rule, grant::Folder,
                           grant::Edits>;

namespace permission_state {
struct Pending : Unit {};                       // open
struct Allowed : Unit {};                       // this once
struct AllowedForSession : Unit {};             // with the scopes of `always`
struct Denied {
  std::optional<std::string> reason{};          // what the user gave, if anything
  friend bool operator==(const Denied&, const Denied&) = default;
};
struct Unanswered : Unit {};                    // still pending when the open items were closed
}  // namespace permission_state

using PermissionState = std::variant<permission_state::Pending, permission_state::Allowed,
                                     permission_state::AllowedForSession, permission_state::Denied,
                                     permission_state::Unanswered>;

// One permission request in the transcript; not the session's permission mode.
struct Permission {
  std::optional<std::string> call{};            // the agent tool's id of the call that needs it
  std::string tool{};
  tovrin_base::json::Value input{};
  bool input_cut = false;
  std::optional<Diff> diff{};
  std::optional<std::string> description{};
  std::optional<std::string> reason{};
  std::optional<std::string> blocked_path{};
  std::vector<Grant> always{};
  PermissionState state{};
  std::uint64_t asked_ms = 0;
  std::optional<std::uint64_t> closed_ms{};
  // Compared before an automatic answer, to be sure the pending request is still the one judged.
  friend bool operator==(const Permission&, const Permission&) = default;
};

// ---- Questions

enum class QuestionState : std::uint8_t { pending, answered, declined, unanswered };

struct Choice {
  std::string label{};                          // also the answer text when chosen
  std::string description{};
};

struct QuestionPart {
  std::string question{};
  std::string header{};
  std::vector<Choice> options{};
  bool multi_select = false;                    // stored as "multiSelect", as the agent tool writes it
  std::vector<std::string> answers{};
};

struct Question {
  std::optional<std::string> call{};
  std::vector<QuestionPart> parts{};
  QuestionState state = QuestionState::pending;
  std::uint64_t asked_ms = 0;
  std::optional<std::uint64_t> closed_ms{};
};

// The user's choices on a question card.
struct Reply {
  // One non-empty answer list per part: the labels of the chosen options in the card's order
  // (indices past the options add nothing), then the part's free text trimmed of white space
  // when anything is left. None when some part has no answer; the walk ends with the shortest
  // of the three lists. Whether a part allows several choices is not looked at.
  [[nodiscard]] static std::optional<std::vector<std::vector<std::string>>> answers(
      const std::vector<QuestionPart>& parts, const std::vector<std::vector<std::size_t>>& chosen,
      const std::vector<std::string>& free_texts);
};

// ---- Turns

namespace outcome {
struct Completed : Unit {};
struct Interrupted : Unit {};
struct Failed {
  std::string reason{};                         // the short cause the agent tool reported
  std::string message{};
  friend bool operator==(const Failed&, const Failed&) = default;
};
}  // namespace outcome

using Outcome = std::variant<outcome::Completed, outcome::Interrupted, outcome::Failed>;

struct Usage {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  std::uint64_t cache_read = 0;
  std::uint64_t cache_write = 0;
  friend bool operator==(const Usage&, const Usage&) = default;
};

struct ContextUse {
  std::uint64_t used = 0;
  std::uint64_t window = 0;
};

struct Turn {
  Outcome outcome{};
  std::uint64_t duration_ms = 0;
  std::uint64_t requests = 0;                   // requests to the model, as the agent tool counts them
  Usage usage{};
  std::optional<double> cost_usd{};
  std::optional<double> total_cost_usd{};       // the tool's running total, when it gives one
  std::optional<ContextUse> context{};
};

// ---- Notices and unreadable messages

enum class NoticeKind : std::uint8_t {
  info,
  warning,
  error,
  terminal,                                     // the conversation moved to the terminal from here
  terminal_unreadable,
  compacted,
  new_conversation,
  retry,
  usage_limit,
  cli_failed,
  background_task,
};

struct Notice {
  NoticeKind notice = NoticeKind::info;
  std::string text{};                           // the message itself, or a detail after the kind's sentence
};

// A stored message that could not be read: its body, clipped, so the transcript keeps its place.
struct Unknown {
  Clip raw{};
};

}  // namespace tovrin_agent::chat

namespace tovrin_base::json {

template <>
struct Enum<tovrin_agent::chat::PromptState> {
  using E = tovrin_agent::chat::PromptState;
  static constexpr std::string_view expected = "a prompt state";
  static constexpr std::pair<E, std::string_view> values[] = {
      {E::waiting, "waiting"}, {E::read, "read"}, {E::cancelled, "cancelled"}, {E::undelivered, "undelivered"}};
};

template <>
struct Record<tovrin_agent::chat::Prompt> {
  using S = tovrin_agent::chat::Prompt;
  static constexpr std::string_view expected = "a prompt";
  static constexpr std::tuple fields{field("text", &S::text), field("state", &S::state),
                                     field("source", &S::source).omit_when_empty()};
};

template <>
struct Record<tovrin_agent::chat::Text> {
  using S = tovrin_agent::chat::Text;
  static constexpr std::string_view expected = "a text block";
  static constexpr std::tuple fields{field("text", &S::text), field("active", &S::active).or_default().omit_when_empty()};
};

template <>
struct Record<tovrin_agent::chat::Thinking> {
  using S = tovrin_agent::chat::Thinking;
  static constexpr std::string_view expected = "a thinking block";
  static constexpr std::tuple fields{field("text", &S::text),
                                     field("tokens", &S::tokens).omit_when_empty(),
                                     field("started_ms", &S::started_ms).omit_when_empty(),
                                     field("ended_ms", &S::ended_ms).omit_when_empty(),
                                     field("active", &S::active).or_default().omit_when_empty()};
};

template <>
struct Enum<tovrin_agent::chat::ToolState> {
  using E = tovrin_agent::chat::ToolState;
  static constexpr std::string_view expected = "a tool state";
  static constexpr std::pair<E, std::string_view> values[] = {
      {E::running, "running"}, {E::succeeded, "succeeded"},     {E::failed, "failed"},
      {E::denied, "denied"},   {E::interrupted, "interrupted"}, {E::no_result, "no_result"}};
};

template <>
struct Record<tovrin_agent::chat::Tool> {
  using S = tovrin_agent::chat::Tool;
  static constexpr std::string_view expected = "a tool call";
  static constexpr std::tuple fields{field("name", &S::name),
                                     field("input", &S::input),
                                     field("input_cut", &S::input_cut).or_default().omit_when_empty(),
                                     field("state", &S::state),
                                     field("output", &S::output).omit_when_empty(),
                                     field("diff", &S::diff).omit_when_empty(),
                                     field("started_ms", &S::started_ms).omit_when_empty(),
                                     field("ended_ms", &S::ended_ms).omit_when_empty()};
};

TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::grant::Exact, "a permission grant", "command", command)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::grant::Prefix, "a permission grant", "prefix", prefix)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::grant::Domain, "a permission grant", "domain", domain)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::grant::Tool, "a permission grant", "tool", tool)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::grant::Rule, "a permission grant", "rule", rule)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::grant::Folder, "a permission grant", "path", path)

template <>
struct Union<tovrin_agent::chat::Grant> {
  static constexpr std::string_view expected = "a permission grant";
  static constexpr Tagging tagging = internally_tagged("grant");
  static constexpr std::string_view names[] = {"exact", "prefix", "domain", "tool", "rule", "folder", "edits"};
};

template <>
struct Record<tovrin_agent::chat::permission_state::Denied> {
  using S = tovrin_agent::chat::permission_state::Denied;
  static constexpr std::string_view expected = "a denied permission";
  static constexpr std::tuple fields{field("reason", &S::reason)};   // written as null when none
};

template <>
struct Union<tovrin_agent::chat::PermissionState> {
  static constexpr std::string_view expected = "a permission state";
  static constexpr Tagging tagging = internally_tagged("state");
  static constexpr std::string_view names[] = {"pending", "allowed", "allowed_for_session", "denied", "unanswered"};
};

template <>
struct Record<tovrin_agent::chat::Permission> {
  using S = tovrin_agent::chat::Permission;
  static constexpr std::string_view expected = "a permission request";
  static constexpr std::tuple fields{field("call", &S::call).omit_when_empty(),
                                     field("tool", &S::tool),
                                     field("input", &S::input),
                                     field("input_cut", &S::input_cut).or_default().omit_when_empty(),
                                     field("diff", &S::diff).omit_when_empty(),
                                     field("description", &S::description).omit_when_empty(),
                                     field("reason", &S::reason).omit_when_empty(),
                                     field("blocked_path", &S::blocked_path).omit_when_empty(),
                                     field("always", &S::always).or_default().omit_when_empty(),
                                     field("state", &S::state),
                                     field("asked_ms", &S::asked_ms),
                                     field("closed_ms", &S::closed_ms).omit_when_empty()};
};

template <>
struct Enum<tovrin_agent::chat::QuestionState> {
  using E = tovrin_agent::chat::QuestionState;
  static constexpr std::string_view expected = "a question state";
  static constexpr std::pair<E, std::string_view> values[] = {
      {E::pending, "pending"}, {E::answered, "answered"}, {E::declined, "declined"}, {E::unanswered, "unanswered"}};
};

template <>
struct Record<tovrin_agent::chat::Choice> {
  using S = tovrin_agent::chat::Choice;
  static constexpr std::string_view expected = "a question option";
  static constexpr std::tuple fields{field("label", &S::label), field("description", &S::description).or_default()};
};

template <>
struct Record<tovrin_agent::chat::QuestionPart> {
  using S = tovrin_agent::chat::QuestionPart;
  static constexpr std::string_view expected = "a question part";
  static constexpr std::tuple fields{field("question", &S::question),
                                     field("header", &S::header).or_default(),
                                     field("options", &S::options).or_default(),
                                     field("multiSelect", &S::multi_select).or_default(),
                                     field("answers", &S::answers).or_default().omit_when_empty()};
};

template <>
struct Record<tovrin_agent::chat::Question> {
  using S = tovrin_agent::chat::Question;
  static constexpr std::string_view expected = "a question";
  static constexpr std::tuple fields{field("call", &S::call).omit_when_empty(), field("parts", &S::parts),
                                     field("state", &S::state), field("asked_ms", &S::asked_ms),
                                     field("closed_ms", &S::closed_ms).omit_when_empty()};
};

template <>
struct Record<tovrin_agent::chat::outcome::Failed> {
  using S = tovrin_agent::chat::outcome::Failed;
  static constexpr std::string_view expected = "a failed turn";
  static constexpr std::tuple fields{field("reason", &S::reason), field("message", &S::message)};
};

template <>
struct Union<tovrin_agent::chat::Outcome> {
  static constexpr std::string_view expected = "a turn outcome";
  static constexpr Tagging tagging = internally_tagged("outcome");
  static constexpr std::string_view names[] = {"completed", "interrupted", "failed"};
};

template <>
struct Record<tovrin_agent::chat::Usage> {
  using S = tovrin_agent::chat::Usage;
  static constexpr std::string_view expected = "token usage";
  static constexpr std::tuple fields{field("input", &S::input), field("output", &S::output),
                                     field("cache_read", &S::cache_read), field("cache_write", &S::cache_write)};
};

template <>
struct Record<tovrin_agent::chat::ContextUse> {
  using S = tovrin_agent::chat::ContextUse;
  static constexpr std::string_view expected = "context use";
  static constexpr std::tuple fields{field("used", &S::used), field("window", &S::window)};
};

template <>
struct Record<tovrin_agent::chat::Turn> {
  using S = tovrin_agent::chat::Turn;
  static constexpr std::string_view expected = "a turn";
  static constexpr std::tuple fields{field("outcome", &S::outcome),
                                     field("duration_ms", &S::duration_ms),
                                     field("requests", &S::requests),
                                     field("usage", &S::usage),
                                     field("cost_usd", &S::cost_usd).omit_when_empty(),
                                     field("total_cost_usd", &S::total_cost_usd).omit_when_empty(),
                                     field("context", &S::context).omit_when_empty()};
};

template <>
struct Enum<tovrin_agent::chat::NoticeKind> {
  using E = tovrin_agent::chat::NoticeKind;
  static constexpr std::string_view expected = "a notice kind";
  static constexpr std::pair<E, std::string_view> values[] = {
      {E::info, "info"},
      {E::warning, "warning"},
      {E::error, "error"},
      {E::terminal, "terminal"},
      {E::terminal_unreadable, "terminal_unreadable"},
      {E::compacted, "compacted"},
      {E::new_conversation, "new_conversation"},
      {E::retry, "retry"},
      {E::usage_limit, "usage_limit"},
      {E::cli_failed, "cli_failed"},
      {E::background_task, "background_task"}};
};

template <>
struct Record<tovrin_agent::chat::Notice> {
  using S = tovrin_agent::chat::Notice;
  static constexpr std::string_view expected = "a notice";
  static constexpr std::tuple fields{field("notice", &S::notice), field("text", &S::text).or_default().omit_when_empty()};
};

template <>
struct Record<tovrin_agent::chat::Unknown> {
  using S = tovrin_agent::chat::Unknown;
  static constexpr std::string_view expected = "an unreadable message";
  static constexpr std::tuple fields{field("raw", &S::raw)};
};

}  // namespace tovrin_base::json
