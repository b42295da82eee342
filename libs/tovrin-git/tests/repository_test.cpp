#include "tovrin-git/repository.h"

#include "support/temp_repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Head;
using tovrin_git::Repository;
using tovrin_git::process::Git;
using Kind = Error::Kind;
using tovrin_git_test::TempRepository;

TEST(Repository, OpenFindsTheTopLevelFromASubfolder) {
  TempRepository repo;
  repo.commit("first", {{"src/deep/file.txt", "x\n"}});
  auto opened = Repository::open(Git(), repo.path() / "src" / "deep", Cancellation{});
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->top_level(), repo.path());
  EXPECT_EQ(opened->git_dir(), repo.path() / ".git");
  EXPECT_TRUE(tovrin_git::is_same_folder(opened->common_dir(), opened->git_dir()));

  auto worktree = Repository::open_worktree(Git(), repo.path() / "src", Cancellation{});
  ASSERT_FALSE(worktree);
  EXPECT_EQ(worktree.error().kind(), Kind::NotWorktree);
  EXPECT_EQ(worktree.error().path(), repo.path() / "src");

  // A ".git" entry git does not take for a repository: git answers with the enclosing top level.
  std::filesystem::create_directories(repo.path() / "src" / ".git");
  auto not_a_checkout = Repository::open_worktree(Git(), repo.path() / "src", Cancellation{});
  ASSERT_FALSE(not_a_checkout);
  EXPECT_EQ(not_a_checkout.error().kind(), Kind::NotWorktree);
}

TEST(Repository, OutsideARepositoryIsGitsOwnRefusal) {
  tovrin_test::TempFolder folder;
  auto opened = Repository::open(Git(), folder.path(), Cancellation{});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind(), Kind::Command);
  EXPECT_EQ(opened.error().operation(), "rev-parse");
  EXPECT_EQ(opened.error().code(), 128);
  EXPECT_TRUE(opened.error().is_not_repository());

  auto missing = Repository::open(Git(), folder.path() / "missing", Cancellation{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Kind::InvalidDirectory);
  EXPECT_FALSE(missing.error().is_not_repository());
}

TEST(Repository, LinkedWorktreeHasItsGitDirInsideTheCommonDir) {
  TempRepository repo;
  repo.commit("first", {{"a.txt", "a\n"}});
  const std::filesystem::path linked = repo.path().parent_path() / "linked";
  repo.git({"worktree", "add", "-q", "-b", "side", linked.string()});
  auto main = Repository::open_worktree(Git(), repo.path(), Cancellation{});
  ASSERT_TRUE(main) << main.error().message();
  auto other = main->open_linked_worktree(linked, Cancellation{});
  ASSERT_TRUE(other) << other.error().message();
  EXPECT_EQ(other->top_level(), linked);
  EXPECT_TRUE(tovrin_git::is_same_folder(other->common_dir(), main->git_dir()));
  EXPECT_EQ(other->git_dir().parent_path().parent_path(), main->git_dir());   // .git/worktrees/linked
  EXPECT_TRUE(other->verify_worktree(Cancellation{}));
}

TEST(Repository, OpenWorktreeThroughALinkKeepsGitsPath) {
  TempRepository repo;
  repo.commit("first");
  const std::filesystem::path link = repo.path().parent_path() / "link";
  std::filesystem::create_directory_symlink(repo.path(), link);
  auto opened = Repository::open_worktree(Git(), link, Cancellation{});
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_EQ(opened->top_level(), repo.path());
}

TEST(Repository, VerifyWorktreeNoticesARemovedOrReplacedCheckout) {
  TempRepository repo;
  repo.commit("first");
  auto opened = Repository::open_worktree(Git(), repo.path(), Cancellation{});
  ASSERT_TRUE(opened) << opened.error().message();
  ASSERT_TRUE(opened->verify_worktree(Cancellation{}));

  // Another repository at the same path (the old one moved aside, so no inode can be reused).
  std::filesystem::rename(repo.path(), repo.path().string() + "-moved");
  std::filesystem::create_directories(repo.path());
  tovrin_git_test::git(repo.path(), {"init", "-q"});
  auto replaced = opened->verify_worktree(Cancellation{});
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().kind(), Kind::NotWorktree);
  EXPECT_EQ(replaced.error().path(), repo.path());

  std::filesystem::remove_all(repo.path());
  auto removed = opened->verify_worktree(Cancellation{});
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind(), Kind::NotWorktree);
}

