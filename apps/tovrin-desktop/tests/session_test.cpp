/*
 * Checks how settings are loaded, kept in memory and written in the background. Opening a session
 * yields a state plus either a writer or, for a file that cannot be read, a notice and no writer,
 * so later saves leave that file alone. A writer may merge saves that arrive while it is busy, and
 * its destruction waits for the newest one. The tests therefore put sessions and writers in inner
 * blocks and look at the disk only after the block has ended.
 */
#include "session_state/session.h"

#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

namespace tovrin_desktop::session_state {
namespace {

namespace fs = std::filesystem;
using tovrin_test::read_file;
using tovrin_test::TempFolder;
using tovrin_test::write_file;

using tovrin_test::mode_of;

// The order of a directory listing is unspecified, so this is compared only with lists of one
// name. Such a comparison also shows that no temporary file was left behind.
std::vector<fs::path> entries_of(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

TEST(Session, WithoutAFileRunsOnDefaultsAndCreatesItPrivatelyOnSave) {
  TempFolder root;
  const fs::path path = root.path() / "data" / "session.json";
  {
    // A missing file is an ordinary first start: there is no notice, and the writer is ready
    // although the "data" folder does not exist yet.
    Session session = Session::open(path);
    EXPECT_EQ(session.state, SessionState{});
    EXPECT_TRUE(session.writer);
    EXPECT_EQ(session.notice, std::nullopt);
    EXPECT_FALSE(fs::exists(path)) << "nothing is written before a change";
    session.state.theme = theme::Theme::Dark;
    session.save();
  }                                             // dropping the session waits for the write
  const std::string text = read_file(path);
  EXPECT_TRUE(text.ends_with("}\n"));
  // Only the owner may read the settings, and the folder that the save created is closed to others
  // too.
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(path.parent_path()), 0700u);
  EXPECT_EQ(read_settings(text)->theme, theme::Theme::Dark);
  EXPECT_EQ(entries_of(path.parent_path()), std::vector<fs::path>{"session.json"});
}

// Being valid JSON is not enough: a string at the top level, an unknown theme or another format
// number is refused as a whole, and the state stays at its defaults.
TEST(Session, AnUnreadableFileIsNeverWrittenOver) {
  const struct {
    const char* name;
    std::string contents;
    // An empty ending matches any notice, so only the format case pins the wording of the error.
    std::string_view error_ends;
  } cases[] = {
      {"Empty", "", ""},
      {"InvalidJson", "{\"theme\": ", ""},
      {"TrailingGarbage", "{} {}", ""},
      {"TopLevelString", "\"settings\"", ""},
      {"StrictError", "{\"theme\": \"blue\"}", ""},
      {"OtherFormat", "{\"format\": 2, \"theme\": \"dark\"}", "unsupported Tovrin session format"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    const fs::path path = root.path() / "session.json";
    write_file(path, c.contents);
    {
      Session session = Session::open(path);
      EXPECT_EQ(session.state, SessionState{});
      // The missing writer is what protects the file: the changed theme below lives in the state
      // only, and save() has nowhere to send it.
      EXPECT_FALSE(session.writer);
      ASSERT_TRUE(session.notice);
      EXPECT_TRUE(session.notice->starts_with("세션 파일 읽기 실패 · " + path.string() + " · ")) << *session.notice;
      EXPECT_TRUE(session.notice->ends_with(c.error_ends)) << *session.notice;
      session.state.theme = theme::Theme::Light;
      session.save();
      session.save();
    }
    EXPECT_EQ(read_file(path), c.contents) << "byte for byte";
    EXPECT_EQ(entries_of(root.path()), std::vector<fs::path>{"session.json"});
  }
}

// A link whose target is gone must not pass for a first start. The link itself has to survive, and
// saving must not create the missing target either.
TEST(Session, ADanglingLinkIsReportedAndLeftAlone) {
  TempFolder root;
  const fs::path path = root.path() / "session.json";
  fs::create_symlink(root.path() / "gone.json", path);
  {
    Session session = Session::open(path);
    EXPECT_FALSE(session.writer);
    ASSERT_TRUE(session.notice);
    EXPECT_TRUE(session.notice->ends_with(" · the target of the link " + path.string() + " is missing")) << *session.notice;
    for (int change = 0; change < 3; ++change) session.save();
  }
  // Asks about the link itself; fs::exists would follow it and report false.
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_FALSE(fs::exists(root.path() / "gone.json"));
}

// The minimum of 240 is inclusive, and a smaller width goes back to the default of 400 and is not
// raised to the minimum: 239.99 gives 400, 240 stays. 1e39 is beyond the largest float, about
// 3.4e38, so it becomes infinite and is reset as well. None of this raises a notice.
TEST(Session, PanelWidthBelowTheMinimumOrInfiniteIsReset) {
  const struct {
    std::string_view text;
    float width;
  } cases[] = {
      {R"({"panel_width": 100})", 400.0f},
      {R"({"panel_width": 1e39})", 400.0f},
      {R"({"panel_width": 240})", 240.0f},
      {R"({"panel_width": 239.99})", 400.0f},
      {R"({"panel_width": 512.5})", 512.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempFolder root;
    write_file(root.path() / "session.json", c.text);
    const Session session = Session::open(root.path() / "session.json");
    EXPECT_EQ(session.notice, std::nullopt);
    EXPECT_EQ(session.state.panel_width, c.width);
  }
}

TEST(Session, NoDataFolderMeansDefaultsAndANotice) {
  Session session = Session::for_folders(std::nullopt);
  EXPECT_EQ(session.notice, "Tovrin 설정 폴더를 찾을 수 없습니다");
  EXPECT_FALSE(session.writer);
  EXPECT_EQ(session.store_path, std::nullopt);
}

TEST(Session, ForFoldersNotesTheStoreAndReportsAFailedMove) {
  TempFolder root;
  // Builds a new value for each call because the folders own the previous set through a unique_ptr
  // and so cannot be copied.
  const auto folders_for = [&](bool with_previous) {
    app_folders::AppFolders folders{.data = root.path() / "new", .cache = root.path() / "new" / "cache", .previous = nullptr};
    if (with_previous) {
      folders.previous = std::make_unique<app_folders::AppFolders>();
      folders.previous->data = root.path() / "old";
      folders.previous->cache = root.path() / "old-cache";
    }
    return folders;
  };

  {
    const Session session = Session::for_folders(folders_for(false));
    EXPECT_EQ(session.store_path, root.path() / "new" / "sessions.db");
    EXPECT_EQ(session.notice, std::nullopt);
  }

  // The old updates cannot move: a file stands where the new cache folder would be. The
  // settings themselves are fine and English.
  write_file(root.path() / "new" / "session.json", R"({"locale": "english"})");
  write_file(root.path() / "old-cache" / "updates" / "a", "a");
  write_file(root.path() / "new" / "cache", "in the way");
  {
    const Session session = Session::for_folders(folders_for(true));
    ASSERT_TRUE(session.notice);
    // The English wording shows that the loaded language is already used for this notice. The
    // error concerns old files only, so the writer stays available.
    EXPECT_TRUE(session.notice->starts_with(
        "Could not move everything from the old data folder. The remaining files were left in place · "))
        << *session.notice;
    EXPECT_TRUE(session.writer);
  }

  // An unreadable settings file wins over the move error.
  write_file(root.path() / "new" / "session.json", "{");
  {
    const Session session = Session::for_folders(folders_for(true));
    ASSERT_TRUE(session.notice);
    // Korean again, since the language could not be read and the default applies.
    EXPECT_TRUE(session.notice->starts_with("세션 파일 읽기 실패 · ")) << *session.notice;
  }
}

// A stand-in for the disk that holds the first write until the test lets it go.
struct SlowDisk {
  std::mutex mutex;
  std::condition_variable changed;
  bool first_started = false;
  bool released = false;
  std::vector<SessionState> written;

  // The returned function refers to this object, so the disk must be declared before the writer
  // that uses it and outlive it.
  SaveFunction save() {
    return [this](const fs::path&, const SessionState& state) -> tovrin_base::FileResult<void> {
      std::unique_lock lock(mutex);
      if (!first_started) {
        first_started = true;
        changed.notify_all();
        // Waiting gives up the mutex, which lets release() take it. The state is recorded only
        // afterwards; later writes do not wait.
        changed.wait(lock, [&] { return released; });
      }
      written.push_back(state);
      return {};
    };
  }
  // Returns once the writer is inside its first write. From then on that state is taken and cannot
  // be replaced by a newer one.
  void wait_for_first_write() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return first_started; });
  }
  void release() {
    const std::lock_guard lock(mutex);
    released = true;
    // One condition variable serves both directions, the start of the write and its release, and
    // each waiter checks its own flag.
    changed.notify_all();
  }
};

// Uses one stored field as a label, so a test can tell which of many saves reached the disk.
SessionState numbered(std::uint64_t number) {
  SessionState state;
  state.storage_checked = number;
  return state;
}

// State 0 is held in its write while 1 to 100 arrive, each taking the place of the one before.
// After the release 0 completes and 100 follows, so there are two writes and not 101.
TEST(SessionWriter, SavesDuringASlowWriteLeadToOneWriteOfTheNewest) {
  SlowDisk disk;
  {
    auto writer = SessionWriter::start("/unused/session.json", disk.save());
    ASSERT_TRUE(writer) << writer.error().message();
    ASSERT_TRUE(writer->send(numbered(0)));
    disk.wait_for_first_write();
    for (std::uint64_t number = 1; number <= 100; ++number) ASSERT_TRUE(writer->send(numbered(number)));
    // Must come before the block ends: the writer's destruction waits for its write, which waits
    // for this.
    disk.release();
  }
  // The writer is gone by now, so the list can be read without the lock.
  ASSERT_EQ(disk.written.size(), 2u);
  EXPECT_EQ(disk.written[0].storage_checked, 0u);
  EXPECT_EQ(disk.written[1].storage_checked, 100u);
}

// How many of the 20 saves reach the disk depends on timing; only the last one is certain.
TEST(SessionWriter, DroppingWritesTheNewestBeforeItReturns) {
  TempFolder root;
  const fs::path path = root.path() / "session.json";
  {
    auto writer = SessionWriter::start(path);
    ASSERT_TRUE(writer);
    for (std::uint64_t number = 1; number <= 20; ++number) ASSERT_TRUE(writer->send(numbered(number)));
  }
  EXPECT_EQ(read_settings(read_file(path))->storage_checked, 20u);
}

TEST(SessionWriter, AFailedWriteIsReportedAndTheNextSaveStillWrites) {
  TempFolder root;
  // A regular file in place of the folder makes the write fail for every user, whereas removed
  // permissions would not stop root.
  write_file(root.path() / "blocked", "a file where the settings folder should be");
  const fs::path blocked = root.path() / "blocked" / "session.json";
  // The capture has to span the writer's whole life, because the message comes from the background
  // write and may appear only while the writer is being destroyed.
  testing::internal::CaptureStderr();
  {
    auto writer = SessionWriter::start(blocked);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->send(numbered(1)));
  }
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(errors.starts_with("Tovrin session save failed: ")) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1);
  EXPECT_EQ(entries_of(root.path()), std::vector<fs::path>{"blocked"});

  // After a failure the writer goes on serving later saves.
  const fs::path good = root.path() / "good" / "session.json";
  // The promise and the counter are declared outside the block because the save function refers to
  // them until the writer is gone. The promise may be set once only; a second set_value would
  // throw.
  std::promise<void> first_failed;
  int calls = 0;
  testing::internal::CaptureStderr();
  {
    auto writer = SessionWriter::start(good, [&](const fs::path& path, const SessionState& state) {
      if (++calls == 1) {
        first_failed.set_value();
        // The result type is spelled out because both returns of the lambda must have the same
        // type.
        return tovrin_base::FileResult<void>(
            std::unexpected(tovrin_base::FileError("rename", path, std::make_error_code(std::errc::no_space_on_device))));
      }
      return save_atomic(path, state);
    });
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->send(numbered(1)));
    first_failed.get_future().wait();           // so the two saves are not merged into one write
    ASSERT_TRUE(writer->send(numbered(2)));
  }
  const std::string later_errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(later_errors.starts_with("Tovrin session save failed: rename ")) << later_errors;
  EXPECT_EQ(std::count(later_errors.begin(), later_errors.end(), '\n'), 1);
  // Two calls, so the failed save was not tried again by itself; the second call belongs to the
  // second save.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(read_settings(read_file(good))->storage_checked, 2u);
}

// The old file was readable by everyone (0644). The result has mode 0600 and exactly the new text,
// so neither the contents nor the mode of the old file carry over.
TEST(SaveAtomic, ReplacesTheFileWhole) {
  TempFolder root;
  const fs::path path = root.path() / "session.json";
  write_file(path, "old");
  ::chmod(path.c_str(), 0644);
  ASSERT_TRUE(save_atomic(path, numbered(7)));
  EXPECT_EQ(read_file(path), write_settings(numbered(7)));
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(entries_of(root.path()), std::vector<fs::path>{"session.json"});
}

}  // namespace
}  // namespace tovrin_desktop::session_state
