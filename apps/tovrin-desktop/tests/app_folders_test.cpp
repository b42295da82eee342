/*
 * Checks where the app keeps its data and cache, and how files from an earlier pair of folders are
 * taken over. The first test derives folders from a plain `Environment` value, so it reads no real
 * variables. The adoption tests build an old and a new pair under one temporary folder, put files
 * in place, run `adopt_old_files` and then look at both sides and at the path `settings()` picks.
 * The last tests cover the path helpers that tell a missing file from a dangling link.
 */
#include "app_folders.h"

#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace tovrin_desktop::app_folders {
namespace {

namespace fs = std::filesystem;
using tovrin_test::read_file;
using tovrin_test::TempFolder;
using tovrin_test::write_file;

using tovrin_test::mode_of;

// A data folder given by `data_dir` wins over the XDG folders and holds the cache inside itself. A
// relative one is joined to the current folder: "./a//../b/." under /work loses its dots and
// doubled slash but keeps "..", which could lead elsewhere if `a` were a link. Without a home
// there are no folders, even when `data_dir` is absolute.
TEST(AppFolders, FollowTheEnvironment) {
  const struct {
    const char* name;
    Environment environment;
    std::optional<fs::path> data;               // none: no folders
    fs::path cache = {};
  } cases[] = {
      {"XdgDefaults", {.home = "/home/u", .current_folder = "/work"},
       "/home/u/.local/share/Tovrin", "/home/u/.cache/Tovrin"},
      {"XdgVariables", {.home = "/home/u", .xdg_data_home = "/d", .xdg_cache_home = "/c", .current_folder = "/work"},
       "/d/Tovrin", "/c/Tovrin"},
      {"RelativeXdgIsIgnored", {.home = "/home/u", .xdg_data_home = "data", .xdg_cache_home = "", .current_folder = "/w"},
       "/home/u/.local/share/Tovrin", "/home/u/.cache/Tovrin"},
      {"RelativeDataDir", {.data_dir = "profile", .home = "/home/u", .current_folder = "/work"},
       "/work/profile", "/work/profile/cache"},
      {"DataDirKeepsDotDot", {.data_dir = "./a//../b/.", .home = "/home/u", .current_folder = "/work"},
       "/work/a/../b", "/work/a/../b/cache"},
      {"AbsoluteDataDir", {.data_dir = "/srv/tovrin", .home = "/home/u", .current_folder = std::nullopt},
       "/srv/tovrin", "/srv/tovrin/cache"},
      {"EmptyDataDirIsUnset", {.data_dir = "", .home = "/home/u", .current_folder = "/work"},
       "/home/u/.local/share/Tovrin", "/home/u/.cache/Tovrin"},
      {"NoHome", {.data_dir = "/srv/tovrin", .home = std::nullopt, .current_folder = "/work"}, std::nullopt},
      {"NoCurrentFolderForRelative", {.data_dir = "profile", .home = "/home/u", .current_folder = std::nullopt},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folders = AppFolders::for_environment(c.environment);
    // Stops here on a mismatch, because the checks below dereference both optionals.
    ASSERT_EQ(folders.has_value(), c.data.has_value());
    if (!folders) continue;
    EXPECT_EQ(folders->data, *c.data);
    EXPECT_EQ(folders->cache, c.cache);
    EXPECT_EQ(folders->previous, nullptr);      // this build has no earlier folders
    EXPECT_EQ(folders->settings(), *c.data / "session.json");
  }
}

// An injected earlier folder pair beside the current one, all inside a temporary folder.
struct Migration {
  TempFolder root;
  AppFolders folders;

  // Only sets paths; neither pair is created, so each test decides what exists on which side
  // before it adopts.
  Migration() {
    folders.data = root.path() / "new" / "data";
    folders.cache = root.path() / "new" / "cache";
    folders.previous = std::make_unique<AppFolders>();
    folders.previous->data = root.path() / "old" / "data";
    folders.previous->cache = root.path() / "old" / "cache";
  }
  fs::path old_settings() const { return folders.previous->data / "session.json"; }
  fs::path new_settings() const { return folders.data / "session.json"; }
};

TEST(AdoptOldFiles, MovesTheOldSettingsAndRemovesTheEmptyOldFolder) {
  Migration m;
  write_file(m.old_settings(), "{\"old\": 1}");
  // Before adoption the new file is absent, so `settings()` falls back to the old one; after the
  // move the same call gives the new path.
  EXPECT_EQ(m.folders.settings(), m.old_settings());

  auto adopted = m.folders.adopt_old_files();
  ASSERT_TRUE(adopted) << adopted.error().message();
  EXPECT_EQ(read_file(m.new_settings()), "{\"old\": 1}");
  EXPECT_FALSE(fs::exists(m.folders.previous->data));
  EXPECT_EQ(m.folders.settings(), m.new_settings());
  EXPECT_EQ(mode_of(m.folders.data), 0700u);
  EXPECT_EQ(mode_of(m.root.path() / "new"), 0700u);   // missing parents are private too
}

// With settings on both sides the call still succeeds, and both files keep their content.
TEST(AdoptOldFiles, NeverReplacesANewerFile) {
  Migration m;
  write_file(m.old_settings(), "old");
  write_file(m.new_settings(), "new");
  ASSERT_TRUE(m.folders.adopt_old_files());
  EXPECT_EQ(read_file(m.new_settings()), "new");
  EXPECT_EQ(read_file(m.old_settings()), "old");
  EXPECT_EQ(m.folders.settings(), m.new_settings());
}

// A failure in one part must not stop the rest: the settings cannot move, yet the updates do, and
// the error is still returned.
TEST(AdoptOldFiles, AFailedMoveStillMovesUpdatesAndKeepsReadingTheOldSettings) {
  Migration m;
  write_file(m.old_settings(), "old");
  write_file(m.folders.previous->cache / "updates" / "a.dmg", "a");
  // A plain file at the data folder's own path means that folder cannot be made, which forces the
  // settings move to fail.
  write_file(m.root.path() / "new" / "data", "a file where the data folder should be");

  auto adopted = m.folders.adopt_old_files();
  ASSERT_FALSE(adopted);
  EXPECT_EQ(read_file(m.folders.cache / "updates" / "a.dmg"), "a");
  // The new settings path lies below a plain file and so counts as absent, which keeps the old
  // file in use.
  EXPECT_EQ(m.folders.settings(), m.old_settings());
}

// Updates move entry by entry: "two" goes across, while "one" stays because its name is taken in
// the new folder.
TEST(AdoptOldFiles, LeavesAnUpdateThatExistsOnBothSides) {
  Migration m;
  write_file(m.folders.previous->cache / "updates" / "one", "old one");
  write_file(m.folders.previous->cache / "updates" / "two", "old two");
  write_file(m.folders.cache / "updates" / "one", "new one");

  ASSERT_TRUE(m.folders.adopt_old_files());
  EXPECT_EQ(read_file(m.folders.cache / "updates" / "one"), "new one");
  EXPECT_EQ(read_file(m.folders.cache / "updates" / "two"), "old two");
  EXPECT_EQ(read_file(m.folders.previous->cache / "updates" / "one"), "old one");
  // The old folder has to remain, since it still holds "one".
  EXPECT_TRUE(fs::exists(m.folders.previous->cache / "updates"));
}

// The target does not exist, so a move that followed the link would find nothing to move. The link
// itself has to arrive with its target text unchanged.
TEST(AdoptOldFiles, MovesALinkAsALink) {
  Migration m;
  fs::create_directories(m.folders.previous->cache / "updates");
  fs::create_symlink("/nowhere/at/all", m.folders.previous->cache / "updates" / "link");
  ASSERT_TRUE(m.folders.adopt_old_files());
  EXPECT_TRUE(fs::is_symlink(m.folders.cache / "updates" / "link"));
  EXPECT_EQ(fs::read_symlink(m.folders.cache / "updates" / "link"), "/nowhere/at/all");
}

TEST(AdoptOldFiles, WithoutAPreviousPairDoesNothing) {
  TempFolder root;
  AppFolders folders{.data = root.path() / "data", .cache = root.path() / "cache", .previous = nullptr};
  ASSERT_TRUE(folders.adopt_old_files());
  // Success with nothing to adopt must not create the data folder either.
  EXPECT_FALSE(fs::exists(folders.data));
}

// A dangling link at the data folder means its target is missing, not that no settings were ever
// there. So `settings()` stays with the new path although an old file exists, and does not fall
// back to it.
TEST(Settings, ADanglingDataFolderLinkIsNotAbsent) {
  Migration m;
  write_file(m.old_settings(), "old");
  fs::create_directories(m.root.path() / "new");
  fs::create_symlink(m.root.path() / "missing", m.folders.data);
  EXPECT_FALSE(is_absent(m.new_settings()));
  EXPECT_EQ(broken_link(m.new_settings()), m.folders.data);
  EXPECT_EQ(m.folders.settings(), m.new_settings());
}

TEST(Relocate, MissingSourceIsNoFailure) {
  TempFolder root;
  ASSERT_TRUE(relocate(root.path() / "absent", root.path() / "elsewhere"));
  // An empty source path is handled like a missing one, and neither call creates the target.
  ASSERT_TRUE(relocate("", root.path() / "elsewhere"));   // nothing is at an empty path
  EXPECT_FALSE(fs::exists(root.path() / "elsewhere"));
}

TEST(BrokenLink, FindsTheNearestDanglingLink) {
  TempFolder root;
  fs::create_symlink(root.path() / "gone", root.path() / "dangling");
  fs::create_directories(root.path() / "real");
  fs::create_symlink(root.path() / "real", root.path() / "good");
  EXPECT_EQ(broken_link(root.path() / "dangling"), root.path() / "dangling");
  // Parts below the dangling link cannot exist, so the search has to go up from "b" and "a" until
  // it meets the link itself.
  EXPECT_EQ(broken_link(root.path() / "dangling" / "a" / "b"), root.path() / "dangling");
  // A link with an existing target is not broken, so a file missing behind it is simply absent.
  EXPECT_EQ(broken_link(root.path() / "good" / "file"), std::nullopt);
  EXPECT_TRUE(is_absent(root.path() / "good" / "file"));
  EXPECT_FALSE(is_absent(root.path() / "dangling"));
  write_file(root.path() / "plain", "x");
  EXPECT_TRUE(is_absent(root.path() / "plain" / "below"));   // a file in the way: not a directory
}

}  // namespace
}  // namespace tovrin_desktop::app_folders
