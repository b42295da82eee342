/*
 * Builds Error values and turns them into text for users and for debugging. The factories store a
 * kind together with its details in a small set of fields that the kinds share, such as a path, a
 * text, an operation or a group number. Later, message() and debug_text() pick the fields to print
 * by kind, so a factory and these two must agree on which field holds what. The name in the debug
 * text comes from kind_name, which, like message(), needs a case for each kind.
 */
#include "tovrin-git/error.h"

#include "text.h"

#include <fmt/format.h>

#include <utility>

namespace tovrin_git {

// Base for the kinds that concern a path. The fields it does not set keep their initial values,
// which debug_text() relies on when it tests which of them are empty.
Error Error::with_path(Kind kind, std::filesystem::path path) {
  Error error(kind);
  error.path_ = std::move(path);
  return error;
}

// Counterpart of with_path for kinds described by a string. What the string means, such as a
// branch name, a version or a reason, depends on the kind and on the sentence in message() that it
// is put into.
Error Error::with_text(Kind kind, std::string text) {
  Error error(kind);
  error.text_ = std::move(text);
  return error;
}

// The diagnostic goes into the shared text field. An empty code stands for a failure without an
// exit code and leads to a shorter message. The operation is compared with "rev-parse" in
// is_not_repository(), so it has to be the plain subcommand name there.
Error Error::command(std::string_view operation, std::optional<int> code, std::string diagnostic) {
  Error error = with_text(Kind::Command, std::move(diagnostic));
  error.operation_ = operation;
  error.code_ = code;
  return error;
}

// Takes the wording from the code's own category, so the error has a readable text even when the
// caller has none to offer.
Error Error::io(std::error_code code) { return io(code, code.message()); }

// Keeps the code next to the caller's wording: message() shows just the wording, while the code
// stays available for comparison, as changed_path does for a missing file.
Error Error::io(std::error_code code, std::string message) {
  Error error = with_text(Kind::Io, std::move(message));
  error.io_error_ = code;
  return error;
}

// The generic category gives errno values their POSIX meaning, so an ENOENT stored here equals
// std::errc::no_such_file_or_directory. The argument is evaluated before the call, so callers can
// pass errno directly.
Error Error::io_errno(int error_number) { return io(std::error_code(error_number, std::generic_category())); }

Error Error::missing_git(std::filesystem::path path) { return with_path(Kind::MissingGit, std::move(path)); }
// The text is the version that was found, since message() puts it after the required one.
Error Error::unsupported_version(std::string text) { return with_text(Kind::UnsupportedVersion, std::move(text)); }
Error Error::invalid_directory(std::filesystem::path path) { return with_path(Kind::InvalidDirectory, std::move(path)); }
Error Error::not_worktree(std::filesystem::path path) { return with_path(Kind::NotWorktree, std::move(path)); }
Error Error::invalid_path(std::filesystem::path path) { return with_path(Kind::InvalidPath, std::move(path)); }
// The group number is printed as it is given, without adding one, so the caller has to pass the
// number that the user should see: 2 gives "Group 2 cannot be applied in this order".
Error Error::commit_plan_order(std::size_t group, std::string reason) {
  Error error = with_text(Kind::CommitPlanOrder, std::move(reason));
  error.group_ = group;
  return error;
}
// Fills the same two fields as commit_plan_order. The kind alone tells a plan that stopped at a
// group from one whose order is not possible.
Error Error::commit_plan_stopped(std::size_t group, std::string reason) {
  Error error = with_text(Kind::CommitPlanStopped, std::move(reason));
  error.group_ = group;
  return error;
}
// Uses both the path and the text: the directory tells the user where the recovery stopped, and
// the reason why.
Error Error::recovery_incomplete(std::filesystem::path directory, std::string reason) {
  Error error = with_path(Kind::RecoveryIncomplete, std::move(directory));
  error.text_ = std::move(reason);
  return error;
}
Error Error::ignored_reset_conflict(std::filesystem::path path) { return with_path(Kind::IgnoredResetConflict, std::move(path)); }
Error Error::worktree_name_taken(std::filesystem::path path) { return with_path(Kind::WorktreeNameTaken, std::move(path)); }
// Laid out like recovery_incomplete, with a directory and a reason. The message says that the
// worktree was created, so this kind fits failures after that step and not a failed creation.
Error Error::worktree_incomplete(std::filesystem::path directory, std::string reason) {
  Error error = with_path(Kind::WorktreeIncomplete, std::move(directory));
  error.text_ = std::move(reason);
  return error;
}
// The path is printed as the root to be shortened, so it should be the folder that the user chose
// and not the full path that came out too long.
Error Error::worktree_path_too_long(std::filesystem::path path) { return with_path(Kind::WorktreePathTooLong, std::move(path)); }
// The text names the branch that already exists and is in the way, not the one that was asked for.
Error Error::branch_conflict(std::string text) { return with_text(Kind::BranchConflict, std::move(text)); }
// Holds the branch or commit as it was asked for, because the message repeats it as the thing that
// was not found.
Error Error::invalid_worktree_base(std::string text) { return with_text(Kind::InvalidWorktreeBase, std::move(text)); }
// The message asks the user to remove what this path names, so it must point at the list itself
// and not at its folder.
Error Error::invalid_port_registry(std::filesystem::path path) { return with_path(Kind::InvalidPortRegistry, std::move(path)); }
// The path is the ignored file that would be overwritten, not the submodule.
Error Error::ignored_submodule_update_conflict(std::filesystem::path path) { return with_path(Kind::IgnoredSubmoduleUpdateConflict, std::move(path)); }
Error Error::branch_checked_out(std::string text) { return with_text(Kind::BranchCheckedOut, std::move(text)); }
// The label is kept in the operation field and not in the text, so both message() and debug_text()
// read it from there. It has to be a noun that can follow "Git returned an invalid".
Error Error::invalid_output(std::string_view label) {
  Error error(Kind::InvalidOutput);
  error.operation_ = label;
  return error;
}
// The string goes into the message unchanged, so a caller with several files has to join them
// first.
Error Error::docs_proposal_outside(std::string text) { return with_text(Kind::DocsProposalOutside, std::move(text)); }
// The text is the branch that the original worktree was expected to be on, not the one it is on
// now.
Error Error::docs_proposal_target_moved(std::string text) { return with_text(Kind::DocsProposalTargetMoved, std::move(text)); }

// Git uses exit code 128 for fatal errors in general, so the code alone does not prove that there
// is no repository, and the diagnostic has to be searched too. The phrase is looked for at any
// position because Git puts "fatal: " before it. It is the English wording, so a translated
// diagnostic gives false. A missing exit code also gives false, since an empty optional does not
// equal 128.
bool Error::is_not_repository() const {
  return kind_ == Kind::Command && operation_ == "rev-parse" && code_ == 128 &&
         text_.find("not a git repository") != std::string::npos;
}

// Gives the sentence shown to the user. Kinds with details insert them from the fields that their
// factory filled, and the others return fixed text. The path is converted once before the switch
// for all kinds, and is simply not used by those without one.
std::string Error::message() const {
  // Paths may hold any bytes; the display text never fails, so they are shown lossily.
  const std::string shown_path = text::lossy_utf8(path_.native());
  switch (kind_) {                              // no default: the compiler names a kind left without text
    case Kind::Command:
      // With an exit code the text reads like "Git fetch failed (exit 1): ..."; without one the
      // bracket is left out, so that no made-up number is shown.
      return code_ ? fmt::format("Git {} failed (exit {}): {}", operation_, *code_, text_)
                   : fmt::format("Git {} failed: {}", operation_, text_);
    // The text was already completed by io(), either from the error code or by the caller, so
    // nothing is put around it.
    case Kind::Io: return text_;
    case Kind::MissingGit: return fmt::format("Git executable was not found: {}", shown_path);
    // The minimum version is part of the sentence and not read from a constant, so it has to be
    // edited by hand when the requirement changes.
    case Kind::UnsupportedVersion: return fmt::format("Git 2.31 or later is required; found {}", text_);
    case Kind::InvalidDirectory: return fmt::format("Folder does not exist or is not a directory: {}", shown_path);
    case Kind::NotWorktree: return fmt::format("The folder is not the worktree that was opened any more: {}", shown_path);
    case Kind::Cancelled: return "Git command was cancelled";
    case Kind::InvalidPath: return fmt::format("Invalid repository-relative file path: {}", shown_path);
    case Kind::ChangedSincePreview: return "The index, HEAD, or file changed. Refresh and review the latest changes.";
    case Kind::ChangedLater: return "This part was changed again after the commit, so it cannot be reverted alone. Revert it in the full diff or leave a comment.";
    case Kind::InvalidCommitMessage: return "Enter a nonempty single-line commit title and valid message text";
    case Kind::InvalidIdentity: return "Enter a valid Git author name and email address";
    case Kind::NoCommitToAmend: return "There is no commit to amend";
    case Kind::NoRemote: return "Configure a Git remote first";
    case Kind::MissingUpstream: return "Set an upstream for the current branch first";
    case Kind::InvalidSshIdentity: return "Select an existing SSH private key file by its absolute path";
    case Kind::DetachedHead: return "Switch to a local branch first";
    case Kind::InvalidReference: return "Enter a valid branch or remote name";
    case Kind::AnnotatedTagMove: return "An annotated tag must be recreated to preserve an explicit tag message";
    case Kind::StashChanged: return "The selected stash changed. Refresh and select it again.";
    case Kind::InvalidStashMessage: return "Stash messages must fit on a single line";
    case Kind::InvalidCommitPrefix: return "Enter a commit SHA prefix using hexadecimal digits";
    case Kind::InvalidSearchDate: return "Enter an ordered date range using YYYY-MM-DD";
    case Kind::NoCommitLink: return "No remote URL supports a browser link for this commit";
    // Besides paths that are not regular files, saving uses this for a target without a parent
    // folder, where no temporary file can be placed.
    case Kind::NotEditableFile: return "The selected path must be a regular worktree file";
    // The limit is written out here and not taken from editor_file::size_limit, so a change to
    // that constant needs a change to this text. On saving, the size counts after LF was turned
    // back into CRLF.
    case Kind::EditorFileTooLarge: return "The file exceeds the 1 MiB editor limit";
    // One kind covers both causes: bytes that are not UTF-8, and a NUL character, which is valid
    // UTF-8 but is refused as binary. Saving uses it for a NUL in the edited text as well.
    case Kind::EditorBinaryFile: return "The file contains binary data or uses an encoding other than UTF-8";
    // Also the answer for a CR that stands alone on opening, and for a CR of any sort in the text
    // to be saved, which must use LF.
    case Kind::MixedEditorLineEndings: return "The editor needs consistent LF or CRLF line endings";
    // Covers more than different bytes: a path that now resolves elsewhere, a file that is no
    // longer regular or has grown too large, and permissions that changed while the save was
    // running.
    case Kind::EditorFileChanged: return "The file changed on disk. Reopen the file before saving.";
    // Reported when no write bit is set for anyone, or when the system refuses to open the file
    // for writing. The save ends before the rename in both cases, so the disk keeps the old
    // content.
    case Kind::EditorFileReadOnly: return "The file is read-only. Your edits are still in the editor.";
    // A save does not create the file anew when it is gone, which is why the user is told to copy
    // the text.
    case Kind::EditorFileMissing: return "The file is no longer on disk. What you typed stays in the editor, so copy it if you need it.";
    case Kind::PartialDiffUnsupported: return "There are no selectable text changes in this diff";
    case Kind::InvalidPartialSelection: return "Select a changed hunk or changed lines from the current diff";
    case Kind::EmptyCommitPlan: return "Stage changes before preparing a commit plan";
    case Kind::CommitPlanTooLarge: return "The staged changes exceed the commit planner's size limit";
    case Kind::InvalidCommitPlan: return "Every staged item must appear in exactly one nonempty group";
    // Takes the group number and the reason from commit_plan_order().
    case Kind::CommitPlanOrder: return fmt::format("Group {} cannot be applied in this order: {}", group_, text_);
    case Kind::PendingCommitPlan: return "An approved commit plan is already pending in this worktree";
    case Kind::NoPendingCommitPlan: return "There is no approved commit plan to resume";
    case Kind::InvalidCommitCheckpoint: return "The saved commit plan and its checkpoint could not be verified";
    case Kind::CommitPlanStopped: return fmt::format("The approved plan stopped at group {}: {}", group_, text_);
    case Kind::RecoveryBranchExists: return "The recovery branch already exists";
    case Kind::RecoveryRequiresCommit: return "This repository has no commit to compare for recovery";
    case Kind::InvalidRecoveryPoint: return "The recovery point is missing or could not be verified";
    case Kind::InvalidRecoveryDestination: return "Choose a new directory in an existing parent folder for recovery";
    // Needs both the path and the text, as set by recovery_incomplete().
    case Kind::RecoveryIncomplete: return fmt::format("Recovery stopped in {}: {}", shown_path, text_);
    case Kind::OperationInProgress: return "Finish or abort the active Git operation first";
    case Kind::NoMergeInProgress: return "There is no merge to continue or abort";
    case Kind::UnresolvedConflicts: return "Resolve the remaining conflicts before continuing";
    case Kind::UnresolvedMarkers: return "Remove the remaining conflict markers before marking the file resolved";
    case Kind::ConflictFileUnsupported: return "This conflict cannot be edited as a regular text file";
    case Kind::InvalidMainline: return "Select a valid mainline parent for this merge commit";
    // The path is the ignored file or folder in the way, so that the user can move it and try
    // again.
    case Kind::IgnoredResetConflict: return fmt::format("Hard Reset stopped. It would overwrite the ignored path {}", shown_path);
    case Kind::NoHistoryOperation: return "There is no cherry-pick, revert, or rebase in progress";
    case Kind::InvalidRebaseRange: return "Interactive rebase needs an ancestor and a linear range of commits on a local branch";
    case Kind::InvalidRebasePlan: return "The interactive rebase plan has missing, duplicate, or invalid steps";
    case Kind::PublishedReconstruction: return "This range includes a commit reachable from a remote-tracking branch";
    case Kind::ReconstructionTreeChanged: return "The reconstructed commits must preserve the original final tree";
    case Kind::DirtyRebaseWorktree: return "Save or stash worktree changes before applying an interactive rebase";
    case Kind::InvalidWorktreeDestination: return "Choose a new worktree directory in an existing parent folder";
    case Kind::WorktreeRemovalUnavailable: return "Select an unlocked linked worktree other than the currently open worktree";
    case Kind::DirtyWorktree: return "Save the selected worktree's changes and untracked or ignored files before removing it";
    case Kind::InvalidWorktreeName: return "Enter a worktree name that contains letters or digits";
    case Kind::WorktreeNameTaken: return fmt::format("A worktree or folder already exists at {}", shown_path);
    case Kind::WorktreeIncomplete: return fmt::format("The worktree was created in {}, but Tovrin could not finish: {}", shown_path, text_);
    // Like the editor limit, the 180 is plain text here and has to be kept equal to the limit that
    // is enforced.
    case Kind::WorktreePathTooLong: return fmt::format("Worktree paths are limited to 180 characters. Choose a shorter root than {}", shown_path);
    case Kind::BranchConflict: return fmt::format("The branch name conflicts with the existing branch {}", text_);
    case Kind::InvalidWorktreeBase: return fmt::format("The base branch or commit was not found: {}", text_);
    case Kind::InvalidPortRegistry: return fmt::format("The list of assigned ports is damaged. Remove it to assign ports again: {}", shown_path);
    case Kind::NoFreePort: return "All ports for worktrees are in use";
    case Kind::SetupNotApproved: return "Review and approve the setup commands before running them";
    case Kind::SetupChanged: return "tovrin.yaml changed after the review. Review the setup commands again.";
    case Kind::SetupRunning: return "Setup is still running in this worktree";
    case Kind::IgnoredWorktreeFiles: return "The worktree has ignored files that were not confirmed for deletion";
    case Kind::UnpushedCommits: return "The worktree has commits that were not pushed or merged into another branch";
    case Kind::UnpushedSubmoduleCommits: return "The worktree's submodules have commits that were not pushed";
    case Kind::MissingAgentWorktree: return "The selected worktree is not managed by this agent workflow";
    case Kind::UnmergedAgentWorktree: return "Merge the agent's commits into the current branch before removing its worktree";
    case Kind::EmptyPatch: return "Select a regular patch file or a range containing changes";
    // The size is fixed text here too and does not follow a constant.
    case Kind::PatchTooLarge: return "The patch exceeds the 64 MiB limit";
    case Kind::InvalidRemoteUrl: return "Enter a nonempty Git remote URL or local path";
    case Kind::LfsUnavailable: return "Git LFS is not installed or is unavailable on Git's executable path";
    case Kind::InvalidLfsPattern: return "Enter a nonempty Git LFS pattern on one line";
    case Kind::InvalidSigningSettings: return "Signing configuration values must fit on one line";
    case Kind::NoTagAnnotation: return "Select an annotated tag";
    case Kind::SignedTagRequiresSignature: return "Replacing a signed tag requires a new signature";
    case Kind::InvalidSubmodule: return "Select a submodule registered in the current Git index";
    case Kind::DirtySubmodule: return "Save the submodule's local changes before updating or deinitializing it";
    case Kind::IgnoredSubmoduleUpdateConflict: return fmt::format("Updating the submodule would overwrite an ignored file: {}", shown_path);
    case Kind::GitflowNotConfigured: return "Configure the main and develop branches before using Gitflow";
    case Kind::InvalidFlowBranches: return "Select two distinct branches for Gitflow";
    case Kind::InvalidFlowBranch: return "Switch to a feature, release, or hotfix branch before finishing Gitflow";
    case Kind::BranchCheckedOut: return fmt::format("The branch {} is checked out in a worktree", text_);
    case Kind::FlowTargetCheckedOut: return "A Gitflow destination branch is checked out in a worktree";
    case Kind::FlowTagExists: return "A release tag with this name already exists";
    // Reads the label from the operation field, because invalid_output() leaves the text empty.
    case Kind::InvalidOutput: return fmt::format("Git returned an invalid {}", operation_);
    case Kind::DocsProposalOutside: return fmt::format("The proposal changes files outside docs/: {}", text_);
    case Kind::DocsProposalEmpty: return "The proposal has no changes to apply";
    case Kind::DocsProposalNotReviewed: return "The changes are not the ones that were reviewed. Review them again.";
    case Kind::DocsProposalConflict: return "The original branch changed the same documents. Nothing was applied: the proposal starts from the original branch now, with both texts to settle in its worktree.";
    case Kind::DocsProposalHookChanged: return "A hook of the commit changed what was reviewed. Nothing was applied; review the changes again.";
    case Kind::DocsProposalTargetChanges: return "The original worktree has uncommitted changes in the same files. The documents are committed on the proposal branch; commit in the original session and apply again.";
    case Kind::DocsProposalTargetMoved: return fmt::format("The original worktree is not on the branch {} any more", text_);
  }
  // The cases above return for each kind listed, so this is reached just with a kind that has no
  // case. Reaching it is undefined behaviour and not a clean failure, so the compiler's warning
  // about a kind without text must not be ignored or silenced with an empty case.
  std::unreachable();
}

// Gives a compact form for logs and tests of the stored fields instead of a sentence. Kinds with
// several details, or with details outside the path and text fields, are handled in the switch;
// the rest share the fallback below it. Quotes inside the values are not escaped, so the result is
// for reading and not for parsing.
std::string Error::debug_text() const {
  const std::string_view name = kind_name(kind_);
  switch (kind_) {
    case Kind::Command:
      // Doubled braces print as single ones, so a failed fetch with exit code 1 begins with:
      // Command { operation: "fetch", code: 1. A missing exit code is printed as none.
      return fmt::format("Command {{ operation: \"{}\", code: {}, diagnostic: \"{}\" }}", operation_,
                         code_ ? fmt::format("{}", *code_) : std::string("none"), text_);
    // The fallback does not print the group number, so without these cases it would be lost.
    case Kind::CommitPlanOrder:
    case Kind::CommitPlanStopped:
      return fmt::format("{} {{ group: {}, reason: \"{}\" }}", name, group_, text_);
    // These kinds fill both the path and the text. The fallback stops at a path that is not empty
    // and would drop the reason.
    case Kind::RecoveryIncomplete:
    case Kind::WorktreeIncomplete:
      return fmt::format("{} {{ directory: \"{}\", reason: \"{}\" }}", name, text::lossy_utf8(path_.native()), text_);
    // The fallback does not look at the operation field either, so without this case the label
    // would be missing and the bare name returned.
    case Kind::InvalidOutput: return fmt::format("{}(\"{}\")", name, operation_);
    // Prints the number beside the wording, which message() leaves out. On Linux io_errno(2) gives
    // "Io(2: No such file or directory)".
    case Kind::Io: return fmt::format("{}({}: {})", name, io_error_.value(), text_);
    // Unlike message(), this switch has a default: a new kind with one path, one text or no
    // details prints properly without a case here. One with more details needs its own, and the
    // compiler will not point that out.
    default: break;
  }
  // The path is tested before the text, and the first that is not empty is printed, as in
  // InvalidPath("a/b"). If both are empty, the name stands alone, even for a kind that normally
  // has a path.
  if (!path_.empty()) return fmt::format("{}(\"{}\")", name, text::lossy_utf8(path_.native()));
  if (!text_.empty()) return fmt::format("{}(\"{}\")", name, text_);
  return std::string(name);
}

// Maps each kind to its enumerator's spelling, which debug_text() puts at the front of nearly all
// its results. The views point at string literals, so they stay valid for the whole run and need
// no owner. The order of the cases has no effect. There is no default, so that the compiler can
// warn about a kind without a name; a renamed enumerator needs its string changed by hand.
std::string_view kind_name(Error::Kind kind) {
  using Kind = Error::Kind;
  switch (kind) {
    case Kind::MissingGit: return "MissingGit";
    case Kind::UnsupportedVersion: return "UnsupportedVersion";
    case Kind::InvalidDirectory: return "InvalidDirectory";
    case Kind::NotWorktree: return "NotWorktree";
    case Kind::Command: return "Command";
    case Kind::Cancelled: return "Cancelled";
    case Kind::InvalidPath: return "InvalidPath";
    case Kind::ChangedSincePreview: return "ChangedSincePreview";
    case Kind::ChangedLater: return "ChangedLater";
    case Kind::InvalidCommitMessage: return "InvalidCommitMessage";
    case Kind::InvalidIdentity: return "InvalidIdentity";
    case Kind::NoCommitToAmend: return "NoCommitToAmend";
    case Kind::NoRemote: return "NoRemote";
    case Kind::MissingUpstream: return "MissingUpstream";
    case Kind::InvalidSshIdentity: return "InvalidSshIdentity";
    case Kind::DetachedHead: return "DetachedHead";
    case Kind::InvalidReference: return "InvalidReference";
    case Kind::AnnotatedTagMove: return "AnnotatedTagMove";
    case Kind::StashChanged: return "StashChanged";
    case Kind::InvalidStashMessage: return "InvalidStashMessage";
    case Kind::InvalidCommitPrefix: return "InvalidCommitPrefix";
    case Kind::InvalidSearchDate: return "InvalidSearchDate";
    case Kind::NoCommitLink: return "NoCommitLink";
    case Kind::NotEditableFile: return "NotEditableFile";
    case Kind::EditorFileTooLarge: return "EditorFileTooLarge";
    case Kind::EditorBinaryFile: return "EditorBinaryFile";
    case Kind::MixedEditorLineEndings: return "MixedEditorLineEndings";
    case Kind::EditorFileChanged: return "EditorFileChanged";
    case Kind::EditorFileReadOnly: return "EditorFileReadOnly";
    case Kind::EditorFileMissing: return "EditorFileMissing";
    case Kind::PartialDiffUnsupported: return "PartialDiffUnsupported";
    case Kind::InvalidPartialSelection: return "InvalidPartialSelection";
    case Kind::EmptyCommitPlan: return "EmptyCommitPlan";
    case Kind::CommitPlanTooLarge: return "CommitPlanTooLarge";
    case Kind::InvalidCommitPlan: return "InvalidCommitPlan";
    case Kind::CommitPlanOrder: return "CommitPlanOrder";
    case Kind::PendingCommitPlan: return "PendingCommitPlan";
    case Kind::NoPendingCommitPlan: return "NoPendingCommitPlan";
    case Kind::InvalidCommitCheckpoint: return "InvalidCommitCheckpoint";
    case Kind::CommitPlanStopped: return "CommitPlanStopped";
    case Kind::RecoveryBranchExists: return "RecoveryBranchExists";
    case Kind::RecoveryRequiresCommit: return "RecoveryRequiresCommit";
    case Kind::InvalidRecoveryPoint: return "InvalidRecoveryPoint";
    case Kind::InvalidRecoveryDestination: return "InvalidRecoveryDestination";
    case Kind::RecoveryIncomplete: return "RecoveryIncomplete";
    case Kind::OperationInProgress: return "OperationInProgress";
    case Kind::NoMergeInProgress: return "NoMergeInProgress";
    case Kind::UnresolvedConflicts: return "UnresolvedConflicts";
    case Kind::UnresolvedMarkers: return "UnresolvedMarkers";
    case Kind::ConflictFileUnsupported: return "ConflictFileUnsupported";
    case Kind::InvalidMainline: return "InvalidMainline";
    case Kind::IgnoredResetConflict: return "IgnoredResetConflict";
    case Kind::NoHistoryOperation: return "NoHistoryOperation";
    case Kind::InvalidRebaseRange: return "InvalidRebaseRange";
    case Kind::InvalidRebasePlan: return "InvalidRebasePlan";
    case Kind::PublishedReconstruction: return "PublishedReconstruction";
    case Kind::ReconstructionTreeChanged: return "ReconstructionTreeChanged";
    case Kind::DirtyRebaseWorktree: return "DirtyRebaseWorktree";
    case Kind::InvalidWorktreeDestination: return "InvalidWorktreeDestination";
    case Kind::WorktreeRemovalUnavailable: return "WorktreeRemovalUnavailable";
    case Kind::DirtyWorktree: return "DirtyWorktree";
    case Kind::InvalidWorktreeName: return "InvalidWorktreeName";
    case Kind::WorktreeNameTaken: return "WorktreeNameTaken";
    case Kind::WorktreeIncomplete: return "WorktreeIncomplete";
    case Kind::WorktreePathTooLong: return "WorktreePathTooLong";
    case Kind::BranchConflict: return "BranchConflict";
    case Kind::InvalidWorktreeBase: return "InvalidWorktreeBase";
    case Kind::InvalidPortRegistry: return "InvalidPortRegistry";
    case Kind::NoFreePort: return "NoFreePort";
    case Kind::SetupNotApproved: return "SetupNotApproved";
    case Kind::SetupChanged: return "SetupChanged";
    case Kind::SetupRunning: return "SetupRunning";
    case Kind::IgnoredWorktreeFiles: return "IgnoredWorktreeFiles";
    case Kind::UnpushedCommits: return "UnpushedCommits";
    case Kind::UnpushedSubmoduleCommits: return "UnpushedSubmoduleCommits";
    case Kind::MissingAgentWorktree: return "MissingAgentWorktree";
    case Kind::UnmergedAgentWorktree: return "UnmergedAgentWorktree";
    case Kind::EmptyPatch: return "EmptyPatch";
    case Kind::PatchTooLarge: return "PatchTooLarge";
    case Kind::InvalidRemoteUrl: return "InvalidRemoteUrl";
    case Kind::LfsUnavailable: return "LfsUnavailable";
    case Kind::InvalidLfsPattern: return "InvalidLfsPattern";
    case Kind::InvalidSigningSettings: return "InvalidSigningSettings";
    case Kind::NoTagAnnotation: return "NoTagAnnotation";
    case Kind::SignedTagRequiresSignature: return "SignedTagRequiresSignature";
    case Kind::InvalidSubmodule: return "InvalidSubmodule";
    case Kind::DirtySubmodule: return "DirtySubmodule";
    case Kind::IgnoredSubmoduleUpdateConflict: return "IgnoredSubmoduleUpdateConflict";
    case Kind::GitflowNotConfigured: return "GitflowNotConfigured";
    case Kind::InvalidFlowBranches: return "InvalidFlowBranches";
    case Kind::InvalidFlowBranch: return "InvalidFlowBranch";
    case Kind::BranchCheckedOut: return "BranchCheckedOut";
    case Kind::FlowTargetCheckedOut: return "FlowTargetCheckedOut";
    case Kind::FlowTagExists: return "FlowTagExists";
    case Kind::InvalidOutput: return "InvalidOutput";
    case Kind::DocsProposalOutside: return "DocsProposalOutside";
    case Kind::DocsProposalEmpty: return "DocsProposalEmpty";
    case Kind::DocsProposalNotReviewed: return "DocsProposalNotReviewed";
    case Kind::DocsProposalConflict: return "DocsProposalConflict";
    case Kind::DocsProposalHookChanged: return "DocsProposalHookChanged";
    case Kind::DocsProposalTargetChanges: return "DocsProposalTargetChanges";
    case Kind::DocsProposalTargetMoved: return "DocsProposalTargetMoved";
    case Kind::Io: return "Io";
  }
  // As in message(), a value without a case ends in undefined behaviour here, for example an
  // integer cast to a kind that does not exist.
  std::unreachable();
}

}  // namespace tovrin_git
