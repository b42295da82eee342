/*
 * Keeps one split issue publication per session as a JSON body and moves it forward by compare and
 * swap. begin_split_issue_publication inserts the first body, provided the session's plan still
 * has the given text; update_split_issue_publication then replaces a body that still equals the
 * one the caller last saw. Both report a lost race as false, not as an error, so a caller can read
 * the stored state again and decide anew.
 */
#include "tovrin-agent/store/publication.h"

#include "store/json_codec.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {

namespace publication {

// Gives a number just for a task whose entry holds Linked. An unknown task and an entry in another
// alternative both come back as nullopt, so the caller cannot tell them apart here.
std::optional<std::uint64_t> SplitIssuePublication::issue(std::string_view task) const {
  const auto found = tasks.find(std::string(task));
  if (found == tasks.end()) return std::nullopt;
  if (const auto* linked = std::get_if<Linked>(&found->second)) return linked->number;
  return std::nullopt;
}

}  // namespace publication

using publication::SplitIssuePublication;

StoreResult<std::optional<SplitIssuePublication>> SessionStore::split_issue_publication(const session::SessionId& id) {
  auto locked = connection();
  auto select = statement(*locked, "SELECT body FROM split_issue_publications WHERE session = ?1", id);
  if (!select) return std::unexpected(select.error());
  auto row = step(*select);
  if (!row) return std::unexpected(row.error());
  // Having no publication is a successful answer, distinct from a failed read or a body that does
  // not decode.
  if (!*row) return std::optional<SplitIssuePublication>{};
  auto stored_publication = read_json<SplitIssuePublication>(*select, 0);
  if (!stored_publication) return std::unexpected(stored_publication.error());
  return std::optional<SplitIssuePublication>(std::move(*stored_publication));
}

StoreResult<std::unordered_map<session::SessionId, SplitIssuePublication>> SessionStore::split_issue_publications() {
  auto locked = connection();
  return read_json_map<SplitIssuePublication>(*locked, "SELECT session, body FROM split_issue_publications");
}

StoreResult<bool> SessionStore::begin_split_issue_publication(const session::SessionId& id, const std::string& plan,
                                                              const SplitIssuePublication& initial) {
  auto locked = connection();
  // Created once, against the exact plan text, which it freezes from then on.
  auto inserted = execute(*locked,
                          "INSERT INTO split_issue_publications (session, body)"
                          " SELECT session, ?3 FROM split_plans WHERE session = ?1 AND body = ?2"
                          " ON CONFLICT (session) DO NOTHING",
                          id, plan, json_text(initial));
  if (!inserted) return std::unexpected(inserted.error());
  // Zero rows means that the plan is absent or worded differently, or that a publication already
  // exists; false covers these cases alike.
  return *inserted == 1;
}

StoreResult<bool> SessionStore::update_split_issue_publication(const session::SessionId& id,
                                                               const SplitIssuePublication& previous,
                                                               const SplitIssuePublication& next) {
  auto locked = connection();
  // The old body is compared as text, so json_text must give the same bytes for an unchanged
  // value. If its field order or spacing changed, rows stored earlier would stop matching and
  // updates would return false.
  auto changed = execute(*locked, "UPDATE split_issue_publications SET body = ?3 WHERE session = ?1 AND body = ?2",
                         id, json_text(previous), json_text(next));
  if (!changed) return std::unexpected(changed.error());
  return *changed == 1;
}

}  // namespace tovrin_agent::store
