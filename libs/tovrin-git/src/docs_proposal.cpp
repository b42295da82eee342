/*
 * Moves a reviewed change of the docs folder onto the branch of another worktree of the same
 * repository. apply_docs_proposal takes the locks, compares branches and contents with the
 * proposal, commits open changes, rebases if the target has commits of its own, and moves the
 * target by fast-forward only. When the rebase conflicts, bring_in instead leaves the work as
 * uncommitted changes on top of the target's commit. Paths are tested with is_docs_path twice,
 * before the commit and again on the result.
 */
#include "tovrin-git/docs_proposal.h"

#include "tovrin-git/recovery.h"
#include "tovrin-git/remotes.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/session_changes.h"
#include "tovrin-git/write_lock.h"
#include "text.h"

#include "tovrin-base/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace tovrin_git::docs_proposal {

// Wants a relative path with docs first and at least one component below it: "docs/a.md" ends with
// index 2 and passes, while "docs" and "docs/" end with 1 and do not. Dot components are refused
// at any depth, so "docs/../x" does not pass by its beginning.
bool is_docs_path(const std::filesystem::path& path) {
  if (path.has_root_name() || path.has_root_directory()) return false;
  std::size_t index = 0;
  for (auto component = path.begin(); component != path.end(); ++component, ++index) {
    const std::string& name = component->native();
    // A trailing separator gives one empty last element; it names nothing.
    if (name.empty() && std::next(component) == path.end()) break;
    if (name.empty() || name == "." || name == "..") return false;
    if (index == 0 && name != "docs") return false;
  }
  return index >= 2;
}

// A rename counts with both its paths, so a file moved into docs from elsewhere is reported by its
// old place. Each path appears once, in the order first met.
std::vector<std::filesystem::path> outside_docs(const session_changes::SessionChanges& changes) {
  std::vector<std::filesystem::path> outside;
  auto keep = [&](const std::filesystem::path& path) {
    if (is_docs_path(path)) return;
    if (std::find(outside.begin(), outside.end(), path) == outside.end()) outside.push_back(path);
  };
  for (const session_changes::SessionFile& file : changes.files) {
    keep(file.path);
    if (file.previous_path) keep(*file.previous_path);
  }
  for (const working_tree::Change& change : changes.uncommitted) {
    keep(change.path);
    if (change.original_path) keep(*change.original_path);
  }
  return outside;
}

namespace {

// The first five paths and, when there are more, "+" and how many more.
std::string outside_text(const std::vector<std::filesystem::path>& paths) {
  std::string text;
  const std::size_t shown = std::min<std::size_t>(paths.size(), 5);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += ", ";
    text += text::lossy_utf8(paths[i].native());
  }
  // Seven paths give the first five and then ", +2".
  if (paths.size() > shown) text += fmt::format(", +{}", paths.size() - shown);
  return text;
}

// Expects a title that is already trimmed, so a blank one arrives empty. The title must be a
// single line; the message may have several, but no zero byte, which would end the argument passed
// to git.
Result<void> valid_message(std::string_view title, std::string_view message) {
  if (title.empty() || title.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos ||
      message.find('\0') != std::string_view::npos) {
    return std::unexpected(Error::invalid_commit_message());
  }
  return {};
}

void remove_squash_message(const Repository& repository) {
  std::error_code ignored;
  // Git would offer a leftover SQUASH_MSG as the text of the next commit. A file that is absent or
  // cannot be removed does not matter to the caller, so the error is dropped.
  std::filesystem::remove(repository.git_dir() / "SQUASH_MSG", ignored);
}

}  // namespace

}  // namespace tovrin_git::docs_proposal

