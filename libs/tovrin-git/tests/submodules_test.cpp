/*
 * Exercises submodule handling on a three-level tree of real repositories: listing, walking nested
 * checkouts, changing them, and the checks that guard local work. The fixture creates and commits
 * the repositories from the inside out; each test then disturbs one part of the tree with plain
 * git or file writes and observes what the repository object reports or refuses. Changes take a
 * previously listed submodule as their input, so tests list again whenever the checkout has moved,
 * except where a stale listing is the point. The last test covers the path comparison behind the
 * overwrite check by itself.
 */
#include "tovrin-git/submodules.h"

#include "support/remote_fixture.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::submodules::Submodule;
using tovrin_git::submodules::SubmoduleChange;
using Kind = Error::Kind;
using tovrin_git_test::line;

// Local submodules need git's file transport, which the product never allows on its own: the
// tests allow it for their own git runs, and for the product's runs only inside a test through
// the environment of that test process.
std::vector<std::string> allow_file(std::vector<std::string> arguments) {
  // The option belongs to git itself and has to stand before the subcommand: {"submodule", "add"}
  // becomes {"-c", "protocol.file.allow=always", "submodule", "add"}.
  arguments.insert(arguments.begin(), {"-c", "protocol.file.allow=always"});
  return arguments;
}

// Allows the file transport for as long as the object lives. git reads as many key and value pairs
// from the environment as the count says, and the child processes inherit them. The destructor
// removes the variables instead of restoring older values, so two of these must not overlap: the
// end of the inner one would switch off the outer one too.
class FileTransport {
 public:
  FileTransport() {
    ::setenv("GIT_CONFIG_COUNT", "1", 1);
    ::setenv("GIT_CONFIG_KEY_0", "protocol.file.allow", 1);
    ::setenv("GIT_CONFIG_VALUE_0", "always", 1);
  }
  ~FileTransport() {
    for (const char* name : {"GIT_CONFIG_COUNT", "GIT_CONFIG_KEY_0", "GIT_CONFIG_VALUE_0"}) ::unsetenv(name);
  }
};

// super -> mid -> leaf, all committed and initialized.
class Submodules : public testing::Test {
 protected:
  // Works from the innermost repository outwards, because submodule add clones its source and
  // records that source's current commit, which must exist by then.
  Submodules() {
    for (const char* name : {"leaf", "mid", "super"}) {
      tovrin_git_test::git(folder_.path(), {"init", "-q", "-b", "main", name});
    }
    tovrin_test::write_file(leaf() / "leaf.txt", "leaf\n");
    tovrin_git_test::git(leaf(), {"add", "-A"});
    tovrin_git_test::git(leaf(), {"commit", "-q", "-m", "leaf"});
    tovrin_git_test::git(mid(), allow_file({"submodule", "add", "-q", leaf().native(), "leaf"}));
    tovrin_git_test::git(mid(), {"commit", "-q", "-m", "mid"});
    tovrin_git_test::git(top(), allow_file({"submodule", "add", "-q", mid().native(), "mid"}));
    // Adding mid cloned just mid itself. The recursive update is what fills super/mid/leaf, the
    // nested checkout most tests rely on.
    tovrin_git_test::git(top(), allow_file({"submodule", "update", "-q", "--init", "--recursive"}));
    tovrin_git_test::git(top(), {"commit", "-q", "-m", "super"});
  }
  // leaf() and mid() are the source repositories the submodules were cloned from. The checkouts
  // inside the super project are top() / "mid" and top() / "mid" / "leaf"; a commit in a source
  // does not reach them without a fetch.
  std::filesystem::path leaf() const { return folder_.path() / "leaf"; }
  std::filesystem::path mid() const { return folder_.path() / "mid"; }
  std::filesystem::path top() const { return folder_.path() / "super"; }
  // Throws rather than asserts, as gtest's ASSERT macros cannot be used in a function that returns
  // a value.
  Repository open(const std::filesystem::path& path) const {
    auto opened = Repository::open(tovrin_git::process::Git(), path, Cancellation{});
    if (!opened) throw std::runtime_error(opened.error().message());
    return std::move(*opened);
  }
  // Reads the list anew on each call, so the result reflects the checkout at that moment. A path
  // that is missing from the list marks the test as failed and returns an empty entry.
  Submodule listed(const Repository& repository, const std::string& path) const {
    auto all = repository.submodules(Cancellation{});
    EXPECT_TRUE(all) << all.error().message();
    for (const Submodule& submodule : *all) {
      if (submodule.path == path) return submodule;
    }
    ADD_FAILURE() << "no submodule " << path;
    return {};
  }

