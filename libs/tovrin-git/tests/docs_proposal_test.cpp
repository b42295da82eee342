/*
 * Exercises applying a documentation proposal: the changes of one worktree are committed, rebased
 * if the target has moved, and fast-forwarded into the target worktree. A test edits the linked
 * worktree, takes a request through reviewed(), which records the contents seen at that moment,
 * and passes it to apply(). Edits therefore have to come before the request unless a mismatch is
 * wanted. The refusal tests then compare heads, status and files to show how far the work got and
 * what was left in place.
 */
#include "tovrin-git/docs_proposal.h"

#include "support/remote_fixture.h"
#include "support/temp_repository.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/session_changes.h"
#include "tovrin-git/write_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::Result;
using tovrin_git::docs_proposal::DocsApplied;
using tovrin_git::docs_proposal::DocsProposal;
using tovrin_git::docs_proposal::outside_docs;
using tovrin_git::session_changes::SessionChanges;
using tovrin_git::session_changes::SessionFile;
using tovrin_git_test::line;
using Kind = Error::Kind;
using Value = tovrin_git::working_tree::ChangeKind::Value;

// Former paths count as well, so docs/a.md is reported through notes/a.md. A file called "docs" is
// outside, since it isn't below that folder, and "Docs" differs by case. src/b.cc is in both lists
// but comes out once, at its first position.
TEST(OutsideDocs, ChangedFormerAndUncommittedPathsOnceInOrder) {
  SessionChanges changes;
  changes.files = {SessionFile{std::nullopt, "docs/a.md", "notes/a.md", Value::Modified, false, false},
                   SessionFile{std::nullopt, "src/b.cc", std::nullopt, Value::Modified, false, false},
                   SessionFile{std::nullopt, "docs", std::nullopt, Value::Modified, false, false}};
  changes.uncommitted = {tovrin_git::working_tree::Change{"src/b.cc", std::nullopt, Value::Unchanged, Value::Modified, false, false},
                         tovrin_git::working_tree::Change{"docs/c.md", "Docs/c.md", Value::Unchanged, Value::Modified, false, false}};
  EXPECT_EQ(outside_docs(changes),
            (std::vector<std::filesystem::path>{"notes/a.md", "src/b.cc", "docs", "Docs/c.md"}));
}

// The primary worktree on "main" is the target; a linked worktree on "docs-work" proposes.
class DocsProposals : public tovrin_git_test::RepositoryTest {
 protected:
  DocsProposals() {
    repo_.commit("base", {{"README.md", "readme\n"}, {"docs/guide.md", "one\ntwo\nthree\n"},
                          {"docs/other.md", "other\n"}});
    // The linked worktree lies beside the repository folder, not in it, so the destructor removes
    // it separately.
    proposal_path_ = repo_.path().parent_path() / "proposal";
    repo_.git({"worktree", "add", "-q", "-b", "docs-work", proposal_path_.native()});
  }
  ~DocsProposals() override {
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(proposal_path_, ignored);
  }
  Repository proposal() const {
    auto opened = Repository::open(tovrin_git::process::Git(), proposal_path_, Cancellation{});
    // gtest's fatal assertions can't be used in a function that returns a value, so a failure is
    // thrown and ends the test that way.
    if (!opened) throw std::runtime_error(opened.error().message());
    return std::move(*opened);
  }
  std::string in_proposal(const std::vector<std::string>& arguments) const {
    return tovrin_git_test::git(proposal_path_, arguments);
  }
  void write_proposal(const std::string& relative, const std::string& contents) const {
    tovrin_test::write_file(proposal_path_ / relative, contents);
  }
  // The request as the review would make it right after reading the proposal's changes.
  DocsProposal reviewed(const Repository& repository, std::string message = "") const {
    // The contents value identifies what was reviewed. Applying is refused if the worktree no
    // longer matches it.
    auto changes = repository.session_changes("main", 1, Cancellation{});
    if (!changes) throw std::runtime_error(changes.error().message());
    return DocsProposal{"docs-work", "main", repo_.path(), changes->contents, "  Document the guide  ",
                        std::move(message)};
  }
  Result<DocsApplied> apply(const DocsProposal& request, const Cancellation& cancel = {}) const {
    // Opens the proposal worktree again for this call, so the request is carried out by a
    // different object from the one a test holds.
    return proposal().apply_docs_proposal(request, cancel);
  }
  std::string head(const std::filesystem::path& worktree) const {
    return line(tovrin_git_test::git(worktree, {"rev-parse", "HEAD"}));
  }

