/*
 * Tests status parsing, path rules and working-tree diffs at two levels. The ParseStatus and
 * PathRules tests pass hand-built strings straight to the functions, without a repository. The
 * WorkingTree tests change a real repository with git commands and file writes, then read it back
 * through Repository. In the loops over cases, SCOPED_TRACE names the row that failed.
 */
#include "tovrin-git/working_tree.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::process::Git;
using tovrin_git::working_tree::Change;
using tovrin_git::working_tree::ChangeKind;
using tovrin_git::working_tree::DiffSide;
using Kind = Error::Kind;
using Value = ChangeKind::Value;
using tovrin_git_test::TempRepository;

// Ends each record with a NUL, the last one included, as git does with -z. For example, nul({"a",
// "b"}) gives four bytes.
std::string nul(std::initializer_list<std::string_view> records) {
  std::string joined;
  for (std::string_view record : records) {
    joined.append(record);
    joined.push_back('\0');
  }
  return joined;
}

// Forty hex digits, the length of a SHA-1 object id.
const std::string zeros(40, '0');
// A type 1 record complete up to its path: "." means nothing staged and "M" a modification in the
// working tree. The final space belongs to it, so a test appends a path, or nothing at all to get
// an empty one. It reads zeros while being initialised, so zeros must stay defined above it.
const std::string ordinary = "1 .M N... 100644 100644 100644 " + zeros + " " + zeros + " ";

TEST(ParseStatus, ReadsHeadersAndRecords) {
  // A rename takes two NUL-ended strings, the new name and then the old one, so the six strings
  // after the headers make five changes. The stash header has no field checked below; it must
  // simply not make parsing fail.
  const std::string output =
      nul({"# branch.oid " + zeros, "# branch.head main", "# branch.upstream origin/main", "# branch.ab +3 -0",
           "# stash 2", ordinary + "a b\tc", "2 R. N... 100644 100644 100644 " + zeros + " " + zeros + " R100 new name",
           "old name", "u UU N... 100644 100644 100644 100644 " + zeros + " " + zeros + " " + zeros + " both",
           "1 X. N... 100644 100644 100644 " + zeros + " " + zeros + " odd", "? new\xff"});
  auto status = tovrin_git::working_tree::parse_status(output);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(status->branch.commit, zeros);
  EXPECT_EQ(status->branch.head, "main");
  EXPECT_EQ(status->branch.upstream, "origin/main");
  EXPECT_EQ(status->branch.ahead, 3u);
  EXPECT_EQ(status->branch.behind, 0u);
  ASSERT_EQ(status->changes.size(), 5u);
  EXPECT_EQ(status->changes[0].path, "a b\tc");
  EXPECT_EQ(status->changes[0].staged, Value::Unchanged);
  EXPECT_EQ(status->changes[0].unstaged, Value::Modified);
  EXPECT_EQ(status->changes[1].path, "new name");
  EXPECT_EQ(status->changes[1].original_path, std::filesystem::path("old name"));
  EXPECT_EQ(status->changes[1].staged, Value::Renamed);
  EXPECT_TRUE(status->changes[2].unmerged);
  EXPECT_EQ(status->changes[2].staged, Value::Conflict);
  EXPECT_EQ(status->changes[2].unstaged, Value::Conflict);
  EXPECT_EQ(status->changes[3].staged, ChangeKind::from_letter('X'));
  // 88 is the character code of "X". A letter without a meaning of its own is kept with its code
  // instead of being refused, which is why X and Y compare unequal below.
  EXPECT_EQ(status->changes[3].staged.debug_text(), "Other(88)");
  EXPECT_NE(status->changes[3].staged, ChangeKind::from_letter('Y'));
  EXPECT_TRUE(status->changes[4].untracked);
  // The byte \xff is not valid UTF-8, so comparing the native string shows that the path was not
  // repaired or re-encoded on the way.
  EXPECT_EQ(status->changes[4].path.native(), "new\xff");
}