TEST(Repository, HeadIsUnbornResolvedOrDetached) {
  TempRepository repo;
  auto opened = Repository::open(Git(), repo.path(), Cancellation{});
  ASSERT_TRUE(opened) << opened.error().message();
  auto unborn = opened->head(Cancellation{});
  ASSERT_TRUE(unborn) << unborn.error().message();
  EXPECT_EQ(*unborn, (Head{Head::Unborn{"refs/heads/main"}}));

  const std::string first = repo.commit("first");
  const std::string second = repo.commit("second");
  auto resolved = opened->head(Cancellation{});
  ASSERT_TRUE(resolved) << resolved.error().message();
  ASSERT_NE(resolved->resolved(), nullptr);
  EXPECT_EQ(resolved->resolved()->id.text(), second);

  repo.git({"checkout", "-q", "--detach", first});
  auto detached = opened->head(Cancellation{});
  ASSERT_TRUE(detached) << detached.error().message();
  ASSERT_NE(detached->resolved(), nullptr);
  EXPECT_EQ(detached->resolved()->id.text(), first);

  repo.git({"checkout", "-q", "--orphan", "fresh"});
  auto orphan = opened->head(Cancellation{});
  ASSERT_TRUE(orphan) << orphan.error().message();
  EXPECT_EQ(*orphan, (Head{Head::Unborn{"refs/heads/fresh"}}));
}

TEST(Repository, HeadOnABranchThatIsNoCommitIsInvalid) {
  TempRepository repo;
  repo.commit("first", {{"a.txt", "a\n"}});
  // git refuses to point a branch at a tree, so the reference file is written directly.
  repo.git({"pack-refs", "--all", "--prune"});
  repo.write(".git/refs/heads/main", repo.git({"rev-parse", "HEAD^{tree}"}));
  auto opened = Repository::open(Git(), repo.path(), Cancellation{});
  ASSERT_TRUE(opened) << opened.error().message();
  auto head = opened->head(Cancellation{});
  ASSERT_FALSE(head);
  EXPECT_EQ(head.error().kind(), Kind::InvalidOutput);
  EXPECT_EQ(head.error().operation(), "HEAD commit");
}

TEST(Repository, CheckRefFollowsGitsRules) {
  TempRepository repo;
  auto repository = Repository::open(Git(), repo.path(), Cancellation{});
  ASSERT_TRUE(repository) << repository.error().message();
  const struct {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"refs", false},                          // too short: refused before git starts
      {"heads/main", false},                    // outside refs/
      {"refs/heads/main", true},
      {"refs/heads/never-made", true},          // the form only: it need not exist
      {"refs/heads/a..b", false},
      {"refs/heads/-x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = repository->check_ref(c.name, Cancellation{});
    if (c.valid) {
      EXPECT_TRUE(checked) << checked.error().message();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().kind(), Kind::InvalidReference);
    }
  }
}

TEST(Repository, TextLineDropsOneNewlineAndNeedsUtf8) {
  EXPECT_EQ(tovrin_git::text_line("abc\n\n").value(), "abc\n");
  EXPECT_EQ(tovrin_git::text_line("").value(), "");
  EXPECT_EQ(tovrin_git::text_line("a\r\n").value(), "a\r");
  auto invalid = tovrin_git::text_line("a\xff\n");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().operation(), "text line");
}

TEST(Repository, SameFolderFollowsLinksAndNeverFails) {
  tovrin_test::TempFolder folder;
  std::filesystem::create_directory(folder.path() / "real");
  std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
  EXPECT_TRUE(tovrin_git::is_same_folder(folder.path() / "real", folder.path() / "link/"));
  EXPECT_FALSE(tovrin_git::is_same_folder(folder.path() / "missing", folder.path() / "missing"));
  EXPECT_FALSE(tovrin_git::is_same_folder(folder.path() / "real", folder.path()));
}

}  // namespace
