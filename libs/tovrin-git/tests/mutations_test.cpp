/*
 * Drives staging, unstaging, discarding and committing against temporary repositories, and checks
 * the outcome with separate git commands instead of the library's own view. Changes are either
 * built by hand with change() or read back from a fresh status with change_of(). Discard and
 * commit work in two steps: a preview or index snapshot is taken first and handed back with the
 * action, which is refused with ChangedSincePreview if the repository has moved on in between. The
 * last tests cover threads: a flag raised while a commit is finishing, and the write lock that
 * each worktree has for itself.
 */
#include "tovrin-git/mutations.h"

#include "support/remote_fixture.h"
#include "support/temp_repository.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::mutations::CommitMessage;
using tovrin_git::mutations::GitIdentity;
using tovrin_git::working_tree::Change;
using tovrin_git::working_tree::ChangeKind;
using Kind = Error::Kind;
using Value = ChangeKind::Value;
using tovrin_git_test::RepositoryTest;
using tovrin_git_test::line;

// Builds a Change without asking git, so tests can describe paths that don't exist or that status
// would not report. Fields not set here keep their defaults; a test that needs an untracked change
// sets that flag afterwards.
Change change(std::filesystem::path path, ChangeKind staged = Value::Unchanged,
              std::optional<std::filesystem::path> original = std::nullopt) {
  Change made;
  made.path = std::move(path);
  made.original_path = std::move(original);
  made.staged = staged;
  return made;
}

// One name and email pair with the expected verdict; refused pairs must all give InvalidIdentity.
struct IdentityCase {
  std::string name;
  std::string email;
  bool valid;
};

TEST(GitIdentity, AcceptsAndRefusesByTheRules) {
  // Outer whitespace is trimmed before the rules apply, so the first row passes while a name of
  // three spaces counts as empty. Inside a name a tab is accepted, but a newline or angle bracket
  // is not. An email needs exactly one @ with text on both sides and no whitespace within, which
  // includes the no-break space written here as the bytes c2 a0.
  const IdentityCase cases[] = {
      {"  Ada Lovelace ", " ada@example.com\t", true},
      {"Ada\tL", "ada@example.com", true},
      {"Ada", "a@b@example.com", false},
      {"Ada", "@example.com", false},
      {"Ada", "ada@", false},
      {"Ada", "ada @example.com", false},
      {"Ada", "ada\t@example.com", false},
      {"Ada", "ada@exa\xc2\xa0mple.com", false},
      {"", "ada@example.com", false},
      {"   ", "ada@example.com", false},
      {"Ada <x>", "ada@example.com", false},
      {"Ada\nL", "ada@example.com", false},
      {"Ada", "<ada@example.com", false},
  };
  for (const IdentityCase& c : cases) {
    auto identity = GitIdentity::new_(c.name, c.email);
    EXPECT_EQ(identity.has_value(), c.valid) << c.name << " / " << c.email;
    if (!identity) {
      EXPECT_EQ(identity.error().kind(), Kind::InvalidIdentity);
    }
  }
  // The table only shows that the padded pair is accepted; this shows that the trimmed values are
  // the ones kept.
  auto identity = GitIdentity::new_("  Ada Lovelace ", " ada@example.com\t");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->name(), "Ada Lovelace");
  EXPECT_EQ(identity->email(), "ada@example.com");
}

