// Review comments. A comment's state moves
//   open      -> sent       when a recorded user message carries it, still worded as sent
//   sent      -> to_check   check_sent_comments, when the review reads the session again
//   any       -> open       edit_comment: an edited comment has not been sent
//   any       -> any        set_comment_state, the user's own choice

#include "tovrin-agent/store/review.h"

#include <array>

#include "store/codecs.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

namespace review {

namespace {

// One table serves both directions, so name and from_name cannot disagree on a spelling. A new
// state needs an entry here and a larger array size; without the entry, name returns an empty text
// for it and from_name does not recognise it.
constexpr std::array<std::pair<CommentState, std::string_view>, 4> state_names{{
    {CommentState::open, "open"},
    {CommentState::sent, "sent"},
    {CommentState::to_check, "to_check"},
    {CommentState::resolved, "resolved"},
}};

}  // namespace

// The returned view points at a string literal from the table, so it stays valid for the life of
// the program. A value not in the table gives an empty view.
std::string_view name(CommentState state) {
  for (const auto& [candidate, text] : state_names) {
    if (candidate == state) return text;
  }
  return {};
}

// Writes to state just when the text matches exactly, including case. On false the caller's
// variable keeps its former value.
bool from_name(std::string_view text, CommentState& state) {
  for (const auto& [candidate, candidate_text] : state_names) {
    if (candidate_text == text) {
      state = candidate;
      return true;
    }
  }
  return false;
}

namespace {

// Builds a comment from the current row. Columns are found by name because the listing selects *,
// so their order in the table does not matter, but renaming one of those looked up here makes the
// read fail.
StoreResult<ReviewComment> read_comment(const sqlite::Statement& statement) {
  ReviewComment comment;
  const auto column = [&](std::string_view name) { return column_named(statement, name); };
  auto id = column("id");
  auto path = column("path");
  auto old_blob = column("old_blob");
  auto first_line = column("first_line");
  auto last_line = column("last_line");
  auto code = column("code");
  auto body = column("body");
  auto state = column("state");
  auto created = column("created_unix");
  // The lookups are checked together before a value is read, and the first failure in this order
  // is the one returned.
  for (const auto* found : {&id, &path, &old_blob, &first_line, &last_line, &code, &body, &state, &created}) {
    if (!*found) return std::unexpected(found->error());
  }
  auto id_value = read_integer(statement, *id);
  if (!id_value) return std::unexpected(id_value.error());
  comment.id = *id_value;
  auto path_value = read_path(statement, *path);
  if (!path_value) return std::unexpected(path_value.error());
  comment.text.path = std::move(*path_value);
  auto old_blob_value = read_optional_text(statement, *old_blob);
  if (!old_blob_value) return std::unexpected(old_blob_value.error());
  comment.text.old_blob = std::move(*old_blob_value);
  auto first = read_integer(statement, *first_line);
  if (!first) return std::unexpected(first.error());
  auto last = read_integer(statement, *last_line);
  if (!last) return std::unexpected(last.error());
  // The columns are signed while the line fields are unsigned. Without this check a stored -1
  // would turn into 18446744073709551615 in the casts below.
  if (*first < 0 || *last < 0) return std::unexpected(StoreError::conversion("negative comment line"));
  comment.text.first_line = static_cast<std::uint64_t>(*first);
  comment.text.last_line = static_cast<std::uint64_t>(*last);
  auto code_value = read_text(statement, *code);
  if (!code_value) return std::unexpected(code_value.error());
  comment.text.code = std::move(*code_value);
  auto body_value = read_text(statement, *body);
  if (!body_value) return std::unexpected(body_value.error());
  comment.text.body = std::move(*body_value);
  auto state_value = read_name<CommentState>(statement, *state);
  if (!state_value) return std::unexpected(state_value.error());
  comment.state = *state_value;
  auto created_value = read_integer(statement, *created);
  if (!created_value) return std::unexpected(created_value.error());
  comment.created_unix = *created_value;
  return comment;
}

}  // namespace
}  // namespace review

using review::CommentId;
using review::CommentState;

// A new comment starts as open, with the time taken here and not from the caller. The line numbers
// are cast to signed integers for storage, the reverse of the cast in read_comment.
StoreResult<CommentId> SessionStore::add_comment(const session::SessionId& id, const review::CommentText& text) {
  auto locked = connection();
  auto inserted = execute(*locked,
                          "INSERT INTO review_comments (session, path, old_blob, first_line, last_line, code,"
                          " body, state, created_unix) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                          id, text.path, text.old_blob, static_cast<std::int64_t>(text.first_line),
                          static_cast<std::int64_t>(text.last_line), text.code, text.body, CommentState::open,
                          now_unix());
  if (!inserted) return std::unexpected(inserted.error());
  // Read while the connection is still held, before another insert on it could replace the last
  // rowid.
  return locked->last_insert_rowid();
}

