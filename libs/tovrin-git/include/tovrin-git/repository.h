#pragma once

#include "tovrin-git/cancellation.h"
#include "tovrin-git/error.h"
#include "tovrin-git/history.h"
#include "tovrin-git/process/git.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovrin_git {

namespace history {
struct CommittedFile;
struct CommitDetail;
struct CommitQuery;
}  // namespace history
namespace working_tree {
struct Change;
struct Status;
enum class DiffSide : std::uint8_t;
}  // namespace working_tree
namespace line_counts {
struct FileLines;
}
namespace file_history {
struct BlameLine;
}
namespace docs {
struct DocsFolder;
}
namespace file_snapshot {
struct Revision;
struct Index;
struct Worktree;
using SnapshotSide = std::variant<Revision, Index, Worktree>;
}  // namespace file_snapshot

namespace mutations {
class GitIdentity;
struct IndexSnapshot;
struct DiscardPreview;
struct CommitMessage;
}  // namespace mutations
namespace remotes {
struct Remote;
struct PushTarget;
struct BranchName;
struct Upstream;
}  // namespace remotes
namespace editor_file {
struct EditableFile;
}
namespace config {
struct ConfigEdit;
struct SigningPreferences;
struct SignatureResult;
enum class SigningFormat : std::uint8_t;
}  // namespace config
namespace annotated_tag {
struct AnnotatedTag;
struct AnnotatedTagRequest;
}  // namespace annotated_tag
namespace stash {
struct StashEntry;
enum class StashAction : std::uint8_t;
}  // namespace stash
namespace lfs {
struct LfsStatus;
}
namespace submodules {
struct Submodule;
enum class SubmoduleChange : std::uint8_t;
struct Checkout;
}  // namespace submodules
namespace recovery {
struct RecoveryPoint;
enum class Operation : std::uint8_t;
}  // namespace recovery
namespace session_changes {
struct SessionChanges;
}
namespace docs_proposal {
struct DocsProposal;
struct DocsApplied;
}  // namespace docs_proposal

// What HEAD is: a branch without commits yet, or a commit (on a branch or detached).
struct Head {
  struct Unborn {
    std::string reference;                      // the full name of the branch HEAD points at
    friend bool operator==(const Unborn&, const Unborn&) = default;
  };
  struct Resolved {
    history::ObjectId id;
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  std::variant<Unborn, Resolved> state;

  const Resolved* resolved() const { return std::get_if<Resolved>(&state); }
  const Unborn* unborn() const { return std::get_if<Unborn>(&state); }
  friend bool operator==(const Head&, const Head&) = default;
};

// An opened checkout: the runner and three absolute folders git reported when it was opened
// (the bytes git printed). Immutable after opening: one handle may serve several background
// jobs, and copies move freely between threads; it holds no file, process or lock. Every query
// runs git in `top_level()` and blocks its thread while git runs; failures are Error values.
class Repository {
 public:
  // Any folder inside a worktree opens that worktree; git's refusal (not a repository, a bare
  // repository) is its Command error labelled "rev-parse" (see Error::is_not_repository).
  [[nodiscard]] static Result<Repository> open(process::Git git, const std::filesystem::path& folder,
                                               const Cancellation& cancel);
  // Only the top-level folder of a worktree itself; NotWorktree otherwise.
  [[nodiscard]] static Result<Repository> open_worktree(process::Git git, const std::filesystem::path& folder,
                                                        const Cancellation& cancel);
  [[nodiscard]] Result<Repository> open_linked_worktree(const std::filesystem::path& folder,
                                                        const Cancellation& cancel) const;
  // Whether the top level is still a worktree whose git directory is this handle's.
  [[nodiscard]] Result<void> verify_worktree(const Cancellation& cancel) const;
  [[nodiscard]] Result<Head> head(const Cancellation& cancel) const;

  const process::Git& git() const { return git_; }
  const std::filesystem::path& top_level() const { return top_level_; }
  const std::filesystem::path& git_dir() const { return git_dir_; }
  const std::filesystem::path& common_dir() const { return common_dir_; }

