/*
 * Writes files atomically, makes private folders, renames without replacing and holds lock files,
 * all through POSIX calls whose errno is turned into a FileError. An atomic write goes to a
 * temporary file in the target's folder, is synced, is renamed over the target, and the folder is
 * synced last. Locks are flock locks on a descriptor that the LockFile owns, so the lock lasts as
 * long as that descriptor stays open. Because errors travel through errno, it has to be captured
 * before any clean-up call.
 */
#include "tovrin-base/files.h"

#include "files_detail.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

namespace tovrin_base {
namespace {

// Reads errno, so it has to run before any other call that may overwrite it; code that cleans up
// first stores the result.
std::error_code last_error() { return {errno, std::generic_category()}; }

FileError error_at(std::string_view operation, const std::filesystem::path& path) {
  return FileError(operation, path, last_error());
}

mode_t to_mode(std::filesystem::perms perms) { return static_cast<mode_t>(perms) & 07777; }

void close_quietly(int descriptor) {
  if (descriptor >= 0) ::close(descriptor);
}

// The storage device, not only the kernel, has the data once this returns. On macOS fsync
// leaves it in the drive's cache; F_FULLFSYNC does not, where the file system supports it.
int full_sync(int descriptor) {
#ifdef __APPLE__
  // When the full flush is refused, the plain fsync below decides the result.
  if (::fcntl(descriptor, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(descriptor);
}

// One write may take only part of the data: of 10 bytes it may accept 4, and the next turn sends
// the other 6. On false, errno still holds the cause for the caller.
bool write_all(int descriptor, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(descriptor, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string random_suffix() {
  static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  // Both bounds are inclusive, hence the size less one. Six picks from 62 characters give about
  // 56.8 billion names, so a clash is rare.
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string suffix(6, ' ');
  for (char& letter : suffix) letter = alphabet[pick(source)];
  return suffix;
}

struct TemporaryFile {
  std::filesystem::path path;
  int descriptor;
};

// A new file that nobody else can have opened: O_EXCL never opens an existing name.
FileResult<TemporaryFile> create_temporary_file(const std::filesystem::path& folder) {
  constexpr int attempts = 100;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::filesystem::path path = folder / (".tmp" + random_suffix());
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                  to_mode(private_file_mode));
    if (descriptor >= 0) return TemporaryFile{std::move(path), descriptor};
    // Only a name already in use is worth another try; an error such as a missing folder would
    // come back each time.
    if (errno != EEXIST) return std::unexpected(error_at("create temporary file in", folder));
  }
  return std::unexpected(FileError("create temporary file in", folder, std::make_error_code(std::errc::file_exists)));
}

FileResult<void> sync_folder(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(error_at("sync folder", folder));
  // EINVAL counts as done, since some file systems cannot sync a folder at all.
  const bool synced = full_sync(descriptor) == 0 || errno == EINVAL;
  // Taken before close, which may change errno.
  const std::error_code code = last_error();
  ::close(descriptor);
  if (!synced) return std::unexpected(FileError("sync folder", folder, code));
  return {};
}

bool is_folder(const std::filesystem::path& path) {
  struct stat status{};
  // stat follows symbolic links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FileResult<void> make_one_private_folder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), to_mode(private_folder_mode)) == 0) {
    // The file-creation mask may have taken bits away; a folder we made gets exactly 0700.
    if (::chmod(path.c_str(), to_mode(private_folder_mode)) != 0) return std::unexpected(error_at("create folder", path));
    return {};
  }
  // Trying mkdir first and looking afterwards leaves no gap in which another process could create
  // the folder unnoticed. A folder that was already there is accepted and keeps its mode.
  if (errno == EEXIST) {
    if (is_folder(path)) return {};
    return std::unexpected(FileError("create folder", path, std::make_error_code(std::errc::not_a_directory)));
  }
  return std::unexpected(error_at("create folder", path));
}

// Whether the error means "this file system does not do no-replace renames", as opposed to a
// real refusal of this move.
bool flag_unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

}  // namespace

std::string FileError::message() const {
  return fmt::format("{} {} failed: {}", operation_, path_.string(), code_.message());
}

FileResult<void> write_atomic(const std::filesystem::path& path, std::string_view contents,
                              std::filesystem::perms mode) {
  // A bare name such as "notes.txt" has no parent, so its folder is the current one. The temporary
  // file must share the target's folder, because rename cannot cross file systems.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  FileResult<TemporaryFile> temporary = create_temporary_file(folder);
  if (!temporary) return std::unexpected(std::move(temporary).error());

  // Every way out before the rename removes the temporary file, so nothing is left behind.
  auto fail = [&](std::string_view operation, const std::filesystem::path& about) -> FileResult<void> {
    // Captured first, because close and unlink below may overwrite errno.
    const std::error_code code = last_error();
    close_quietly(temporary->descriptor);
    ::unlink(temporary->path.c_str());
    return std::unexpected(FileError(operation, about, code));
  };
  if (!write_all(temporary->descriptor, contents)) return fail("write", temporary->path);
  // The creation mask does not apply to fchmod, so the file gets exactly the requested mode.
  if (::fchmod(temporary->descriptor, to_mode(mode)) != 0) return fail("set mode of", temporary->path);
  // The data must be on the device before the rename; otherwise a crash could leave the target's
  // name on incomplete contents.
  if (full_sync(temporary->descriptor) != 0) return fail("sync", temporary->path);
  // Set to -1 before closing, so that a failed close does not make `fail` close the same number
  // again, which another thread may have been given meanwhile.
  const int descriptor = std::exchange(temporary->descriptor, -1);
  if (::close(descriptor) != 0) return fail("write", temporary->path);
  if (::rename(temporary->path.c_str(), path.c_str()) != 0) return fail("rename", path);
  // Makes the rename itself durable. An error from here means the new contents are already in
  // place under `path`, but may not survive a crash.
  return sync_folder(folder);
}

FileResult<void> create_private_folder(const std::filesystem::path& path, MissingParents parents) {
  if (parents == MissingParents::CreatePrivate) {
    // Top down, so each new level is made private before anything is made inside it.
    std::filesystem::path partial;
    const std::filesystem::path normal = path.lexically_normal();
    // For "a/b/c" the loop makes "a" and "a/b", then stops at the last component, which the call
    // after the loop makes.
    for (auto component = normal.begin(); component != normal.end(); ++component) {
      partial /= *component;
      if (std::next(component) == normal.end()) break;
      if (partial == partial.root_path() || component->empty() || is_folder(partial)) continue;
      FileResult<void> made = make_one_private_folder(partial);
      if (!made) return made;
    }
  }
  return make_one_private_folder(path);
}

namespace detail {

// link fails with EEXIST when `to` exists, which keeps the no-replace rule. For a moment the file
// has both names.
FileResult<void> rename_by_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(error_at("rename", to));
  if (::unlink(from.c_str()) != 0) {
    const std::error_code code = last_error();
    ::unlink(to.c_str());                        // back to one name, the original one
    return std::unexpected(FileError("rename", from, code));
  }
  return {};
}

}  // namespace detail

FileResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef __APPLE__
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
#else
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
#endif
  // Other errors, such as EEXIST for a target that exists, are the answer to the caller; only a
  // missing feature leads to the link fallback.
  if (!flag_unsupported(errno)) return std::unexpected(error_at("rename", to));
  return detail::rename_by_link(from, to);
}

