/*
 * Pins down what an Error tells the user and the calling code: its kind, its message, its debug
 * text, the system error it may carry, and the test for a folder that is not a repository. Errors
 * are built through factory functions that take the variable parts, such as a path, a group number
 * or a reason, and the tests compare the finished text in full. No repository or Git process is
 * needed, because the output of Git is passed in as a plain string. Rewording a message or adding
 * a kind therefore means changing the table here as well.
 */
#include "tovrin-git/error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using tovrin_git::Error;
using Kind = Error::Kind;

// Every kind's fixed English text, byte for byte, with sample fields.
TEST(Error, EveryKindHasItsFixedText) {
  // Each row holds an error made by its factory, the kind it must report and its whole message.
  // Sample fields show where a value lands: "/work/a b" contains a space and must appear without
  // quotes or escapes, and commit_plan_order(3, "why") must give "Group 3 cannot be applied in
  // this order: why". The command row joins three fields, so "rev-parse", 128 and the output
  // become "Git rev-parse failed (exit 128): " followed by that output. The last row has no
  // wording of its own: its text is the system's description of the error code.
  const struct {
    // Built in the table by the factory itself, so the kind and the message checked below come
    // from the same call and a factory that sets the wrong kind is noticed.
    Error error;
    Kind kind;
    // A view is enough because it points at string literals, which outlive the table.
    std::string_view text;
  } cases[] = {
      {Error::missing_git("/work/a b"), Kind::MissingGit, "Git executable was not found: /work/a b"},
      {Error::unsupported_version("x-1"), Kind::UnsupportedVersion, "Git 2.31 or later is required; found x-1"},
      {Error::invalid_directory("/work/a b"), Kind::InvalidDirectory, "Folder does not exist or is not a directory: /work/a b"},
      {Error::not_worktree("/work/a b"), Kind::NotWorktree, "The folder is not the worktree that was opened any more: /work/a b"},
      {Error::cancelled(), Kind::Cancelled, "Git command was cancelled"},
      {Error::invalid_path("/work/a b"), Kind::InvalidPath, "Invalid repository-relative file path: /work/a b"},
      {Error::changed_since_preview(), Kind::ChangedSincePreview, "The index, HEAD, or file changed. Refresh and review the latest changes."},
      {Error::changed_later(), Kind::ChangedLater, "This part was changed again after the commit, so it cannot be reverted alone. Revert it in the full diff or leave a comment."},
      {Error::invalid_commit_message(), Kind::InvalidCommitMessage, "Enter a nonempty single-line commit title and valid message text"},
      {Error::invalid_identity(), Kind::InvalidIdentity, "Enter a valid Git author name and email address"},
      {Error::no_commit_to_amend(), Kind::NoCommitToAmend, "There is no commit to amend"},
      {Error::no_remote(), Kind::NoRemote, "Configure a Git remote first"},
      {Error::missing_upstream(), Kind::MissingUpstream, "Set an upstream for the current branch first"},
      {Error::invalid_ssh_identity(), Kind::InvalidSshIdentity, "Select an existing SSH private key file by its absolute path"},
      {Error::detached_head(), Kind::DetachedHead, "Switch to a local branch first"},
      {Error::invalid_reference(), Kind::InvalidReference, "Enter a valid branch or remote name"},
      {Error::annotated_tag_move(), Kind::AnnotatedTagMove, "An annotated tag must be recreated to preserve an explicit tag message"},
      {Error::stash_changed(), Kind::StashChanged, "The selected stash changed. Refresh and select it again."},
      {Error::invalid_stash_message(), Kind::InvalidStashMessage, "Stash messages must fit on a single line"},
      {Error::invalid_commit_prefix(), Kind::InvalidCommitPrefix, "Enter a commit SHA prefix using hexadecimal digits"},
      {Error::invalid_search_date(), Kind::InvalidSearchDate, "Enter an ordered date range using YYYY-MM-DD"},
      {Error::no_commit_link(), Kind::NoCommitLink, "No remote URL supports a browser link for this commit"},
      {Error::not_editable_file(), Kind::NotEditableFile, "The selected path must be a regular worktree file"},
      {Error::editor_file_too_large(), Kind::EditorFileTooLarge, "The file exceeds the 1 MiB editor limit"},
      {Error::editor_binary_file(), Kind::EditorBinaryFile, "The file contains binary data or uses an encoding other than UTF-8"},
      {Error::mixed_editor_line_endings(), Kind::MixedEditorLineEndings, "The editor needs consistent LF or CRLF line endings"},
      {Error::editor_file_changed(), Kind::EditorFileChanged, "The file changed on disk. Reopen the file before saving."},
      {Error::editor_file_read_only(), Kind::EditorFileReadOnly, "The file is read-only. Your edits are still in the editor."},
      {Error::editor_file_missing(), Kind::EditorFileMissing, "The file is no longer on disk. What you typed stays in the editor, so copy it if you need it."},
      {Error::partial_diff_unsupported(), Kind::PartialDiffUnsupported, "There are no selectable text changes in this diff"},
      {Error::invalid_partial_selection(), Kind::InvalidPartialSelection, "Select a changed hunk or changed lines from the current diff"},
      {Error::empty_commit_plan(), Kind::EmptyCommitPlan, "Stage changes before preparing a commit plan"},
      {Error::commit_plan_too_large(), Kind::CommitPlanTooLarge, "The staged changes exceed the commit planner's size limit"},
      {Error::invalid_commit_plan(), Kind::InvalidCommitPlan, "Every staged item must appear in exactly one nonempty group"},
      {Error::commit_plan_order(3, "why"), Kind::CommitPlanOrder, "Group 3 cannot be applied in this order: why"},
      {Error::pending_commit_plan(), Kind::PendingCommitPlan, "An approved commit plan is already pending in this worktree"},
      {Error::no_pending_commit_plan(), Kind::NoPendingCommitPlan, "There is no approved commit plan to resume"},
      {Error::invalid_commit_checkpoint(), Kind::InvalidCommitCheckpoint, "The saved commit plan and its checkpoint could not be verified"},
      {Error::commit_plan_stopped(3, "why"), Kind::CommitPlanStopped, "The approved plan stopped at group 3: why"},
      {Error::recovery_branch_exists(), Kind::RecoveryBranchExists, "The recovery branch already exists"},
      {Error::recovery_requires_commit(), Kind::RecoveryRequiresCommit, "This repository has no commit to compare for recovery"},
      {Error::invalid_recovery_point(), Kind::InvalidRecoveryPoint, "The recovery point is missing or could not be verified"},
      {Error::invalid_recovery_destination(), Kind::InvalidRecoveryDestination, "Choose a new directory in an existing parent folder for recovery"},
      {Error::recovery_incomplete("/w", "why"), Kind::RecoveryIncomplete, "Recovery stopped in /w: why"},
      {Error::operation_in_progress(), Kind::OperationInProgress, "Finish or abort the active Git operation first"},
      {Error::no_merge_in_progress(), Kind::NoMergeInProgress, "There is no merge to continue or abort"},
      {Error::unresolved_conflicts(), Kind::UnresolvedConflicts, "Resolve the remaining conflicts before continuing"},
      {Error::unresolved_markers(), Kind::UnresolvedMarkers, "Remove the remaining conflict markers before marking the file resolved"},
      {Error::conflict_file_unsupported(), Kind::ConflictFileUnsupported, "This conflict cannot be edited as a regular text file"},
      {Error::invalid_mainline(), Kind::InvalidMainline, "Select a valid mainline parent for this merge commit"},
      {Error::ignored_reset_conflict("/work/a b"), Kind::IgnoredResetConflict, "Hard Reset stopped. It would overwrite the ignored path /work/a b"},
      {Error::no_history_operation(), Kind::NoHistoryOperation, "There is no cherry-pick, revert, or rebase in progress"},
      {Error::invalid_rebase_range(), Kind::InvalidRebaseRange, "Interactive rebase needs an ancestor and a linear range of commits on a local branch"},
      {Error::invalid_rebase_plan(), Kind::InvalidRebasePlan, "The interactive rebase plan has missing, duplicate, or invalid steps"},
      {Error::published_reconstruction(), Kind::PublishedReconstruction, "This range includes a commit reachable from a remote-tracking branch"},
      {Error::reconstruction_tree_changed(), Kind::ReconstructionTreeChanged, "The reconstructed commits must preserve the original final tree"},
      {Error::dirty_rebase_worktree(), Kind::DirtyRebaseWorktree, "Save or stash worktree changes before applying an interactive rebase"},
      {Error::invalid_worktree_destination(), Kind::InvalidWorktreeDestination, "Choose a new worktree directory in an existing parent folder"},
      {Error::worktree_removal_unavailable(), Kind::WorktreeRemovalUnavailable, "Select an unlocked linked worktree other than the currently open worktree"},
      {Error::dirty_worktree(), Kind::DirtyWorktree, "Save the selected worktree's changes and untracked or ignored files before removing it"},
      {Error::invalid_worktree_name(), Kind::InvalidWorktreeName, "Enter a worktree name that contains letters or digits"},
      {Error::worktree_name_taken("/work/a b"), Kind::WorktreeNameTaken, "A worktree or folder already exists at /work/a b"},
      {Error::worktree_incomplete("/w", "why"), Kind::WorktreeIncomplete, "The worktree was created in /w, but Tovrin could not finish: why"},
      {Error::worktree_path_too_long("/work/a b"), Kind::WorktreePathTooLong, "Worktree paths are limited to 180 characters. Choose a shorter root than /work/a b"},
      {Error::branch_conflict("x-1"), Kind::BranchConflict, "The branch name conflicts with the existing branch x-1"},
      {Error::invalid_worktree_base("x-1"), Kind::InvalidWorktreeBase, "The base branch or commit was not found: x-1"},
      {Error::invalid_port_registry("/work/a b"), Kind::InvalidPortRegistry, "The list of assigned ports is damaged. Remove it to assign ports again: /work/a b"},
      {Error::no_free_port(), Kind::NoFreePort, "All ports for worktrees are in use"},
      {Error::setup_not_approved(), Kind::SetupNotApproved, "Review and approve the setup commands before running them"},
      {Error::setup_changed(), Kind::SetupChanged, "tovrin.yaml changed after the review. Review the setup commands again."},
      {Error::setup_running(), Kind::SetupRunning, "Setup is still running in this worktree"},
      {Error::ignored_worktree_files(), Kind::IgnoredWorktreeFiles, "The worktree has ignored files that were not confirmed for deletion"},
      {Error::unpushed_commits(), Kind::UnpushedCommits, "The worktree has commits that were not pushed or merged into another branch"},
      {Error::unpushed_submodule_commits(), Kind::UnpushedSubmoduleCommits, "The worktree's submodules have commits that were not pushed"},
      {Error::missing_agent_worktree(), Kind::MissingAgentWorktree, "The selected worktree is not managed by this agent workflow"},
      {Error::unmerged_agent_worktree(), Kind::UnmergedAgentWorktree, "Merge the agent's commits into the current branch before removing its worktree"},
      {Error::empty_patch(), Kind::EmptyPatch, "Select a regular patch file or a range containing changes"},
      {Error::patch_too_large(), Kind::PatchTooLarge, "The patch exceeds the 64 MiB limit"},
      {Error::invalid_remote_url(), Kind::InvalidRemoteUrl, "Enter a nonempty Git remote URL or local path"},
      {Error::lfs_unavailable(), Kind::LfsUnavailable, "Git LFS is not installed or is unavailable on Git's executable path"},
      {Error::invalid_lfs_pattern(), Kind::InvalidLfsPattern, "Enter a nonempty Git LFS pattern on one line"},
      {Error::invalid_signing_settings(), Kind::InvalidSigningSettings, "Signing configuration values must fit on one line"},
      {Error::no_tag_annotation(), Kind::NoTagAnnotation, "Select an annotated tag"},
      {Error::signed_tag_requires_signature(), Kind::SignedTagRequiresSignature, "Replacing a signed tag requires a new signature"},
      {Error::invalid_submodule(), Kind::InvalidSubmodule, "Select a submodule registered in the current Git index"},
      {Error::dirty_submodule(), Kind::DirtySubmodule, "Save the submodule's local changes before updating or deinitializing it"},
      {Error::ignored_submodule_update_conflict("/work/a b"), Kind::IgnoredSubmoduleUpdateConflict, "Updating the submodule would overwrite an ignored file: /work/a b"},
      {Error::gitflow_not_configured(), Kind::GitflowNotConfigured, "Configure the main and develop branches before using Gitflow"},
      {Error::invalid_flow_branches(), Kind::InvalidFlowBranches, "Select two distinct branches for Gitflow"},
      {Error::invalid_flow_branch(), Kind::InvalidFlowBranch, "Switch to a feature, release, or hotfix branch before finishing Gitflow"},
      {Error::branch_checked_out("x-1"), Kind::BranchCheckedOut, "The branch x-1 is checked out in a worktree"},
      {Error::flow_target_checked_out(), Kind::FlowTargetCheckedOut, "A Gitflow destination branch is checked out in a worktree"},
      {Error::flow_tag_exists(), Kind::FlowTagExists, "A release tag with this name already exists"},
      {Error::invalid_output("object id"), Kind::InvalidOutput, "Git returned an invalid object id"},
      {Error::docs_proposal_outside("x-1"), Kind::DocsProposalOutside, "The proposal changes files outside docs/: x-1"},
      {Error::docs_proposal_empty(), Kind::DocsProposalEmpty, "The proposal has no changes to apply"},
      {Error::docs_proposal_not_reviewed(), Kind::DocsProposalNotReviewed, "The changes are not the ones that were reviewed. Review them again."},
      {Error::docs_proposal_conflict(), Kind::DocsProposalConflict, "The original branch changed the same documents. Nothing was applied: the proposal starts from the original branch now, with both texts to settle in its worktree."},
      {Error::docs_proposal_hook_changed(), Kind::DocsProposalHookChanged, "A hook of the commit changed what was reviewed. Nothing was applied; review the changes again."},
      {Error::docs_proposal_target_changes(), Kind::DocsProposalTargetChanges, "The original worktree has uncommitted changes in the same files. The documents are committed on the proposal branch; commit in the original session and apply again."},
      {Error::docs_proposal_target_moved("x-1"), Kind::DocsProposalTargetMoved, "The original worktree is not on the branch x-1 any more"},
      {Error::command("rev-parse", 128, "fatal: not a git repository"), Kind::Command,
       "Git rev-parse failed (exit 128): fatal: not a git repository"},
      {Error::io(std::make_error_code(std::errc::no_such_file_or_directory)), Kind::Io, "No such file or directory"},
  };
  // Collects the kinds covered by the rows. A set ignores repeats, so a row copied without
  // changing its kind does not raise the count.
  std::set<Kind> seen;
  for (const auto& c : cases) {
    // Names the row in the output of a failed check, which would otherwise show only the loop's
    // line for all the rows. The name comes from the expected kind, so it points at the right row
    // even when the error reports another one.
    SCOPED_TRACE(std::string(tovrin_git::kind_name(c.kind)));
    EXPECT_EQ(c.error.kind(), c.kind);
    // The comparison includes the end of the text. Some messages close with a full stop, such as
    // the one for changed_since_preview, and others, such as the one for no_remote, do not.
    EXPECT_EQ(c.error.message(), c.text);
    seen.insert(c.kind);
  }
  // Each of the 103 rows has a kind of its own, so the set must reach exactly that size. A new row
  // for a new kind raises the number to 104 and this line has to follow, while dropping a row or
  // repeating a kind makes the check fail. The number is written out by hand, so a kind added
  // without a row is not noticed here.
  EXPECT_EQ(seen.size(), 103u);
}