  std::filesystem::path proposal_path_;
};

TEST_F(DocsProposals, CommitsUncommittedDocumentsAndFastForwardsTheTarget) {
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  // This page is untracked in a new folder, while the guide is an edit of a tracked file; the
  // commit has to pick up both.
  write_proposal("docs/new/page.md", "new\n");
  Repository repository = proposal();
  auto applied = apply(reviewed(repository, "Why it changed."));
  ASSERT_TRUE(applied) << applied.error().message();
  EXPECT_TRUE(applied->committed);
  EXPECT_FALSE(applied->rebased);
  // Equal heads in both worktrees show a fast-forward: the target took over the proposal's commit
  // and no merge commit was made.
  EXPECT_EQ(applied->head.text(), head(repo_.path()));
  EXPECT_EQ(applied->head.text(), head(proposal_path_));
  // The files of the target worktree are updated too, not just its branch.
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "docs/new/page.md"), "new\n");
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "docs/guide.md"), "one\n2\nthree\n");
  // The title trimmed, the body as given.
  EXPECT_TRUE(repo_.git({"cat-file", "commit", "HEAD"}).ends_with("\n\nDocument the guide\n\nWhy it changed.\n"));
  EXPECT_EQ(in_proposal({"status", "--porcelain"}), "");
}

TEST_F(DocsProposals, ProposalsTheAgentCommittedNeedNoCommitAndNoRebase) {
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  in_proposal({"commit", "-q", "-am", "agent"});
  const std::string agent = head(proposal_path_);
  Repository repository = proposal();
  auto applied = apply(reviewed(repository));
  ASSERT_TRUE(applied) << applied.error().message();
  EXPECT_FALSE(applied->committed);
  EXPECT_FALSE(applied->rebased);
  // The id is the agent's own, which an extra commit or a rebase would have changed.
  EXPECT_EQ(applied->head.text(), agent);
  EXPECT_EQ(head(repo_.path()), agent);
}

TEST_F(DocsProposals, ATargetThatMovedOnIsRebasedOnto) {
  // The second pass goes on from the state the first one left, with both branches on the same
  // commit. The target moves once inside docs and once outside, and neither change may be counted
  // as the proposal's.
  for (const char* moved : {"docs/other.md", "src/code.cc"}) {
    SCOPED_TRACE(moved);
    repo_.commit(std::string("target ") + moved, {{moved, std::string(moved) + " changed\n"}});
    // The text contains the moved path, so the guide differs in each pass and there is something
    // to commit.
    const std::string guide = std::string("guide beside ") + moved + "\n";
    write_proposal("docs/guide.md", guide);
    Repository repository = proposal();
    auto applied = apply(reviewed(repository));
    ASSERT_TRUE(applied) << applied.error().message();
    EXPECT_TRUE(applied->committed);
    EXPECT_TRUE(applied->rebased);
    EXPECT_EQ(head(repo_.path()), applied->head.text());
    EXPECT_EQ(tovrin_test::read_file(repo_.path() / moved), std::string(moved) + " changed\n");
    EXPECT_EQ(tovrin_test::read_file(repo_.path() / "docs/guide.md"), guide);
  }
}

