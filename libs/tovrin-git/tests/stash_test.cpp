/*
 * Runs the stash operations against a real temporary repository: saving, listing, applying,
 * popping and dropping entries. Each test makes changes, saves them through the repository, and
 * passes the returned entry back to use_stash, which looks it up in a fresh list before acting.
 * The results are then checked from outside, through git itself and the files on disk. Refusals
 * get the same care as successes: after one, the stash list and the working tree must be as they
 * were.
 */
#include "tovrin-git/stash.h"

#include "support/remote_fixture.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::stash::StashAction;
using tovrin_git::stash::StashEntry;
using Kind = Error::Kind;
using tovrin_git_test::line;
using tovrin_git_test::RepositoryTest;

class Stash : public RepositoryTest {
 protected:
  // git cannot stash in a repository without a commit, so every test starts from one with f.txt
  // tracked.
  Stash() { repo_.commit("base", {{"f.txt", "one\n"}}); }
};

TEST_F(Stash, SaveListsAndReturnsTheNewEntry) {
  Repository repository = open();
  auto none = repository.stashes(Cancellation{});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // A clean tree is not an error: the call succeeds and returns an empty entry.
  auto nothing = repository.save_stash("msg", false, Cancellation{});
  ASSERT_TRUE(nothing);
  EXPECT_FALSE(*nothing);

  repo_.write("f.txt", "two\n");
  repo_.write("untracked.txt", "u\n");
  repo_.write(".gitignore", "ignored.txt\n");
  repo_.write("ignored.txt", "i\n");
  // The message is trimmed before git gets it, as the subject below shows. The flag is false, so
  // just the tracked edit of f.txt is stored and untracked.txt stays on disk.
  auto saved = repository.save_stash("  work in progress ", false, Cancellation{});
  ASSERT_TRUE(saved);
  ASSERT_TRUE(*saved);
  EXPECT_EQ((*saved)->selector, "stash@{0}");
  EXPECT_EQ((*saved)->subject, "On main: work in progress");
  EXPECT_EQ((*saved)->id.text(), line(repo_.git({"rev-parse", "stash@{0}"})));
  EXPECT_TRUE(std::filesystem::exists(repo_.path() / "untracked.txt"));

  // A message of blanks counts as none, so git writes its own "WIP on main" subject. The first
  // save already put f.txt back, which leaves the untracked files as the content of this entry;
  // ignored files are not taken even with the flag on.
  auto with_untracked = repository.save_stash("   ", true, Cancellation{});
  ASSERT_TRUE(with_untracked);
  ASSERT_TRUE(*with_untracked);
  EXPECT_TRUE((*with_untracked)->subject.starts_with("WIP on main"));
  EXPECT_FALSE(std::filesystem::exists(repo_.path() / "untracked.txt"));
  EXPECT_TRUE(std::filesystem::exists(repo_.path() / "ignored.txt"));

  // Nothing is left to stash here, and a valid message would give an empty success, so the failure
  // comes from the message check. The last message ends in its carriage return, which must
  // therefore be refused and not trimmed away as blank space.
  for (const char* bad : {"tab\there", "line\nbreak", "cr\r"}) {
    auto refused = repository.save_stash(bad, false, Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::InvalidStashMessage);
  }
  EXPECT_EQ(tovrin_git::stash::stash_action_label(StashAction::Pop), "적용 후 제거");
}

TEST_F(Stash, ApplyKeepsPopAndDropRemove) {
  Repository repository = open();
  // The index and the working tree get different text. A stash apply that does not restore the
  // index would bring back "worktree" but lose "staged".
  repo_.write("f.txt", "staged\n");
  repo_.git({"add", "f.txt"});
  repo_.write("f.txt", "worktree\n");
  auto saved = repository.save_stash("one", false, Cancellation{});
  ASSERT_TRUE(saved && *saved);
  const StashEntry entry = **saved;

  ASSERT_TRUE(repository.use_stash(StashAction::Apply, entry, Cancellation{}));
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "f.txt"), "worktree\n");
  EXPECT_EQ(repo_.git({"show", ":f.txt"}), "staged\n");     // the staged state came back too
  EXPECT_EQ(repository.stashes(Cancellation{})->size(), 1u);

  // Clears what Apply put back, otherwise Pop would run into changes in the same file. The entry
  // itself is still valid, because Apply leaves it in the list.
  repo_.git({"reset", "-q", "--hard"});
  ASSERT_TRUE(repository.use_stash(StashAction::Pop, entry, Cancellation{}));
  EXPECT_TRUE(repository.stashes(Cancellation{})->empty());

  // Pop left f.txt modified, so there is something to save without another write.
  auto again = repository.save_stash("two", false, Cancellation{});
  ASSERT_TRUE(again && *again);
  ASSERT_TRUE(repository.use_stash(StashAction::Drop, **again, Cancellation{}));
  EXPECT_TRUE(repository.stashes(Cancellation{})->empty());
}

