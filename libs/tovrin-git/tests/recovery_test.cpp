/*
 * Checks that a recovery point saves the state of a repository without altering it, and that the
 * operation in progress is read from the git directory. A point lives in two places: a folder
 * under .git/tovrin/recovery with the index, the file copies and a JSON description, and
 * references under refs/tovrin/recovery that hold the commits. The tests look at both directly.
 */
#include "tovrin-git/recovery.h"

#include "support/remote_fixture.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::recovery::Operation;
using tovrin_git::recovery::SavedFile;
using Kind = Error::Kind;
using tovrin_git_test::line;
using tovrin_git_test::RepositoryTest;

TEST_F(RepositoryTest, RecoveryPointSavesIndexFilesAndReferences) {
  const std::string head = repo_.commit("base", {{"tracked.txt", "one\n"}, {"gone.txt", "x\n"}});
  repo_.write("tracked.txt", "two\n");
  repo_.write("new.txt", "new\n");
  std::filesystem::remove(repo_.path() / "gone.txt");
  Repository repository = open();
  auto point = repository.create_recovery_with("병합 전", std::string("refs/heads/main"), std::nullopt, Cancellation{});
  ASSERT_TRUE(point) << point.error().message();
  EXPECT_TRUE(point->id.starts_with("point-"));
  EXPECT_EQ(point->head.text(), head);
  EXPECT_EQ(point->branch, std::optional<std::string>("main"));
  ASSERT_TRUE(point->tracked_commit);
  EXPECT_TRUE(point->has_saved_index);
  // One changed, one untracked and one deleted file: each differs from HEAD in its own way and all
  // three must be listed.
  ASSERT_EQ(point->files.size(), 3u);
  const std::filesystem::path folder = repo_.path() / ".git" / "tovrin" / "recovery" / point->id;
  EXPECT_EQ(tovrin_test::read_file(folder / "point.json"), tovrin_git::recovery::point_json(*point));
  EXPECT_TRUE(std::filesystem::exists(folder / "index"));
  for (const SavedFile& file : point->files) {
    // A deleted file has no content to copy, so only its absence is recorded.
    if (file.path == "gone.txt") {
      EXPECT_EQ(file.state, SavedFile::State::Missing);
    }
    if (file.path == "new.txt") {
      EXPECT_EQ(file.state, SavedFile::State::File);
      // The copy is named after its stored number and not its path: number 2 would be "file-2".
      EXPECT_EQ(tovrin_test::read_file(folder / ("file-" + std::to_string(file.stored))), "new\n");
    }
  }
  const std::string base = "refs/tovrin/recovery/" + point->id;
  EXPECT_EQ(line(repo_.git({"rev-parse", base + "/head"})), head);
  // The target is the tip of refs/heads/main, which is also HEAD here, so both references name the
  // same commit.
  EXPECT_EQ(line(repo_.git({"rev-parse", base + "/target"})), head);
  // A reference keeps this commit reachable, so git's garbage collection won't remove it.
  EXPECT_EQ(line(repo_.git({"rev-parse", base + "/tracked"})), point->tracked_commit->text());
  // Nothing in the worktree changed.
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "tracked.txt"), "two\n");
  EXPECT_EQ(repo_.git({"stash", "list"}), "");
}

TEST_F(RepositoryTest, RecoveryPointRefusals) {
  Repository repository = open();
  auto unborn = repository.create_recovery_with("x", std::nullopt, std::nullopt, Cancellation{});
  ASSERT_FALSE(unborn);
  EXPECT_EQ(unborn.error().kind(), Kind::RecoveryRequiresCommit);
  repo_.commit("base");
  // A target has to be a full reference name that exists: "main" is a short name, HEAD lies
  // outside refs/, and the last one has no branch behind it.
  for (const char* target : {"main", "HEAD", "refs/heads/absent"}) {
    auto refused = repository.create_recovery_with("x", std::string(target), std::nullopt, Cancellation{});
    ASSERT_FALSE(refused) << target;
    EXPECT_EQ(refused.error().kind(), Kind::InvalidReference) << target;
  }
  // A refused call must leave no half-made point; the parent folder may exist but has to be empty.
  EXPECT_FALSE(std::filesystem::exists(repo_.path() / ".git" / "tovrin" / "recovery") &&
               !std::filesystem::is_empty(repo_.path() / ".git" / "tovrin" / "recovery"));
}

TEST_F(RepositoryTest, OperationInProgressIsReadFromTheGitDirectory) {
  repo_.commit("base");
  Repository repository = open();
  EXPECT_EQ(repository.operation(), std::nullopt);
  // The content is no commit id, yet a merge is reported: the file's presence is enough.
  tovrin_test::write_file(repo_.path() / ".git" / "MERGE_HEAD", "x\n");
  EXPECT_EQ(repository.operation(), Operation::Merge);
  // MERGE_HEAD is still there, so this also fixes the order: a rebase takes precedence over a
  // merge.
  std::filesystem::create_directory(repo_.path() / ".git" / "rebase-merge");
  EXPECT_EQ(repository.operation(), Operation::Rebase);
}

}  // namespace