// Replaces the wording and reopens the comment in one statement. Since record compares the wording
// too, an edit made after the text was sent but before the message is recorded leaves the comment
// open.
StoreResult<void> SessionStore::edit_comment(CommentId id, std::string_view body) {
  auto locked = connection();
  // An edited comment is a new text the agent has not seen, whatever its state was.
  auto changed = execute(*locked, "UPDATE review_comments SET body = ?2, state = ?3 WHERE id = ?1", id, body,
                         CommentState::open);
  if (!changed) return std::unexpected(changed.error());
  // SQLite counts matched rows even when the new values equal the old ones, so zero means there is
  // no such id, and saving the same wording again still succeeds.
  if (*changed == 0) return std::unexpected(StoreError::missing());
  return {};
}

StoreResult<void> SessionStore::delete_comment(CommentId id) {
  auto locked = connection();
  auto changed = execute(*locked, "DELETE FROM review_comments WHERE id = ?1", id);
  if (!changed) return std::unexpected(changed.error());
  // Deleting is not idempotent for the caller: a second delete of the same id reports missing.
  if (*changed == 0) return std::unexpected(StoreError::missing());
  return {};
}

// Takes comments by id alone, without regard to their session or present state. With ids 3 and 9
// where 9 is gone, the update of 3 succeeds first and is then undone when 9 matches no row. An
// empty list succeeds without changing anything, and an id listed twice is harmless because the
// second update matches the row again.
StoreResult<void> SessionStore::set_comment_state(const std::vector<CommentId>& ids, CommentState state) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  auto update = prepare(*locked, "UPDATE review_comments SET state = ?2 WHERE id = ?1");
  if (!update) return std::unexpected(update.error());
  for (const CommentId id : ids) {
    update->reset();
    if (auto bound = bind_all(*update, id, state); !bound) return bound;
    auto changed = run(*update);
    if (!changed) return std::unexpected(changed.error());
    // Either every listed comment gets the state or none does.
    if (*changed == 0) return std::unexpected(StoreError::missing());
  }
  return std::move(*transaction).commit();
}

// Moves the session's sent comments to to_check in one statement, which SQLite applies whole, so
// no explicit transaction is needed. Comments in the other states stay as they are, and having
// none to move is a success, so a repeated call does no harm.
StoreResult<void> SessionStore::check_sent_comments(const session::SessionId& id) {
  auto locked = connection();
  auto changed = execute(*locked, "UPDATE review_comments SET state = ?2 WHERE session = ?1 AND state = ?3", id,
                         CommentState::to_check, CommentState::sent);
  if (!changed) return std::unexpected(changed.error());
  return {};
}

// Lists the session's comments by rising id. A comment that cannot be read fails the whole listing
// instead of being left out.
StoreResult<std::vector<review::ReviewComment>> SessionStore::comments(const session::SessionId& id) {
  auto locked = connection();
  auto select = statement(*locked, "SELECT * FROM review_comments WHERE session = ?1 ORDER BY id", id);
  if (!select) return std::unexpected(select.error());
  std::vector<review::ReviewComment> listed;
  for (;;) {
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto comment = review::read_comment(*select);
    if (!comment) return std::unexpected(comment.error());
    listed.push_back(std::move(*comment));
  }
  return listed;
}

// Passing nullopt stores NULL and so clears the text, while an empty string is stored as a text of
// its own. A session that does not exist is reported as missing.
StoreResult<void> SessionStore::set_reviewed(const session::SessionId& id, const std::optional<std::string>& text) {
  auto locked = connection();
  auto changed = execute(*locked, "UPDATE sessions SET reviewed = ?2 WHERE id = ?1", id, text);
  if (!changed) return std::unexpected(changed.error());
  if (*changed == 0) return std::unexpected(StoreError::missing());
  return {};
}

StoreResult<std::optional<std::string>> SessionStore::reviewed(const session::SessionId& id) {
  auto locked = connection();
  auto select = statement(*locked, "SELECT reviewed FROM sessions WHERE id = ?1", id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  // No row means the session does not exist, which is an error. A session whose column is NULL
  // gives a successful empty optional instead, so the caller can tell the two apart.
  if (!*row) return std::unexpected(StoreError::missing());
  return read_optional_text(*select, 0);
}

}  // namespace tovrin_agent::store
