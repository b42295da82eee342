#pragma once

// The records of finishing a session and of where a prompt came from. The app never commits,
// pushes, merges or opens a pull request for an agent session itself: it asks the agent with a
// prompt that carries a `FinishRequest`, then judges what the repository shows afterwards and
// keeps that judgement, a `FinishReport` with its notes, in the transcript.
//
// The store finds the latest finishing request by the user message's "$.source.from" being
// "finish", so the source's tag stands at the top level of the "source" object.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tovrin-agent/store/review.h"
#include "tovrin-agent/transcript/box.h"
#include "tovrin-base/json/record.h"

namespace tovrin_agent::chat::finish {

enum class FinishStep : std::uint8_t { commit_and_push, merge, open_pull, update };

enum class FinishOutcome : std::uint8_t { done, not_done, unknown };

// The finishing step asked of the agent and what the review panel knew when it asked.
struct FinishRequest {
  FinishStep step = FinishStep::commit_and_push;
  std::string branch{};                         // the session branch; may be empty
  std::optional<std::string> base{};            // the merge, pull-request or update target
  std::vector<std::string> pushed{};            // ids of the session's commits already pushed
  friend bool operator==(const FinishRequest&, const FinishRequest&) = default;
};

// One review comment as it was sent to the agent.
struct SentComment {
  store::review::CommentId id = 0;
  std::string path{};
  std::uint64_t first_line = 0;
  std::uint64_t last_line = 0;
  bool deleted = false;                         // on the old side of the diff
  std::string code{};                           // at most 2000 bytes
  std::string body{};

  // The path decoded as UTF-8 (bad bytes become U+FFFD), the code cut to its longest start of
  // at most 2000 bytes that ends on a character boundary, the body whole.
  [[nodiscard]] static SentComment from(const store::review::ReviewComment& comment);