  tovrin_test::TempFolder folder_;
};

TEST_F(Submodules, ListsNestedCheckoutsAndTheirChanges) {
  Repository repository = open(top());
  Submodule mid_submodule = listed(repository, "mid");
  ASSERT_TRUE(mid_submodule.commit);
  // The recorded commit comes from the super project, the head from the checkout; right after
  // initialization they agree.
  EXPECT_EQ(mid_submodule.head, mid_submodule.commit);
  EXPECT_FALSE(mid_submodule.dirty);

  auto checkouts = repository.initialized_submodule_checkouts(Cancellation{});
  ASSERT_TRUE(checkouts);
  // Parents come before their children, and the top repository is included under an empty path.
  ASSERT_EQ(checkouts->size(), 3u);
  EXPECT_EQ((*checkouts)[0].path, "");
  EXPECT_EQ((*checkouts)[1].path, "mid");
  EXPECT_EQ((*checkouts)[2].path, "mid/leaf");

  // The new file lies two levels down, yet it makes mid dirty as well: changes in a nested
  // submodule count for the one that holds it. The combined list names it by its path from the
  // top.
  tovrin_test::write_file(top() / "mid" / "leaf" / "new.txt", "x\n");
  EXPECT_TRUE(listed(repository, "mid").dirty);
  auto changes = repository.worktree_changes_including_submodules(Cancellation{});
  ASSERT_TRUE(changes);
  bool found = false;
  for (const auto& change : *changes) found = found || change.path == "mid/leaf/new.txt";
  EXPECT_TRUE(found);
}

TEST_F(Submodules, EachCheckoutReportsItsOwnHeadAndChanges) {
  Repository repository = open(top());
  const Submodule recorded = listed(repository, "mid");
  tovrin_test::write_file(top() / "mid" / "mid.txt", "x\n");
  EXPECT_TRUE(listed(repository, "mid").dirty);
  tovrin_git_test::git(top() / "mid", {"add", "mid.txt"});
  // Turns the dirty file into a commit inside mid. The checkout is then clean again but ahead: its
  // head moves, while the commit recorded by the super project stays, and a differing head alone
  // does not count as dirty.
  tovrin_git_test::git(top() / "mid", {"commit", "-q", "-m", "moved"});
  const Submodule moved = listed(repository, "mid");
  EXPECT_EQ(moved.commit, recorded.commit);
  ASSERT_TRUE(moved.head);
  EXPECT_EQ(moved.head->text(), line(tovrin_git_test::git(top() / "mid", {"rev-parse", "HEAD"})));
  EXPECT_NE(moved.head, recorded.head);
  EXPECT_FALSE(moved.dirty);
}

TEST_F(Submodules, ACheckoutThatCannotBeOpenedStopsTheListing) {
  Repository repository = open(top());
  std::filesystem::remove_all(top() / "mid");
  // The link leads to a perfectly valid repository, so the listing must fail because mid is not a
  // real folder of the super project, not because git finds nothing there.
  std::filesystem::create_directory_symlink(leaf(), top() / "mid");
  auto all = repository.submodules(Cancellation{});
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().kind(), Kind::InvalidSubmodule);
}