TEST_F(DocsProposals, AConflictRebuildsTheProposalOnTheTarget) {
  // Both sides change the second line of the same base, "two" becoming "TWO" here and "2" in the
  // proposal, which git can't merge by itself.
  const std::string target = repo_.commit("target", {{"docs/guide.md", "one\nTWO\nthree\n"}});
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  Repository repository = proposal();
  auto applied = apply(reviewed(repository));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), Kind::DocsProposalConflict);
  // The branch now stands on the target commit, and the proposal's changes are back as uncommitted
  // text with conflict markers, ready to be edited and proposed again.
  EXPECT_EQ(line(in_proposal({"rev-parse", "refs/heads/docs-work"})), target);
  EXPECT_EQ(line(in_proposal({"symbolic-ref", "HEAD"})), "refs/heads/docs-work");
  EXPECT_NE(tovrin_test::read_file(proposal_path_ / "docs/guide.md").find("<<<<<<<"), std::string::npos);
  EXPECT_EQ(in_proposal({"diff", "--cached", "--name-only"}), "");
  // git merge --squash writes this file, and git would offer its text as the message of the next
  // commit.
  EXPECT_FALSE(std::filesystem::exists(repository.git_dir() / "SQUASH_MSG"));
  EXPECT_FALSE(repository.operation());
  EXPECT_EQ(head(repo_.path()), target);
}

TEST_F(DocsProposals, ARebaseThatFailsWithoutAConflictKeepsTheDocumentsCommit) {
  // Linked worktrees share the hooks of the main repository, so this one also runs for the
  // proposal. A pre-rebase hook that exits with non-zero stops the rebase before it starts.
  const std::filesystem::path hook = repo_.path() / ".git" / "hooks" / "pre-rebase";
  tovrin_test::write_file(hook, "#!/bin/sh\necho 'not now' >&2\nexit 1\n");
  ::chmod(hook.c_str(), 0755);
  // The target changes another document, so a rebase is needed but can't conflict.
  const std::string target = repo_.commit("target", {{"docs/other.md", "moved\n"}});
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  Repository repository = proposal();
  auto applied = apply(reviewed(repository));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), Kind::Command);
  EXPECT_EQ(applied.error().operation(), "rebase");
  // The documents were committed before the rebase was tried, and that commit stays on the
  // proposal branch.
  EXPECT_EQ(line(in_proposal({"log", "-1", "--format=%s"})), "Document the guide");
  EXPECT_EQ(in_proposal({"status", "--porcelain"}), "");
  EXPECT_FALSE(repository.operation());
  EXPECT_EQ(head(repo_.path()), target);
}

TEST_F(DocsProposals, TargetEditsOfTheSameDocumentStopTheFastForward) {
  const std::string base = head(repo_.path());
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  // This uncommitted edit is in the file that the fast-forward would have to overwrite.
  repo_.write("docs/guide.md", "local edit\n");
  Repository repository = proposal();
  auto applied = apply(reviewed(repository));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), Kind::DocsProposalTargetChanges);
  EXPECT_EQ(head(repo_.path()), base);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "docs/guide.md"), "local edit\n");
  // The refusal comes after the commit step, so the proposal keeps its new commit while the target
  // keeps its head and its local edit.
  EXPECT_EQ(line(in_proposal({"log", "-1", "--format=%s"})), "Document the guide");
}

TEST_F(DocsProposals, ChangesOutsideDocsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string paths;
  };
  // The error text lists five paths at most in these cases and counts the rest: six files give
  // five names and "+1". The moved file ends up inside docs, but its former path README.md is
  // still outside.
  const std::vector<Case> cases = {
      {"six files",
       [&] {
         for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"}) write_proposal(name, "x\n");
       },
       "a.txt, b.txt, c.txt, d.txt, e.txt, +1"},
      {"a rename out of the top level",
       [&] {
         in_proposal({"mv", "README.md", "docs/README.md"});
         in_proposal({"commit", "-q", "-m", "move"});
       },
       "README.md"},
      {"a case-different folder", [&] { write_proposal("Docs/x.md", "x\n"); }, "Docs/x.md"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Both commands are needed between cases: the reset drops the committed move and edits of
    // tracked files, and the clean removes untracked files, which a reset leaves behind.
    in_proposal({"reset", "-q", "--hard", "main"});
    in_proposal({"clean", "-q", "-fd"});
    test.change();
    // A valid edit sits beside the bad one, so the checks below show that it isn't committed on
    // its own.
    write_proposal("docs/guide.md", "one\n2\nthree\n");
    const std::string before = head(proposal_path_);
    const std::string status = in_proposal({"status", "--porcelain"});
    Repository repository = proposal();
    auto applied = apply(reviewed(repository));
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().kind(), Kind::DocsProposalOutside);
    EXPECT_EQ(applied.error().text(), test.paths);
    EXPECT_EQ(head(proposal_path_), before);
    EXPECT_EQ(in_proposal({"status", "--porcelain"}), status);
  }
}