TEST(AppendPaths, RenamesCarryTheirPreviousPathOnTheirSide) {
  // The last argument of append_paths picks the side: false for the staged part, true for the
  // unstaged part. A staged rename touches two index entries, so it yields "new" and "old"; on the
  // unstaged side only "new" is named.
  Change renamed = change("new", Value::Renamed, "old");
  tovrin_git::process::Arguments staged, unstaged, copied, whole;
  ASSERT_TRUE(tovrin_git::mutations::append_paths(staged, &renamed, false));
  ASSERT_TRUE(tovrin_git::mutations::append_paths(unstaged, &renamed, true));
  // A copy leaves its source as it was, so "a" must not be drawn into an action on "b".
  Change copy = change("b", Value::Copied, "a");
  ASSERT_TRUE(tovrin_git::mutations::append_paths(copied, &copy, false));
  // A null change stands for the whole worktree and becomes the single path ".".
  ASSERT_TRUE(tovrin_git::mutations::append_paths(whole, nullptr, true));
  EXPECT_EQ(staged, (std::vector<std::string>{"new", "old"}));
  EXPECT_EQ(unstaged, (std::vector<std::string>{"new"}));
  EXPECT_EQ(copied, (std::vector<std::string>{"b"}));
  EXPECT_EQ(whole, (std::vector<std::string>{"."}));

  // Paths that are empty, absolute or contain a ".." part are refused. That holds even for
  // "a/../b", which would resolve to a place inside the repository. The error carries the path as
  // it was given.
  for (const char* bad : {"", "../x", "a/../b", "/abs"}) {
    Change bad_change = change(bad);
    tovrin_git::process::Arguments arguments;
    auto appended = tovrin_git::mutations::append_paths(arguments, &bad_change, true);
    ASSERT_FALSE(appended) << bad;
    EXPECT_EQ(appended.error().kind(), Kind::InvalidPath);
    EXPECT_EQ(appended.error().path(), std::filesystem::path(bad));
  }
  // The previous path is checked as strictly as the new one, because on the staged side it would
  // reach git too.
  Change bad_original = change("new", Value::Renamed, "../old");
  tovrin_git::process::Arguments arguments;
  EXPECT_FALSE(tovrin_git::mutations::append_paths(arguments, &bad_original, false));
}

class Mutations : public RepositoryTest {
 protected:
  // Reads the status anew on each call and returns a copy of the entry, so the change describes
  // the repository as it is at that moment. When no entry matches, the test is marked as failed
  // and goes on with a default Change.
  Change change_of(const Repository& repository, const std::string& path) {
    auto status = repository.status(Cancellation{});
    EXPECT_TRUE(status);
    for (const Change& change : status->changes) {
      if (change.path == path) return change;
    }
    ADD_FAILURE() << "no change of " << path;
    return {};
  }
};

TEST_F(Mutations, StageEverythingAndUnstageARename) {
  repo_.commit("base", {{"old.txt", "same\n"}, {"gone.txt", "x\n"}});
  Repository repository = open();
  // git mv has already staged the rename, while the new file and the deletion are still unstaged.
  // Staging everything must pick up all three kinds.
  repo_.git({"mv", "old.txt", "new.txt"});
  repo_.write("added.txt", "a\n");
  std::filesystem::remove(repo_.path() / "gone.txt");
  ASSERT_TRUE(repository.stage(nullptr, Cancellation{}));
  // With --no-renames the rename shows as a deletion of old.txt and an addition of new.txt, so
  // each index entry can be checked by itself.
  EXPECT_EQ(repo_.git({"diff", "--cached", "--name-status", "--no-renames"}),
            "A\tadded.txt\nD\tgone.txt\nA\tnew.txt\nD\told.txt\n");

  Change renamed = change_of(repository, "new.txt");
  ASSERT_EQ(renamed.staged, Value::Renamed);
  // Both halves of the rename have to leave the index. Had only new.txt been passed on, the line
  // "D old.txt" would remain in the output below.
  ASSERT_TRUE(repository.unstage(&renamed, Cancellation{}));
  EXPECT_EQ(repo_.git({"diff", "--cached", "--name-status", "--no-renames"}), "A\tadded.txt\nD\tgone.txt\n");
}

TEST_F(Mutations, UnstageBeforeTheFirstCommitRemovesFromTheIndexOnly) {
  repo_.write("a.txt", "a\n");
  repo_.git({"add", "a.txt"});
  // HEAD has no commit yet, so there is no tree to restore the index entry from; unstaging has to
  // drop the entry and leave the file on disk.
  Repository repository = open();
  Change added = change("a.txt", Value::Added);
  ASSERT_TRUE(repository.unstage(&added, Cancellation{}));
  EXPECT_EQ(repo_.git({"ls-files"}), "");
  EXPECT_TRUE(std::filesystem::exists(repo_.path() / "a.txt"));
  // A path that the index doesn't hold is no error: unstaging it succeeds and changes nothing.
  Change absent = change("never.txt", Value::Added);
  EXPECT_TRUE(repository.unstage(&absent, Cancellation{}));
}

