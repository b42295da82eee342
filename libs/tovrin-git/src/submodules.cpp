/*
 * Reads the registered submodules from the index, opens those that are checked out, and adds,
 * updates, synchronizes or deinitializes them through git. Status and removal checks go down
 * through nested checkouts, each opened as a Repository of its own. A change to an existing
 * submodule takes the locks first and then requires the caller's snapshot to equal an entry of a
 * fresh listing. An update also compares the paths that the target commit brings in with the
 * ignored files on disk, including those in nested checkouts, and stops when one would be
 * replaced.
 */
#include "tovrin-git/submodules.h"

#include "tovrin-git/recovery.h"
#include "tovrin-git/remotes.h"
#include "tovrin-git/working_tree.h"
#include "tovrin-git/write_lock.h"

#include "tovrin-base/text.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

namespace tovrin_git::submodules {
namespace {

using FileId = std::pair<dev_t, ino_t>;

// Identifies what is on disk by device and inode, so two spellings that reach one entry compare
// equal, as on a case-insensitive file system. lstat describes a symlink itself, not its target.
// Any lstat failure gives nullopt and leaves is_directory unwritten.
std::optional<FileId> entry_id(const std::filesystem::path& path, bool* is_directory = nullptr) {
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0) return std::nullopt;
  if (is_directory != nullptr) *is_directory = S_ISDIR(entry.st_mode);
  return FileId{entry.st_dev, entry.st_ino};
}

// Whether `inner` lies at or under `outer`, component by component.
bool at_or_under(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto inner_part = inner.begin();
  for (const std::filesystem::path& part : outer) {
    // A trailing slash yields an empty last component, so "a/b/" must count the same as "a/b". An
    // empty outer path contains every inner one.
    if (part.empty()) continue;
    if (inner_part == inner.end() || *inner_part != part) return false;
    ++inner_part;
  }
  return true;
}

// Skips as many components of inner as outer has non-empty ones, so the caller must first know
// that inner is at or under outer; otherwise the iterator could pass the end. "libs/a/b" relative
// to "libs" gives "a/b", and equal paths give an empty path.
std::filesystem::path relative_to(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto inner_part = inner.begin();
  for (const std::filesystem::path& part : outer) {
    if (!part.empty()) ++inner_part;
  }
  std::filesystem::path rest;
  for (; inner_part != inner.end(); ++inner_part) rest /= *inner_part;
  return rest;
}

// The checkout where a walk starts has an empty path, so its own relative paths pass through
// unchanged.
std::filesystem::path joined(const std::filesystem::path& base, const std::filesystem::path& path) {
  return base.empty() ? path : base / path;
}

}  // namespace

// Returns the protected path that one of the NUL-separated new paths would displace, or an empty
// optional. A new path collides when it equals or runs through a protected entry, or when it lands
// on a directory that holds one. With "out/log" protected and on disk, the new paths "out/log/x"
// and "out" both collide, while a new "out/other" does not.
Result<std::optional<std::filesystem::path>> find_path_collision(
    const std::filesystem::path& top_level, const std::vector<std::filesystem::path>& protected_paths,
    std::string_view new_paths, const Cancellation& cancel) {
  std::map<FileId, std::filesystem::path> protected_entries;
  std::map<FileId, std::filesystem::path> holding_folders;
  for (const std::filesystem::path& path : protected_paths) {
    if (auto id = entry_id(top_level / path)) protected_entries.emplace(*id, path);
    std::filesystem::path folder;
    // Stops before the last component, so just the parent folders are recorded. emplace keeps the
    // first protected path seen for a folder, and that is the one reported.
    for (auto part = path.begin(); part != path.end() && std::next(part) != path.end(); ++part) {
      folder /= *part;
      if (auto id = entry_id(top_level / folder)) holding_folders.emplace(*id, path);
    }
  }
  for (std::string_view field : history::nul_fields(new_paths)) {
    if (field.empty()) continue;
    if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
    const std::filesystem::path path{std::string(field)};
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : path) {
      prefix /= part;
      auto id = entry_id(top_level / prefix);
      // Below a prefix that is not on disk there is nothing left to meet, so the remaining
      // components need no lookup.
      if (!id) break;
      if (auto found = protected_entries.find(*id); found != protected_entries.end()) return found->second;
    }
    bool is_directory = false;
    // Passing through a folder leaves its other files in place, so the holding folders are
    // compared with the full new path and not with its prefixes. A new entry at the full path
    // would have to displace the whole directory.
    if (auto id = entry_id(top_level / path, &is_directory); id && is_directory) {
      if (auto found = holding_folders.find(*id); found != holding_folders.end()) return found->second;
    }
  }
  return std::optional<std::filesystem::path>();
}

}  // namespace tovrin_git::submodules