TEST(Error, CommandShowsTheStatusOnlyWhenThereIsOne) {
  // A process ended by a signal has no exit status. The whole "(exit ...)" part is then left out,
  // with no placeholder, and the colon follows "failed" directly.
  EXPECT_EQ(Error::command("log", std::nullopt, "killed").message(), "Git log failed: killed");
  // With a status but no output the message still ends in a colon and a space. Nothing is trimmed,
  // so code that shows or compares this text has to expect the trailing space.
  EXPECT_EQ(Error::command("log", 1, "").message(), "Git log failed (exit 1): ");
}

TEST(Error, InvalidOutputEndsWithItsLabel) {
  // The label is put behind the fixed words "Git returned an invalid" as it is, so callers pass a
  // noun phrase without an article, such as "text line" or "object id".
  EXPECT_EQ(Error::invalid_output("text line").message(), "Git returned an invalid text line");
}

TEST(Error, PathWithInvalidUtf8IsShownWithReplacementCharacters) {
  // FF and FE can never occur in UTF-8. Each of the two bytes becomes its own replacement
  // character, EF BF BD, so a run of bad bytes is not merged into one, and the valid "docs/a" and
  // "b" around them stay. The literals are split before "b" because b is a hex digit and would
  // otherwise be read as part of the escape before it.
  EXPECT_EQ(Error::invalid_path(std::string("docs/a\xff\xfe" "b")).message(),
            "Invalid repository-relative file path: docs/a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

TEST(Error, IoCarriesTheSystemErrorAndItsTextAlone) {
  // Built from a bare errno value, the way a failed system call reports it, instead of from an
  // error_code as in the table.
  const Error error = Error::io_errno(ENOENT);
  // Compared with the library's own text rather than a literal, so the check holds wherever the
  // wording differs. It also shows that no prefix is put before the system's text.
  EXPECT_EQ(error.message(), std::make_error_code(std::errc::no_such_file_or_directory).message());
  // The number survives beside the text, so calling code can tell one system error from another
  // without reading the message.
  EXPECT_EQ(error.io_error().value(), ENOENT);
  // With a second argument the given text replaces the system's description completely. The
  // message shows neither the code nor its usual wording.
  EXPECT_EQ(Error::io(std::make_error_code(std::errc::io_error), "Git process monitor exited unexpectedly").message(),
            "Git process monitor exited unexpectedly");
}

TEST(Error, NotARepositoryIsToldApart) {
  // The one positive case: the command is rev-parse, the status is 128 and the output is Git's
  // complaint with its usual tail about parent directories. The checks below change one of these
  // at a time, so each shows that its part is needed.
  EXPECT_TRUE(Error::command("rev-parse", 128, "fatal: not a git repository (or any of the parent directories): .git")
                  .is_not_repository());
  // Same command and complaint, but status 1 instead of the 128 Git uses for fatal errors.
  EXPECT_FALSE(Error::command("rev-parse", 1, "fatal: not a git repository").is_not_repository());
  // Same status and complaint, but from another command. Only the rev-parse failure is taken as
  // the answer to whether the folder is a repository.
  EXPECT_FALSE(Error::command("status", 128, "fatal: not a git repository").is_not_repository());
  // Command and status fit, but the complaint is a different one. A repository that Git refuses to
  // use is still a repository, so this must not be taken for a missing one.
  EXPECT_FALSE(Error::command("rev-parse", 128, "fatal: unsafe repository").is_not_repository());
  // An error of another kind has no command, status or output to look at, and the question must
  // simply be answered with no.
  EXPECT_FALSE(Error::invalid_directory("/x").is_not_repository());
}

TEST(Error, DebugTextNamesTheKindAndFields) {
  // The debug text has three shapes, depending on the fields. Without fields it is the bare kind
  // name, whereas message() gives the full sentence "Git command was cancelled".
  EXPECT_EQ(Error::cancelled().debug_text(), "Cancelled");
  // A single field stands in round brackets without a name, and text is quoted, so its start and
  // end can be seen.
  EXPECT_EQ(Error::invalid_output("object id").debug_text(), "InvalidOutput(\"object id\")");
  // Several fields are named and stand in braces. The number 2 is bare while the reason is quoted,
  // and the fixed sentence that message() builds around them does not appear.
  EXPECT_EQ(Error::commit_plan_stopped(2, "r").debug_text(), "CommitPlanStopped { group: 2, reason: \"r\" }");
}

}  // namespace
