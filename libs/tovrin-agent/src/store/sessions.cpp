/*
 * Writes sessions with their companion rows, reads them back as `Session` values or listing
 * entries, and moves a session from one tool to another. Reads of whole rows go through
 * `session_query` and `read_session`, while the insert and the update share `bind_session`, so a
 * new column has to be added in all of these places. Each method that reads before it writes does
 * both in one write transaction. The `run` and `conversation` columns are not part of `Session`
 * and have their own paths.
 */
#include <algorithm>

#include "store/codecs.h"
#include "store/session_rows.h"
#include "store/run_claim.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

namespace {

using session::Session;
using session::SessionId;
using session::StoredSession;

// NULL is a valid answer and gives an empty optional; text that is present but does not read as a
// model choice is a conversion error, so damage is not taken for "no choice".
StoreResult<std::optional<session::ModelChoice>> read_model_choice_column(const sqlite::Statement& statement,
                                                                          int column) {
  auto text = read_optional_text(statement, column);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<session::ModelChoice>{};
  auto choice = session::read_model_choice(**text);
  if (!choice) return std::unexpected(StoreError::conversion(choice.error()));
  return std::optional<session::ModelChoice>(std::move(*choice));
}

// Reads column by column and stops at the first that fails, so the caller gets a complete session
// or an error. The statement must stand on a row, and `c` must come from the same statement, since
// the positions depend on its column order.
StoreResult<Session> read_session(const sqlite::Statement& row, const SessionColumns& c) {
  auto id = read_id(row, c.id);
  if (!id) return std::unexpected(id.error());
  Session session{.id = std::move(*id)};
  auto title = read_text(row, c.title);
  if (!title) return std::unexpected(title.error());
  session.title = std::move(*title);
  auto project = read_path(row, c.project);
  if (!project) return std::unexpected(project.error());
  session.project = std::move(*project);
  auto worktree = read_path(row, c.worktree);
  if (!worktree) return std::unexpected(worktree.error());
  session.worktree = std::move(*worktree);
  auto branch = read_optional_text(row, c.branch);
  if (!branch) return std::unexpected(branch.error());
  session.branch = std::move(*branch);
  auto base = read_optional_text(row, c.base);
  if (!base) return std::unexpected(base.error());
  session.base = std::move(*base);
  auto cli = read_name<AgentCli>(row, c.cli);
  if (!cli) return std::unexpected(cli.error());
  session.cli = *cli;
  auto role = read_text(row, c.role);
  if (!role) return std::unexpected(role.error());
  session.role = session::Role::from(*role);
  auto mode = read_name<session::Mode>(row, c.mode);
  if (!mode) return std::unexpected(mode.error());
  session.mode = *mode;
  auto issue = read_optional_integer(row, c.issue);
  if (!issue) return std::unexpected(issue.error());
  // Undoes the cast in `issue_value`, so the number comes back as it was given.
  if (*issue) session.issue = static_cast<std::uint64_t>(**issue);
  auto parent = read_optional_id(row, c.parent);
  if (!parent) return std::unexpected(parent.error());
  session.parent = std::move(*parent);
  auto read_only = read_integer(row, c.read_only);
  if (!read_only) return std::unexpected(read_only.error());
  session.read_only = *read_only != 0;
  // Not a column of `sessions`: the query computes it from whether `docs_proposals` has a row for
  // the session.
  auto docs_proposal = read_integer(row, c.docs_proposal);
  if (!docs_proposal) return std::unexpected(docs_proposal.error());
  session.docs_proposal = *docs_proposal != 0;
  auto model_choice = read_model_choice_column(row, c.model_choice);
  if (!model_choice) return std::unexpected(model_choice.error());
  session.model_choice = std::move(*model_choice);
  auto permission = read_optional_name<Permission>(row, c.permission);
  if (!permission) return std::unexpected(permission.error());
  session.permission = *permission;
  auto status = read_name<session::Status>(row, c.status);
  if (!status) return std::unexpected(status.error());
  session.status = *status;
  auto created = read_integer(row, c.created_unix);
  if (!created) return std::unexpected(created.error());
  session.created_unix = *created;
  return session;
}

// An absent choice becomes NULL, which `read_model_choice_column` turns back into an absent
// choice.
std::optional<std::string> model_choice_text(const std::optional<session::ModelChoice>& choice) {
  if (!choice) return std::nullopt;
  return session::write_json(*choice);
}

// SQLite integers are signed 64-bit. A number above that range is stored as a negative one:
// 9223372036854775808 goes in as -9223372036854775808 and is cast back on reading.
std::optional<std::int64_t> issue_value(const std::optional<std::uint64_t>& issue) {
  if (!issue) return std::nullopt;
  return static_cast<std::int64_t>(*issue);
}

// Binds the named columns the insert and the update share.
StoreResult<void> bind_session(sqlite::Statement& statement, const Session& session) {
  const auto at = [&](std::string_view name) { return statement.parameter(name); };
  // Parameters are found by name, so the two SQL texts may list them in different orders. Both
  // must contain every name bound below, or the lookup fails.
  const auto bind = [&](std::string_view name, const auto& value) -> StoreResult<void> {
    auto index = at(name);
    if (!index) return std::unexpected(StoreError::from(index.error()));
    return bind_value(statement, *index, value);
  };
  // The list is built first, so every bind has run before the first result is looked at; the loop
  // then reports the earliest failure. `created_unix` is left out because only the insert writes
  // it.
  for (auto bound : {bind(":id", session.id), bind(":title", session.title), bind(":project", session.project),
                     bind(":worktree", session.worktree), bind(":branch", session.branch),
                     bind(":base", session.base), bind(":cli", session.cli), bind(":role", session.role.name()),
                     bind(":mode", session.mode), bind(":issue", issue_value(session.issue)),
                     bind(":parent", session.parent),
                     bind(":read_only", static_cast<std::int64_t>(session.read_only ? 1 : 0)),
                     bind(":model_choice", model_choice_text(session.model_choice)),
                     bind(":permission", session.permission), bind(":status", session.status)}) {
    if (!bound) return bound;
  }
  return {};
}

// Opens no transaction of its own. `update` and `switch_provider` call it inside theirs, so the
// row cannot change between this read and their write.
StoreResult<Session> read_one(sqlite::Connection& connection, const SessionId& id) {
  auto select = statement(connection, session_query_where_id(), id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::unexpected(StoreError::missing());
  auto columns = SessionColumns::of(*select);
  if (!columns) return std::unexpected(columns.error());
  return read_session(*select, *columns);
}

// The time of each session's newest row of a table (newest by id, not by time).
std::string_view newest_row_statement(Table table) {
  // Ids grow with each insert, so the highest id is the row added last. If row 7 has time 100 and
  // row 9 has time 90, the answer is 90.
  switch (table) {
    case Table::events:
      return "SELECT session, created_unix FROM events WHERE id IN (SELECT max(id) FROM events GROUP BY session)";
    case Table::messages:
      return "SELECT session, created_unix FROM messages WHERE id IN (SELECT max(id) FROM messages GROUP BY session)";
  }
  return {};
}

// Best effort: an error here must not cost the user the listing. All rows are collected before an
// entry is touched, so a failure halfway leaves every entry as it was instead of raising some of
// them.
void raise_activity(sqlite::Connection& connection, Table table, std::vector<StoredSession>& listed) {
  auto select = prepare(connection, newest_row_statement(table));
  if (!select) return;
  std::unordered_map<std::string, std::int64_t> newest;
  for (;;) {
    auto row = step(*select);
    if (!row) return;                           // this table's times are simply not applied
    if (!*row) break;
    auto session = read_text(*select, 0);
    auto time = read_integer(*select, 1);
    if (!session || !time) return;
    newest[std::move(*session)] = *time;
  }
  for (StoredSession& entry : listed) {
    const auto found = newest.find(entry.session.id.text());
    // Times only go up. A session created at 100 with its newest event at 150 is raised to 150,
    // and a newest message at 130 then changes nothing. A session without rows keeps its time.
    if (found != newest.end()) entry.active_unix = std::max(entry.active_unix, found->second);
  }
}

}  // namespace

StoreResult<StoredSession> stored(const sqlite::Statement& row, const SessionColumns& c, const std::string& run_id) {
  auto session = read_session(row, c);
  if (!session) return std::unexpected(session.error());
  StoredSession listed{.session = std::move(*session)};
  // The starting value; `sessions` raises it afterwards from the events and messages.
  listed.active_unix = listed.session.created_unix;
  auto has_bot = read_integer(row, c.has_bot_record);
  if (!has_bot) return std::unexpected(has_bot.error());
  // Having a record and having a template are separate facts. A row with a NULL template, such as
  // schema step 17 writes for sessions that were already there, still gives a `BotRecord`, only
  // without a name.
  if (*has_bot != 0) {
    auto template_name = read_optional_text(row, c.bot_template);
    if (!template_name) return std::unexpected(template_name.error());
    listed.bot = session::BotRecord{.template_ = std::move(*template_name)};
  }
  auto run = read_optional_text(row, c.run);
  if (!run) return std::unexpected(run.error());
  // No lock is probed for a listing: "elsewhere" only says the row names another run.
  listed.run = !*run ? session::RunPlace::none
                     : (**run == run_id ? session::RunPlace::here : session::RunPlace::elsewhere);
  return listed;
}


StoreResult<std::vector<StoredSession>> list_sessions(sqlite::Statement& select, const std::string& run_id) {
  std::vector<StoredSession> listed;
  std::optional<SessionColumns> columns;
  for (;;) {
    auto row = step(select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    // Positions hold for the whole statement, so the first row looks them up for all the others,
    // and an empty result needs no lookup.
    if (!columns) {
      auto found = SessionColumns::of(select);
      if (!found) return std::unexpected(found.error());
      columns = *found;
    }
    // A row that does not read fails the whole listing.
    auto entry = stored(select, *columns, run_id);
    if (!entry) return std::unexpected(entry.error());
    listed.push_back(std::move(*entry));
  }
  return listed;
}

// The common path of the three public inserts, which differ only in the optional parts they pass.
// Session, role copy, prompt and bot record are committed together, so a session never appears
// without its parts. `run` and `conversation` are not set and stay NULL: a new session is
// unclaimed.
StoreResult<void> SessionStore::insert_session(const Session& session, const std::optional<std::string>& role,
                                               const std::optional<queue::Queued>& prompt,
                                               const std::optional<std::string>& bot_template) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  auto insert = prepare(*locked,
                        "INSERT INTO sessions (id, title, project, worktree, branch, base, cli, role, mode, issue,"
                        " parent, read_only, model_choice, permission, status, created_unix) VALUES (:id, :title,"
                        " :project, :worktree, :branch, :base, :cli, :role, :mode, :issue, :parent, :read_only,"
                        " :model_choice, :permission, :status, :created_unix)");
  if (!insert) return std::unexpected(insert.error());
  if (auto bound = bind_session(*insert, session); !bound) return bound;
  auto created_at = insert->parameter(":created_unix");
  if (!created_at) return std::unexpected(StoreError::from(created_at.error()));
  if (auto bound = bind_value(*insert, *created_at, session.created_unix); !bound) return bound;
  if (auto inserted = run(*insert); !inserted) return std::unexpected(inserted.error());

  // The companion rows below refer to the session's row, so they can only follow its insert.
  if (session.docs_proposal) {
    auto marked = execute(*locked, "INSERT INTO docs_proposals (session) VALUES (?1)", session.id);
    if (!marked) return std::unexpected(marked.error());
  }
  // The definition's text is copied, not linked, which keeps later changes to the saved role out
  // of this session.
  if (role) {
    auto copied = execute(*locked, "INSERT INTO session_roles (session, body) VALUES (?1, ?2)", session.id, *role);
    if (!copied) return std::unexpected(copied.error());
  }
  if (prompt) {
    if (auto queued = queue::add(*locked, session.id, *prompt); !queued) {
      return std::unexpected(StoreError::from(queued.error()));
    }
  }
  // Without a template no row is written, and the listing then shows no bot record at all.
  if (bot_template) {
    auto recorded =
        execute(*locked, "INSERT INTO bot_runs (session, template) VALUES (?1, ?2)", session.id, *bot_template);
    if (!recorded) return std::unexpected(recorded.error());
  }
  return std::move(*transaction).commit();
}

StoreResult<void> SessionStore::insert_with_initial_prompt(const Session& session,
                                                           const std::optional<std::string>& role,
                                                           const std::optional<queue::Queued>& prompt) {
  return insert_session(session, role, prompt, std::nullopt);
}

StoreResult<void> SessionStore::insert_bot_session(const Session& session, const std::optional<std::string>& role,
                                                   const std::string& bot_template) {
  return insert_session(session, role, std::nullopt, bot_template);
}

// Prompt and bot record go in with the session, so a failure to queue the prompt leaves no session
// waiting without its task.
StoreResult<void> SessionStore::insert_triggered_bot_session(const Session& session,
                                                             const std::optional<std::string>& role,
                                                             const std::string& bot_template,
                                                             const queue::Queued& prompt) {
  return insert_session(session, role, prompt, bot_template);
}

StoreResult<std::vector<StoredSession>> SessionStore::sessions() {
  auto locked = connection();
  // Newest first; for sessions created in the same second, `rowid` puts the later insert first.
  // The activity times added below do not reorder the list.
  auto select = prepare(*locked, std::string(session_query) + " ORDER BY created_unix DESC, rowid DESC");
  if (!select) return std::unexpected(select.error());
  auto sessions = list_sessions(*select, run_id_);
  if (!sessions) return sessions;
  std::vector<StoredSession>& listed = *sessions;
  raise_activity(*locked, Table::events, listed);
  raise_activity(*locked, Table::messages, listed);
  return sessions;
}

// Reads the row, lets `change` edit a copy and writes the copy back, all in one transaction, so no
// other writer's change is lost in between. Other writers are kept out while `change` runs, so it
// should be short.
StoreResult<Session> SessionStore::update(const SessionId& id, const std::function<void(Session&)>& change) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  auto current = read_one(*locked, id);
  if (!current) return std::unexpected(current.error());
  Session changed = *current;
  change(changed);
  // The row keeps its own id, whatever the change did to the copy.
  changed.id = current->id;
  // The statement writes neither of these two fields. Restoring them keeps the returned session
  // equal to what the row says.
  changed.created_unix = current->created_unix;
  changed.docs_proposal = current->docs_proposal;
  auto write = prepare(*locked,
                       "UPDATE sessions SET title = :title, project = :project, worktree = :worktree,"
                       " branch = :branch, base = :base, cli = :cli, role = :role, mode = :mode, issue = :issue,"
                       " parent = :parent, read_only = :read_only, model_choice = :model_choice,"
                       " permission = :permission, status = :status WHERE id = :id");
  if (!write) return std::unexpected(write.error());
  if (auto bound = bind_session(*write, changed); !bound) return std::unexpected(bound.error());
  if (auto written = run(*write); !written) return std::unexpected(written.error());
  if (auto committed = std::move(*transaction).commit(); !committed) return std::unexpected(committed.error());
  return changed;
}