  friend bool operator==(const SentComment&, const SentComment&) = default;
};

inline constexpr std::size_t sent_code_limit = 2'000;

struct Button : Unit {};                        // a prepared request sent by a button
struct WorkerInbox : Unit {};                   // worker notices relayed to a coordinator
struct Review {
  std::vector<SentComment> comments{};
  friend bool operator==(const Review&, const Review&) = default;
};

// Where a prompt that the user did not type came from; none for a typed one.
using PromptSource = std::variant<Button, WorkerInbox, FinishRequest, Review>;

struct FinishedCommit {
  std::string hash{};
  std::string subject{};
  friend bool operator==(const FinishedCommit&, const FinishedCommit&) = default;
};

struct FinishedPull {
  std::uint64_t number = 0;
  std::string title{};
  std::optional<std::string> url{};
  bool draft = false;
  bool merged = false;
  friend bool operator==(const FinishedPull&, const FinishedPull&) = default;
};

// The remarks of a report, in the order the panel declares them. The view turns each into a
// sentence using the report's branch and base.
namespace note {
struct Interrupted : Unit {};
struct TurnFailed : Unit {};
struct Denied : Unit {};
struct Rejected : Unit {};
struct Protected : Unit {};
struct NoPermission : Unit {};
struct SignedOut : Unit {};
struct NoConnection : Unit {};
struct Conflicts {
  std::uint64_t count = 0;
  friend bool operator==(const Conflicts&, const Conflicts&) = default;
};
struct OperationLeft : Unit {};
struct Uncommitted {
  std::uint64_t count = 0;
  friend bool operator==(const Uncommitted&, const Uncommitted&) = default;
};
struct NoCommits : Unit {};
struct Unpushed {
  std::uint64_t count = 0;
  friend bool operator==(const Unpushed&, const Unpushed&) = default;
};
struct Unfinished {
  std::uint64_t count = 0;
  friend bool operator==(const Unfinished&, const Unfinished&) = default;
};
struct PushHidden : Unit {};
struct Diverged : Unit {};
struct OtherBranch {
  std::optional<std::string> branch{};          // none: no branch is checked out
  friend bool operator==(const OtherBranch&, const OtherBranch&) = default;
};
struct NotMerged : Unit {};
struct BehindBase : Unit {};
struct MergeUnknown : Unit {};
struct OnlyLocal : Unit {};
struct NoPull : Unit {};
struct PullBehind {
  std::uint64_t number = 0;
  friend bool operator==(const PullBehind&, const PullBehind&) = default;
};
struct PullUnknown : Unit {};
struct Closes {
  std::uint64_t issue = 0;
  friend bool operator==(const Closes&, const Closes&) = default;
};
struct ClosesByHand {
  std::uint64_t issue = 0;
  friend bool operator==(const ClosesByHand&, const ClosesByHand&) = default;
};
struct ClosesPerhaps {
  std::uint64_t issue = 0;
  friend bool operator==(const ClosesPerhaps&, const ClosesPerhaps&) = default;
};
struct NotLinked {
  std::uint64_t issue = 0;
  friend bool operator==(const NotLinked&, const NotLinked&) = default;
};
}  // namespace note

using FinishNote =
    std::variant<note::Interrupted, note::TurnFailed, note::Denied, note::Rejected, note::Protected,
                 note::NoPermission, note::SignedOut, note::NoConnection, note::Conflicts, note::OperationLeft,
                 note::Uncommitted, note::NoCommits, note::Unpushed, note::Unfinished, note::PushHidden,
                 note::Diverged, note::OtherBranch, note::NotMerged, note::BehindBase, note::MergeUnknown,
                 note::OnlyLocal, note::NoPull, note::PullBehind, note::PullUnknown, note::Closes,
                 note::ClosesByHand, note::ClosesPerhaps, note::NotLinked>;

// The review panel's judgement of one finishing request, from the repository and hosting state
// rather than from what the agent says. Kept as the transcript item "finish" under the key
// "finish/" and the key of the request's user message; written again only when it changed.
struct FinishReport {
  FinishStep step = FinishStep::commit_and_push;
  std::string branch{};
  std::optional<std::string> base{};
  FinishOutcome outcome = FinishOutcome::unknown;
  std::optional<std::string> remote{};          // "remote/branch" where the result was found
  std::vector<FinishedCommit> commits{};        // at most ten are listed
  std::uint64_t commit_count = 0;               // may exceed the listed commits
  std::optional<FinishedPull> pull{};
  std::vector<FinishNote> notes{};
  friend bool operator==(const FinishReport&, const FinishReport&) = default;
};

}  // namespace tovrin_agent::chat::finish