TEST_F(Mutations, DiscardRestoresTheUnstagedPartOnly) {
  repo_.commit("base", {{"f.txt", "one\n"}});
  Repository repository = open();
  // Sets up three versions of one file: "one" in HEAD, "two" in the index and "three" on disk.
  // Discarding must go back to the index version, not to HEAD.
  repo_.write("f.txt", "two\n");
  repo_.git({"add", "f.txt"});
  repo_.write("f.txt", "three\n");
  auto preview = repository.preview_discard(change_of(repository, "f.txt"), Cancellation{});
  ASSERT_TRUE(preview) << preview.error().message();
  EXPECT_NE(preview->diff.find("+three"), std::string::npos);
  // The preview is moved into discard, so each preview serves for one attempt.
  ASSERT_TRUE(repository.discard(std::move(*preview), Cancellation{}));
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "f.txt"), "two\n");

  // Only staged now: nothing to discard.
  auto staged_only = repository.preview_discard(change_of(repository, "f.txt"), Cancellation{});
  ASSERT_FALSE(staged_only);
  EXPECT_EQ(staged_only.error().kind(), Kind::ChangedSincePreview);
}

TEST_F(Mutations, DiscardRefusesWhenTheFileOrIndexChangedSinceThePreview) {
  repo_.commit("base", {{"f.txt", "one\n"}, {"g.txt", "g\n"}});
  Repository repository = open();
  repo_.write("f.txt", "two\n");
  auto edited = repository.preview_discard(change_of(repository, "f.txt"), Cancellation{});
  ASSERT_TRUE(edited);
  // The file changes after the preview was made. Discarding now would lose text that the preview
  // never showed, so the call is refused and the newer content stays on disk.
  repo_.write("f.txt", "two and more\n");
  auto refused = repository.discard(std::move(*edited), Cancellation{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::ChangedSincePreview);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "f.txt"), "two and more\n");

  auto staged_elsewhere = repository.preview_discard(change_of(repository, "f.txt"), Cancellation{});
  ASSERT_TRUE(staged_elsewhere);
  // f.txt is the same as in its preview here; only another file's index entry changes. The refusal
  // shows that the index is compared as a whole and not just for the previewed path.
  repo_.write("g.txt", "staged by another program\n");
  repo_.git({"add", "g.txt"});
  auto refused_again = repository.discard(std::move(*staged_elsewhere), Cancellation{});
  ASSERT_FALSE(refused_again);
  EXPECT_EQ(refused_again.error().kind(), Kind::ChangedSincePreview);

  // Discard restores a file from the index, and an untracked file has no entry there, so the
  // preview itself is refused.
  Change untracked = change("new.txt");
  untracked.untracked = true;
  auto untracked_preview = repository.preview_discard(untracked, Cancellation{});
  ASSERT_FALSE(untracked_preview);
  EXPECT_EQ(untracked_preview.error().kind(), Kind::InvalidPath);
}

TEST_F(Mutations, CommitWithIdentityTrimsTheTitleAndKeepsTheBody) {
  repo_.commit("base", {{"f.txt", "one\n"}});
  Repository repository = open();
  repo_.write("f.txt", "two\n");
  repo_.git({"add", "f.txt"});
  // The snapshot records the index and HEAD that the commit is meant for; commit_with_identity
  // compares against it.
  auto snapshot = repository.index_snapshot(Cancellation{});
  ASSERT_TRUE(snapshot);
  auto identity = GitIdentity::new_("Ada", "ada@example.com");
  ASSERT_TRUE(identity);
  auto id = repository.commit_with_identity(CommitMessage{"  Title  ", "\n\nbody line\n", false}, *snapshot, *identity,
                                            Cancellation{});
  ASSERT_TRUE(id) << id.error().message();
  EXPECT_EQ(id->text(), line(repo_.git({"rev-parse", "HEAD"})));
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%an <%ae>|%cn <%ce>"}), "Ada <ada@example.com>|Ada <ada@example.com>\n");
  // The message is the trimmed title, a blank line, then the body untouched: "Title\n\n" plus
  // "\n\nbody line\n". The last newline comes from git log. Git's default cleanup would have
  // folded the run of blank lines, so the exact text also shows that it is not applied.
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%B"}), "Title\n\n\n\nbody line\n\n");

  // Amending with another identity changes the committer only.
  auto amend_snapshot = repository.index_snapshot(Cancellation{});
  ASSERT_TRUE(amend_snapshot);
  auto other = GitIdentity::new_("Bea", "bea@example.com");
  ASSERT_TRUE(other);
  // A body of only spaces counts as no body, so the message is the title alone.
  auto amended = repository.commit_with_identity(CommitMessage{"Amended", "   ", true}, *amend_snapshot, *other,
                                                 Cancellation{});
  ASSERT_TRUE(amended) << amended.error().message();
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%an|%cn|%B"}), "Ada|Bea|Amended\n\n");
  // The base commit and the amended one: amending replaced "Title" and did not add a third commit.
  EXPECT_EQ(repo_.git({"rev-list", "--count", "HEAD"}), "2\n");
}

