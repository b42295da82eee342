#pragma once

// The session store: one SQLite file (sessions.db in the data folder) that keeps every agent
// session and everything that belongs to it. One connection serves the whole process; its
// mutex is held for the whole of every operation, and operations that write more than one
// statement run in one immediate transaction, so another instance sharing the file never sees
// half of one.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tovrin-agent/agent_cli.h"
#include "tovrin-agent/session.h"
#include "tovrin-agent/store/bot_schedules.h"
#include "tovrin-agent/store/cleanup.h"
#include "tovrin-agent/store/orchestration.h"
#include "tovrin-agent/store/publication.h"
#include "tovrin-agent/store/queue.h"
#include "tovrin-agent/store/records.h"
#include "tovrin-agent/store/review.h"
#include "tovrin-agent/store/roles.h"
#include "tovrin-agent/store/run_folder.h"
#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store {

// The store's connection, held under its lock for as long as this value lives.
class LockedConnection {
 public:
  LockedConnection(std::mutex& mutex, sqlite::Connection& connection) : lock_(mutex), connection_(&connection) {}
  sqlite::Connection& operator*() const { return *connection_; }
  sqlite::Connection* operator->() const { return connection_; }

 private:
  std::unique_lock<std::mutex> lock_;
  sqlite::Connection* connection_;
};

class SessionStore {
 public:
  // Opens the file, creating it (mode 0600) when missing, migrates it to the current version
  // and switches it to the WAL journal. A newer file is refused and left untouched.
  [[nodiscard]] static StoreResult<std::unique_ptr<SessionStore>> open(const std::filesystem::path& path);

  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;
  ~SessionStore();

  LockedConnection connection() { return LockedConnection(connection_mutex_, connection_); }
  // This instance's run id: new at every open, so every process is a new run.
  const std::string& run_id() const { return run_id_; }
  const std::filesystem::path& runs_folder() const { return runs_folder_; }

  // ---- Run claiming. A session that an instance runs carries that instance's run id; a run id
  // whose folder no living instance holds is stale and may be taken over.

  // This instance's run folder, made on first call (and tried again after a failure).
  [[nodiscard]] StoreResult<std::filesystem::path> run_folder();
  // False for none and for this instance's own run id; otherwise whether a living instance holds it.
  [[nodiscard]] StoreResult<bool> is_held_by_another(const std::optional<std::string>& run);
  [[nodiscard]] StoreResult<bool> runs_elsewhere(const session::SessionId& id);
  [[nodiscard]] StoreResult<bool> is_running_here(const session::SessionId& id);
  // The agent tool and conversation id the caller saw; the claim fails when the row differs.
  struct Expected {
    AgentCli cli = AgentCli::claude_code;
    std::optional<std::string> conversation{};
  };
  // Claims the session for this instance and sets its mode; gives the mode stored before.
  [[nodiscard]] StoreResult<session::Mode> claim_for(const session::SessionId& id, session::Mode mode,
                                                     const std::optional<Expected>& expected);
  [[nodiscard]] StoreResult<void> set_running(const session::SessionId& id, bool running);

  // ---- Sessions. `role` is the session's role definition as its JSON text.
  [[nodiscard]] StoreResult<void> insert_session(const session::Session& session,
                                                 const std::optional<std::string>& role,
                                                 const std::optional<queue::Queued>& prompt,
                                                 const std::optional<std::string>& bot_template);
  [[nodiscard]] StoreResult<void> insert_with_initial_prompt(const session::Session& session,
                                                             const std::optional<std::string>& role,
                                                             const std::optional<queue::Queued>& prompt);
  [[nodiscard]] StoreResult<void> insert_bot_session(const session::Session& session,
                                                     const std::optional<std::string>& role,
                                                     const std::string& bot_template);
  [[nodiscard]] StoreResult<void> insert_triggered_bot_session(const session::Session& session,
                                                               const std::optional<std::string>& role,
                                                               const std::string& bot_template,
                                                               const queue::Queued& prompt);
  // Every session, newest first, with its latest activity.
  [[nodiscard]] StoreResult<std::vector<session::StoredSession>> sessions();
  // Applies `change` to the stored session and writes it back; the id, creation time, run,
  // conversation, reviewed mark and documents-proposal mark never change here.
  [[nodiscard]] StoreResult<session::Session> update(const session::SessionId& id,
                                                     const std::function<void(session::Session&)>& change);
  // Deletes the session and everything that hangs off it.
  [[nodiscard]] StoreResult<void> delete_(const session::SessionId& id);
  [[nodiscard]] StoreResult<std::optional<std::string>> conversation(const session::SessionId& id);
  [[nodiscard]] StoreResult<std::optional<std::int64_t>> last_message_unix(const session::SessionId& id);
  // Moves a chat session to another agent tool, keeping each tool's conversation. None when the
  // session's role does not allow the new tool; `elsewhere` when it runs or was switched since
  // the caller read it.
  [[nodiscard]] StoreResult<std::optional<session::Session>> switch_provider(const session::SessionId& id,
                                                                             AgentCli believed, AgentCli next,
                                                                             const session::ModelChoice& choice);
  [[nodiscard]] StoreResult<void> trust(const std::filesystem::path& folder);
  [[nodiscard]] StoreResult<bool> is_trusted(const std::filesystem::path& folder);

