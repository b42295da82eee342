#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "tovrin-base/cancellation.h"

// File operations that other layers build their stored state on: whole-file replacement that
// never leaves a half-written file, private modes, a rename that never replaces, and advisory
// lock files.
//
// Error style of this library: every operation the outside world can make fail returns
// `std::expected<T, FileError>` (`FileResult<T>`). A `FileError` carries the operating system's
// error code (callers branch on `code()`, compared with `std::errc` values), the operation and
// the path it concerns; `message()` is the English text for the user or standard error. Nothing
// here throws.

namespace tovrin_base {

class FileError {
 public:
  FileError(std::string_view operation, std::filesystem::path path, std::error_code code)
      : operation_(operation), path_(std::move(path)), code_(code) {}

  // The error of a wait that was cancelled (`std::errc::operation_canceled`).
  static FileError cancelled(std::string_view operation, std::filesystem::path path) {
    return FileError(operation, std::move(path), std::make_error_code(std::errc::operation_canceled));
  }

  [[nodiscard]] const std::error_code& code() const { return code_; }
  [[nodiscard]] std::string_view operation() const { return operation_; }   // "rename", "lock", …
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] bool is_cancelled() const { return code_ == std::errc::operation_canceled; }

  // "{operation} {path} failed: {the system's text}", e.g. "rename /d/session.json failed: No
  // space left on device".
  [[nodiscard]] std::string message() const;

 private:
  std::string operation_;                        // a label fixed where the error is raised
  std::filesystem::path path_;
  std::error_code code_;
};

template <class T>
using FileResult = std::expected<T, FileError>;

// Read and write for the owner only.
inline constexpr std::filesystem::perms private_file_mode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
// Read, write and search for the owner only.
inline constexpr std::filesystem::perms private_folder_mode = std::filesystem::perms::owner_all;

// Replaces the file at `path` with `contents`, whole or not at all. A temporary file named ".tmp"
// and six random letters or digits is created exclusively in the same folder, written, given
// exactly `mode` (the process's file-creation mask does not apply), synced to the storage device,
// renamed over `path`, and then the folder itself is synced so the rename survives a power cut.
// On any failure before the rename the temporary file is removed and `path` is unchanged. The
// folder must exist; it is not created here. A symbolic link at `path` is replaced by the file,
// its target is left alone. A folder that cannot be synced because its file system does not
// support it (EINVAL) is not an error; any other folder-sync failure is reported although the
// new contents are already in place.
[[nodiscard]] FileResult<void> write_atomic(const std::filesystem::path& path, std::string_view contents,
                                            std::filesystem::perms mode = private_file_mode);

enum class MissingParents : std::uint8_t {
  Fail,                                          // a missing parent folder is an error (ENOENT)
  CreatePrivate,                                 // missing parents are created 0700 too
};

// Makes the folder `path` with mode 0700 exactly (whatever the file-creation mask). A folder that
// already exists is success and keeps its mode: existing folders are never chmod-ed. Something
// other than a folder at `path` is an error (ENOTDIR). A symbolic link to a folder counts as the
// folder.
[[nodiscard]] FileResult<void> create_private_folder(const std::filesystem::path& path,
                                                     MissingParents parents = MissingParents::Fail);

// Moves `from` to `to` in one step, refusing (EEXIST) when anything is at `to`, a dangling
// symbolic link included; `from` is never lost. A symbolic link is moved as the link. Linux uses
// renameat2 with RENAME_NOREPLACE, macOS renamex_np with RENAME_EXCL; where the file system
// refuses that flag, the move is a hard link to `to` and the removal of `from`, which works for
// files and links but not for folders, and not across file systems (EXDEV), like a rename.
[[nodiscard]] FileResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// An exclusive advisory lock on a whole file (flock), held for as long as the value lives: the
// destructor closes the file, which releases the lock. The operating system also releases it when
// the process ends, however it ends. The lock file itself stays on disk and is never written.
// Locks are per open file: a second LockFile on the same path in the same process waits like any
// other holder.
class LockFile {
 public:
  // Opens `path` (created with `mode` before the file-creation mask when missing, never
  // truncated, a symbolic link at `path` refused) and takes the lock, trying again every 10 ms
  // until it is free or `cancel` is raised (`FileError::is_cancelled`). A flag raised before the
  // call fails at once, without touching the file.
  [[nodiscard]] static FileResult<LockFile> acquire(const std::filesystem::path& path, const Cancellation& cancel);
  [[nodiscard]] static FileResult<LockFile> acquire(const std::filesystem::path& path, std::filesystem::perms mode,
                                                    const Cancellation& cancel);

  // One attempt without waiting: none when another holder has the lock.
  [[nodiscard]] static FileResult<std::optional<LockFile>> try_acquire(const std::filesystem::path& path,
                                                                       std::filesystem::perms mode = private_file_mode);

  LockFile(LockFile&& other) noexcept;
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // The open file, for callers that read what the file holds; it stays owned by the LockFile.
  [[nodiscard]] int descriptor() const { return descriptor_; }

 private:
  LockFile(std::filesystem::path path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}

  std::filesystem::path path_;
  int descriptor_ = -1;                          // -1 once moved from
};

}  // namespace tovrin_base