TEST_F(Submodules, TwoEntriesLeadingToOneCheckoutStopTheWalk) {
  // A second registered submodule "twin" whose checkout shares the git directory of "mid".
  const std::filesystem::path modules = top() / ".git" / "modules" / "mid";
  // core.worktree ties this git directory to the folder of mid. Without the setting, git takes the
  // folder that holds the .git file as the working tree, so twin can use the same directory too.
  tovrin_git_test::git(modules, {"config", "--unset", "core.worktree"});
  const std::string commit = line(tovrin_git_test::git(top() / "mid", {"rev-parse", "HEAD"}));
  // 160000 is the mode git uses for a submodule entry, followed by the recorded commit and the
  // path. Writing it straight into the index registers twin without cloning anything.
  tovrin_git_test::git(top(), {"update-index", "--add", "--cacheinfo", "160000," + commit + ",twin"});
  tovrin_git_test::git(top(), {"config", "-f", ".gitmodules", "submodule.twin.path", "twin"});
  tovrin_git_test::git(top(), {"config", "-f", ".gitmodules", "submodule.twin.url", mid().native()});
  tovrin_git_test::git(top(), {"add", ".gitmodules"});
  tovrin_git_test::git(top(), {"commit", "-q", "-m", "twin"});
  std::filesystem::create_directory(top() / "twin");
  tovrin_test::write_file(top() / "twin" / ".git", "gitdir: " + modules.native() + "\n");
  // Confirms the setup: git must see twin as a working tree of its own. If it still resolved to
  // mid, the test would be checking a different situation.
  ASSERT_EQ(line(tovrin_git_test::git(top() / "twin", {"rev-parse", "--show-toplevel"})),
            std::filesystem::canonical(top() / "twin").native());

  // Taken before the walk and compared at the end, to show that the refused calls changed neither
  // files nor commits.
  const std::string status = tovrin_git_test::git(top(), {"status", "--porcelain", "--ignored"});
  const std::string head = tovrin_git_test::git(top(), {"rev-parse", "HEAD"});
  Repository repository = open(top());
  // Each entry on its own is a checkout of its own.
  for (const char* path : {"mid", "twin"}) {
    auto opened = repository.open_initialized_submodule(path, Cancellation{});
    ASSERT_TRUE(opened) << path << ": " << opened.error().message();
    EXPECT_TRUE(*opened) << path;
  }
  // Both walks fail as a whole instead of skipping the second entry, because one git directory
  // reached by two paths would have its state reported twice.
  auto checkouts = repository.initialized_submodule_checkouts(Cancellation{});
  ASSERT_FALSE(checkouts);
  EXPECT_EQ(checkouts.error().kind(), Kind::InvalidSubmodule);
  auto changes = repository.worktree_changes_including_submodules(Cancellation{});
  ASSERT_FALSE(changes);
  EXPECT_EQ(changes.error().kind(), Kind::InvalidSubmodule);
  EXPECT_EQ(tovrin_git_test::git(top(), {"status", "--porcelain", "--ignored"}), status);
  EXPECT_EQ(tovrin_git_test::git(top(), {"rev-parse", "HEAD"}), head);
  EXPECT_EQ(line(tovrin_git_test::git(top() / "mid", {"rev-parse", "HEAD"})), commit);
}

TEST_F(Submodules, UninitializedOddAndConflictedEntries) {
  Repository repository = open(top());
  // The entry stays registered after deinit, but its folder is emptied. It must still be listed,
  // with no head and not dirty.
  tovrin_git_test::git(top(), {"submodule", "deinit", "-q", "--force", "mid"});
  Submodule mid_submodule = listed(repository, "mid");
  EXPECT_FALSE(mid_submodule.head);
  EXPECT_FALSE(mid_submodule.dirty);

  // The path does lead to a real repository next to the super project, so the refusal concerns the
  // path's form, not a missing target.
  auto dotdot = repository.open_initialized_submodule("../leaf", Cancellation{});
  ASSERT_FALSE(dotdot);
  EXPECT_EQ(dotdot.error().kind(), Kind::InvalidPath);

  // The path looks harmless this time, but the link behind it leaves the super project. This is
  // found by looking at the disk, hence the different error kind.
  std::filesystem::create_directory_symlink(leaf(), top() / "outside");
  auto outside = repository.open_initialized_submodule("outside", Cancellation{});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().kind(), Kind::InvalidSubmodule);

  Submodule conflicted = mid_submodule;
  // An empty recorded commit is how a conflicted entry looks to callers. No kind of change may go
  // ahead then, as there is no single commit to work from.
  conflicted.commit.reset();
  for (SubmoduleChange change : {SubmoduleChange::Update, SubmoduleChange::Sync, SubmoduleChange::Deinit}) {
    auto refused = repository.change_submodule(conflicted, change, Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::UnresolvedConflicts);
  }
}

