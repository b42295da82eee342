/*
 * Asks a repository for file contents on a chosen side up to a size limit, for the published
 * commit that shows the same file, for the files a worker's merge brought in, and for checked ref
 * names and editor paths. Git commands build the history and index each test needs, often after
 * the repository was opened, so answers must follow the present state. An empty optional means
 * there is nothing to give, while an error means the request was refused or the file could not be
 * read.
 */
#include "tovrin-git/file_snapshot.h"

#include "support/temp_repository.h"
#include "tovrin-git/line_counts.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::file_snapshot::Index;
using tovrin_git::file_snapshot::Revision;
using tovrin_git::file_snapshot::SnapshotSide;
using tovrin_git::file_snapshot::Worktree;
using tovrin_git::process::Git;
using Kind = Error::Kind;
using tovrin_git_test::TempRepository;

class Snapshots : public tovrin_git_test::RepositoryTest {};

TEST_F(Snapshots, EverySideUpToTheLimit) {
  const std::string first = repo_.commit("first", {{"image.bin", std::string(100, 'a')}});
  // Left unstaged, so the index still holds the 100 committed bytes. The different letter and
  // length show at once which side an answer came from.
  repo_.write("image.bin", std::string(101, 'b'));
  const Repository repository = open();
  const SnapshotSide sides[] = {Revision{first}, Revision{"HEAD"}, Revision{""}, Index{}};
  for (const SnapshotSide& side : sides) {
    auto whole = repository.file_snapshot(side, "image.bin", 100, Cancellation{});
    ASSERT_TRUE(whole) << whole.error().message();
    EXPECT_EQ(*whole, std::string(100, 'a'));
    // The limit is inclusive: 100 bytes pass with 100. With 99 the answer is empty, neither a
    // shortened file nor an error.
    auto over = repository.file_snapshot(side, "image.bin", 99, Cancellation{});
    ASSERT_TRUE(over) << over.error().message();
    EXPECT_EQ(*over, std::nullopt);
  }
  EXPECT_EQ(repository.file_snapshot(Worktree{}, "image.bin", 101, Cancellation{}).value(), std::string(101, 'b'));
  EXPECT_EQ(repository.file_snapshot(Worktree{}, "image.bin", 100, Cancellation{}).value(), std::nullopt);
}

