/*
 * Checks how a session's work is measured against its base branch: first the pure name resolution,
 * fed with hand-written reference lists, then whole reads of temporary repositories. The
 * repository tests build a history with git, open it, and look at the base state, the file list
 * and the contents fingerprint that one read returns. Most fingerprint checks compare two reads of
 * the same repository, while one frozen value pins the exact byte format. A test that needs a
 * session apart from its base switches to a new branch after the first commit, so that main stays
 * behind as the base.
 */
#include "tovrin-git/session_changes.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Repository;
using tovrin_git::line_counts::LineCount;
using tovrin_git::session_changes::BaseState;
using tovrin_git::session_changes::SessionChanges;
using tovrin_git::session_changes::SessionFile;
using tovrin_git::session_changes::StoredReference;
using Value = tovrin_git::working_tree::ChangeKind::Value;

// Builds plain references: the empty second field means the name is not symbolic and points at no
// other reference.
std::vector<StoredReference> references(const std::vector<std::string>& names) {
  std::vector<StoredReference> listed;
  for (const std::string& name : names) listed.push_back({name, std::nullopt});
  return listed;
}

// Each case gives a base name, the stored references and the remotes, then the expected split into
// short branch name, local reference and remote reference. With the remotes "origin" and
// "origin/team", "origin/team/x" must give the branch "x": the longest matching remote name wins,
// not the text before the first slash.
TEST(SessionBase, NamesResolveToLocalAndRemoteBranches) {
  struct Case {
    const char* base;
    std::vector<std::string> references;
    std::vector<std::string> remotes;
    std::string branch;
    std::optional<std::string> local;
    std::optional<std::string> remote;
  };
  const std::vector<Case> cases = {
      {"origin/main", {"refs/heads/main", "refs/remotes/origin/main"}, {"origin"}, "main", "refs/heads/main",
       "refs/remotes/origin/main"},
      // A local branch literally named origin/main is the base itself; its remote branch would
      // be origin's "origin/main".
      {"origin/main", {"refs/heads/origin/main", "refs/remotes/origin/main"}, {"origin"}, "origin/main",
       "refs/heads/origin/main", std::nullopt},
      {"origin/team/x", {"refs/remotes/origin/team/x"}, {"origin", "origin/team"}, "x", std::nullopt,
       "refs/remotes/origin/team/x"},
      // A bare name finds the remote branch of "origin" before the other remotes.
      {"main", {"refs/remotes/fork/main", "refs/remotes/origin/main"}, {"fork", "origin"}, "main", std::nullopt,
       "refs/remotes/origin/main"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.base);
    auto found = tovrin_git::session_changes::find_base(test.base, references(test.references), test.remotes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->branch, test.branch);
    EXPECT_EQ(found->local, test.local);
    EXPECT_EQ(found->remote, test.remote);
  }
  // A name that matches neither a local nor a remote branch yields no base at all, rather than a
  // guess such as main.
  EXPECT_FALSE(tovrin_git::session_changes::find_base("gone", references({"refs/heads/main"}), {"origin"}));
}

TEST(SessionBase, OriginFirstAndItsAnnouncedDefaultBranch) {
  EXPECT_EQ(tovrin_git::session_changes::in_order({"fork", "origin", "up"}),
            (std::vector<std::string>{"origin", "fork", "up"}));
  // The second field is the target of a symbolic reference, here what each remote's HEAD announces
  // as its default branch.
  std::vector<StoredReference> listed = {{"refs/remotes/fork/HEAD", "refs/remotes/fork/trunk"},
                                         {"refs/remotes/origin/HEAD", "refs/remotes/other/main"}};
  // origin's HEAD points outside its own branches, so fork's counts.
  EXPECT_EQ(tovrin_git::session_changes::default_branch({"fork", "origin"}, listed), "trunk");
  // With fork left out of the remotes, its HEAD may not be used even though it is still in the
  // list, so no default is left.
  EXPECT_EQ(tovrin_git::session_changes::default_branch({"origin"}, listed), std::nullopt);
}

class SessionChangesTest : public tovrin_git_test::RepositoryTest {
 protected:
  // Throws on failure because the helper returns a value, and gtest's ASSERT macros work just in
  // functions returning void. The exception still fails the test and carries git's message.
  SessionChanges read(const Repository& repository, const std::optional<std::string>& base) const {
    auto changes = repository.session_changes(base, 1, Cancellation{});
    if (!changes) throw std::runtime_error(changes.error().message());
    return std::move(*changes);
  }
};