  // ---- Transcript and events.
  [[nodiscard]] StoreResult<std::vector<Entry>> messages(const session::SessionId& id, std::optional<EntryId> before,
                                                         std::int64_t count);
  [[nodiscard]] StoreResult<std::vector<Entry>> events(const session::SessionId& id, std::optional<EntryId> before,
                                                       std::int64_t count);
  [[nodiscard]] StoreResult<std::optional<Entry>> message(const session::SessionId& id, std::string_view key);
  [[nodiscard]] StoreResult<std::vector<Entry>> open_messages(const session::SessionId& id);
  [[nodiscard]] StoreResult<std::set<std::string>> known_keys(const session::SessionId& id,
                                                              const std::vector<std::string>& keys);
  // Writes one batch of a run's output in one transaction. Only the instance that holds the
  // session records for it: `elsewhere` when another instance holds it, `missing` when nobody
  // does or the session is gone.
  [[nodiscard]] StoreResult<void> record(const session::SessionId& id, const RecordBatch& batch);

  // ---- Prompt queue.
  [[nodiscard]] StoreResult<void> change_queue(const session::SessionId& id,
                                               const std::vector<queue::QueueChange>& changes);
  [[nodiscard]] StoreResult<std::vector<queue::Queued>> queue(const session::SessionId& id);

  // ---- Review comments.
  [[nodiscard]] StoreResult<review::CommentId> add_comment(const session::SessionId& id,
                                                           const review::CommentText& text);
  [[nodiscard]] StoreResult<void> edit_comment(review::CommentId id, std::string_view body);
  [[nodiscard]] StoreResult<void> delete_comment(review::CommentId id);
  [[nodiscard]] StoreResult<void> set_comment_state(const std::vector<review::CommentId>& ids,
                                                    review::CommentState state);
  [[nodiscard]] StoreResult<void> check_sent_comments(const session::SessionId& id);
  [[nodiscard]] StoreResult<std::vector<review::ReviewComment>> comments(const session::SessionId& id);
  [[nodiscard]] StoreResult<void> set_reviewed(const session::SessionId& id, const std::optional<std::string>& text);
  [[nodiscard]] StoreResult<std::optional<std::string>> reviewed(const session::SessionId& id);

  // ---- Saved roles. A definition is the role's JSON text, stored and returned whole.
  [[nodiscard]] StoreResult<void> save_role(const session::Role& role, const std::string& spec);
  [[nodiscard]] StoreResult<void> delete_role(const session::Role& role);
  [[nodiscard]] StoreResult<std::vector<roles::SavedRole>> roles();
  [[nodiscard]] StoreResult<std::optional<std::string>> session_role(const session::SessionId& id);

  // ---- Bot schedules and run slots. A reservation gives the id the new session must take.
  [[nodiscard]] StoreResult<std::vector<bot_schedules::SavedBotSchedule>> bot_schedules();
  [[nodiscard]] StoreResult<void> save_bot_schedule(const bot_schedules::SavedBotSchedule& schedule);
  [[nodiscard]] StoreResult<void> delete_bot_schedule(std::string_view bot);
  [[nodiscard]] StoreResult<std::optional<session::SessionId>> reserve_bot_schedule(
      const bot_schedules::SavedBotSchedule& schedule, std::string_view day, std::int64_t claimed, std::uint8_t limit);
  [[nodiscard]] StoreResult<std::optional<session::SessionId>> reserve_bot_webhook(
      std::string_view bot, const std::filesystem::path& project, const bot_schedules::WebhookDelivery& delivery,
      std::int64_t claimed, std::uint8_t limit);
  [[nodiscard]] StoreResult<std::unordered_set<session::SessionId>> scheduled_bot_sessions();