TEST_F(Submodules, AddUpdateSyncAndDeinit) {
  Repository repository = open(top());
  {
    // Limited to this block, so the steps after it run under git's normal transport rules. The
    // blank URL is refused even while the transport is allowed, so that error comes from the URL
    // check itself.
    FileTransport allowed;
    auto bad_url = repository.add_submodule(" \n", "second", Cancellation{});
    ASSERT_FALSE(bad_url);
    EXPECT_EQ(bad_url.error().kind(), Kind::InvalidRemoteUrl);
    ASSERT_TRUE(repository.add_submodule(leaf().native(), "second", Cancellation{}));
  }
  EXPECT_TRUE(std::filesystem::exists(top() / "second" / "leaf.txt"));
  tovrin_git_test::git(top(), {"commit", "-q", "-m", "second"});

  ASSERT_TRUE(repository.change_submodule(listed(repository, "mid"), SubmoduleChange::Sync, Cancellation{}));
  // Sync and Deinit pass without the file transport, since neither has to clone from the source.
  auto deinit = repository.change_submodule(listed(repository, "second"), SubmoduleChange::Deinit, Cancellation{});
  ASSERT_TRUE(deinit) << deinit.error().message();
  // Deinit removes the files but keeps the entry, which is why Update can bring the same checkout
  // back.
  EXPECT_FALSE(std::filesystem::exists(top() / "second" / "leaf.txt"));
  {
    FileTransport allowed;
    ASSERT_TRUE(repository.change_submodule(listed(repository, "second"), SubmoduleChange::Update, Cancellation{}));
  }
  EXPECT_TRUE(std::filesystem::exists(top() / "second" / "leaf.txt"));
}

TEST_F(Submodules, RefusesDirtyChangedAndIgnoredCheckouts) {
  Repository repository = open(top());
  // In a submodule .git is a file that points elsewhere, so the location of info/exclude has to be
  // asked from git. Ignoring through that file, rather than a new .gitignore, leaves build.log as
  // the sole extra file.
  const auto leaf_git_dir = line(tovrin_git_test::git(top() / "mid" / "leaf", {"rev-parse", "--absolute-git-dir"}));
  tovrin_test::write_file(std::filesystem::path(leaf_git_dir) / "info" / "exclude", "*.log\n");
  tovrin_test::write_file(top() / "mid" / "leaf" / "build.log", "x\n");
  // An ordinary status shows nothing here, yet Deinit would delete build.log for good. Ignored
  // files therefore count against it, even in a nested submodule.
  auto ignored_only = repository.change_submodule(listed(repository, "mid"), SubmoduleChange::Deinit, Cancellation{});
  ASSERT_FALSE(ignored_only);
  EXPECT_EQ(ignored_only.error().kind(), Kind::DirtySubmodule);
  // Removed so that the next refusals cannot be caused by this file.
  std::filesystem::remove(top() / "mid" / "leaf" / "build.log");

  // Moved by another program after the listing.
  Submodule before = listed(repository, "mid");
  // An empty commit moves the head without making the checkout dirty. What is left to object to is
  // that the head no longer matches the listing passed in.
  tovrin_git_test::git(top() / "mid", {"commit", "-q", "--allow-empty", "-m", "moved"});
  auto moved = repository.change_submodule(before, SubmoduleChange::Update, Cancellation{});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), Kind::ChangedSincePreview);

  tovrin_test::write_file(top() / "mid" / "untracked.txt", "x\n");
  // Listed again after the move, so the entry is current and the untracked file is the remaining
  // reason to refuse.
  auto dirty = repository.change_submodule(listed(repository, "mid"), SubmoduleChange::Update, Cancellation{});
  ASSERT_FALSE(dirty);
  EXPECT_EQ(dirty.error().kind(), Kind::DirtySubmodule);
}