TEST_F(SessionChangesTest, FilesAgainstTheBaseWithKindsCountsAndUntrackedEntries) {
  const std::string base = repo_.commit("base", {{"keep.txt", "a\nb\n"}, {"old.txt", "one\ntwo\nthree\nfour\n"},
                                                 {"gone.txt", "x\n"}});
  repo_.git({"switch", "-q", "-c", "session"});
  repo_.git({"mv", "old.txt", "new.txt"});
  repo_.commit("rename", {{"keep.txt", "a\nb\nc\n"}});
  // Comes after the commit, so the deletion stays staged. Together with the untracked fresh.txt it
  // makes up the two uncommitted entries expected below, while the rename and the keep.txt edit
  // are already committed.
  repo_.git({"rm", "-q", "gone.txt"});
  repo_.write("fresh.txt", "1\n2");
  Repository repository = open();

  const SessionChanges changes = read(repository, "main");
  EXPECT_EQ(changes.base_state, BaseState::Local);
  EXPECT_EQ(changes.base_commit, base);
  EXPECT_EQ(changes.base_branch, "main");
  EXPECT_EQ(changes.branch, "session");
  EXPECT_FALSE(changes.base_moved);
  // Sorted by path. The counts are added lines, then removed lines: keep.txt gained "c" and gives
  // (1, 0), gone.txt lost its one line and gives (0, 1), and a rename without edits gives (0, 0)
  // along with its old path.
  const std::vector<SessionFile> expected = {
      {std::nullopt, "fresh.txt", std::nullopt, Value::Added, true, false},
      {LineCount::counted(0, 1), "gone.txt", std::nullopt, Value::Deleted, false, false},
      {LineCount::counted(1, 0), "keep.txt", std::nullopt, Value::Modified, false, false},
      {LineCount::counted(0, 0), "new.txt", "old.txt", Value::Renamed, false, false},
  };
  ASSERT_EQ(changes.files.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    if (i == 0) {
      // Counted from the file itself: two lines, the last without a newline.
      EXPECT_EQ(changes.files[i].lines, LineCount::counted(2, 0));
      continue;
    }
    EXPECT_EQ(changes.files[i], expected[i]);
  }
  EXPECT_EQ(changes.uncommitted.size(), 2u);
  // The fingerprint is the two-character prefix "2:" followed by the 64 hex digits of a SHA-256
  // digest, 66 characters in all.
  ASSERT_EQ(changes.contents.size(), 66u);
  EXPECT_TRUE(changes.contents.starts_with("2:"));
}

TEST_F(SessionChangesTest, TheFingerprintFollowsContentsAndTheExecutableBit) {
  repo_.commit("base", {{"docs/a.md", "a\n"}});
  repo_.git({"switch", "-q", "-c", "session"});
  repo_.write("docs/a.md", "b\n");
  Repository repository = open();
  const std::string first = read(repository, "main").contents;
  // Two reads of an untouched repository must agree, otherwise a caller comparing fingerprints
  // would see changes that never happened.
  EXPECT_EQ(read(repository, "main").contents, first);
  // "b\n" and "c\n" are both two bytes long, so a fingerprint built on file sizes would miss this
  // edit.
  repo_.write("docs/a.md", "c\n");
  const std::string edited = read(repository, "main").contents;
  EXPECT_NE(edited, first);
  repo_.write("docs/a.md", "b\n");
  // Going back to the earlier text brings back the earlier value, although the file was rewritten
  // in between: for a small file the write time plays no part.
  EXPECT_EQ(read(repository, "main").contents, first);
  // Committing the same contents changes nothing it measures.
  repo_.commit("docs");
  EXPECT_EQ(read(repository, "main").contents, first);
  ::chmod((repo_.path() / "docs/a.md").c_str(), 0755);
  // The text is still "b\n" and just the mode differs, so this change comes from the executable
  // bit alone.
  EXPECT_NE(read(repository, "main").contents, first);
}

// No commit exists yet, so there is no head and the three untracked entries are the whole change.
// They cover the three forms in the stream: a plain file, an executable and a symbolic link.
TEST_F(SessionChangesTest, AFrozenFingerprintOfAnUnbornBranch) {
  repo_.write("a.txt", "x\n");
  repo_.write("b.sh", "");
  ::chmod((repo_.path() / "b.sh").c_str(), 0755);
  std::filesystem::create_symlink("a.txt", repo_.path() / "c");
  const SessionChanges changes = read(open(), std::nullopt);
  EXPECT_EQ(changes.base_state, BaseState::Unset);
  EXPECT_FALSE(changes.head);
  ASSERT_EQ(changes.files.size(), 3u);
  EXPECT_EQ(changes.files[0].lines, LineCount::counted(1, 0));
  EXPECT_EQ(changes.files[1].lines, LineCount::counted(0, 0));
  // A symbolic link has no line count, which is different from the zero lines of the empty b.sh.
  EXPECT_EQ(changes.files[2].lines, std::nullopt);
  // Each field as its length (u64 little-endian) and bytes: "a.txt" "file" sha256("x\n"), "b.sh"
  // "executable" "file" sha256(""), "c" "link" "a.txt"; then SHA-256 of the stream.
  EXPECT_EQ(changes.contents, "2:3df3be0bc96b7d62122cdbac5bac275525bd799e139ddd4e8d2cb4e49c6622b7");
}