TEST_F(Mutations, CommitRefusals) {
  Repository repository = open();
  repo_.write("f.txt", "one\n");
  repo_.git({"add", "f.txt"});
  auto snapshot = repository.index_snapshot(Cancellation{});
  ASSERT_TRUE(snapshot);
  ASSERT_TRUE(snapshot->head.unborn());

  // A blank title, a title of two lines and a body with a NUL byte. The explicit length 3 is
  // needed because a string built from the plain literal would end at the NUL.
  for (const CommitMessage& bad : {CommitMessage{"  ", "", false}, CommitMessage{"a\nb", "", false},
                                   CommitMessage{"a", std::string("x\0y", 3), false}}) {
    auto refused = repository.commit_with_identity(bad, *snapshot, std::nullopt, Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::InvalidCommitMessage);
  }
  // Amending needs an existing commit, and the snapshot was taken while HEAD was unborn.
  auto amend = repository.commit_with_identity(CommitMessage{"t", "", true}, *snapshot, std::nullopt, Cancellation{});
  ASSERT_FALSE(amend);
  EXPECT_EQ(amend.error().kind(), Kind::NoCommitToAmend);

  // Another program stages a file after the review.
  repo_.write("g.txt", "g\n");
  repo_.git({"add", "g.txt"});
  auto stale = repository.commit_with_identity(CommitMessage{"t", "", false}, *snapshot, std::nullopt, Cancellation{});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind(), Kind::ChangedSincePreview);
  // No reference leads to a commit, so none of the refusals above left one behind.
  EXPECT_EQ(repo_.git({"rev-list", "--all"}), "");

  // Without an identity git's own configuration is used.
  auto fresh = repository.index_snapshot(Cancellation{});
  ASSERT_TRUE(fresh);
  auto made = repository.commit_with_identity(CommitMessage{"first", "", false}, *fresh, std::nullopt, Cancellation{});
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%an"}), "Test Author\n");
}