TEST_F(DocsProposals, RefusalsThatLeaveBothWorktreesAlone) {
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  Repository repository = proposal();
  // One valid request is the base, and each case spoils a single field of a copy, so the error
  // kind can be put down to that field.
  const DocsProposal good = reviewed(repository);
  tovrin_git_test::TempRepository stranger;
  stranger.commit("x");
  struct Case {
    const char* name;
    std::function<void(DocsProposal&)> change;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"blank title", [](DocsProposal& p) { p.title = " \t "; }, Kind::InvalidCommitMessage},
      {"line feed in title", [](DocsProposal& p) { p.title = "a\nb"; }, Kind::InvalidCommitMessage},
      {"carriage return in title", [](DocsProposal& p) { p.title = "a\rb"; }, Kind::InvalidCommitMessage},
      {"NUL in message", [](DocsProposal& p) { p.message = std::string("a\0b", 3); }, Kind::InvalidCommitMessage},
      {"the proposal worktree itself", [&](DocsProposal& p) { p.target_worktree = proposal_path_; }, Kind::NotWorktree},
      {"another repository", [&](DocsProposal& p) { p.target_worktree = stranger.path(); }, Kind::NotWorktree},
      {"a folder inside the target", [&](DocsProposal& p) { p.target_worktree = repo_.path() / "docs"; },
       Kind::NotWorktree},
      {"another proposal branch", [](DocsProposal& p) { p.branch = "other"; }, Kind::ChangedSincePreview},
      {"another target branch", [](DocsProposal& p) { p.target_branch = "other"; }, Kind::DocsProposalTargetMoved},
      {"not what was reviewed", [](DocsProposal& p) { p.reviewed = "2:" + std::string(64, '0'); },
       Kind::DocsProposalNotReviewed},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    DocsProposal request = good;
    test.change(request);
    auto applied = apply(request);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error().kind(), test.kind);
  }
  // " M" means modified but not staged, so not even the index was touched. The count of 1 is the
  // base commit that both branches share, so no commit was made on either.
  EXPECT_EQ(in_proposal({"status", "--porcelain"}), " M docs/guide.md\n");
  EXPECT_EQ(repo_.git({"rev-list", "--count", "--all"}), "1\n");
}

TEST_F(DocsProposals, TheStateOfBothWorktreesIsCheckedAgain) {
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  Repository repository = proposal();
  const DocsProposal request = reviewed(repository);

  // Detaching leaves HEAD on the same commit but off the branch, and that is enough for a refusal
  // that names "main".
  repo_.git({"switch", "-q", "--detach"});
  auto detached = apply(request);
  ASSERT_FALSE(detached);
  EXPECT_EQ(detached.error().kind(), Kind::DocsProposalTargetMoved);
  EXPECT_EQ(detached.error().text(), "main");
  repo_.git({"switch", "-q", "main"});

  // The first directory belongs to the proposal worktree, the second to the target; an operation
  // under way in either must stop the work.
  for (const std::filesystem::path& git_dir : {repository.git_dir(), open().git_dir()}) {
    SCOPED_TRACE(git_dir.native());
    // git takes the presence of MERGE_HEAD as a merge in progress, so writing the file is enough
    // to imitate one. It is removed again so that the next pass tests the other worktree alone.
    tovrin_test::write_file(git_dir / "MERGE_HEAD", head(repo_.path()) + "\n");
    auto busy = apply(request);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().kind(), Kind::OperationInProgress);
    std::filesystem::remove(git_dir / "MERGE_HEAD");
  }

  // With the edit stashed the proposal equals its target. The contents no longer match the review
  // either, but the answer is that the proposal is empty.
  in_proposal({"stash", "-q"});
  auto empty = apply(request);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), Kind::DocsProposalEmpty);
}