TEST_F(SessionChangesTest, AFileOverFourMebibytesCountsBySizeAndTime) {
  repo_.commit("base");
  // One byte over the limit, 4194305 instead of 4194304. Such a file gets no line count, while
  // small.txt beside it is still counted.
  repo_.write("big.bin", std::string(4 * 1024 * 1024 + 1, 'x'));
  repo_.write("small.txt", "s\n");
  Repository repository = open();
  const SessionChanges first = read(repository, "main");
  ASSERT_EQ(first.files.size(), 2u);
  EXPECT_EQ(first.files[0].path, "big.bin");
  EXPECT_EQ(first.files[0].lines, std::nullopt);
  EXPECT_EQ(first.files[1].lines, LineCount::counted(1, 0));
  const std::filesystem::path big = repo_.path() / "big.bin";
  // Moves the write time and leaves the bytes alone. The fingerprint must differ afterwards, which
  // shows that a large file is judged by its metadata. Five seconds also outlasts a file system
  // with coarse timestamps.
  std::filesystem::last_write_time(big, std::filesystem::last_write_time(big) + std::chrono::seconds(5));
  EXPECT_NE(read(repository, "main").contents, first.contents);
}

TEST_F(SessionChangesTest, AMissingOrOwnBaseMeasuresFromHead) {
  repo_.commit("base", {{"a.txt", "a\n"}});
  repo_.write("a.txt", "b\n");
  Repository repository = open();
  struct Case {
    std::optional<std::string> base;
    BaseState state;
  };
  // Three ways to have no usable base: a name that resolves to nothing, the branch that is itself
  // checked out, and no name given. The states differ so that a caller can tell them apart, but in
  // each case the measurement falls back to HEAD and still reports the uncommitted edit of a.txt.
  for (const Case& test : {Case{"nowhere", BaseState::Missing}, Case{"main", BaseState::Own},
                           Case{std::nullopt, BaseState::Unset}}) {
    SCOPED_TRACE(test.base.value_or("(none)"));
    const SessionChanges changes = read(repository, test.base);
    EXPECT_EQ(changes.base_state, test.state);
    EXPECT_EQ(changes.base_commit, changes.head);
    ASSERT_EQ(changes.files.size(), 1u);
    EXPECT_EQ(changes.files[0].kind, Value::Modified);
  }
}

// Builds three lines of history: session and main both grow from "base" and then diverge, while
// lonely starts from an orphan commit and shares no ancestor with session.
TEST_F(SessionChangesTest, UnrelatedHistoryAndAMovedBase) {
  repo_.commit("base", {{"a.txt", "a\n"}});
  repo_.git({"switch", "-q", "-c", "session"});
  repo_.commit("work", {{"b.txt", "b\n"}});
  repo_.git({"switch", "-q", "main"});
  repo_.commit("moved", {{"c.txt", "c\n"}});
  repo_.git({"switch", "-q", "--orphan", "lonely"});
  repo_.commit("lonely", {{"d.txt", "d\n"}});
  repo_.git({"switch", "-q", "session"});
  Repository repository = open();
  const SessionChanges moved = read(repository, "main");
  EXPECT_TRUE(moved.base_moved);
  EXPECT_EQ(moved.base_state, BaseState::Local);
  // Files are measured from the common ancestor, not from the tip of main. Measured from the tip,
  // c.txt would show up as deleted although the session never touched it.
  ASSERT_EQ(moved.files.size(), 1u);
  EXPECT_EQ(moved.files[0].path, "b.txt");
  EXPECT_EQ(read(repository, "lonely").base_state, BaseState::Unrelated);
}

TEST_F(SessionChangesTest, ACancelledReadFails) {
  repo_.commit("base");
  Cancellation cancel;
  // Cancelled before the call starts, so the result does not depend on timing. The error must have
  // its own kind, distinct from a failed git command.
  cancel.cancel();
  auto changes = open().session_changes("main", 1, cancel);
  ASSERT_FALSE(changes);
  EXPECT_EQ(changes.error().kind(), tovrin_git::Error::Kind::Cancelled);
}

TEST_F(SessionChangesTest, AncestryAndCommonCommits) {
  const std::string base = repo_.commit("base");
  const std::string next = repo_.commit("next");
  Repository repository = open();
  EXPECT_EQ(repository.is_ancestor(base, next, Cancellation{}), true);
  // A commit counts as its own ancestor.
  EXPECT_EQ(repository.is_ancestor(next, next, Cancellation{}), true);
  EXPECT_EQ(repository.is_ancestor(next, base, Cancellation{}), false);
  // An argument that looks like an option and names no commit must come back as an error, not as
  // the answer false.
  auto bad = repository.is_ancestor("-h", next, Cancellation{});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), tovrin_git::Error::Kind::Command);
  EXPECT_EQ(bad.error().operation(), "compare with the base");
  repo_.git({"switch", "-q", "--orphan", "other"});
  const std::string other = repo_.commit("other");
  // The result has two levels: the outer one says whether git ran, the inner one whether a common
  // commit exists. Unrelated histories are a successful call with an empty inside.
  auto none = repository.common_commit(other, {base}, Cancellation{});
  ASSERT_TRUE(none) << none.error().message();
  EXPECT_FALSE(*none);
  auto found = repository.common_commit(next, {base}, Cancellation{});
  ASSERT_TRUE(found && *found);
  EXPECT_EQ((*found)->text(), base);
}

}  // namespace