TEST_F(Mutations, ACommitCancelledAfterGitCommittedIsStillReported) {
  repo_.commit("base", {{"f.txt", "one\n"}});
  repo_.write("f.txt", "two\n");
  repo_.git({"add", "f.txt"});
  // The wrapper lets "commit" finish, then holds the next git run (the reading of the new HEAD)
  // until the test has raised the job's flag, so the flag is up before the result is known.
  tovrin_test::TempFolder tools;
  // The wrapper and the test signal each other through empty files in this folder: "committed"
  // when git commit has ended, "reached" when the next run is being held, "raised" when the flag
  // is up.
  const std::filesystem::path marks = tools.path();
  const std::string real = tovrin_git_test::real_git();
  // The subcommand is the third argument because Git puts --no-pager and --literal-pathspecs in
  // front of it. The commit runs as a child, not through exec, so that the mark can be written
  // afterwards and its exit status still be passed on. Runs before the commit find no "committed"
  // mark, and runs after the held one find "reached", so both go straight to the real git.
  const std::filesystem::path wrapper = tovrin_git_test::write_script(
      tools.path(), "git",
      "if [ \"$3\" = commit ]; then " + real + " \"$@\"; status=$?; : > '" + (marks / "committed").native() +
          "'; exit $status; fi\n"
          "if [ -e '" + (marks / "committed").native() + "' ] && [ ! -e '" + (marks / "reached").native() +
          "' ]; then\n"
          "  : > '" + (marks / "reached").native() + "'\n"
          "  while [ ! -e '" + (marks / "raised").native() + "' ]; do sleep 0.01; done\n"
          // Long past the runner's next look at the flag, so a run watching the job's flag is
          // ended here instead of finishing.
          "  sleep 0.2\n"
          "fi\n"
          "exec " + real + " \"$@\"\n");
  auto repository = Repository::open(tovrin_git::process::Git(wrapper), repo_.path(), Cancellation{});
  ASSERT_TRUE(repository);
  auto snapshot = repository->index_snapshot(Cancellation{});
  ASSERT_TRUE(snapshot);
  const std::string before = repo_.git({"rev-parse", "HEAD"});

  Cancellation cancel;
  // Lets the canceller leave if the commit call returns without any run having been held;
  // otherwise it would wait for "reached" forever and join() would hang.
  std::atomic<bool> returned = false;
  // The flag is captured by value: copies of a Cancellation share one flag, so raising it here
  // reaches the call below.
  std::thread canceller([cancel, marks, &returned] {
    while (!std::filesystem::exists(marks / "reached")) {
      if (returned.load()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The flag must go up before the mark is written. In the other order the held run could finish
    // while the flag is still down, and the test would show nothing.
    cancel.cancel();
    tovrin_test::write_file(marks / "raised", "");
  });
  auto made = repository->commit_with_identity(CommitMessage{"second", "", false}, *snapshot, std::nullopt, cancel);
  returned = true;
  // Joined ahead of the assertions, since a failing ASSERT returns from the test and destroying a
  // thread that is still joinable terminates the program.
  canceller.join();
  // Confirms that the canceller got as far as raising the flag and did not leave through the
  // returned check.
  EXPECT_TRUE(cancel.is_cancelled());
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(made->text(), line(repo_.git({"rev-parse", "HEAD"})));
  // The old HEAD is the direct parent, so exactly one commit was added.
  EXPECT_EQ(repo_.git({"rev-parse", "HEAD~1"}), before);
  EXPECT_EQ(repo_.git({"log", "-1", "--format=%s"}), "second\n");
  EXPECT_EQ(repo_.git({"status", "--porcelain"}), "");
  EXPECT_EQ(repo_.git({"show", "HEAD:f.txt"}), "two\n");
}

TEST_F(Mutations, StageWaitsForAnotherJobOnTheSameWorktree) {
  repo_.write("f.txt", "x\n");
  Repository repository = open();
  // Held until the end of the test, so stage can't get the lock; the raised flag is what ends its
  // wait. The lock also works between two jobs of the same process.
  auto held = tovrin_git::write_lock::lock_worktree(repository, Cancellation{});
  ASSERT_TRUE(held);
  Cancellation cancel;
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cancel.cancel();
  });
  auto staged = repository.stage(nullptr, cancel);
  canceller.join();
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error().kind(), Kind::Cancelled);
  // The index is still empty, so nothing was staged while the lock was held elsewhere.
  EXPECT_EQ(repo_.git({"ls-files"}), "");
}

TEST_F(Mutations, WorktreesOfOneRepositoryStageInParallel) {
  repo_.commit("base");
  const std::filesystem::path linked = repo_.path().parent_path() / "linked";
  // A linked worktree shares the object store and branches with the main one but has its own
  // index, so staging in one doesn't touch the other's entries.
  repo_.git({"worktree", "add", "-q", "-b", "side", linked.native()});
  Repository main_worktree = open();
  auto side = Repository::open(tovrin_git::process::Git(), linked, Cancellation{});
  ASSERT_TRUE(side);
  tovrin_test::write_file(linked / "side.txt", "x\n");
  auto held = tovrin_git::write_lock::lock_worktree(main_worktree, Cancellation{});
  ASSERT_TRUE(held);
  // The main worktree's lock does not hold back the linked worktree.
  ASSERT_TRUE(side->stage(nullptr, Cancellation{}));
  EXPECT_EQ(tovrin_git_test::git(linked, {"diff", "--cached", "--name-only"}), "side.txt\n");
}

}  // namespace