namespace tovrin_git {

using submodules::Checkout;
using submodules::Submodule;

// Maps each submodule path in the index to its commit. A conflicted path has no stage 0 entry, so
// it is kept with an empty commit, which change_submodule reports as an unresolved conflict.
Result<std::map<std::filesystem::path, std::optional<history::ObjectId>>> Repository::indexed_submodules(
    const Cancellation& cancel) const {
  auto output = run_checked({"--no-optional-locks", "ls-files", "--stage", "-z"}, "read registered submodules", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  std::map<std::filesystem::path, std::optional<history::ObjectId>> registered;
  for (std::string_view record : history::nul_fields(*output)) {
    if (record.empty()) continue;
    // A record is mode, object id and stage separated by spaces, then a tab and the path. Cutting
    // at the first tab lets the path itself contain spaces or further tabs.
    const std::size_t tab = record.find('\t');
    const std::string_view header = record.substr(0, tab);
    const std::size_t mode_end = header.find(' ');
    const std::string_view mode = header.substr(0, mode_end);
    // Git gives submodule entries the mode 160000. Other records are skipped before their
    // remaining fields are parsed.
    if (mode.size() != 6 || mode != "160000") continue;
    if (mode_end == std::string_view::npos) return std::unexpected(Error::invalid_output("submodule object id"));
    const std::string_view after_mode = header.substr(mode_end + 1);
    const std::size_t id_end = after_mode.find(' ');
    if (id_end == std::string_view::npos) return std::unexpected(Error::invalid_output("submodule index stage"));
    const std::string_view id = after_mode.substr(0, id_end);
    const std::string_view after_id = after_mode.substr(id_end + 1);
    const std::string_view stage = after_id.substr(0, after_id.find(' '));
    if (tab == std::string_view::npos) return std::unexpected(Error::invalid_output("submodule path"));
    auto path = working_tree::decode_path(record.substr(tab + 1));
    if (!path) return std::unexpected(std::move(path).error());
    std::optional<history::ObjectId> commit;
    if (stage == "0") {
      if (!tovrin_base::is_valid_utf8(id)) return std::unexpected(Error::invalid_output("submodule object id"));
      auto parsed = history::ObjectId::from_str(id);
      if (!parsed) return std::unexpected(std::move(parsed).error());
      commit = std::move(*parsed);
    }
    // The stages of a conflicted path arrive as separate records under one key. Each of them
    // carries an empty commit, so overwriting loses nothing.
    registered.insert_or_assign(std::move(*path), std::move(commit));
  }
  return registered;
}

Result<std::optional<Repository>> Repository::open_initialized_submodule(const std::filesystem::path& path,
                                                                         const Cancellation& cancel) const {
  auto checked = working_tree::checked_path(path);
  if (!checked) return std::unexpected(std::move(checked).error());
  const std::filesystem::path folder = top_level_ / path;
  struct stat entry {};
  // A submodule's .git may be a file or a directory, and lstat accepts both. Any failure here
  // counts as not initialized and gives an empty optional, not an error.
  if (::lstat((folder / ".git").c_str(), &entry) != 0) return std::optional<Repository>();
  std::error_code error;
  const std::filesystem::path canonical_folder = std::filesystem::canonical(folder, error);
  if (error) return std::unexpected(Error::io(error));
  const std::filesystem::path canonical_top = std::filesystem::canonical(top_level_, error);
  if (error) return std::unexpected(Error::io(error));
  // Both paths have their symlinks resolved first, because a component that links out of the
  // worktree would still look as if it lay under the top level.
  if (!submodules::at_or_under(canonical_folder, canonical_top)) return std::unexpected(Error::invalid_submodule());
  auto opened = Repository::open(git_, folder, cancel);
  if (!opened) return std::unexpected(std::move(opened).error());
  const std::filesystem::path opened_top = std::filesystem::canonical(opened->top_level_, error);
  if (error) return std::unexpected(Error::io(error));
  // Git searches upwards when a .git directory is not a repository, so opening the folder could
  // end at the parent. The opened top level must therefore be this very folder, and its git
  // directory must differ from the parent's.
  if (opened_top != canonical_folder || is_same_folder(opened->git_dir_, git_dir_)) {
    return std::unexpected(Error::invalid_submodule());
  }
  return std::optional<Repository>(std::move(*opened));
}

// Walks the checkouts depth first with an explicit stack and lists a parent before its children.
// The result starts with this repository under an empty path, and nested paths are relative to it,
// such as "libs/a/deps/b".
Result<std::vector<Checkout>> Repository::initialized_submodule_checkouts(const Cancellation& cancel) const {
  std::vector<Checkout> stack{Checkout{*this, {}}};
  std::vector<std::filesystem::path> visited;
  std::vector<Checkout> result;
  while (!stack.empty()) {
    Checkout current = std::move(stack.back());
    stack.pop_back();
    for (const std::filesystem::path& seen : visited) {
      // Meeting a git directory twice means that two checkouts share a repository or form a cycle.
      // Failing here also keeps the walk from running forever.
      if (is_same_folder(seen, current.repository.git_dir_)) return std::unexpected(Error::invalid_submodule());
    }
    visited.push_back(current.repository.git_dir_);
    auto registered = current.repository.indexed_submodules(cancel);
    if (!registered) return std::unexpected(std::move(registered).error());
    // The stack pops the last item first, so pushing in reverse order visits the submodules in the
    // map's path order.
    for (auto entry = registered->rbegin(); entry != registered->rend(); ++entry) {
      auto nested = current.repository.open_initialized_submodule(entry->first, cancel);
      if (!nested) return std::unexpected(std::move(nested).error());
      if (*nested) stack.push_back(Checkout{std::move(**nested), submodules::joined(current.path, entry->first)});
    }
    result.push_back(std::move(current));
  }
  return result;
}

Result<std::vector<working_tree::Change>> Repository::worktree_changes_including_submodules(
    const Cancellation& cancel) const {
  auto checkouts = initialized_submodule_checkouts(cancel);
  if (!checkouts) return std::unexpected(std::move(checkouts).error());
  std::vector<working_tree::Change> changes;
  for (const Checkout& checkout : *checkouts) {
    // With submodules not ignored, a parent also reports a submodule whose content changed, so one
    // nested edit can appear both at its own path and at that of its submodule.
    auto status = checkout.repository.read_status("--ignore-submodules=none", cancel);
    if (!status) return std::unexpected(std::move(status).error());
    for (working_tree::Change& change : status->changes) {
      // Status paths are relative to their own checkout. For a checkout at "libs/a", a change to
      // "src/x.c" becomes "libs/a/src/x.c".
      change.path = submodules::joined(checkout.path, change.path);
      if (change.original_path) change.original_path = submodules::joined(checkout.path, *change.original_path);
      changes.push_back(std::move(change));
    }
  }
  return changes;
}

Result<std::vector<Submodule>> Repository::submodules(const Cancellation& cancel) const {
  auto registered = indexed_submodules(cancel);
  if (!registered) return std::unexpected(std::move(registered).error());
  std::vector<Submodule> listed;
  for (auto& [path, commit] : *registered) {
    // These defaults stay for a submodule that is not checked out, so a false dirty flag tells
    // something only when head is set.
    Submodule submodule{path, commit, std::nullopt, false};
    auto checkout = open_initialized_submodule(path, cancel);
    if (!checkout) return std::unexpected(std::move(checkout).error());
    if (*checkout) {
      auto head = (*checkout)->resolve_commit("HEAD", cancel);
      // A checkout whose HEAD does not resolve fails the whole listing, so the operations that
      // compare against the listing fail too.
      if (!head) return std::unexpected(std::move(head).error());
      submodule.head = std::move(*head);
      // Changes at nested levels count as well, so an edit in a submodule's own submodule makes
      // the outer one dirty.
      auto changes = (*checkout)->worktree_changes_including_submodules(cancel);
      if (!changes) return std::unexpected(std::move(changes).error());
      submodule.dirty = !changes->empty();
    }
    listed.push_back(std::move(submodule));
  }
  return listed;
}

// Succeeds only when there is nothing on disk that a removal would lose: no operation in progress
// and no changed, untracked or ignored files, here or in nested checkouts.
Result<void> Repository::ensure_submodule_checkout_removable(const Cancellation& cancel) const {
  if (operation()) return std::unexpected(Error::dirty_submodule());
  // Ignored and untracked files are requested too, and porcelain v2 without branch headers prints
  // nothing for an unchanged tree, so any output at all is a reason to refuse.
  auto output = run_checked({"--no-optional-locks", "status", "--porcelain=v2", "-z", "--untracked-files=all",
                             "--ignore-submodules=none", "--ignored=matching"},
                            "check submodule worktree changes", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (!output->empty()) return std::unexpected(Error::dirty_submodule());
  auto registered = indexed_submodules(cancel);
  if (!registered) return std::unexpected(std::move(registered).error());
  // A parent's status does not reveal ignored files inside a submodule, so each opened one has to
  // run the same check itself.
  for (const auto& entry : *registered) {
    auto nested = open_initialized_submodule(entry.first, cancel);
    if (!nested) return std::unexpected(std::move(nested).error());
    if (!*nested) continue;
    if (auto clean = (*nested)->ensure_submodule_checkout_removable(cancel); !clean) return clean;
  }
  return {};
}

Result<void> Repository::add_submodule(std::string_view url, const std::filesystem::path& path,
                                       const Cancellation& cancel) const {
  if (auto checked = working_tree::checked_path(path); !checked) return std::unexpected(std::move(checked).error());
  // The explicit length 3 keeps the leading NUL in the set; built from the literal alone, the view
  // would end at that NUL and match nothing.
  if (tovrin_base::trim_white_space(url).empty() ||
      url.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return std::unexpected(Error::invalid_remote_url());
  }
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (operation()) return std::unexpected(Error::operation_in_progress());
  // The double dash keeps a URL or path that begins with a dash from being read as an option.
  auto ran = network_run("add submodule",
                         {"--no-literal-pathspecs", "submodule", "add", "--", std::string(url), path.native()}, {},
                         process::Git::BatchMode::No, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

namespace {

// Looks for an entry equal to the caller's snapshot in a fresh listing. If the submodule's state
// has moved on since the caller read it, no entry matches and the change stops.
Result<void> require_listed(const Repository& repository, const Submodule& submodule, const Cancellation& cancel) {
  auto listed = repository.submodules(cancel);
  if (!listed) return std::unexpected(std::move(listed).error());
  if (std::find(listed->begin(), listed->end(), submodule) == listed->end()) {
    return std::unexpected(Error::changed_since_preview());
  }
  return {};
}

}  // namespace

Result<void> Repository::change_submodule(const Submodule& submodule, submodules::SubmoduleChange change,
                                          const Cancellation& cancel) const {
  if (auto checked = working_tree::checked_path(submodule.path); !checked) {
    return std::unexpected(std::move(checked).error());
  }
  // An empty commit marks a conflicted index entry with no single commit to check out. Sync and
  // Deinit are refused in that state as well.
  if (!submodule.commit) return std::unexpected(Error::unresolved_conflicts());
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (operation()) return std::unexpected(Error::operation_in_progress());
  // Comes after the locks, so that no other holder of these locks can alter the submodule between
  // the comparison and the git command.
  if (auto listed = require_listed(*this, submodule, cancel); !listed) return listed;
  // Literal pathspecs are switched off for the submodule commands, so this prefix is what keeps
  // characters such as * or [ in a path from matching other submodules.
  const std::string pathspec = ":(literal)" + submodule.path.native();

  switch (change) {
    case submodules::SubmoduleChange::Update: {
      // The snapshot has just matched a fresh listing, so the caller's flag describes the present
      // worktree.
      if (submodule.dirty) return std::unexpected(Error::dirty_submodule());
      if (submodule.head) {
        auto checkout = open_initialized_submodule(submodule.path, cancel);
        if (!checkout) return std::unexpected(std::move(checkout).error());
        if (*checkout) {
          auto checked = (*checkout)->check_ignored_files_before_update(*submodule.commit, cancel);
          if (!checked) return std::unexpected(std::move(checked).error());
          // True means that ignored files exist, and the check may then have spent time fetching,
          // so the listing is compared once more before git touches the worktree. With false the
          // check returned before any fetch.
          if (*checked) {
            if (auto again = require_listed(*this, submodule, cancel); !again) return again;
          }
        }
      }
      // The --checkout option overrides a configured merge or rebase mode, so the submodule ends
      // at the recorded commit, the same target that the check above examined.
      auto ran = network_run("update and initialize nested submodules",
                             {"--no-literal-pathspecs", "submodule", "update", "--init", "--checkout", "--recursive",
                              "--", pathspec},
                             {}, process::Git::BatchMode::No, cancel);
      if (!ran) return std::unexpected(std::move(ran).error());
      return {};
    }
    case submodules::SubmoduleChange::Sync: {
      auto ran = run_checked({"--no-literal-pathspecs", "submodule", "sync", "--recursive", "--", pathspec},
                             "synchronize submodule URLs", cancel);
      if (!ran) return std::unexpected(std::move(ran).error());
      return {};
    }
    case submodules::SubmoduleChange::Deinit: {
      if (submodule.head) {
        auto checkout = open_initialized_submodule(submodule.path, cancel);
        if (!checkout) return std::unexpected(std::move(checkout).error());
        if (*checkout) {
          if (auto clean = (*checkout)->ensure_submodule_checkout_removable(cancel); !clean) return clean;
        }
      }
      // No --force is passed, so git's own refusal to discard local modifications still applies
      // after the check above, which also covers ignored files.
      auto ran = run_checked({"--no-literal-pathspecs", "submodule", "deinit", "--", pathspec},
                             "deinitialize submodule checkout", cancel);
      if (!ran) return std::unexpected(std::move(ran).error());
      return {};
    }
  }
  return {};
}

namespace {

// One checkout still to be examined. The path is relative to the repository where the check began,
// and target is the id of the commit that the update would check out there.
struct WorkItem {
  Repository repository;
  std::filesystem::path path;
  std::string target;
};

// A resolve failure that means git does not know the commit (as opposed to not running at all).
bool unknown_commit(const Error& error) { return error.kind() == Error::Kind::Command; }

// Makes the target commit available locally in up to two steps. It first fetches what the remote
// is configured to give, and if the commit is still unknown it asks for it by id, which is needed
// when no fetched ref reaches it.
Result<void> fetch_for_update(const Repository& repository, const std::string& target, const Cancellation& cancel) {
  // Stays in use when HEAD is detached, as it usually is in a submodule, or when the branch has no
  // remote configured.
  std::string remote = "origin";
  auto branch = repository.current_branch(cancel);
  if (branch) {
    auto configured =
        repository.config_value("branch." + branch->short_name + ".remote", "read submodule update remote", cancel);
    if (!configured) return std::unexpected(std::move(configured).error());
    if (*configured) remote = std::move(**configured);
  } else if (branch.error().kind() != Error::Kind::DetachedHead) {
    return std::unexpected(std::move(branch).error());
  }
  // These options keep side effects small: no extra tags, no nested fetches, no rewritten
  // FETCH_HEAD and no pruned refs. The remote must stay last, because the target is appended after
  // it as the refspec for the second fetch.
  process::Arguments arguments = {"fetch", "--no-tags", "--no-recurse-submodules", "--no-write-fetch-head",
                                  "--no-prune", "--", remote};
  auto fetched = repository.network_run("fetch submodule references for update check", arguments, {},
                                        process::Git::BatchMode::No, cancel);
  if (!fetched) return std::unexpected(std::move(fetched).error());
  auto resolved = repository.resolve_commit(target, cancel);
  if (resolved) return {};
  // Only an error that means an unknown commit leads to the second fetch; other failures would not
  // be cured by it and are returned.
  if (!unknown_commit(resolved.error())) return std::unexpected(std::move(resolved).error());
  arguments.push_back(target);
  auto by_id = repository.network_run("fetch the submodule update commit", std::move(arguments), {},
                                      process::Git::BatchMode::No, cancel);
  if (!by_id) return std::unexpected(std::move(by_id).error());
  return {};
}

}  // namespace

// Returns false when no checkout holds ignored files, true when some exist but no collision was
// found, and an error naming the file otherwise. The keys of the ignored map are checkout paths
// relative to this repository. The walk then compares HEAD with the target at each level and
// follows the submodules that the target tree records.
Result<bool> Repository::check_ignored_files_before_update(const history::ObjectId& target,
                                                           const Cancellation& cancel) const {
  auto checkouts = initialized_submodule_checkouts(cancel);
  if (!checkouts) return std::unexpected(std::move(checkouts).error());
  std::map<std::filesystem::path, std::vector<std::filesystem::path>> ignored;
  for (const Checkout& checkout : *checkouts) {
    auto paths = checkout.repository.ignored_worktree_paths(cancel);
    if (!paths) return std::unexpected(std::move(paths).error());
    if (!paths->empty()) ignored.emplace(checkout.path, std::move(*paths));
  }
  if (ignored.empty()) return false;

  std::vector<WorkItem> stack{{*this, {}, target.text()}};
  while (!stack.empty()) {
    WorkItem item = std::move(stack.back());
    stack.pop_back();
    const Repository& repository = item.repository;
    auto head = repository.resolve_commit("HEAD", cancel);
    if (!head) return std::unexpected(std::move(head).error());
    // With HEAD already at the target no file arrives at this level, but a nested checkout can
    // still differ from what the tree records, so only the diff is skipped.
    if (head->text() != item.target) {
      auto known = repository.resolve_commit(item.target, cancel);
      if (!known) {
        if (!unknown_commit(known.error())) return std::unexpected(std::move(known).error());
        if (auto fetched = fetch_for_update(repository, item.target, cancel); !fetched) {
          return std::unexpected(std::move(fetched).error());
        }
      }
      // Paths that are merely modified are already tracked in HEAD, so the filter keeps those
      // added or changed in type. Without rename detection a moved file counts as an addition, and
      // its new path is listed too.
      auto added = repository.run_checked({"diff-tree", "--no-commit-id", "--name-only", "--no-renames",
                                           "--diff-filter=AT", "--ignore-submodules=none", "-r", "-z", head->text(),
                                           item.target},
                                          "read new and replaced paths in the submodule update", cancel);
      if (!added) return std::unexpected(std::move(added).error());
      if (!added->empty()) {
        std::vector<std::filesystem::path> protected_paths;
        // Gathers the ignored files of this checkout and of those below it, rewritten relative to
        // this repository. For the item "a" and a checkout at "a/b" holding "x.o", the protected
        // path is "b/x.o", so a new file at "b" is caught as well.
        for (const auto& [path, files] : ignored) {
          if (!submodules::at_or_under(path, item.path)) continue;
          const std::filesystem::path inside = submodules::relative_to(path, item.path);
          for (const std::filesystem::path& file : files) protected_paths.push_back(submodules::joined(inside, file));
        }
        auto collision = submodules::find_path_collision(repository.top_level(), protected_paths, *added, cancel);
        if (!collision) return std::unexpected(std::move(collision).error());
        if (*collision) return std::unexpected(Error::ignored_submodule_update_conflict(repository.top_level() / **collision));
      }
    }

    bool nested_ignored = false;
    for (const auto& entry : ignored) {
      // Only ignored files strictly below this level justify going down; those of the level itself
      // matter to the diff alone.
      if (entry.first != item.path && submodules::at_or_under(entry.first, item.path)) nested_ignored = true;
    }
    if (!nested_ignored) continue;
    // Nested targets come from the target commit's tree and not from the present index, because
    // the recursive update checks out what the new commit records.
    auto tree = repository.run_checked({"ls-tree", "-r", "-z", item.target}, "read target submodule tree", cancel);
    if (!tree) return std::unexpected(std::move(tree).error());
    constexpr std::string_view gitlink = "160000 commit ";
    for (std::string_view record : history::nul_fields(*tree)) {
      if (!record.starts_with(gitlink)) continue;
      // After the mode and type the record holds the id, a tab and the path, so rest begins at the
      // id.
      const std::string_view rest = record.substr(gitlink.size());
      const std::size_t tab = rest.find('\t');
      if (tab == std::string_view::npos) return std::unexpected(Error::invalid_output("submodule target path"));
      auto path = working_tree::decode_path(rest.substr(tab + 1));
      if (!path) return std::unexpected(std::move(path).error());
      const std::filesystem::path child = submodules::joined(item.path, *path);
      bool has_ignored = false;
      // Submodules with no ignored files at or below them are dropped here, before any repository
      // is opened or fetched for them.
      for (const auto& entry : ignored) has_ignored = has_ignored || submodules::at_or_under(entry.first, child);
      if (!has_ignored) continue;
      auto opened = repository.open_initialized_submodule(*path, cancel);
      if (!opened) return std::unexpected(std::move(opened).error());
      if (!*opened) continue;
      const std::string_view id = rest.substr(0, tab);
      if (!tovrin_base::is_valid_utf8(id)) return std::unexpected(Error::invalid_output("submodule target commit"));
      auto parsed = history::ObjectId::from_str(id);
      if (!parsed) return std::unexpected(std::move(parsed).error());
      stack.push_back(WorkItem{std::move(**opened), child, parsed->text()});
    }
  }
  return true;
}

}  // namespace tovrin_git
