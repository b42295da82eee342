/*
 * Defines the error value of the git layer and the Result alias that its functions return. An
 * Error is made by a static factory, which sets the kind and, for some kinds, a path, text, exit
 * code, group number or system error. It then travels inside a Result to the caller, who reads the
 * kind first and after that just the accessors which that kind fills. One class holds the fields
 * for every kind, so a field that a kind does not use stays at its empty default.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tovrin_git {

// The one error of the git layer: the runner, the repository queries and every operation built
// on them report failure as one of these kinds. Callers branch on `kind()`; `message()` is the
// fixed English display text (the desktop layer's translations key on the kind alone and never
// parse it). An error owns everything it carries, so it may move to another thread and outlive
// the operation that raised it.
class Error {
 public:
  // The constructor is private, so a new kind also needs a factory below before other code can
  // raise it. kind_name returns these names as declared, so renaming a kind changes what
  // diagnostics print.
  enum class Kind : std::uint8_t {
    MissingGit,
    UnsupportedVersion,
    InvalidDirectory,
    NotWorktree,
    // The kind with the most data: the operation, git's exit code when there is one, and the
    // diagnostic text.
    Command,
    // A kind of its own, so that callers can tell a cancelled job from a failed one without
    // looking at exit codes or text.
    Cancelled,
    InvalidPath,
    ChangedSincePreview,
    ChangedLater,
    InvalidCommitMessage,
    InvalidIdentity,
    NoCommitToAmend,
    NoRemote,
    MissingUpstream,
    InvalidSshIdentity,
    DetachedHead,
    InvalidReference,
    AnnotatedTagMove,
    StashChanged,
    InvalidStashMessage,
    InvalidCommitPrefix,
    // Reported for a day field that is filled in but is not an existing day as YYYY-MM-DD; an
    // empty field is no error and simply sets no limit.
    InvalidSearchDate,
    NoCommitLink,
    // The same trouble on disk has different kinds depending on when it is met. Reading a file
    // reports NotEditableFile or EditorFileTooLarge, while a save passes its errors through
    // editor_file::changed_path, which turns a file that changed its nature into EditorFileChanged
    // and a vanished one into EditorFileMissing.
    NotEditableFile,
    EditorFileTooLarge,
    EditorBinaryFile,
    MixedEditorLineEndings,
    EditorFileChanged,
    EditorFileReadOnly,
    EditorFileMissing,
    PartialDiffUnsupported,
    InvalidPartialSelection,
    EmptyCommitPlan,
    CommitPlanTooLarge,
    InvalidCommitPlan,
    // Carries the number of a group and a reason, as CommitPlanStopped does; read them with
    // group() and text().
    CommitPlanOrder,
    PendingCommitPlan,
    NoPendingCommitPlan,
    InvalidCommitCheckpoint,
    CommitPlanStopped,
    RecoveryBranchExists,
    RecoveryRequiresCommit,
    InvalidRecoveryPoint,
    InvalidRecoveryDestination,
    // Carries both a directory and a reason, like WorktreeIncomplete, so that path() and text()
    // are filled together.
    RecoveryIncomplete,
    OperationInProgress,
    NoMergeInProgress,
    UnresolvedConflicts,
    UnresolvedMarkers,
    ConflictFileUnsupported,
    InvalidMainline,
    IgnoredResetConflict,
    NoHistoryOperation,
    InvalidRebaseRange,
    InvalidRebasePlan,
    PublishedReconstruction,
    ReconstructionTreeChanged,
    DirtyRebaseWorktree,
    InvalidWorktreeDestination,
    WorktreeRemovalUnavailable,
    DirtyWorktree,
    InvalidWorktreeName,
    WorktreeNameTaken,
    WorktreeIncomplete,
    WorktreePathTooLong,
    BranchConflict,
    InvalidWorktreeBase,
    InvalidPortRegistry,
    NoFreePort,
    SetupNotApproved,
    SetupChanged,
    SetupRunning,
    IgnoredWorktreeFiles,
    UnpushedCommits,
    UnpushedSubmoduleCommits,
    MissingAgentWorktree,
    UnmergedAgentWorktree,
    EmptyPatch,
    PatchTooLarge,
    InvalidRemoteUrl,
    LfsUnavailable,
    InvalidLfsPattern,
    InvalidSigningSettings,
    NoTagAnnotation,
    SignedTagRequiresSignature,
    InvalidSubmodule,
    DirtySubmodule,
    IgnoredSubmoduleUpdateConflict,
    GitflowNotConfigured,
    InvalidFlowBranches,
    InvalidFlowBranch,
    BranchCheckedOut,
    FlowTargetCheckedOut,
    FlowTagExists,
    // For output that could not be parsed. The label says which output it was, such as "tag
    // annotation" from read_annotation.
    InvalidOutput,
    DocsProposalOutside,
    DocsProposalEmpty,
    DocsProposalNotReviewed,
    DocsProposalConflict,
    DocsProposalHookChanged,
    DocsProposalTargetChanges,
    DocsProposalTargetMoved,
    // A failed system call or file operation rather than an answer from git; io_error() keeps the
    // code underneath.
    Io
  };

  // Kinds that carry data.
  static Error command(std::string_view operation, std::optional<int> code, std::string diagnostic);
  static Error io(std::error_code code);
  static Error io(std::error_code code, std::string message);   // a message of our own in place of the system's
  // Takes the number as an argument, so the caller must pass errno before another library call can
  // overwrite it.
  static Error io_errno(int error_number);                      // from errno
  static Error missing_git(std::filesystem::path path);
  static Error unsupported_version(std::string text);
  static Error invalid_directory(std::filesystem::path path);
  static Error not_worktree(std::filesystem::path path);
  // The pattern of the factories written inline: the kind says everything, so nothing but kind_ is
  // set. Factories that take arguments are only declared here.
  static Error cancelled() { return Error(Kind::Cancelled); }
  static Error invalid_path(std::filesystem::path path);
  static Error changed_since_preview() { return Error(Kind::ChangedSincePreview); }
  static Error changed_later() { return Error(Kind::ChangedLater); }
  static Error invalid_commit_message() { return Error(Kind::InvalidCommitMessage); }
  static Error invalid_identity() { return Error(Kind::InvalidIdentity); }
  static Error no_commit_to_amend() { return Error(Kind::NoCommitToAmend); }
  static Error no_remote() { return Error(Kind::NoRemote); }
  static Error missing_upstream() { return Error(Kind::MissingUpstream); }
  static Error invalid_ssh_identity() { return Error(Kind::InvalidSshIdentity); }
  static Error detached_head() { return Error(Kind::DetachedHead); }
  static Error invalid_reference() { return Error(Kind::InvalidReference); }
  static Error annotated_tag_move() { return Error(Kind::AnnotatedTagMove); }
  static Error stash_changed() { return Error(Kind::StashChanged); }
  static Error invalid_stash_message() { return Error(Kind::InvalidStashMessage); }
  static Error invalid_commit_prefix() { return Error(Kind::InvalidCommitPrefix); }
  static Error invalid_search_date() { return Error(Kind::InvalidSearchDate); }
  static Error no_commit_link() { return Error(Kind::NoCommitLink); }
  static Error not_editable_file() { return Error(Kind::NotEditableFile); }
  static Error editor_file_too_large() { return Error(Kind::EditorFileTooLarge); }
  static Error editor_binary_file() { return Error(Kind::EditorBinaryFile); }
  static Error mixed_editor_line_endings() { return Error(Kind::MixedEditorLineEndings); }
  static Error editor_file_changed() { return Error(Kind::EditorFileChanged); }
  static Error editor_file_read_only() { return Error(Kind::EditorFileReadOnly); }
  static Error editor_file_missing() { return Error(Kind::EditorFileMissing); }
  static Error partial_diff_unsupported() { return Error(Kind::PartialDiffUnsupported); }
  static Error invalid_partial_selection() { return Error(Kind::InvalidPartialSelection); }
  static Error empty_commit_plan() { return Error(Kind::EmptyCommitPlan); }
  static Error commit_plan_too_large() { return Error(Kind::CommitPlanTooLarge); }
  static Error invalid_commit_plan() { return Error(Kind::InvalidCommitPlan); }
  // The reason is passed by value and owned by the error, so the caller's string need not outlive
  // the call.
  static Error commit_plan_order(std::size_t group, std::string reason);
  static Error pending_commit_plan() { return Error(Kind::PendingCommitPlan); }
  static Error no_pending_commit_plan() { return Error(Kind::NoPendingCommitPlan); }
  static Error invalid_commit_checkpoint() { return Error(Kind::InvalidCommitCheckpoint); }
  static Error commit_plan_stopped(std::size_t group, std::string reason);
  static Error recovery_branch_exists() { return Error(Kind::RecoveryBranchExists); }
  static Error recovery_requires_commit() { return Error(Kind::RecoveryRequiresCommit); }
  static Error invalid_recovery_point() { return Error(Kind::InvalidRecoveryPoint); }
  static Error invalid_recovery_destination() { return Error(Kind::InvalidRecoveryDestination); }
  // The directory comes back through path() and the reason through text().
  static Error recovery_incomplete(std::filesystem::path directory, std::string reason);
  static Error operation_in_progress() { return Error(Kind::OperationInProgress); }
  static Error no_merge_in_progress() { return Error(Kind::NoMergeInProgress); }
  static Error unresolved_conflicts() { return Error(Kind::UnresolvedConflicts); }
  static Error unresolved_markers() { return Error(Kind::UnresolvedMarkers); }
  static Error conflict_file_unsupported() { return Error(Kind::ConflictFileUnsupported); }
  static Error invalid_mainline() { return Error(Kind::InvalidMainline); }
  static Error ignored_reset_conflict(std::filesystem::path path);
  static Error no_history_operation() { return Error(Kind::NoHistoryOperation); }
  static Error invalid_rebase_range() { return Error(Kind::InvalidRebaseRange); }
  static Error invalid_rebase_plan() { return Error(Kind::InvalidRebasePlan); }
  static Error published_reconstruction() { return Error(Kind::PublishedReconstruction); }
  static Error reconstruction_tree_changed() { return Error(Kind::ReconstructionTreeChanged); }
  static Error dirty_rebase_worktree() { return Error(Kind::DirtyRebaseWorktree); }
  static Error invalid_worktree_destination() { return Error(Kind::InvalidWorktreeDestination); }
  static Error worktree_removal_unavailable() { return Error(Kind::WorktreeRemovalUnavailable); }
  static Error dirty_worktree() { return Error(Kind::DirtyWorktree); }
  static Error invalid_worktree_name() { return Error(Kind::InvalidWorktreeName); }
  static Error worktree_name_taken(std::filesystem::path path);
  static Error worktree_incomplete(std::filesystem::path directory, std::string reason);
  static Error worktree_path_too_long(std::filesystem::path path);
  static Error branch_conflict(std::string text);
  static Error invalid_worktree_base(std::string text);
  static Error invalid_port_registry(std::filesystem::path path);
  static Error no_free_port() { return Error(Kind::NoFreePort); }
  static Error setup_not_approved() { return Error(Kind::SetupNotApproved); }
  static Error setup_changed() { return Error(Kind::SetupChanged); }
  static Error setup_running() { return Error(Kind::SetupRunning); }
  static Error ignored_worktree_files() { return Error(Kind::IgnoredWorktreeFiles); }
  static Error unpushed_commits() { return Error(Kind::UnpushedCommits); }
  static Error unpushed_submodule_commits() { return Error(Kind::UnpushedSubmoduleCommits); }
  static Error missing_agent_worktree() { return Error(Kind::MissingAgentWorktree); }
  static Error unmerged_agent_worktree() { return Error(Kind::UnmergedAgentWorktree); }
  static Error empty_patch() { return Error(Kind::EmptyPatch); }
  static Error patch_too_large() { return Error(Kind::PatchTooLarge); }
  static Error invalid_remote_url() { return Error(Kind::InvalidRemoteUrl); }
  static Error lfs_unavailable() { return Error(Kind::LfsUnavailable); }
  static Error invalid_lfs_pattern() { return Error(Kind::InvalidLfsPattern); }
  static Error invalid_signing_settings() { return Error(Kind::InvalidSigningSettings); }
  static Error no_tag_annotation() { return Error(Kind::NoTagAnnotation); }
  static Error signed_tag_requires_signature() { return Error(Kind::SignedTagRequiresSignature); }
  static Error invalid_submodule() { return Error(Kind::InvalidSubmodule); }
  static Error dirty_submodule() { return Error(Kind::DirtySubmodule); }
  static Error ignored_submodule_update_conflict(std::filesystem::path path);
  static Error gitflow_not_configured() { return Error(Kind::GitflowNotConfigured); }
  static Error invalid_flow_branches() { return Error(Kind::InvalidFlowBranches); }
  static Error invalid_flow_branch() { return Error(Kind::InvalidFlowBranch); }
  static Error branch_checked_out(std::string text);
  static Error flow_target_checked_out() { return Error(Kind::FlowTargetCheckedOut); }
  static Error flow_tag_exists() { return Error(Kind::FlowTagExists); }
  // The label must be a string literal or otherwise live as long as the program: it is kept as a
  // view, so a temporary std::string would leave operation() pointing at freed memory. Text built
  // at run time belongs in a factory that takes a std::string.
  static Error invalid_output(std::string_view label);
  static Error docs_proposal_outside(std::string text);
  static Error docs_proposal_empty() { return Error(Kind::DocsProposalEmpty); }
  static Error docs_proposal_not_reviewed() { return Error(Kind::DocsProposalNotReviewed); }
  static Error docs_proposal_conflict() { return Error(Kind::DocsProposalConflict); }
  static Error docs_proposal_hook_changed() { return Error(Kind::DocsProposalHookChanged); }
  static Error docs_proposal_target_changes() { return Error(Kind::DocsProposalTargetChanges); }
  static Error docs_proposal_target_moved(std::string text);

  Kind kind() const { return kind_; }
  std::string message() const;                  // the fixed English display text
  std::string debug_text() const;               // the kind's name and its fields, for diagnostics only

  // Command: git's refusal to work outside a repository ("not a git repository", exit 128) from
  // `rev-parse`, which opening a handle asks first. Callers that offer to create a repository
  // tell it apart from every other failure with this.
  bool is_not_repository() const;

  // Returns a reference into this error, so copy the path if it must outlive the Result that holds
  // the error. It is empty for kinds that carry no path.
  const std::filesystem::path& path() const { return path_; }   // the path or directory a kind carries
  std::string_view operation() const { return operation_; }    // Command's operation, InvalidOutput's label
  // Also empty for every kind other than Command, so check the kind before reading a missing code
  // as a signal.
  std::optional<int> code() const { return code_; }            // Command: none when git ended by a signal
  // A reference into this error, with the same lifetime as path(). Which of the three meanings
  // applies depends on the kind.
  const std::string& text() const { return text_; }            // diagnostic, reason or the text a kind carries
  // Zero for the kinds that carry no group, so the number means something only after the kind has
  // been checked.
  std::size_t group() const { return group_; }                 // CommitPlanOrder, CommitPlanStopped
  // For other kinds this is a default error_code, which tests as false.
  std::error_code io_error() const { return io_error_; }       // Io: the system error underneath

 private:
  // Private, so that outside code goes through the factories and cannot raise a kind without the
  // data that belongs to it. Explicit, so that a bare Kind never turns into an Error by itself.
  explicit Error(Kind kind) : kind_(kind) {}
  // Shared by factories whose kind carries a path and nothing more; with_text does the same for a
  // single text.
  static Error with_path(Kind kind, std::filesystem::path path);
  static Error with_text(Kind kind, std::string text);

  // Has no default value, and the class has no default constructor, so an Error always starts with
  // a chosen kind.
  Kind kind_;
  std::filesystem::path path_;
  // Copying or moving an error copies just the pointer and length. The promise that an error may
  // outlive its operation and change threads therefore holds only while the label is a literal.
  std::string_view operation_;                  // a label fixed where it is raised (a literal)
  std::optional<int> code_;
  std::string text_;
  // Needs its initializer: unlike the class-type members around it, a plain integer would
  // otherwise start with an indeterminate value.
  std::size_t group_ = 0;
  std::error_code io_error_;
};

// The name of a kind as declared ("MissingGit").
std::string_view kind_name(Error::Kind kind);

// Holds either a T or an Error. A function fails with, for example, return
// std::unexpected(Error::no_remote()), and Result<void> serves operations that have nothing to
// return. Test the result before use: value() throws when it holds an error, while * on an error
// or error() on a success is undefined behaviour.
template <class T>
using Result = std::expected<T, Error>;

}  // namespace tovrin_git