TEST(ParseStatus, RefusesMalformedOutput) {
  // Left without a NUL at its end, so that one row can use it as output cut short and another can
  // add the NUL and lack only the original path.
  const std::string rename = "2 R. N... 100644 100644 100644 " + zeros + " " + zeros + " R100 new";
  // The label is the operation the error must report. The oversized ahead count,
  // 18446744073709551616, is 2 to the power of 64, one more than a 64-bit unsigned integer can
  // hold.
  const struct {
    const char* name;
    std::string output;
    const char* label;
  } cases[] = {
      {"lone hash", nul({"#"}), "status branch"},
      {"header without value", nul({"# branch.head"}), "status branch"},
      {"counts without a space", nul({"# branch.ab +3"}), "upstream counts"},
      {"ahead without plus", nul({"# branch.ab 3 -0"}), "ahead count"},
      {"behind without minus", nul({"# branch.ab +3 0"}), "behind count"},
      {"ahead too large", nul({"# branch.ab +18446744073709551616 -0"}), "ahead count"},
      {"short record", nul({"1 .M N..."}), "porcelain status record"},
      {"three status letters", nul({"1 .MM N... 100644 100644 100644 " + zeros + " " + zeros + " a"}),
       "porcelain status record"},
      {"empty path", nul({ordinary}), "empty file path"},
      {"rename at the very end", rename, "porcelain status record"},
      {"rename without original", rename + '\0', "empty file path"},
      {"untracked without space", nul({"?x"}), "untracked record"},
      {"untracked without path", nul({"? "}), "empty file path"},
      {"ignored entry", nul({"! build"}), "porcelain status item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto status = tovrin_git::working_tree::parse_status(c.output);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().kind(), Kind::InvalidOutput);
    // Each row fails with the same kind, so only the operation shows which check refused it.
    EXPECT_EQ(status.error().operation(), c.label);
  }
}

TEST(PathRules, CheckedPathAndGitPath) {
  // A "." is refused at the start of a path but accepted further in, while ".." is refused in both
  // places tried here. Doubled and trailing slashes pass.
  const struct {
    const char* path;
    bool accepted;
  } cases[] = {
      {"a/b.txt", true}, {"a//b", true}, {"a/./b", true}, {"a/", true}, {"", false}, {"/a", false},
      {"./a", false},    {".", false},   {"a/../b", false}, {"..", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto checked = tovrin_git::working_tree::checked_path(c.path);
    EXPECT_EQ(checked.has_value(), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(checked.error().kind(), Kind::InvalidPath);
    }
  }
  EXPECT_EQ(tovrin_git::working_tree::git_path("a//b/c"), "a/b/c");
  EXPECT_EQ(tovrin_git::working_tree::decode_path("").error().operation(), "empty file path");
}

class WorkingTree : public tovrin_git_test::RepositoryTest {};

// One repository goes through three states, so the order of steps matters. An unborn branch has a
// name but no commit, and a detached HEAD has no branch name.
TEST_F(WorkingTree, CleanUnbornAndDetachedBranchHeaders) {
  auto unborn = open().status(Cancellation{});
  ASSERT_TRUE(unborn) << unborn.error().message();
  EXPECT_EQ(unborn->branch.commit, std::nullopt);
  EXPECT_EQ(unborn->branch.head, "main");

  const std::string first = repo_.commit("first", {{"a.txt", "a\n"}});
  auto clean = open().status(Cancellation{});
  ASSERT_TRUE(clean) << clean.error().message();
  EXPECT_TRUE(clean->changes.empty());
  EXPECT_EQ(clean->branch.commit, first);
  EXPECT_EQ(clean->branch.upstream, std::nullopt);
  EXPECT_EQ(clean->branch.ahead, 0u);

  repo_.git({"checkout", "-q", "--detach"});
  auto detached = open().status(Cancellation{});
  ASSERT_TRUE(detached) << detached.error().message();
  EXPECT_EQ(detached->branch.head, std::nullopt);
}

TEST_F(WorkingTree, UpstreamCounts) {
  const std::string first = repo_.commit("first");
  // Writes the remote-tracking ref by hand, so no fetch is needed and the URL below is not
  // contacted. The ref stays at the first commit while main gains two more, which gives ahead 2
  // and behind 0.
  repo_.git({"update-ref", "refs/remotes/origin/main", first});
  repo_.git({"config", "remote.origin.url", "/nowhere"});
  // Git maps branch.main.merge through this refspec: refs/heads/main becomes
  // refs/remotes/origin/main. Without it git could not name the upstream.
  repo_.git({"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
  repo_.git({"config", "branch.main.remote", "origin"});
  repo_.git({"config", "branch.main.merge", "refs/heads/main"});
  repo_.commit("second");
  repo_.commit("third");
  auto status = open().status(Cancellation{});
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(status->branch.upstream, "origin/main");
  EXPECT_EQ(status->branch.ahead, 2u);
  EXPECT_EQ(status->branch.behind, 0u);
}

TEST_F(WorkingTree, NamesAreKeptByteForByteAndRenamesPaired) {
  repo_.commit("first", {{"old name.txt", "same content\nlines\nhere\n"}, {"tracked", "1\n"}});
  // git mv stages the move with the content unchanged, so git can pair the two names as a rename.
  // The edit written next is not added and shows up as unstaged.
  repo_.git({"mv", "old name.txt", "new\tname\xff.txt"});
  repo_.write("tracked", "2\n");
  repo_.write("dir/untracked file", "u\n");
  auto status = open().status(Cancellation{});
  ASSERT_TRUE(status) << status.error().message();
  ASSERT_EQ(status->changes.size(), 3u);
  const Change& renamed = status->changes[0];
  EXPECT_EQ(renamed.path.native(), "new\tname\xff.txt");
  EXPECT_EQ(renamed.original_path, std::filesystem::path("old name.txt"));
  EXPECT_EQ(renamed.staged, Value::Renamed);
  EXPECT_EQ(status->changes[1].path, "tracked");
  EXPECT_EQ(status->changes[1].unstaged, Value::Modified);
  // The file itself is expected here, not just "dir/", which is how git's normal untracked mode
  // lists a folder with no tracked files.
  EXPECT_EQ(status->changes[2].path, "dir/untracked file");
  EXPECT_TRUE(status->changes[2].untracked);
  auto again = open().status(Cancellation{});
  EXPECT_EQ(again->changes, status->changes);
}

TEST_F(WorkingTree, DiffsOfEachSide) {
  repo_.commit("first", {{"file.txt", "one\n"}});
  repo_.write("file.txt", "two\n");
  repo_.git({"add", "file.txt"});
  // HEAD now holds "one", the index "two" and the working tree "three". The staged diff therefore
  // shows one to two, and the unstaged diff two to three.
  repo_.write("file.txt", "three\n");
  repo_.write("new.txt", "fresh\n");
  const Repository repository = open();
  const Change file{.path = "file.txt", .original_path = std::nullopt, .staged = Value::Modified,
                    .unstaged = Value::Modified, .untracked = false, .unmerged = false};
  auto staged = repository.working_diff(file, DiffSide::Staged, Cancellation{});
  ASSERT_TRUE(staged) << staged.error().message();
  EXPECT_NE(staged->find("-one\n+two\n"), std::string::npos);
  EXPECT_NE(staged->find("--- a/file.txt"), std::string::npos);
  auto unstaged = repository.working_diff(file, DiffSide::Unstaged, Cancellation{});
  ASSERT_TRUE(unstaged) << unstaged.error().message();
  EXPECT_NE(unstaged->find("-two\n+three\n"), std::string::npos);
  const Change fresh{.path = "new.txt", .original_path = std::nullopt, .staged = Value::Unchanged,
                     .unstaged = Value::Unchanged, .untracked = true, .unmerged = false};
  auto untracked = repository.working_diff(fresh, DiffSide::Untracked, Cancellation{});
  ASSERT_TRUE(untracked) << untracked.error().message();
  EXPECT_NE(untracked->find("+fresh\n"), std::string::npos);

  // The limit is inclusive: a bound equal to the diff's size returns all of it. One byte less is
  // still a success, but holds nullopt instead of a shortened diff.
  auto bounded = repository.staged_diff_bounded(file, staged->size(), Cancellation{});
  ASSERT_TRUE(bounded) << bounded.error().message();
  EXPECT_EQ(*bounded, *staged);
  auto too_large = repository.staged_diff_bounded(file, staged->size() - 1, Cancellation{});
  ASSERT_TRUE(too_large) << too_large.error().message();
  EXPECT_EQ(*too_large, std::nullopt);
}

TEST_F(WorkingTree, UntrackedDiffsStayInsideTheWorktree) {
  repo_.commit("first");
  tovrin_test::TempFolder outside;
  tovrin_test::write_file(outside.path() / "secret.txt", "secret\n");
  // A path through this link, escape/secret.txt, contains no ".." and yet leads out of the
  // worktree, so looking at the text of the path is not enough to refuse it.
  std::filesystem::create_directory_symlink(outside.path(), repo_.path() / "escape");
  std::filesystem::create_directories(repo_.path() / "folder");
  // The target does not exist. The diff has to show the link's own target text as its content,
  // which following the link could not give.
  std::filesystem::create_symlink("target-of-link", repo_.path() / "link");
  const Repository repository = open();
  const auto untracked = [](const char* path) {
    return Change{.path = path, .original_path = std::nullopt, .staged = Value::Unchanged,
                  .unstaged = Value::Unchanged, .untracked = true, .unmerged = false};
  };
  // These are a file behind a linked folder, a plain directory, a step to the parent and an empty
  // path.
  for (const char* refused : {"escape/secret.txt", "folder", "../outside", ""}) {
    SCOPED_TRACE(refused);
    auto diff = repository.working_diff(untracked(refused), DiffSide::Untracked, Cancellation{});
    ASSERT_FALSE(diff);
    EXPECT_EQ(diff.error().kind(), Kind::InvalidPath);
  }
  auto link = repository.working_diff(untracked("link"), DiffSide::Untracked, Cancellation{});
  ASSERT_TRUE(link) << link.error().message();
  EXPECT_NE(link->find("+target-of-link"), std::string::npos);
}

}  // namespace