// Removes only the session's own row; the dependent rows are left to the `ON DELETE CASCADE`
// clauses of the schema, which SQLite applies when foreign keys are enabled on the connection.
StoreResult<void> SessionStore::delete_(const SessionId& id) {
  auto locked = connection();
  auto deleted = execute(*locked, "DELETE FROM sessions WHERE id = ?1", id);
  if (!deleted) return std::unexpected(deleted.error());
  if (*deleted == 0) return std::unexpected(StoreError::missing());
  return {};
}

StoreResult<std::optional<std::string>> SessionStore::conversation(const SessionId& id) {
  auto locked = connection();
  auto select = statement(*locked, "SELECT conversation FROM sessions WHERE id = ?1", id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  // An unknown session is an error, while a known one with no conversation yet gives an empty
  // value.
  if (!*row) return std::unexpected(StoreError::missing());
  return read_optional_text(*select, 0);
}

StoreResult<std::optional<std::int64_t>> SessionStore::last_message_unix(const SessionId& id) {
  auto locked = connection();
  // `MAX` over no rows still yields one row, holding NULL. A session without messages and an
  // unknown session therefore both give an empty value, never `missing`. This is the latest time,
  // not the time of the last inserted row.
  auto select = statement(*locked, "SELECT MAX(created_unix) FROM messages WHERE session = ?1", id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  if (!*row) return std::optional<std::int64_t>{};
  return read_optional_integer(*select, 0);
}

// Has three outcomes: the switched session; an empty value when the session's settings rule out
// the new tool; and `elsewhere` when it is running or is no longer what the caller saw. Nothing is
// written in the last two.
StoreResult<std::optional<Session>> SessionStore::switch_provider(const SessionId& id, AgentCli believed,
                                                                  AgentCli next,
                                                                  const session::ModelChoice& choice) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  auto run = saved_run(*locked, id);
  if (!run) return std::unexpected(run.error());
  // A running session keeps its tool: here or in another living instance.
  if (*run && **run == run_id_) return std::unexpected(StoreError::elsewhere());
  // Answers false for no run and for this instance's own run, which is why the own run is tested
  // separately above. A run left by an ended instance does not block the switch.
  auto elsewhere = held_by_another(*run);
  if (!elsewhere) return std::unexpected(elsewhere.error());
  if (*elsewhere) return std::unexpected(StoreError::elsewhere());

  auto current = read_one(*locked, id);
  if (!current) return std::unexpected(current.error());
  // `believed` is the tool the caller last saw. If another switch came first, this one was decided
  // on old facts and is refused.
  if (current->cli != believed || current->mode != session::Mode::chat) return std::unexpected(StoreError::elsewhere());

  if (next != AgentCli::claude_code) {
    auto select = statement(*locked, "SELECT body FROM session_roles WHERE session = ?1", id);
    if (!select) return std::unexpected(select.error());
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    // Stays false for a session without a role copy.
    bool limits_tools = false;
    if (*row) {
      auto body = read_text(*select, 0);
      if (!body) return std::unexpected(body.error());
      auto limits = session::role_limits_tools(*body);
      // A definition that cannot be read stops the switch, since its limits are unknown.
      if (!limits) return std::unexpected(StoreError::conversion(limits.error()));
      limits_tools = *limits;
    }
    // Only Claude Code honours these role settings; another tool would ignore them.
    if (current->read_only || current->is_docs_proposal() || limits_tools) return std::optional<Session>{};
  }

  // Must run before the update, which overwrites the tool and conversation copied here. There is
  // one row per session and tool, so a later switch away from the same tool replaces the earlier
  // entry.
  auto kept = execute(*locked,
                      "INSERT OR REPLACE INTO provider_conversations (session, cli, conversation)"
                      " SELECT id, cli, conversation FROM sessions WHERE id = ?1",
                      id);
  if (!kept) return std::unexpected(kept.error());
  // Picks up the conversation last kept for the new tool, or NULL if there is none. Leaving A with
  // c1 for B stores (A, c1) and starts B empty; going back stores B's conversation and restores
  // c1. If `next` is the current tool, the row just kept is read back, so only the model choice
  // changes.
  auto switched = execute(*locked,
                          "UPDATE sessions SET cli = ?2, model_choice = ?3, conversation = (SELECT conversation"
                          " FROM provider_conversations WHERE session = ?1 AND cli = ?2) WHERE id = ?1",
                          id, next, session::write_json(choice));
  if (!switched) return std::unexpected(switched.error());
  if (auto committed = std::move(*transaction).commit(); !committed) return std::unexpected(committed.error());
  // Built from the row read earlier plus the values just written, which saves a second read.
  Session result = std::move(*current);
  result.cli = next;
  result.model_choice = choice;
  result.mode = session::Mode::chat;
  return std::optional<Session>(std::move(result));
}

StoreResult<void> SessionStore::trust(const std::filesystem::path& folder) {
  auto locked = connection();
  // Trusting a folder again succeeds and keeps the time of the first entry.
  auto inserted = execute(*locked,
                          "INSERT INTO trusted_folders (path, created_unix) VALUES (?1, ?2)"
                          " ON CONFLICT (path) DO NOTHING",
                          folder, now_unix());
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

// Only the exact stored path matches: an entry for /a says nothing about /a/b.
StoreResult<bool> SessionStore::is_trusted(const std::filesystem::path& folder) {
  auto locked = connection();
  auto select = statement(*locked, "SELECT 1 FROM trusted_folders WHERE path = ?1", folder);
  if (!select) return std::unexpected(select.error());
  // Whether a row was found is the whole answer, so the result of `step` is passed on as it is.
  return step(*select);
}

}  // namespace tovrin_agent::store
