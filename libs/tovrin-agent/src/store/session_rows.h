#pragma once

// Reading whole session rows, shared by the session listings and the worker listing.

#include <string>
#include <string_view>
#include <vector>

#include "store/codecs.h"
#include "tovrin-agent/session.h"

namespace tovrin_agent::store {

// The text every read of whole session rows starts from.
inline constexpr std::string_view session_query =
    "SELECT *, EXISTS (SELECT 1 FROM docs_proposals WHERE session = sessions.id) AS docs_proposal,"
    " EXISTS (SELECT 1 FROM bot_runs WHERE session = sessions.id) AS has_bot_record,"
    " (SELECT template FROM bot_runs WHERE session = sessions.id) AS bot_template FROM sessions";

inline std::string session_query_where_id() { return std::string(session_query) + " WHERE id = ?1"; }

// Column positions of the session query, looked up by name once per statement.
struct SessionColumns {
  int id, title, project, worktree, branch, base, cli, role, mode, issue, parent, read_only, docs_proposal,
      model_choice, permission, status, created_unix, run, has_bot_record, bot_template;

  static StoreResult<SessionColumns> of(const sqlite::Statement& statement) {
    SessionColumns columns{};
    const std::pair<int*, std::string_view> names[] = {
        {&columns.id, "id"},
        {&columns.title, "title"},
        {&columns.project, "project"},
        {&columns.worktree, "worktree"},
        {&columns.branch, "branch"},
        {&columns.base, "base"},
        {&columns.cli, "cli"},
        {&columns.role, "role"},
        {&columns.mode, "mode"},
        {&columns.issue, "issue"},
        {&columns.parent, "parent"},
        {&columns.read_only, "read_only"},
        {&columns.docs_proposal, "docs_proposal"},
        {&columns.model_choice, "model_choice"},
        {&columns.permission, "permission"},
        {&columns.status, "status"},
        {&columns.created_unix, "created_unix"},
        {&columns.run, "run"},
        {&columns.has_bot_record, "has_bot_record"},
        {&columns.bot_template, "bot_template"},
    };
    for (const auto& [place, name] : names) {
      auto column = column_named(statement, name);
      if (!column) return std::unexpected(column.error());
      *place = *column;
    }
    return columns;
  }
};

// One row of the session query as a listing entry; `run_id` is this instance's.
[[nodiscard]] StoreResult<session::StoredSession> stored(const sqlite::Statement& row, const SessionColumns& c,
                                                         const std::string& run_id);

// Every row of a statement that starts from the session query, in its order.
[[nodiscard]] StoreResult<std::vector<session::StoredSession>> list_sessions(sqlite::Statement& select,
                                                                             const std::string& run_id);

}  // namespace tovrin_agent::store