// The check has three outcomes: false when there are no ignored files, true when there are some
// but the target overwrites none of them, and an error naming the file when it would. The test
// goes through them in turn on one pair of commits.
TEST_F(Submodules, UpdateCheckFindsIgnoredFilesTheTargetWouldOverwrite) {
  // The leaf's target commit adds "out/result.txt"; the nested checkout is still one commit behind.
  tovrin_test::write_file(leaf() / "out" / "result.txt", "tracked now\n");
  tovrin_git_test::git(leaf(), {"add", "-A"});
  tovrin_git_test::git(leaf(), {"commit", "-q", "-m", "adds out"});
  const std::string leaf_target = line(tovrin_git_test::git(leaf(), {"rev-parse", "HEAD"}));
  const std::filesystem::path nested = top() / "mid" / "leaf";
  // Brings the new commit into the nested repository without checking it out, so its content can
  // be examined while the old files stay in place.
  tovrin_git_test::git(nested, {"fetch", "-q", "origin"});
  // mid's target records the new leaf commit; mid's checkout is moved there, the leaf is not.
  tovrin_git_test::git(top() / "mid", {"update-index", "--cacheinfo", "160000," + leaf_target + ",leaf"});
  tovrin_git_test::git(top() / "mid", {"commit", "-q", "-m", "newer leaf"});
  const std::string mid_target = line(tovrin_git_test::git(top() / "mid", {"rev-parse", "HEAD"}));
  // Steps back from the commit just made, whose id is kept in mid_target. The soft reset moves the
  // branch, the second reset also returns the index to the old leaf entry, and the commit itself
  // remains in the repository.
  tovrin_git_test::git(top() / "mid", {"reset", "-q", "--soft", "HEAD~1"});
  tovrin_git_test::git(top() / "mid", {"reset", "-q"});

  // Opened on the checkout of mid, since the target is a commit of mid and not of the super
  // project.
  Repository mid_checkout = open(top() / "mid");
  auto nothing_ignored = mid_checkout.check_ignored_files_before_update(tovrin_git_test::object_id(mid_target),
                                                                        Cancellation{});
  ASSERT_TRUE(nothing_ignored) << nothing_ignored.error().message();
  EXPECT_FALSE(*nothing_ignored);

  const auto leaf_git_dir = line(tovrin_git_test::git(nested, {"rev-parse", "--absolute-git-dir"}));
  tovrin_test::write_file(std::filesystem::path(leaf_git_dir) / "info" / "exclude", "out/\n");
  // Ignored here but tracked in the leaf's target commit. git treats ignored files as expendable,
  // so a checkout could replace this text without a warning.
  tovrin_test::write_file(nested / "out" / "result.txt", "precious local output\n");
  // A target that no fetch brings: the by-id fetch is git's refusal.
  auto unknown = mid_checkout.check_ignored_files_before_update(tovrin_git_test::object_id(std::string(40, 'a')),
                                                                Cancellation{});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().operation(), "fetch the submodule update commit");

  // The collision is not in mid itself: it is found by following the leaf commit recorded in mid's
  // target. The error gives the full path of the file on disk.
  auto conflict = mid_checkout.check_ignored_files_before_update(tovrin_git_test::object_id(mid_target), Cancellation{});
  ASSERT_FALSE(conflict);
  EXPECT_EQ(conflict.error().kind(), Kind::IgnoredSubmoduleUpdateConflict);
  EXPECT_EQ(conflict.error().path(), nested / "out" / "result.txt");

  // Swaps the colliding file for an ignored one the target does not contain. The answer turns to
  // true, unlike the false from the run without ignored files.
  std::filesystem::remove_all(nested / "out");
  tovrin_test::write_file(nested / "other.tmp", "x\n");
  tovrin_test::write_file(std::filesystem::path(leaf_git_dir) / "info" / "exclude", "*.tmp\n");
  auto clear = mid_checkout.check_ignored_files_before_update(tovrin_git_test::object_id(mid_target), Cancellation{});
  ASSERT_TRUE(clear) << clear.error().message();
  EXPECT_TRUE(*clear);
}