namespace {

FileResult<int> open_lock_file(const std::filesystem::path& path, std::filesystem::perms mode) {
  // Without O_EXCL an existing lock file is opened and shared, and `mode` matters only when the
  // file is created. O_NOFOLLOW refuses a symbolic link as the last component.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, to_mode(mode));
  if (descriptor < 0) return std::unexpected(error_at("open lock file", path));
  return descriptor;
}

// True when the lock was taken, false when another holder has it.
FileResult<bool> try_lock(const std::filesystem::path& path, int descriptor) {
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return std::unexpected(error_at("lock", path));
  }
}

}  // namespace

FileResult<LockFile> LockFile::acquire(const std::filesystem::path& path, const Cancellation& cancel) {
  return acquire(path, private_file_mode, cancel);
}

FileResult<LockFile> LockFile::acquire(const std::filesystem::path& path, std::filesystem::perms mode,
                                       const Cancellation& cancel) {
  // Checked before opening, so a call cancelled beforehand creates no file.
  if (cancel.is_cancelled()) return std::unexpected(FileError::cancelled("lock", path));
  FileResult<int> descriptor = open_lock_file(path, mode);
  if (!descriptor) return std::unexpected(std::move(descriptor).error());
  LockFile lock(path, *descriptor);              // closes the file on every way out
  for (;;) {
    FileResult<bool> taken = try_lock(path, lock.descriptor_);
    if (!taken) return std::unexpected(std::move(taken).error());
    if (*taken) return lock;
    if (cancel.is_cancelled()) return std::unexpected(FileError::cancelled("lock", path));
    // Polls every 10 ms instead of blocking in flock, so a cancellation is noticed between tries.
    // The lock is tried before the check, so a free lock is still granted.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

FileResult<std::optional<LockFile>> LockFile::try_acquire(const std::filesystem::path& path,
                                                          std::filesystem::perms mode) {
  FileResult<int> descriptor = open_lock_file(path, mode);
  if (!descriptor) return std::unexpected(std::move(descriptor).error());
  LockFile lock(path, *descriptor);
  FileResult<bool> taken = try_lock(path, lock.descriptor_);
  if (!taken) return std::unexpected(std::move(taken).error());
  // An empty optional means another holder has the lock, which is not an error.
  if (!*taken) return std::optional<LockFile>();
  return std::optional<LockFile>(std::move(lock));
}

// The source is left with -1, so its destructor closes nothing and the lock stays held.
LockFile::LockFile(LockFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    // Gives up the lock held so far before taking over the other one.
    close_quietly(descriptor_);
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

// Closing drops the lock unless a duplicate of the descriptor is still open, for instance in a
// forked child. The file itself stays on disk.
LockFile::~LockFile() { close_quietly(descriptor_); }

}  // namespace tovrin_base