  // ---- Split plans and proposals: opaque texts, compared byte for byte.
  [[nodiscard]] StoreResult<std::optional<std::string>> split_plan(const session::SessionId& id);
  [[nodiscard]] StoreResult<std::unordered_map<session::SessionId, std::string>> split_plans();
  // Stores the plan when the caller's previous text (none: no plan) is still the stored one and
  // no run or publication has frozen it.
  [[nodiscard]] StoreResult<bool> save_split_plan(const session::SessionId& id,
                                                  const std::optional<std::string>& previous,
                                                  const std::string& text);
  // Only a running planning chat of this instance may propose.
  [[nodiscard]] StoreResult<bool> propose_split_plan(const session::SessionId& id, const std::string& text);
  [[nodiscard]] StoreResult<std::optional<std::string>> split_plan_proposal(const session::SessionId& id);

  // ---- Split runs.
  [[nodiscard]] StoreResult<std::unordered_map<session::SessionId, orchestration::SplitRun>> split_runs();
  [[nodiscard]] StoreResult<std::optional<orchestration::SplitRun>> begin_split_run(const session::SessionId& id,
                                                                                    const std::string& plan,
                                                                                    const std::string& parent_branch);
  // None when another holder, in this process or another, has the lease. Never waits.
  [[nodiscard]] StoreResult<std::optional<orchestration::SplitRunLease>> lease_split_run(const session::SessionId& id);
  [[nodiscard]] StoreResult<std::optional<orchestration::SplitRun>> save_split_merge_receipt(
      const session::SessionId& id, const orchestration::SplitRun& previous, const orchestration::SplitRun& next);
  // The coordinator's workers in its project, oldest first, at most `limit`.
  [[nodiscard]] StoreResult<std::vector<session::StoredSession>> workers(const session::SessionId& coordinator,
                                                                         const std::optional<session::SessionId>& only,
                                                                         std::uint64_t limit);

  // ---- Split issue publications.
  [[nodiscard]] StoreResult<std::optional<publication::SplitIssuePublication>> split_issue_publication(
      const session::SessionId& id);
  [[nodiscard]] StoreResult<std::unordered_map<session::SessionId, publication::SplitIssuePublication>>
  split_issue_publications();
  [[nodiscard]] StoreResult<bool> begin_split_issue_publication(const session::SessionId& id, const std::string& plan,
                                                                const publication::SplitIssuePublication& initial);
  [[nodiscard]] StoreResult<bool> update_split_issue_publication(const session::SessionId& id,
                                                                 const publication::SplitIssuePublication& previous,
                                                                 const publication::SplitIssuePublication& next);

  // ---- Session cleanups and the storage policy.
  [[nodiscard]] StoreResult<void> save_cleanup(const session::SessionId& id, const cleanup::Cleanup& record);
  // Stores the final record and marks the session cleaned, together.
  [[nodiscard]] StoreResult<void> finish_cleanup(const session::SessionId& id, const cleanup::Cleanup& record);
  [[nodiscard]] StoreResult<std::unordered_map<session::SessionId, cleanup::Cleanup>> cleanups();
  // Runs `change` on the policy inside one immediate transaction and writes the policy back
  // when it changed; gives what `change` returned.
  template <class F>
  [[nodiscard]] StoreResult<std::invoke_result_t<F&, cleanup::StoragePolicy&>> storage_policy(F change) {
    using R = std::invoke_result_t<F&, cleanup::StoragePolicy&>;
    if constexpr (std::is_void_v<R>) {
      return change_storage_policy([&](cleanup::StoragePolicy& policy) { change(policy); });
    } else {
      std::optional<R> result;
      auto changed = change_storage_policy([&](cleanup::StoragePolicy& policy) { result.emplace(change(policy)); });
      if (!changed) return std::unexpected(changed.error());
      return std::move(*result);
    }
  }

 private:
  SessionStore(sqlite::Connection connection, std::string run_id, std::filesystem::path runs_folder);

  std::string run_id_;
  std::filesystem::path runs_folder_;
  [[nodiscard]] StoreResult<void> change_storage_policy(const std::function<void(cleanup::StoragePolicy&)>& change);
  // Answers under the connection lock; takes no lock itself.
  [[nodiscard]] StoreResult<bool> held_by_another(const std::optional<std::string>& run) const;

  std::mutex connection_mutex_;
  sqlite::Connection connection_;
  // Taken and released inside run_folder(), never together with the connection's.
  std::mutex run_folder_mutex_;
  std::optional<RunFolder> run_folder_;
};

}  // namespace tovrin_agent::store