TEST_F(DocsProposals, AHookThatChangesTheCommitUndoesIt) {
  const std::filesystem::path hook = repo_.path() / ".git" / "hooks" / "pre-commit";
  // The hook rewrites the guide and stages it, so the commit would hold text that nobody reviewed.
  tovrin_test::write_file(hook, "#!/bin/sh\nprintf 'reformatted\\n' > docs/guide.md\ngit add docs/guide.md\n");
  ::chmod(hook.c_str(), 0755);
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  const std::string before = head(proposal_path_);
  Repository repository = proposal();
  auto applied = apply(reviewed(repository));
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().kind(), Kind::DocsProposalHookChanged);
  EXPECT_EQ(head(proposal_path_), before);
  // The commit is taken back and nothing stays staged, but the guide still differs from the head
  // in the worktree.
  EXPECT_EQ(in_proposal({"diff", "--cached", "--name-only"}), "");
  EXPECT_EQ(in_proposal({"diff", "--name-only"}), "docs/guide.md\n");
  // Both branches started on the same base commit, so the proposal's earlier head also serves for
  // the target.
  EXPECT_EQ(head(repo_.path()), before);
}

TEST_F(DocsProposals, WaitsForEachWriteLockUntilCancelled) {
  write_proposal("docs/guide.md", "one\n2\nthree\n");
  Repository repository = proposal();
  const DocsProposal request = reviewed(repository);
  using tovrin_git::write_lock::Resource;
  // Applying needs three locks: one for the repository data both worktrees share, and one for each
  // worktree. Holding them one at a time shows that it waits for each.
  const std::vector<Resource> held = {{Resource::Kind::Repository, repository.common_dir()},
                                      {Resource::Kind::Worktree, repository.git_dir()},
                                      {Resource::Kind::Worktree, open().git_dir()}};
  for (const Resource& resource : held) {
    SCOPED_TRACE(resource.key.native());
    auto handle = tovrin_git::write_lock::resource_lock(resource);
    auto guard = tovrin_git::write_lock::wait_lock(handle, Cancellation{});
    ASSERT_TRUE(guard);
    // Counted after this thread has its guard, so a higher number means the job has taken hold of
    // the lock object too.
    const long holders = handle.use_count();
    Cancellation cancel;
    // There is no result until the job has run, hence the optional around it.
    std::optional<Result<DocsApplied>> applied;
    std::atomic<bool> done = false;
    std::thread job([&] {
      applied = apply(request, cancel);
      done = true;
    });
    // The job holds the same lock object once it waits for it.
    while (handle.use_count() == holders && !done) std::this_thread::yield();
    // Cancelling after the wait has been reached tests that a waiting job can be stopped, not just
    // one cancelled beforehand.
    cancel.cancel();
    // The result is a plain variable written by the other thread, so it may be read only after the
    // join.
    job.join();
    // The outer test says the job stored a result, the inner one that this result is an error.
    ASSERT_TRUE(applied && !*applied);
    EXPECT_EQ((*applied).error().kind(), Kind::Cancelled);
    // The job may already hold earlier locks when it is cancelled, yet it has neither staged nor
    // committed.
    EXPECT_EQ(in_proposal({"status", "--porcelain"}), " M docs/guide.md\n");
    EXPECT_EQ(repo_.git({"rev-list", "--count", "--all"}), "1\n");
  }
}

}  // namespace
