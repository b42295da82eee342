#pragma once

#include "tovrin-git/history.h"
#include "tovrin-git/line_counts.h"
#include "tovrin-git/recovery.h"
#include "tovrin-git/working_tree.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a session worktree changed against its base branch: the changed files with their kinds
// and line counts, the uncommitted entries, the base it was measured from, and a fingerprint of
// the current contents of every changed file, so that a review can tell whether what it showed
// is still what is there. Nothing is written. The Repository methods (session_changes,
// is_ancestor, common_commit) are declared in repository.h.
namespace tovrin_git::session_changes {

// How the base was resolved; the values are stored as one byte.
enum class BaseState : std::uint8_t { Local = 0, Remote = 1, Unset = 2, Missing = 3, Unrelated = 4, Shallow = 5, Own = 6 };

struct SessionFile {
  std::optional<line_counts::LineCount> lines;  // none when not counted
  std::filesystem::path path;
  std::optional<std::filesystem::path> previous_path;   // the source of a rename or copy
  working_tree::ChangeKind kind = working_tree::ChangeKind::Value::Unchanged;
  bool untracked = false;
  bool conflicted = false;

  friend bool operator==(const SessionFile&, const SessionFile&) = default;
};

struct SessionCommit {
  history::Commit commit;
  bool pushed = false;

  friend bool operator==(const SessionCommit&, const SessionCommit&) = default;
};

// Read so far: the files, the uncommitted entries, the fingerprint, the branch, HEAD, the base
// (name, state, commit, whether it moved on), the remote and its default branch, the operation.
// The session's commits and their counts, the remote branch with ahead and behind, not_fetched,
// and the reflog check behind merged_local, merged_remote, merge_point_unknown and most of
// history_unclear keep their empty values until the history part is read.
struct SessionChanges {
  std::vector<SessionFile> files;               // base against the working tree, sorted by path
  std::vector<working_tree::Change> uncommitted;  // the status entries read at the start
  std::vector<SessionCommit> commits;           // the session's own commits, newest first
  std::string contents;                         // "2:" and the SHA-256 of the files' current contents
  std::optional<std::string> branch;            // none when HEAD is detached
  std::optional<std::string> head;              // none before the first commit
  std::optional<std::string> base_branch;       // the local branch name of the base
  std::optional<std::string> base_commit;       // the commit the files are measured from
  std::optional<std::string> remote;            // "origin" when it exists, else the first remote
  std::optional<std::string> remote_branch;     // "{remote}/{branch}" compared with HEAD
  std::uint64_t ahead = 0;
  std::uint64_t behind = 0;
  std::optional<std::string> default_branch;    // announced by a remote's HEAD
  std::uint64_t commit_count = 0;
  std::uint64_t unpushed_count = 0;
  bool merge_point_unknown = false;
  bool base_moved = false;                      // the base tip is not in HEAD
  bool not_fetched = false;
  bool merged_local = false;
  bool merged_remote = false;
  bool history_unclear = false;
  std::optional<recovery::Operation> operation;
  BaseState base_state = BaseState::Unset;
};

// One reference under "refs/heads/" or "refs/remotes/": its full name and, when symbolic, the
// full name it points at.
struct StoredReference {
  std::string name;
  std::optional<std::string> target;
};

struct BaseReferences {
  std::string branch;                           // the local branch name of the base
  std::optional<std::string> local;             // "refs/heads/{branch}" when it exists
  std::optional<std::string> remote;            // a full name under "refs/remotes/" when one exists
};

// The remotes with "origin" first, then the others in their listed order.
std::vector<std::string> in_order(const std::vector<std::string>& remotes);
// The local branch name a base names: itself when it is a local branch, else the shortest
// remainder after "{remote}/" (the first remote in listed order on a tie), else itself.
std::string branch_of(std::string_view base, const std::vector<StoredReference>& references,
                      const std::vector<std::string>& remotes);
// None when the base is neither a local nor a remote-tracking branch.
std::optional<BaseReferences> find_base(std::string_view base, const std::vector<StoredReference>& references,
                                        const std::vector<std::string>& remotes);
// The branch a remote's "refs/remotes/{r}/HEAD" points at, of the first remote in `in_order`
// that has one.
std::optional<std::string> default_branch(const std::vector<std::string>& remotes,
                                          const std::vector<StoredReference>& references);

}  // namespace tovrin_git::session_changes
