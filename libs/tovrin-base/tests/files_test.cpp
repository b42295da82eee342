/*
 * Tests atomic file writing, private folders, renames that never replace, and lock files against
 * the real file system, each test inside its own temporary folder. Results are checked on disk as
 * well as through the returned value, because a failed operation must also leave the old state
 * untouched. Steps that would change the test process for good, or need a second lock holder, run
 * in forked children. The lock tests depend on a child having taken its lock before the parent
 * goes on, which WaitingChild's constructor ensures.
 */
#include "tovrin-base/files.h"

#include "files_detail.h"
#include "tovrin-test/temp_folder.h"
#include "tovrin-test/waiting_child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <thread>

namespace tovrin_base {
namespace {

namespace fs = std::filesystem;

using tovrin_test::mode_of;

bool holds_temporary_file(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // The checks for leftovers mean something only while write_atomic's temporary names begin with
    // this prefix.
    if (entry.path().filename().string().starts_with(".tmp")) return true;
  }
  return false;
}

// Sets the file-creation mask for one test and puts the old one back.
class Umask {
 public:
  // umask can only be read by setting it, so one call installs the new mask and yields the old
  // one. The mask belongs to the whole process, so it also applies to files made by other threads
  // meanwhile.
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t previous_;
};

// Runs `body` in a forked child and returns its exit code (-1 when it did not exit normally).
template <class Body>
int in_child(Body body) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  // _exit skips destructors and exit handlers, so the child doesn't remove the parent's TempFolder
  // or run the test program's shutdown. An expectation that fails inside `body` wouldn't reach the
  // parent; only the returned code does.
  if (child == 0) ::_exit(body());
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The cases run in order on one path: the first creates the file and the later ones replace it.
// The second passes its length of 20 (10 digits, a NUL and 9 more bytes), because a plain literal
// would end at the NUL. The last goes from 0600 to 0644, which shows that the mode comes from the
// request and not from the file being replaced.
TEST(WriteAtomic, CreatesAndReplacesWithExactModeWhateverTheMask) {
  tovrin_test::TempFolder folder;
  const fs::path path = folder.path() / "session.json";
  const Umask mask(0);                           // would leave a careless 0666 file world-writable
  const struct {
    const char* name;
    std::string_view contents;
    fs::perms mode;
    unsigned expected_mode;
  } cases[] = {
      {"new private file", "{\n}\n", private_file_mode, 0600},
      {"replaced by a longer text", std::string_view("0123456789\0after-nul", 20), private_file_mode, 0600},
      {"replaced by an empty file", "", private_file_mode, 0600},
      {"other mode on request", "x", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::others_read,
       0644},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileResult<void> written = write_atomic(path, c.contents, c.mode);
    ASSERT_TRUE(written) << written.error().message();
    EXPECT_EQ(tovrin_test::read_file(path), c.contents);
    EXPECT_EQ(mode_of(path), c.expected_mode);
    EXPECT_FALSE(holds_temporary_file(folder.path()));
  }
}

TEST(WriteAtomic, ReplacesALinkNotItsTarget) {
  tovrin_test::TempFolder folder;
  tovrin_test::write_file(folder.path() / "target", "old");
  // The link text is relative, so it resolves inside the temporary folder. A write that followed
  // the link would change `target`, which the last check rules out.
  fs::create_symlink("target", folder.path() / "link");
  ASSERT_TRUE(write_atomic(folder.path() / "link", "new"));
  EXPECT_FALSE(fs::is_symlink(folder.path() / "link"));
  EXPECT_EQ(tovrin_test::read_file(folder.path() / "link"), "new");
  EXPECT_EQ(tovrin_test::read_file(folder.path() / "target"), "old");
}

TEST(WriteAtomic, FailedRenameLeavesTheOldStateAndNoTemporaryFile) {
  tovrin_test::TempFolder folder;
  const fs::path path = folder.path() / "settings";
  tovrin_test::write_file(path / "inside", "kept");   // a non-empty folder cannot be renamed over
  const FileResult<void> written = write_atomic(path, "text");
  ASSERT_FALSE(written);
  // The operation's name shows that the failure came at the final step, after the temporary file
  // had been written, so its absence below is the result of a cleanup.
  EXPECT_EQ(written.error().operation(), "rename");
  EXPECT_EQ(written.error().path(), path);
  EXPECT_NE(written.error().message().find(path.string()), std::string::npos);
  EXPECT_EQ(tovrin_test::read_file(path / "inside"), "kept");
  EXPECT_FALSE(holds_temporary_file(folder.path()));
}

TEST(WriteAtomic, MissingFolderIsAnErrorAndIsNotCreated) {
  tovrin_test::TempFolder folder;
  const FileResult<void> written = write_atomic(folder.path() / "absent" / "file", "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(folder.path() / "absent"));
}

TEST(WriteAtomic, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
  tovrin_test::TempFolder folder;
  const fs::path path = folder.path() / "session.json";
  tovrin_test::write_file(path, "the old settings");
  // A file-size limit makes the write itself fail part-way (EFBIG), as a full disk would.
  const int code = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // Set in the child because an unprivileged process can't raise a hard limit again. The 100,000
    // bytes go well past 4096, and ignoring SIGXFSZ turns the signal that would end the child into
    // an error from write.
    const rlimit limit{.rlim_cur = 4096, .rlim_max = 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const FileResult<void> written = write_atomic(path, std::string(100'000, 'x'));
    if (written) return 3;
    // The codes 2, 3 and 4 tell apart a limit that couldn't be set, a write that wrongly succeeded
    // and a wrong error; 0 is the expected failure.
    return written.error().code() == std::errc::file_too_large && written.error().operation() == "write" ? 0 : 4;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(tovrin_test::read_file(path), "the old settings");
  EXPECT_FALSE(holds_temporary_file(folder.path()));
}

TEST(PrivateFolder, CreatesExactlyPrivateAndLeavesExistingFoldersAlone) {
  tovrin_test::TempFolder folder;
  // With a mask of 077, even a folder requested as 0777 would come out as 0700 and hide a mistake;
  // a mask of 0 hides nothing.
  const Umask mask(0);
  const fs::path existing = folder.path() / "existing";
  fs::create_directory(existing);
  fs::permissions(existing, fs::perms(0755));

  ASSERT_TRUE(create_private_folder(folder.path() / "data"));
  EXPECT_EQ(mode_of(folder.path() / "data"), 0700u);

  ASSERT_TRUE(create_private_folder(existing));
  EXPECT_EQ(mode_of(existing), 0755u);

  // Three levels are missing below a folder that exists as 0755: each new level must be 0700, and
  // the existing one must keep its mode.
  const fs::path deep = existing / "a" / "b" / "c";
  ASSERT_TRUE(create_private_folder(deep, MissingParents::CreatePrivate));
  EXPECT_EQ(mode_of(existing), 0755u);
  for (const fs::path& made : {existing / "a", existing / "a" / "b", deep}) {
    SCOPED_TRACE(made.string());
    EXPECT_EQ(mode_of(made), 0700u);
  }
  EXPECT_TRUE(create_private_folder(deep, MissingParents::CreatePrivate));   // already there: fine

  // Appending an empty component leaves a trailing slash, so the path's last name is empty.
  // Creating parents has to cope with that and with a path relative to the current folder.
  const fs::path relative_with_slash = fs::relative(existing, fs::current_path()) / "r" / "s" / "";
  ASSERT_TRUE(create_private_folder(relative_with_slash, MissingParents::CreatePrivate));
  EXPECT_EQ(mode_of(existing / "r"), 0700u);
  EXPECT_EQ(mode_of(existing / "r" / "s"), 0700u);
}

TEST(PrivateFolder, RefusesMissingParentsUnlessAskedAndNonFolders) {
  tovrin_test::TempFolder folder;
  const FileResult<void> missing = create_private_folder(folder.path() / "x" / "y");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(folder.path() / "x"));

  tovrin_test::write_file(folder.path() / "file", "");
  const FileResult<void> over_file = create_private_folder(folder.path() / "file");
  ASSERT_FALSE(over_file);
  EXPECT_EQ(over_file.error().code(), std::errc::not_a_directory);
  // Asking for parents doesn't help when one of them is a regular file. Only the failure is
  // checked here, not its code.
  const FileResult<void> under_file = create_private_folder(folder.path() / "file" / "sub", MissingParents::CreatePrivate);
  EXPECT_FALSE(under_file);
}

using Rename = FileResult<void> (*)(const fs::path&, const fs::path&);

// Pairs a rename function with a label. The label becomes part of the test's name, so it may hold
// only characters that GoogleTest accepts there: letters, digits and underscores.
struct RenameCase {
  const char* name;
  Rename rename;
};

// Runs each TEST_P below once for every entry of rename_cases, so both implementations are held to
// the same behaviour.
class RenameNoReplace : public testing::TestWithParam<RenameCase> {};

TEST_P(RenameNoReplace, MovesFilesAndLinksAsThemselves) {
  tovrin_test::TempFolder folder;
  tovrin_test::write_file(folder.path() / "file", "contents");
  ASSERT_TRUE(GetParam().rename(folder.path() / "file", folder.path() / "moved"));
  EXPECT_FALSE(fs::exists(folder.path() / "file"));
  EXPECT_EQ(tovrin_test::read_file(folder.path() / "moved"), "contents");

  fs::create_symlink("nowhere", folder.path() / "link");   // dangling: moved, not followed
  ASSERT_TRUE(GetParam().rename(folder.path() / "link", folder.path() / "moved-link"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "moved-link"));
  EXPECT_EQ(fs::read_symlink(folder.path() / "moved-link"), "nowhere");
}

TEST_P(RenameNoReplace, NeverReplacesAnythingAtTheDestination) {
  tovrin_test::TempFolder folder;
  tovrin_test::write_file(folder.path() / "source", "new");
  tovrin_test::write_file(folder.path() / "file", "old");
  fs::create_symlink("nowhere", folder.path() / "dangling");
  fs::create_directory(folder.path() / "empty-folder");
  // Each destination catches a different shortcut. A plain rename would replace the file and the
  // link, and would report the folder with another error than file_exists. A check with fs::exists
  // follows links, so it would find nothing at `dangling`.
  for (const char* destination : {"file", "dangling", "empty-folder"}) {
    SCOPED_TRACE(destination);
    const FileResult<void> moved = GetParam().rename(folder.path() / "source", folder.path() / destination);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().code(), std::errc::file_exists);
    EXPECT_EQ(tovrin_test::read_file(folder.path() / "source"), "new");
  }
  EXPECT_EQ(tovrin_test::read_file(folder.path() / "file"), "old");
  EXPECT_EQ(fs::read_symlink(folder.path() / "dangling"), "nowhere");
}

TEST_P(RenameNoReplace, MissingSourceIsAnError) {
  tovrin_test::TempFolder folder;
  const FileResult<void> moved = GetParam().rename(folder.path() / "absent", folder.path() / "to");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().code(), std::errc::no_such_file_or_directory);
  // symlink_status doesn't follow links, so even a dangling link left at the destination would be
  // noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder.path() / "to")));
}

const RenameCase rename_cases[] = {
    {"Native", &rename_no_replace},
    {"LinkFallback", &detail::rename_by_link},
};

INSTANTIATE_TEST_SUITE_P(Files, RenameNoReplace, testing::ValuesIn(rename_cases),
                         [](const testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// Stands outside the parameterised suite, so only rename_no_replace is required to move folders.
TEST(RenameFolder, MovesItWithItsContents) {
  tovrin_test::TempFolder folder;
  tovrin_test::write_file(folder.path() / "updates" / "a", "1");
  ASSERT_TRUE(rename_no_replace(folder.path() / "updates", folder.path() / "moved"));
  EXPECT_EQ(tovrin_test::read_file(folder.path() / "moved" / "a"), "1");
}

// What a child does to hold the lock on `path` until it is released or killed: the lock is
// never dropped, the child's end frees it.
std::function<bool()> hold_lock(const fs::path& path) {
  // Captures the path by value, because the returned function is called after this one has
  // returned.
  return [path] {
    FileResult<std::optional<LockFile>> lock = LockFile::try_acquire(path);
    // An error and a lock held elsewhere are separate outcomes, and either makes the setup fail,
    // so WaitingChild throws in the parent.
    if (!lock || !*lock) return false;
    // Moved to the heap because `lock` is destroyed on return, which would free the lock before
    // the parent hears that it is held.
    static_cast<void>(new LockFile(std::move(**lock)));
    return true;
  };
}

TEST(LockFile, CreatesAPrivateFileThatOutlivesTheLock) {
  tovrin_test::TempFolder folder;
  const Umask mask(0);
  const fs::path path = folder.path() / "agent-runs.lock";
  {
    FileResult<LockFile> lock = LockFile::acquire(path, Cancellation{});
    ASSERT_TRUE(lock) << lock.error().message();
    EXPECT_EQ(lock->path(), path);
    EXPECT_EQ(mode_of(path), 0600u);
  }
  EXPECT_TRUE(fs::exists(path));
  // Taking the lock leaves no contents behind; the file exists only to be locked.
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(LockFile, AnotherProcessHoldingTheLockMakesTryAcquireGiveNone) {
  tovrin_test::TempFolder folder;
  const fs::path path = folder.path() / "lock";
  for (const bool by_signal : {false, true}) {
    SCOPED_TRACE(by_signal ? "holder killed" : "holder released");
    // The lock is already held when the constructor returns, so the attempt below can't get in
    // first. The lock won in the previous round is dropped at the end of the loop body, or this
    // holder's setup would fail.
    tovrin_test::WaitingChild holder(hold_lock(path));
    FileResult<std::optional<LockFile>> attempt = LockFile::try_acquire(path);
    ASSERT_TRUE(attempt) << attempt.error().message();
    EXPECT_FALSE(*attempt);
    // Both calls reap the child before returning, so its descriptors are closed and the next
    // attempt doesn't race with its exit.
    by_signal ? holder.kill() : holder.release();   // the system frees the lock either way
    FileResult<std::optional<LockFile>> after = LockFile::try_acquire(path);
    ASSERT_TRUE(after) << after.error().message();
    EXPECT_TRUE(*after);
  }
}

TEST(LockFile, WaitsForAHolderInTheSameProcess) {
  tovrin_test::TempFolder folder;
  const fs::path path = folder.path() / "lock";
  // The optional lets reset() drop the lock at a chosen moment, while the waiter may be trying for
  // it.
  std::optional<FileResult<LockFile>> first(LockFile::acquire(path, Cancellation{}));
  ASSERT_TRUE(*first);
  FileResult<std::optional<LockFile>> attempt = LockFile::try_acquire(path);
  ASSERT_TRUE(attempt);
  EXPECT_FALSE(*attempt);                        // one lock per open file, even within a process

  std::optional<FileResult<LockFile>> second;
  // The waiter may start before or after the lock is dropped, and must get it in both orders.
  // LockFile results are built in place here and read only after the join, so `second` needs no
  // lock of its own.
  std::thread waiter([&] { second.emplace(LockFile::acquire(path, Cancellation{})); });
  first.reset();                                 // the waiter gets it on one of its next tries
  waiter.join();
  ASSERT_TRUE(second && *second);
}

TEST(LockFile, CancellationEndsTheWait) {
  tovrin_test::TempFolder folder;
  const fs::path path = folder.path() / "lock";
  tovrin_test::WaitingChild holder(hold_lock(path));
  const Cancellation cancel;
  std::optional<FileResult<LockFile>> result;
  std::thread waiter([&] { result.emplace(LockFile::acquire(path, cancel)); });
  // May come before acquire starts or during its wait; both must end as cancelled. The holder
  // keeps its lock throughout, so a wait that missed the flag would leave the join hanging.
  cancel.cancel();
  waiter.join();
  ASSERT_TRUE(result);
  ASSERT_FALSE(*result);
  EXPECT_TRUE(result->error().is_cancelled());
}

TEST(LockFile, RaisedFlagFailsAtOnceWithoutMakingTheFile) {
  tovrin_test::TempFolder folder;
  const Cancellation cancel;
  cancel.cancel();
  const FileResult<LockFile> lock = LockFile::acquire(folder.path() / "lock", cancel);
  ASSERT_FALSE(lock);
  EXPECT_TRUE(lock.error().is_cancelled());
  // Nobody holds this lock, so acquire would have succeeded without the flag. The absent file
  // shows that the flag is looked at before anything is created.
  EXPECT_FALSE(fs::exists(folder.path() / "lock"));
}

TEST(LockFile, RefusesASymbolicLink) {
  tovrin_test::TempFolder folder;
  tovrin_test::write_file(folder.path() / "target", "");
  fs::create_symlink("target", folder.path() / "lock");
  const FileResult<LockFile> lock = LockFile::acquire(folder.path() / "lock", Cancellation{});
  ASSERT_FALSE(lock);
  // This is ELOOP, which open gives for a final symbolic link under O_NOFOLLOW. The target exists,
  // so following the link would have succeeded.
  EXPECT_EQ(lock.error().code(), std::errc::too_many_symbolic_link_levels);
}

TEST(LockFile, MovedLockStaysHeldUntilItsLastOwnerGoes) {
  tovrin_test::TempFolder folder;
  const fs::path path = folder.path() / "lock";
  FileResult<LockFile> lock = LockFile::acquire(path, Cancellation{});
  ASSERT_TRUE(lock);
  std::optional<LockFile> moved(std::move(*lock));
  // Assigning an error destroys the moved-from LockFile. If that still released the lock, the
  // attempt below would succeed.
  lock = std::unexpected(FileError("lock", path, {}));   // the moved-from value is gone
  FileResult<std::optional<LockFile>> attempt = LockFile::try_acquire(path);
  ASSERT_TRUE(attempt);
  EXPECT_FALSE(*attempt);
  // Destroys the last owner, so the same call that gave none above must now return a lock.
  moved.reset();
  attempt = LockFile::try_acquire(path);
  ASSERT_TRUE(attempt);
  EXPECT_TRUE(*attempt);
}

}  // namespace
}  // namespace tovrin_base