namespace tovrin_git {

using docs_proposal::DocsApplied;
using docs_proposal::DocsProposal;

// On success the branch and HEAD stand at target_head, and the work of own_head lies in the folder
// as uncommitted changes, conflict markers included. The steps run on a detached HEAD, so the
// branch itself stays put until update-ref; own_head must be the commit it points to.
Result<void> Repository::bring_in(std::string_view branch, const history::ObjectId& own_head,
                                  const history::ObjectId& target_head, const Cancellation& cancel) const {
  const std::string reference = "refs/heads/" + std::string(branch);
  auto rebuild = [&]() -> Result<void> {
    if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
    if (auto checkout = run_checked({"checkout", "--quiet", "--detach", target_head.text()}, "checkout", cancel); !checkout) {
      return std::unexpected(std::move(checkout).error());
    }
    if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
    // --squash merges the contents without recording a merge in progress, so the result is left as
    // plain changes.
    auto merge = git_.run_with_env(top_level_, {"merge", "--squash", "--no-commit", own_head.text()}, {}, cancel);
    if (!merge) return std::unexpected(std::move(merge).error());
    if (!merge->status.success()) {
      if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
      auto unmerged = run_checked({"diff", "--name-only", "--diff-filter=U", "-z"}, "diff", cancel);
      if (!unmerged) return std::unexpected(std::move(unmerged).error());
      // Unmerged paths are the conflict this step exists for; anything else is a failed merge.
      if (unmerged->find_first_not_of('\0') == std::string::npos) {
        return std::unexpected(std::move(*merge).checked("merge").error());
      }
    }
    if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
    // Resets the index but not the files: the unmerged entries go, and the merged text with its
    // markers stays.
    if (auto reset = run_checked({"reset", "--quiet"}, "reset", cancel); !reset) return std::unexpected(std::move(reset).error());
    if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
    // The last argument is the expected old value. Git moves the branch only if it still points to
    // own_head, so a commit added meanwhile is not lost.
    auto moved = run_checked({"update-ref", reference, target_head.text(), own_head.text()}, "update-ref", cancel);
    if (!moved) return std::unexpected(std::move(moved).error());
    return {};
  };
  // The undo gets a fresh Cancellation, because a cancelled one may be the very reason why rebuild
  // failed.
  if (auto rebuilt = rebuild(); !rebuilt) {
    // Back on the branch as it was; the outcome of the undo cannot change the answer.
    (void)git_.run_with_env(top_level_, {"checkout", "--quiet", "--force", std::string(branch)}, {}, Cancellation{});
    docs_proposal::remove_squash_message(*this);
    return rebuilt;
  }
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  // Only HEAD is rewritten, not the files, which a checkout could touch. The branch and the
  // detached HEAD already name the same commit.
  auto attached = run_checked({"symbolic-ref", "HEAD", reference}, "symbolic-ref", cancel);
  if (!attached) return std::unexpected(std::move(attached).error());
  docs_proposal::remove_squash_message(*this);
  return {};
}

// The checks come before the first write. After that not every step is undone: a commit made here
// stays on the proposal's branch when the fast-forward is refused. The result holds the new head
// of the target and tells whether a commit and a rebase were made.
Result<DocsApplied> Repository::apply_docs_proposal(const DocsProposal& proposal, const Cancellation& cancel) const {
  const std::string title(tovrin_base::trim_white_space(proposal.title));
  if (auto valid = docs_proposal::valid_message(title, proposal.message); !valid) {
    return std::unexpected(std::move(valid).error());
  }

  auto target = open_worktree(git_, proposal.target_worktree, cancel);
  if (!target) return std::unexpected(std::move(target).error());
  // The same common folder means the same repository, and a different git folder means another
  // worktree. With its own worktree as target, the method would ask for the same worktree lock
  // twice.
  if (!is_same_folder(target->common_dir(), common_dir_) || is_same_folder(target->git_dir(), git_dir_)) {
    return std::unexpected(Error::not_worktree(proposal.target_worktree));
  }

  using write_lock::Resource;
  // The order is repository, own worktree, target worktree. All three locks are held until the
  // method returns, and the checks follow them so that their answers still hold for the writes
  // among callers that take these locks.
  auto repository_lock = write_lock::wait_lock(write_lock::resource_lock({Resource::Kind::Repository, common_dir_}), cancel);
  if (!repository_lock) return std::unexpected(std::move(repository_lock).error());
  auto own_lock = write_lock::wait_lock(write_lock::resource_lock({Resource::Kind::Worktree, git_dir_}), cancel);
  if (!own_lock) return std::unexpected(std::move(own_lock).error());
  auto target_lock =
      write_lock::wait_lock(write_lock::resource_lock({Resource::Kind::Worktree, target->git_dir()}), cancel);
  if (!target_lock) return std::unexpected(std::move(target_lock).error());

  if (auto verified = verify_worktree(cancel); !verified) return std::unexpected(std::move(verified).error());
  if (auto verified = target->verify_worktree(cancel); !verified) return std::unexpected(std::move(verified).error());
  // A merge or rebase left open in either worktree would collide with the ones started below.
  if (operation() || target->operation()) return std::unexpected(Error::operation_in_progress());

  auto own_branch = current_branch(cancel);
  if (!own_branch) return std::unexpected(std::move(own_branch).error());
  if (own_branch->short_name != proposal.branch) return std::unexpected(Error::changed_since_preview());
  auto target_branch = target->current_branch(cancel);
  // A target branch that cannot be read gets the same answer as a different branch.
  if (!target_branch || target_branch->short_name != proposal.target_branch) {
    return std::unexpected(Error::docs_proposal_target_moved(proposal.target_branch));
  }

  auto changes = session_changes(proposal.target_branch, 1, cancel);
  if (!changes) return std::unexpected(std::move(changes).error());
  if (changes->files.empty() && changes->uncommitted.empty()) return std::unexpected(Error::docs_proposal_empty());
  // Compares the present contents with those recorded at the review, so an edit made afterwards
  // stops the proposal here.
  if (changes->contents != proposal.reviewed) return std::unexpected(Error::docs_proposal_not_reviewed());
  if (auto outside = docs_proposal::outside_docs(*changes); !outside.empty()) {
    return std::unexpected(Error::docs_proposal_outside(docs_proposal::outside_text(outside)));
  }

  // Nothing has been written up to here.
  const bool committed = !changes->uncommitted.empty();
  if (committed) {
    // Kept as the point to return to if a hook alters the commit.
    auto before = resolve_commit("HEAD", cancel);
    if (!before) return std::unexpected(std::move(before).error());
    if (auto added = run_checked({"add", "-A", "--", "docs"}, "add", cancel); !added) {
      return std::unexpected(std::move(added).error());
    }
    // Records the staged contents as a tree before any hook of the commit runs. A tree id follows
    // from its contents, so equal ids below mean that the commit holds exactly what was staged.
    auto staged = run_checked({"write-tree"}, "write-tree", cancel);
    if (!staged) return std::unexpected(std::move(staged).error());
    // With verbatim cleanup git keeps lines that begin with "#". A second -m becomes a paragraph
    // of its own, after a blank line.
    process::Arguments commit = {"commit", "--quiet", "--cleanup=verbatim", "-m", title};
    if (!tovrin_base::trim_white_space(proposal.message).empty()) {
      commit.insert(commit.end(), {"-m", proposal.message});
    }
    if (auto made = run_checked(std::move(commit), "commit", cancel); !made) return std::unexpected(std::move(made).error());
    auto tree = run_checked({"rev-parse", "HEAD^{tree}"}, "rev-parse", cancel);
    if (!tree) return std::unexpected(std::move(tree).error());
    // A hook that changes what was staged would publish something nobody reviewed.
    if (text::trim_ascii(*staged) != text::trim_ascii(*tree)) {
      // A mixed reset takes back the commit and the staging but leaves the files as they are, so
      // no work is lost.
      auto reset = run_checked({"reset", "--quiet", "--mixed", before->text()}, "reset", cancel);
      if (!reset) return std::unexpected(std::move(reset).error());
      return std::unexpected(Error::docs_proposal_hook_changed());
    }
  }

  const std::string target_reference = "refs/heads/" + proposal.target_branch;
  // Read after the commit above and so includes it. The resets below return to this point, and
  // bring_in needs it as the old value of the branch.
  auto proposal_before = resolve_commit("HEAD", cancel);
  if (!proposal_before) return std::unexpected(std::move(proposal_before).error());
  auto target_head = target->resolve_commit("HEAD", cancel);
  if (!target_head) return std::unexpected(std::move(target_head).error());
  // If the target's head is already part of this history, a fast-forward is possible as things
  // stand. If the target is at B and the proposal adds C on top of B, there is no rebase; if the
  // target has gone on from B to D, there is one.
  auto contained = is_ancestor(target_head->text(), "HEAD", cancel);
  if (!contained) return std::unexpected(std::move(contained).error());

  const bool rebased = !*contained;
  if (rebased) {
    auto rebase = git_.run_with_env(top_level_, {"rebase", "--quiet", "--no-autostash", target_reference}, {}, cancel);
    if (!rebase) return std::unexpected(std::move(rebase).error());
    if (!rebase->status.success()) {
      // A rebase that stopped halfway leaves its operation open, which tells a conflict from a
      // rebase that failed otherwise. It must be read before the abort, which ends the operation.
      const bool conflicted = operation().has_value();
      if (conflicted) {
        if (auto aborted = run_checked({"rebase", "--abort"}, "rebase", cancel); !aborted) {
          return std::unexpected(std::move(aborted).error());
        }
      }
      auto now = resolve_commit("HEAD", cancel);
      if (!now) return std::unexpected(std::move(now).error());
      // Runs only if HEAD is not back where it was before the rebase.
      if (*now != *proposal_before) {
        auto reset = run_checked({"reset", "--quiet", "--hard", proposal_before->text()}, "reset", cancel);
        if (!reset) return std::unexpected(std::move(reset).error());
      }
      // Returned only now, so that the branch is restored before git's own error is passed on.
      if (!conflicted) return std::unexpected(std::move(*rebase).checked("rebase").error());
      if (auto brought = bring_in(proposal.branch, *proposal_before, *target_head, cancel); !brought) {
        return std::unexpected(std::move(brought).error());
      }
      // An error although bring_in succeeded: nothing has reached the target, and the conflict now
      // lies in this worktree to be resolved.
      return std::unexpected(Error::docs_proposal_conflict());
    }
  }

  auto proposal_head = resolve_commit("HEAD", cancel);
  if (!proposal_head) return std::unexpected(std::move(proposal_head).error());
  // The earlier test saw the changes before the commit and the rebase. This one compares the two
  // commits that the fast-forward will join.
  auto differing = run_checked({"diff", "--name-only", "-z", target_head->text(), proposal_head->text()}, "diff", cancel);
  if (!differing) return std::unexpected(std::move(differing).error());
  std::string outside;
  for (std::string_view field : history::nul_fields(*differing)) {
    std::string path = text::lossy_utf8(field);
    if (path.empty() || docs_proposal::is_docs_path(path)) continue;
    if (!outside.empty()) outside += ", ";
    outside += path;
  }
  if (!outside.empty()) {
    // Takes back the rebase but keeps the commit made above, since proposal_before was read after
    // it.
    auto reset = run_checked({"reset", "--quiet", "--hard", proposal_before->text()}, "reset", cancel);
    if (!reset) return std::unexpected(std::move(reset).error());
    return std::unexpected(Error::docs_proposal_outside(std::move(outside)));
  }

  // Runs in the target's folder, so its files move together with its branch. --ff-only makes git
  // refuse rather than create a merge commit if the histories have parted.
  auto merge = git_.run_with_env(target->top_level(), {"merge", "--quiet", "--ff-only", "--no-edit", proposal_head->text()},
                                 {}, cancel);
  if (!merge) return std::unexpected(std::move(merge).error());
  if (!merge->status.success()) {
    const std::string diagnostic = text::lossy_utf8(merge->stderr_);
    // The exit status does not say why the merge failed, so the text is searched for signs of
    // local files in the way. Other failures are passed on as a general merge error.
    if (diagnostic.find("would be overwritten") != std::string::npos ||
        diagnostic.find("untracked working tree") != std::string::npos) {
      return std::unexpected(Error::docs_proposal_target_changes());
    }
    return std::unexpected(std::move(*merge).checked("merge").error());
  }

  // Read back from the target, so the reported id is where its HEAD really stands after the merge.
  auto head = target->resolve_commit("HEAD", cancel);
  if (!head) return std::unexpected(std::move(head).error());
  return DocsApplied{std::move(*head), committed, rebased};
}

}  // namespace tovrin_git