namespace tovrin_base::json {

template <>
struct Enum<tovrin_agent::chat::finish::FinishStep> {
  using E = tovrin_agent::chat::finish::FinishStep;
  static constexpr std::string_view expected = "a finishing step";
  static constexpr std::pair<E, std::string_view> values[] = {
      {E::commit_and_push, "commit_and_push"}, {E::merge, "merge"}, {E::open_pull, "open_pull"}, {E::update, "update"}};
};

template <>
struct Enum<tovrin_agent::chat::finish::FinishOutcome> {
  using E = tovrin_agent::chat::finish::FinishOutcome;
  static constexpr std::string_view expected = "a finishing outcome";
  static constexpr std::pair<E, std::string_view> values[] = {
      {E::done, "done"}, {E::not_done, "not_done"}, {E::unknown, "unknown"}};
};

template <>
struct Record<tovrin_agent::chat::finish::FinishRequest> {
  using S = tovrin_agent::chat::finish::FinishRequest;
  static constexpr std::string_view expected = "a finishing request";
  static constexpr std::tuple fields{field("step", &S::step), field("branch", &S::branch),
                                     field("base", &S::base).omit_when_empty(),
                                     field("pushed", &S::pushed).or_default().omit_when_empty()};
};

template <>
struct Record<tovrin_agent::chat::finish::SentComment> {
  using S = tovrin_agent::chat::finish::SentComment;
  static constexpr std::string_view expected = "a sent review comment";
  static constexpr std::tuple fields{field("id", &S::id),
                                     field("path", &S::path),
                                     field("first_line", &S::first_line),
                                     field("last_line", &S::last_line),
                                     field("deleted", &S::deleted).or_default().omit_when_empty(),
                                     field("code", &S::code),
                                     field("body", &S::body)};
};

template <>
struct Record<tovrin_agent::chat::finish::Review> {
  using S = tovrin_agent::chat::finish::Review;
  static constexpr std::string_view expected = "review comments";
  static constexpr std::tuple fields{field("comments", &S::comments)};
};

template <>
struct Union<tovrin_agent::chat::finish::PromptSource> {
  static constexpr std::string_view expected = "a prompt source";
  static constexpr Tagging tagging = internally_tagged("from");
  static constexpr std::string_view names[] = {"button", "worker_inbox", "finish", "review"};
};

template <>
struct Record<tovrin_agent::chat::finish::FinishedCommit> {
  using S = tovrin_agent::chat::finish::FinishedCommit;
  static constexpr std::string_view expected = "a finished commit";
  static constexpr std::tuple fields{field("hash", &S::hash), field("subject", &S::subject)};
};

template <>
struct Record<tovrin_agent::chat::finish::FinishedPull> {
  using S = tovrin_agent::chat::finish::FinishedPull;
  static constexpr std::string_view expected = "a finished pull request";
  static constexpr std::tuple fields{field("number", &S::number), field("title", &S::title),
                                     field("url", &S::url).omit_when_empty(),
                                     field("draft", &S::draft).or_default().omit_when_empty(),
                                     field("merged", &S::merged).or_default().omit_when_empty()};
};

TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::Conflicts, "a finish note", "count", count)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::Uncommitted, "a finish note", "count", count)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::Unpushed, "a finish note", "count", count)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::Unfinished, "a finish note", "count", count)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::OtherBranch, "a finish note", "branch", branch)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::PullBehind, "a finish note", "number", number)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::Closes, "a finish note", "issue", issue)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::ClosesByHand, "a finish note", "issue", issue)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::ClosesPerhaps, "a finish note", "issue", issue)
TOVRIN_CHAT_ONE_KEY_RECORD(tovrin_agent::chat::finish::note::NotLinked, "a finish note", "issue", issue)

template <>
struct Union<tovrin_agent::chat::finish::FinishNote> {
  static constexpr std::string_view expected = "a finish note";
  static constexpr Tagging tagging = internally_tagged("note");
  static constexpr std::string_view names[] = {
      "interrupted", "turn_failed",  "denied",         "rejected",       "protected",     "no_permission",
      "signed_out",  "no_connection", "conflicts",     "operation_left", "uncommitted",   "no_commits",
      "unpushed",    "unfinished",   "push_hidden",    "diverged",       "other_branch",  "not_merged",
      "behind_base", "merge_unknown", "only_local",    "no_pull",        "pull_behind",   "pull_unknown",
      "closes",      "closes_by_hand", "closes_perhaps", "not_linked"};
};

template <>
struct Record<tovrin_agent::chat::finish::FinishReport> {
  using S = tovrin_agent::chat::finish::FinishReport;
  static constexpr std::string_view expected = "a finish report";
  static constexpr std::tuple fields{field("step", &S::step),
                                     field("branch", &S::branch),
                                     field("base", &S::base).omit_when_empty(),
                                     field("outcome", &S::outcome),
                                     field("remote", &S::remote).omit_when_empty(),
                                     field("commits", &S::commits).or_default().omit_when_empty(),
                                     field("commit_count", &S::commit_count).or_default(),
                                     field("pull", &S::pull).omit_when_empty(),
                                     field("notes", &S::notes).or_default().omit_when_empty()};
};

}  // namespace tovrin_base::json
