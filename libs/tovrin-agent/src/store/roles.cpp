/*
 * Keeps saved role definitions in the `roles` table and reads back the copy a session was given.
 * Saving inserts or replaces by role name, listing follows the place set at the first save, and
 * deleting goes by name. `session_role` reads the separate table `session_roles`, which none of
 * these methods writes, so editing or deleting a saved role does not reach the copy a session
 * holds.
 */
#include "tovrin-agent/store/roles.h"

#include "store/codecs.h"
#include "store/transaction.h"
#include "tovrin-agent/store.h"
#include "tovrin-base/json/value.h"

namespace tovrin_agent::store {

namespace {

// The store keeps a definition whole and never looks inside; a readable one is a JSON object.
bool is_definition(std::string_view text) {
  // Arrays, numbers and bare strings parse too, so a successful parse alone is not enough.
  auto value = tovrin_base::json::parse(text);
  return value && value->is_object();
}

}  // namespace

StoreResult<void> SessionStore::save_role(const session::Role& role, const std::string& spec) {
  auto locked = connection();
  auto transaction = WriteTransaction::begin(*locked);
  if (!transaction) return std::unexpected(transaction.error());
  // Read inside the write transaction, so no other writer can take the same place before the
  // insert. An empty table gives 0 + 1 = 1; places 1, 2 and 5 give 6, so gaps are not filled.
  auto next = prepare(*locked, "SELECT coalesce(max(place), 0) + 1 FROM roles");
  if (!next) return std::unexpected(next.error());
  auto row = step(*next);
  if (!row) return std::unexpected(row.error());
  auto place = read_integer(*next, 0);
  if (!place) return std::unexpected(place.error());
  // Saved again, a role keeps its place and takes the new body and time.
  auto saved = execute(*locked,
                       "INSERT INTO roles (id, body, place, updated_unix) VALUES (?1, ?2, ?3, ?4)"
                       " ON CONFLICT (id) DO UPDATE SET body = excluded.body, updated_unix = excluded.updated_unix",
                       role.name(), spec, *place, now_unix());
  if (!saved) return std::unexpected(saved.error());
  return std::move(*transaction).commit();
}

StoreResult<void> SessionStore::delete_role(const session::Role& role) {
  auto locked = connection();
  auto deleted = execute(*locked, "DELETE FROM roles WHERE id = ?1", role.name());
  if (!deleted) return std::unexpected(deleted.error());
  if (*deleted == 0) return std::unexpected(StoreError::missing());
  return {};
}

StoreResult<std::vector<roles::SavedRole>> SessionStore::roles() {
  auto locked = connection();
  // The table does not force places to be unique; the id settles ties and keeps the order stable.
  auto select = prepare(*locked, "SELECT id, body FROM roles ORDER BY place, id");
  if (!select) return std::unexpected(select.error());
  std::vector<roles::SavedRole> listed;
  for (;;) {
    auto row = step(*select);
    if (!row) return std::unexpected(row.error());
    if (!*row) break;
    auto id = read_text(*select, 0);
    if (!id) return std::unexpected(id.error());
    roles::SavedRole saved{.role = session::Role::from(*id)};
    // A damaged definition still lists, without its text, so the user can see and replace it.
    auto body = read_text(*select, 1);
    if (body && is_definition(*body)) saved.spec = std::move(*body);
    listed.push_back(std::move(saved));
  }
  return listed;
}

StoreResult<std::optional<std::string>> SessionStore::session_role(const session::SessionId& id) {
  auto locked = connection();
  auto select = statement(*locked, "SELECT body FROM session_roles WHERE session = ?1", id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  // A success with no value: an unknown session and a session without a role copy look alike here.
  if (!*row) return std::optional<std::string>{};
  auto body = read_text(*select, 0);
  if (!body) return std::unexpected(body.error());
  // Unlike in the listing, a damaged definition is an error, so the caller cannot take it for "no
  // role".
  if (!is_definition(*body)) return std::unexpected(StoreError::conversion("unreadable role definition"));
  return std::optional<std::string>(std::move(*body));
}

}  // namespace tovrin_agent::store