// A selector such as stash@{0} is a position, not an identity. After the second push it names the
// other program's entry, and an action trusting it would apply or drop the wrong work.
TEST_F(Stash, AnEntryThatMovedIsNotActedOn) {
  Repository repository = open();
  repo_.write("f.txt", "first\n");
  auto selected = repository.save_stash("first", false, Cancellation{});
  ASSERT_TRUE(selected && *selected);
  // Another program pushes a stash: the selection is now stash@{1}.
  repo_.write("f.txt", "second\n");
  repo_.git({"stash", "push", "-q", "-m", "second"});
  for (StashAction action : {StashAction::Pop, StashAction::Drop, StashAction::Apply}) {
    auto refused = repository.use_stash(action, **selected, Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::StashChanged);
  }
  // Both entries and the untouched file show that none of the three refused actions ran.
  EXPECT_EQ(repository.stashes(Cancellation{})->size(), 2u);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "f.txt"), "one\n");
}

TEST_F(Stash, ApplyOntoConflictingChangesIsGitsRefusal) {
  Repository repository = open();
  repo_.write("f.txt", "stashed\n");
  auto saved = repository.save_stash("s", false, Cancellation{});
  ASSERT_TRUE(saved && *saved);
  // Changes the same file the stash would write. The refusal comes from git's own pop, so the
  // error carries that operation's name, and the entry has to survive or the stashed text would be
  // lost.
  repo_.write("f.txt", "local\n");
  auto refused = repository.use_stash(StashAction::Pop, **saved, Cancellation{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().operation(), "stash pop");
  EXPECT_EQ(repository.stashes(Cancellation{})->size(), 1u);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "f.txt"), "local\n");
}

TEST_F(Stash, ASelectorThatIsNotUtf8FailsTheWholeList) {
  Repository repository = open();
  repo_.write("f.txt", "first\n");
  auto first = repository.save_stash("first", false, Cancellation{});
  ASSERT_TRUE(first && *first);
  repo_.write("f.txt", "second\n");
  auto second = repository.save_stash("second", false, Cancellation{});
  ASSERT_TRUE(second && *second);
  // Ids, selectors and subjects of both entries, kept to prove at the end that no entry was
  // removed or reordered.
  const std::string before = repo_.git({"stash", "list", "--format=%H %gd %gs"});

  // A git whose stash list gives the older entry a selector holding a byte that is not UTF-8.
  tovrin_test::TempFolder tools;
  const std::string real = tovrin_git_test::real_git();
  // The script recognizes the command by its third and fourth arguments, since the repository's
  // calls put two others in front. Octal 377 is the byte 0xFF, which never occurs in UTF-8. Other
  // commands go to the real git by its own path, as the wrapper is itself named git.
  const std::filesystem::path wrapper = tovrin_git_test::write_script(
      tools.path(), "git",
      "if [ \"$3 $4\" = 'stash list' ]; then\n"
      "  bad=$(printf 'st\\377ash@{1}')\n"
      "  " + real + " \"$@\" | sed \"s/stash@{1}/$bad/\"\n"
      "  exit 0\n"
      "fi\n"
      "exec " + real + " \"$@\"\n");
  auto odd = Repository::open(tovrin_git::process::Git(wrapper), repo_.path(), Cancellation{});
  ASSERT_TRUE(odd);
  auto listed = odd->stashes(Cancellation{});
  // The newer entry is well formed, yet it is not returned alone: a partial list would hide the
  // older stash.
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind(), Kind::InvalidOutput);
  EXPECT_EQ(listed.error().operation(), "stash entry");

  // An action re-reads the list first, so it fails the same way and runs nothing.
  for (StashAction action : {StashAction::Pop, StashAction::Drop, StashAction::Apply}) {
    // Uses the newer entry, whose own selector is intact, so the refusal can come from nothing but
    // the unreadable list.
    auto refused = odd->use_stash(action, **second, Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::InvalidOutput);
  }
  EXPECT_EQ(repo_.git({"stash", "list", "--format=%H %gd %gs"}), before);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "f.txt"), "one\n");
  EXPECT_EQ(repo_.git({"status", "--porcelain"}), "");
}

}  // namespace