  // History and references.
  [[nodiscard]] Result<history::CommitHistory> head_history(const Cancellation& cancel) const;
  [[nodiscard]] Result<history::CommitHistory> commit_history(const Cancellation& cancel) const;
  [[nodiscard]] Result<history::CommitHistory> open_history(process::Arguments arguments, const Cancellation& cancel) const;
  [[nodiscard]] Result<process::Arguments> history_roots(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<history::Commit>> rebase_range(const history::ObjectId& base, const history::ObjectId& tip,
                                                                  const Cancellation& cancel) const;
  [[nodiscard]] Result<history::ObjectId> merge_base(const history::ObjectId& left, const history::ObjectId& right,
                                                     const Cancellation& cancel) const;
  [[nodiscard]] Result<bool> knows_files_in(const std::filesystem::path& folder, const Cancellation& cancel) const;
  [[nodiscard]] Result<history::ReferenceSnapshot> reference_snapshot(const Cancellation& cancel) const;
  // Checks the form of a full reference name only, not that the reference exists.
  [[nodiscard]] Result<void> check_ref(std::string_view name, const Cancellation& cancel) const;
  // "refs/<kind>/<name>" for a short branch ("heads") or tag ("tags") name git accepts; a name
  // that is empty or begins with "-" is refused before git runs. InvalidReference otherwise.
  [[nodiscard]] Result<std::string> check_short_ref(std::string_view kind, std::string_view name,
                                                    const Cancellation& cancel) const;
  // The absolute path of a regular worktree file for reading: no link between the top level and
  // the file, nothing inside a git directory. InvalidPath, NotEditableFile or Io otherwise.
  [[nodiscard]] Result<std::filesystem::path> editor_path(const std::filesystem::path& relative) const;

  // Working-tree status and diffs. `extra_argument` goes last on the status command line.
  [[nodiscard]] Result<working_tree::Status> read_status(std::optional<std::string_view> extra_argument,
                                                         const Cancellation& cancel) const;
  [[nodiscard]] Result<working_tree::Status> status(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> working_diff(const working_tree::Change& change, working_tree::DiffSide side,
                                                 const Cancellation& cancel) const;
  // None when the diff is longer than `limit` bytes.
  [[nodiscard]] Result<std::optional<std::string>> staged_diff_bounded(const working_tree::Change& change,
                                                                       std::size_t limit, const Cancellation& cancel) const;

  // Commit details and comparisons.
  [[nodiscard]] Result<history::CommitDetail> commit_detail(const history::ObjectId& commit, const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<std::filesystem::path>> committed_files(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<history::CommittedFile>> compare_commits(const history::ObjectId& from,
                                                                            const history::ObjectId& to,
                                                                            const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> comparison_diff(const history::ObjectId& from, const history::ObjectId& to,
                                                    const history::CommittedFile& file, const Cancellation& cancel) const;
  [[nodiscard]] Result<std::optional<std::string>> comparison_diff_bounded(const history::ObjectId& from,
                                                                           const history::ObjectId& to,
                                                                           const history::CommittedFile& file,
                                                                           std::size_t limit,
                                                                           const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> commit_diff(const history::ObjectId& commit, const history::CommittedFile& file,
                                                const Cancellation& cancel) const;
  [[nodiscard]] Result<std::optional<std::string>> commit_diff_bounded(const history::ObjectId& commit,
                                                                       const history::CommittedFile& file,
                                                                       std::size_t limit, const Cancellation& cancel) const;

  // Line counts, blame and file history. Revisions from callers reach git only after
  // "--end-of-options", so one beginning with "-" is never taken for an option.
  [[nodiscard]] Result<std::vector<line_counts::FileLines>> commit_line_counts(const history::ObjectId& commit,
                                                                               const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<line_counts::FileLines>> working_line_counts(const std::optional<std::string>& base,
                                                                                const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<file_history::BlameLine>> blame(const std::filesystem::path& path,
                                                                   const std::optional<std::string>& revision,
                                                                   const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<history::Commit>> file_history(const std::filesystem::path& path,
                                                                  const std::optional<std::string>& revision,
                                                                  std::size_t max_count, const Cancellation& cancel) const;

  // The documents below the top-level "docs" folder.
  [[nodiscard]] Result<docs::DocsFolder> docs(const Cancellation& cancel) const;

  // File contents up to `limit` bytes; none when the file is not there, not a regular file or
  // blob, or larger than the limit.
  [[nodiscard]] Result<std::optional<std::string>> file_snapshot(const file_snapshot::SnapshotSide& side,
                                                                 const std::filesystem::path& path, std::size_t limit,
                                                                 const Cancellation& cancel) const;
  // A commit of the origin remote at which the worktree file is published exactly as it is on
  // disk (HEAD when an origin branch points at HEAD); none otherwise. Never fetches anything.
  [[nodiscard]] Result<std::optional<history::ObjectId>> published_file_revision(const std::filesystem::path& path,
                                                                                 const Cancellation& cancel) const;
  // The line counts of the one merge that brought `worker_head` into `branch`; none when there
  // is no such merge, more than one, or an octopus. Never fetches anything.
  [[nodiscard]] Result<std::optional<std::vector<line_counts::FileLines>>> worker_merge_files(
      std::string_view branch, std::string_view worker_head, const Cancellation& cancel) const;

  // At most `limit` commits matching the query, in git's order; stops git once it has them.
  [[nodiscard]] Result<std::vector<history::Commit>> search_commits(const history::CommitQuery& query, std::size_t limit,
                                                                    const Cancellation& cancel) const;

  // ---- Changing operations. Each takes the write locks of write_lock.h that it needs, runs its
  // git commands while holding them and re-checks, under them, what the user reviewed. Types in
  // mutations.h, remotes.h, editor_file.h, config.h, annotated_tag.h, stash.h, lfs.h,
  // submodules.h and recovery.h.

  // Staging, discarding and committing (mutations.h).
  [[nodiscard]] Result<mutations::IndexSnapshot> index_snapshot(const Cancellation& cancel) const;
  // None stages or unstages every change of the worktree.
  [[nodiscard]] Result<void> stage(const working_tree::Change* change, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> unstage(const working_tree::Change* change, const Cancellation& cancel) const;
  [[nodiscard]] Result<mutations::DiscardPreview> preview_discard(const working_tree::Change& change,
                                                                  const Cancellation& cancel) const;
  [[nodiscard]] Result<void> discard(mutations::DiscardPreview preview, const Cancellation& cancel) const;
  // The new HEAD commit; reported even when the flag was raised after git committed.
  [[nodiscard]] Result<history::ObjectId> commit_with_identity(const mutations::CommitMessage& message,
                                                               const mutations::IndexSnapshot& expected,
                                                               const std::optional<mutations::GitIdentity>& identity,
                                                               const Cancellation& cancel) const;

  // Branches and tags.
  [[nodiscard]] Result<void> validate_branch_name(std::string_view name, const Cancellation& cancel) const;
  [[nodiscard]] Result<history::ObjectId> tag_commit(const std::optional<std::string>& target,
                                                     const Cancellation& cancel) const;
  [[nodiscard]] Result<void> create_branch(std::string_view name, const std::optional<std::string>& start,
                                           const Cancellation& cancel) const;
  [[nodiscard]] Result<void> delete_branch(std::string_view name, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> rename_branch(std::string_view old_name, std::string_view new_name,
                                           const Cancellation& cancel) const;
  [[nodiscard]] Result<void> switch_branch(std::string_view name, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> detach_head(const history::ObjectId& commit, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> create_tag(std::string_view name, const std::optional<std::string>& target,
                                        const Cancellation& cancel) const;
  [[nodiscard]] Result<void> delete_tag(const history::Reference& tag, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> move_tag(const history::Reference& tag, const std::optional<std::string>& target,
                                      const Cancellation& cancel) const;
  [[nodiscard]] Result<void> push_tag(const history::Reference& tag, std::string_view remote,
                                      const Cancellation& cancel) const;

  // Remotes and upstreams (remotes.h). URLs are listed for display: without user name or password.
  [[nodiscard]] Result<std::vector<remotes::Remote>> remotes(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> remote_run(std::string_view label, process::Arguments arguments,
                                               const Cancellation& cancel) const;
  [[nodiscard]] Result<void> check_remote_name(std::string_view name, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> require_remote(std::string_view name, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> add_remote(std::string_view name, std::string_view url, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> remove_remote(std::string_view name, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> set_remote_url(std::string_view name, std::string_view url,
                                            const Cancellation& cancel) const;
  [[nodiscard]] Result<remotes::BranchName> current_branch(const Cancellation& cancel) const;
  [[nodiscard]] Result<remotes::Upstream> upstream(std::string_view branch, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> set_upstream(std::string_view remote, std::string_view branch,
                                          const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> commit_link(const history::ObjectId& commit, const Cancellation& cancel) const;

  // Transfers, all through network_run, which applies the repository's SSH key setting.
  [[nodiscard]] Result<std::string> network_run(std::string_view label, process::Arguments arguments,
                                                const process::Environment& environment, process::Git::BatchMode batch,
                                                const Cancellation& cancel) const;
  [[nodiscard]] Result<std::optional<std::filesystem::path>> ssh_identity(const Cancellation& cancel) const;
  [[nodiscard]] Result<void> set_ssh_identity(const std::optional<std::filesystem::path>& key,
                                              const Cancellation& cancel) const;
  [[nodiscard]] Result<void> fetch_with(const std::optional<std::string>& remote, bool background,
                                        const Cancellation& cancel) const;
  [[nodiscard]] Result<void> fetch(const std::optional<std::string>& remote, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> fetch_in_background(const Cancellation& cancel) const;
  [[nodiscard]] Result<void> pull(const Cancellation& cancel) const;
  [[nodiscard]] Result<void> push(const std::optional<remotes::PushTarget>& target, const Cancellation& cancel) const;

  // Editor files (editor_file.h).
  [[nodiscard]] Result<editor_file::EditableFile> open_editable_file(const std::filesystem::path& relative,
                                                                     const Cancellation& cancel) const;
  [[nodiscard]] Result<void> save_editable_file(const editor_file::EditableFile& file, std::string_view text,
                                                const Cancellation& cancel) const;

  // Configuration writes and signing (config.h).
  [[nodiscard]] Result<void> write_repository_config(const std::vector<config::ConfigEdit>& edits,
                                                     const Cancellation& cancel) const;
  // One configuration value as git resolves it, none when it is not set; `operation` names the step in errors.
  [[nodiscard]] Result<std::optional<std::string>> config_value(std::string_view key, std::string_view operation,
                                                                const Cancellation& cancel) const;
  [[nodiscard]] Result<bool> signing_flag(std::string_view key, const Cancellation& cancel) const;
  [[nodiscard]] Result<config::SigningPreferences> signing_preferences(const Cancellation& cancel) const;
  [[nodiscard]] Result<void> configure_signing(config::SigningFormat format, std::string_view key,
                                               std::string_view allowed_signers, bool sign_commits, bool sign_tags,
                                               const Cancellation& cancel) const;
  [[nodiscard]] Result<config::SignatureResult> verify_git_signature(std::string_view subcommand,
                                                                     std::string_view target,
                                                                     const Cancellation& cancel) const;
  [[nodiscard]] Result<config::SignatureResult> verify_tag_signature(std::string_view name,
                                                                     const Cancellation& cancel) const;
  [[nodiscard]] Result<config::SignatureResult> verify_commit_signature(std::string_view revision,
                                                                        const Cancellation& cancel) const;

  // Annotated tags (annotated_tag.h).
  [[nodiscard]] Result<annotated_tag::AnnotatedTag> annotated_tag(std::string_view name, const Cancellation& cancel) const;
  [[nodiscard]] Result<history::ObjectId> build_tag_object(const annotated_tag::AnnotatedTagRequest& request,
                                                           const Cancellation& cancel) const;
  [[nodiscard]] Result<history::ObjectId> write_annotated_tag(const annotated_tag::AnnotatedTagRequest& request,
                                                              const Cancellation& cancel) const;

  // Stash (stash.h).
  [[nodiscard]] Result<std::vector<stash::StashEntry>> stashes(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::optional<stash::StashEntry>> save_stash(std::string_view message, bool include_untracked,
                                                                    const Cancellation& cancel) const;
  [[nodiscard]] Result<void> use_stash(stash::StashAction action, const stash::StashEntry& entry,
                                       const Cancellation& cancel) const;

  // Git LFS (lfs.h).
  [[nodiscard]] Result<std::string> lfs_version(const Cancellation& cancel) const;
  [[nodiscard]] Result<lfs::LfsStatus> lfs_status(const Cancellation& cancel) const;
  [[nodiscard]] Result<void> enable_lfs(const Cancellation& cancel) const;
  [[nodiscard]] Result<void> set_lfs_tracking(std::string_view pattern, bool track, const Cancellation& cancel) const;
  [[nodiscard]] Result<void> pull_lfs(const std::optional<std::string>& remote, const Cancellation& cancel) const;

  // Submodules (submodules.h).
  [[nodiscard]] Result<std::map<std::filesystem::path, std::optional<history::ObjectId>>> indexed_submodules(
      const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<submodules::Submodule>> submodules(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::optional<Repository>> open_initialized_submodule(const std::filesystem::path& path,
                                                                             const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<submodules::Checkout>> initialized_submodule_checkouts(
      const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<working_tree::Change>> worktree_changes_including_submodules(
      const Cancellation& cancel) const;
  [[nodiscard]] Result<void> ensure_submodule_checkout_removable(const Cancellation& cancel) const;
  [[nodiscard]] Result<void> add_submodule(std::string_view url, const std::filesystem::path& path,
                                           const Cancellation& cancel) const;
  [[nodiscard]] Result<void> change_submodule(const submodules::Submodule& submodule, submodules::SubmoduleChange change,
                                              const Cancellation& cancel) const;
  // True when the check ran and found nothing an update would overwrite; false when no checkout
  // of the tree holds an ignored file. Called on the submodule's own checkout.
  [[nodiscard]] Result<bool> check_ignored_files_before_update(const history::ObjectId& target,
                                                               const Cancellation& cancel) const;

  // Recovery points and the operation in progress (recovery.h).
  [[nodiscard]] Result<recovery::RecoveryPoint> create_recovery_with(
      std::string_view label, const std::optional<std::string>& target,
      const std::optional<std::filesystem::path>& extra_path, const Cancellation& cancel) const;
  std::optional<recovery::Operation> operation() const;
  // `operation` names the step in the error when the revision is not a commit.
  [[nodiscard]] Result<history::ObjectId> resolve_commit(std::string_view revision, const Cancellation& cancel,
                                                         std::string_view operation = "resolve commit") const;
  [[nodiscard]] Result<std::vector<std::filesystem::path>> ignored_worktree_paths(const Cancellation& cancel) const;

  // What the worktree's branch changed against the branch `base` names (under "refs/heads/" or
  // "refs/remotes/"), and the fingerprint of the changed files' current contents
  // (session_changes.h). `history_limit` is for the commit list, which is not read yet. Nothing is written.
  [[nodiscard]] Result<session_changes::SessionChanges> session_changes(const std::optional<std::string>& base,
                                                                        std::size_t history_limit,
                                                                        const Cancellation& cancel) const;
  // A commit counts as its own ancestor.
  [[nodiscard]] Result<bool> is_ancestor(std::string_view ancestor, std::string_view descendant,
                                         const Cancellation& cancel) const;
  // The best common ancestor of `first` and all of `others`; none when they share no history.
  [[nodiscard]] Result<std::optional<history::ObjectId>> common_commit(std::string_view first,
                                                                       const std::vector<std::string>& others,
                                                                       const Cancellation& cancel) const;

  // Called on the proposal worktree: commits its documents, rebases them onto the target branch
  // when it moved on, proves nothing outside "docs" changes and fast-forwards the target
  // worktree (docs_proposal.h).
  [[nodiscard]] Result<docs_proposal::DocsApplied> apply_docs_proposal(const docs_proposal::DocsProposal& proposal,
                                                                       const Cancellation& cancel) const;

 private:
  Repository(process::Git git, std::filesystem::path top_level, std::filesystem::path git_dir,
             std::filesystem::path common_dir);

  // A run in the top level with no extra environment, checked under `operation`.
  [[nodiscard]] Result<std::string> run_checked(process::Arguments arguments, std::string_view operation,
                                                const Cancellation& cancel) const;
  // The conflict step of apply_docs_proposal: `branch` rebuilt on `target_head` with the
  // squashed changes of `own_head` left uncommitted, conflict markers and all.
  [[nodiscard]] Result<void> bring_in(std::string_view branch, const history::ObjectId& own_head,
                                      const history::ObjectId& target_head, const Cancellation& cancel) const;

  process::Git git_;
  std::filesystem::path top_level_;
  std::filesystem::path git_dir_;
  std::filesystem::path common_dir_;
  // The git directory's device and inode when the handle was opened. A checkout replaced at
  // the same path has its git directory at the same path too, so only this tells them apart.
  std::uint64_t git_dir_device_ = 0;
  std::uint64_t git_dir_inode_ = 0;
};

// Whether two paths reach the same file-system object (device and inode, links followed);
// false when either cannot be read.
bool is_same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// The output of a git run as one line of text: one final newline dropped, the rest UTF-8, else
// InvalidOutput "text line".
[[nodiscard]] Result<std::string> text_line(std::string output);
// The output of a git run that prints one object id (rev-parse, merge-base, hash-object).
[[nodiscard]] Result<history::ObjectId> object_id_line(std::string output);

}  // namespace tovrin_git
