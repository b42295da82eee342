#pragma once

#include "tovrin-git/error.h"
#include "tovrin-git/history.h"
#include "tovrin-git/process/git.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/working_tree.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Staging, discarding and committing in one worktree, and the identity a user picks for a commit
// or a tag. The destructive operations take the state the user reviewed (an IndexSnapshot or a
// DiscardPreview), read it again under the write lock and refuse with ChangedSincePreview when
// anything differs. The Repository methods are declared in repository.h.
namespace tovrin_git::mutations {

// An author and committer identity that git accepts: both texts trimmed, a name without angle
// brackets or line breaks, an address with one inner "@" and no white space.
class GitIdentity {
 public:
  [[nodiscard]] static Result<GitIdentity> new_(std::string_view name, std::string_view email);

  const std::string& name() const { return name_; }
  const std::string& email() const { return email_; }
  friend bool operator==(const GitIdentity&, const GitIdentity&) = default;

 private:
  GitIdentity(std::string name, std::string email) : name_(std::move(name)), email_(std::move(email)) {}
  std::string name_;
  std::string email_;
};

// The index and HEAD of one worktree at one moment. `entries` is git's raw index listing, never
// parsed: any byte of difference counts.
struct IndexSnapshot {
  Head head;
  std::filesystem::path git_dir;
  std::string entries;

  friend bool operator==(const IndexSnapshot&, const IndexSnapshot&) = default;
};

// What a discard would throw away, as shown to the user.
struct DiscardPreview {
  IndexSnapshot snapshot;
  working_tree::Change change;                  // untracked and unmerged flags false
  std::string diff;                             // the unstaged diff at preview time
};

struct CommitMessage {
  std::string title;
  std::string body;
  bool amend = false;
};

// Appends the pathspecs of a change ("." for none): its path, and for a rename on the chosen side
// its previous path too. `unstaged_side` picks the side whose kind is looked at. InvalidPath for a
// path that is not a plain repository-relative name.
[[nodiscard]] Result<void> append_paths(process::Arguments& arguments, const working_tree::Change* change,
                                        bool unstaged_side);

// The environment that makes git use `identity` for a commit (author too unless amending) or a
// tag (`author` false).
process::Environment identity_environment(const GitIdentity& identity, bool author);

}  // namespace tovrin_git::mutations