TEST_F(Submodules, AConflictInTheIndexListsWithoutARecordedCommit) {
  Repository repository = open(top());
  const std::string recorded = line(tovrin_git_test::git(top(), {"rev-parse", ":mid"}));
  // Drops the normal index entry but leaves the checkout on disk, so the submodule can still
  // report a head below.
  tovrin_git_test::git(top(), {"rm", "-q", "--cached", "mid"});
  // Each line holds mode, id, stage, a tab and the path. Stages 1 to 3 are the common ancestor and
  // the two sides of a merge; they mark a conflict even though all three name the same commit.
  const std::string stages = "160000 " + recorded + " 1\tmid\n160000 " + recorded + " 2\tmid\n160000 " + recorded +
                             " 3\tmid\n";
  tovrin_test::write_file(folder_.path() / "stages", stages);
  // Goes through a shell for the redirection; the path is relative to the super project, so
  // ../stages is the file just written.
  tovrin_test::run(top(), {"sh", "-c", "git update-index --index-info < ../stages"});
  auto registered = repository.indexed_submodules(Cancellation{});
  ASSERT_TRUE(registered) << registered.error().message();
  // The three stages must collapse into one entry for mid, with no commit, rather than one of the
  // sides being picked.
  ASSERT_EQ(registered->count("mid"), 1u);
  EXPECT_FALSE(registered->at("mid"));
  Submodule conflicted = listed(repository, "mid");
  EXPECT_FALSE(conflicted.commit);
  EXPECT_TRUE(conflicted.head);
  auto refused = repository.change_submodule(conflicted, SubmoduleChange::Update, Cancellation{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::UnresolvedConflicts);
}

// Compares paths an update would create with existing files that must be kept. The new paths
// arrive as one string separated by NUL bytes, the way git prints them with -z.
TEST(FindPathCollision, NewPathsOverProtectedEntries) {
  tovrin_test::TempFolder folder;
  tovrin_test::write_file(folder.path() / "build" / "out.txt", "x\n");
  tovrin_test::write_file(folder.path() / "keep.txt", "x\n");
  const std::vector<std::filesystem::path> protected_paths = {"build/out.txt", "keep.txt"};
  // Sharing a folder is no collision: build/new.txt can be created beside build/out.txt.
  auto none = tovrin_git::submodules::find_path_collision(folder.path(), protected_paths,
                                                          std::string("other.txt\0build/new.txt\0", 23), Cancellation{});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // The length is given explicitly, eight characters plus the NUL, because a string built from the
  // literal alone would stop before that byte.
  auto same = tovrin_git::submodules::find_path_collision(folder.path(), protected_paths, std::string("keep.txt\0", 9),
                                                          Cancellation{});
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, std::optional<std::filesystem::path>("keep.txt"));
  // A file named build could be created just by removing the folder, and build/out.txt with it.
  // The result is the protected path, not the new one.
  auto holding = tovrin_git::submodules::find_path_collision(folder.path(), protected_paths, std::string("build\0", 6),
                                                             Cancellation{});
  ASSERT_TRUE(holding);
  EXPECT_EQ(*holding, std::optional<std::filesystem::path>("build/out.txt"));
  // The reverse case: keep.txt would have to become a folder to hold "inner", so the existing file
  // is in the way.
  auto under = tovrin_git::submodules::find_path_collision(folder.path(), protected_paths,
                                                           std::string("keep.txt/inner\0", 15), Cancellation{});
  ASSERT_TRUE(under);
  EXPECT_EQ(*under, std::optional<std::filesystem::path>("keep.txt"));
}

}  // namespace