TEST_F(Snapshots, AbsentIsNoneButAMissingWorktreeFileIsAnError) {
  const std::string first = repo_.commit("first", {{"a.txt", "a"}});
  // Mode 160000 marks a submodule entry, which names a commit instead of file content. Writing it
  // straight into the index saves setting up a real submodule.
  repo_.git({"update-index", "--add", "--cacheinfo", "160000," + first + ",sub"});   // a submodule entry
  repo_.git({"commit", "-q", "-m", "submodule"});
  const Repository repository = open();
  EXPECT_EQ(repository.file_snapshot(Revision{first}, "missing.txt", 100, Cancellation{}).value(), std::nullopt);
  EXPECT_EQ(repository.file_snapshot(Revision{"HEAD"}, "sub", 100, Cancellation{}).value(), std::nullopt);
  auto missing = repository.file_snapshot(Worktree{}, "missing.txt", 100, Cancellation{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Kind::Io);
  // A revision that starts with a dash could be read by Git as an option, so it must be refused as
  // a name.
  auto option = repository.file_snapshot(Revision{"--output=x"}, "a.txt", 100, Cancellation{});
  ASSERT_FALSE(option);
  EXPECT_EQ(option.error().kind(), Kind::InvalidReference);
  auto bad_path = repository.file_snapshot(Index{}, "../a.txt", 100, Cancellation{});
  ASSERT_FALSE(bad_path);
  EXPECT_EQ(bad_path.error().kind(), Kind::InvalidPath);
  // The upper-case spelling must count as the Git folder too.
  auto git_dir = repository.file_snapshot(Worktree{}, ".GIT/config", 100, Cancellation{});
  ASSERT_FALSE(git_dir);
  EXPECT_EQ(git_dir.error().kind(), Kind::NotEditableFile);
}

TEST_F(Snapshots, PublishedRevisionNeedsTheIdenticalFileOnOrigin) {
  // Opened before the first commit and used to the end, so nothing about HEAD or origin may be
  // remembered between calls.
  const Repository repository = open();
  const std::string first = repo_.commit("first", {{"pic.png", "picture"}, {"other.txt", "1"}});
  EXPECT_EQ(repository.published_file_revision("pic.png", Cancellation{}).value(), std::nullopt);   // no origin
  // Writes the remote-tracking ref directly, so no remote or fetch is needed.
  repo_.git({"update-ref", "refs/remotes/origin/main", first});
  EXPECT_EQ(repository.published_file_revision("pic.png", Cancellation{}).value()->text(), first);

  repo_.commit("second", {{"other.txt", "2"}});
  // HEAD has moved past origin, but pic.png is the same in both, so the origin commit still shows
  // it. other.txt differs between them and gets no answer.
  EXPECT_EQ(repository.published_file_revision("pic.png", Cancellation{}).value()->text(), first);
  EXPECT_EQ(repository.published_file_revision("other.txt", Cancellation{}).value(), std::nullopt);
  EXPECT_EQ(repository.published_file_revision("missing.png", Cancellation{}).value(), std::nullopt);

  repo_.write("pic.png", "edited");
  EXPECT_EQ(repository.published_file_revision("pic.png", Cancellation{}).value(), std::nullopt);   // unstaged edit
  repo_.git({"add", "pic.png"});
  // The worktree matches origin again while the index still holds "edited", so comparing the
  // worktree alone would wrongly find a match.
  repo_.write("pic.png", "picture");
  EXPECT_EQ(repository.published_file_revision("pic.png", Cancellation{}).value(), std::nullopt);   // staged edit
  repo_.git({"add", "pic.png"});
  // The content is identical to origin's at this point, so only the executable bit makes the
  // difference.
  std::filesystem::permissions(repo_.path() / "pic.png", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  repo_.git({"add", "pic.png"});
  EXPECT_EQ(repository.published_file_revision("pic.png", Cancellation{}).value(), std::nullopt);   // mode change
}

TEST_F(Snapshots, WorkerMergeFilesOfTheOneMerge) {
  repo_.commit("base", {{"a.txt", "a\n"}});
  repo_.git({"checkout", "-q", "-b", "worker"});
  const std::string worker = repo_.commit("work", {{"w.txt", "1\n2\n"}});
  repo_.git({"checkout", "-q", "main"});
  // Moves main on as well. m.txt must not show up in the merge's files, because it came from main
  // and not from the worker.
  repo_.commit("main moves", {{"m.txt", "m\n"}});
  const Repository repository = open();
  EXPECT_EQ(repository.worker_merge_files("main", worker, Cancellation{}).value(), std::nullopt);   // not merged
  repo_.git({"merge", "-q", "--no-ff", "-m", "merge worker", "worker"});
  auto files = repository.worker_merge_files("main", worker, Cancellation{});
  ASSERT_TRUE(files) << files.error().message();
  ASSERT_TRUE(*files);
  // Two lines added and none removed, counted against main's side of the merge.
  EXPECT_EQ(**files, (std::vector<tovrin_git::line_counts::FileLines>{
                         {tovrin_git::line_counts::LineCount::counted(2, 0), "w.txt", std::nullopt}}));
  // Object ids are hexadecimal, so the upper-case form names the same commit and must be accepted.
  std::string upper = worker;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(repository.worker_merge_files("main", upper, Cancellation{}).value());
  EXPECT_EQ(repository.worker_merge_files("main", "not an id", Cancellation{}).value(), std::nullopt);
  // A well-formed id without a commit behind it gives an empty answer, just like text that is no
  // id at all. A branch name that looks like an option is an error instead.
  EXPECT_EQ(repository.worker_merge_files("main", std::string(40, '1'), Cancellation{}).value(), std::nullopt);
  auto bad_branch = repository.worker_merge_files("-main", worker, Cancellation{});
  ASSERT_FALSE(bad_branch);
  EXPECT_EQ(bad_branch.error().kind(), Kind::InvalidReference);
}

TEST_F(Snapshots, FastForwardedWorkerHasNoMerge) {
  repo_.commit("base");
  repo_.git({"checkout", "-q", "-b", "worker"});
  const std::string worker = repo_.commit("work", {{"w.txt", "w\n"}});
  repo_.git({"checkout", "-q", "main"});
  repo_.git({"merge", "-q", "--ff-only", "worker"});
  // Puts main's tip past the worker's commit. That commit is reachable from main, yet no merge
  // commit brought it in, so there is nothing to report.
  repo_.commit("later");
  EXPECT_EQ(open().worker_merge_files("main", worker, Cancellation{}).value(), std::nullopt);
}

TEST_F(Snapshots, CheckShortRef) {
  repo_.commit("base");
  const Repository repository = open();
  // feature/x was never created, so the check is about the form of the name and not about whether
  // the branch exists.
  EXPECT_EQ(repository.check_short_ref("heads", "feature/x", Cancellation{}).value(), "refs/heads/feature/x");
  for (const char* bad : {"", "-x", "a..b", "a b"}) {
    SCOPED_TRACE(bad);
    auto checked = repository.check_short_ref("heads", bad, Cancellation{});
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().kind(), Kind::InvalidReference);
  }
}

TEST_F(Snapshots, EditorPathRefusesLinksAndGitDirectories) {
  repo_.commit("base", {{"dir/file.txt", "x"}});
  std::filesystem::create_directory_symlink(repo_.path() / "dir", repo_.path() / "linked");
  const Repository repository = open();
  // The temporary folder may itself be reached through a link, so the expected path starts from
  // the resolved root.
  EXPECT_EQ(repository.editor_path("dir/file.txt").value(), std::filesystem::canonical(repo_.path()) / "dir/file.txt");
  EXPECT_EQ(repository.editor_path("linked/file.txt").error().kind(), Kind::NotEditableFile);
  EXPECT_EQ(repository.editor_path("dir").error().kind(), Kind::NotEditableFile);
  // A leading "./" is refused and not tidied away, although the file it leads to is the one
  // accepted above.
  EXPECT_EQ(repository.editor_path("./dir/file.txt").error().kind(), Kind::InvalidPath);
  EXPECT_EQ(repository.editor_path(".git/HEAD").error().kind(), Kind::NotEditableFile);
}

}  // namespace
