/*
 * Gives each instance a private folder under the runs folder and uses a lock file in it as the
 * sign of life: whoever can take that lock knows the instance has ended. `create` sweeps the
 * folders of ended instances, then makes and locks its own, all under one root lock. The resulting
 * `RunFolder` owns folder and lock until its destructor gives both up.
 */
#include "tovrin-agent/store/run_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tovrin-base/cancellation.h"

namespace tovrin_agent::store {

namespace {

constexpr std::string_view lock_name = "lock";

// `code` is an errno value; the generic category lets callers compare it with `std::errc`.
tovrin_base::FileError system_error(std::string_view operation, const std::filesystem::path& path, int code) {
  return tovrin_base::FileError(operation, path, std::error_code(code, std::generic_category()));
}

}  // namespace

tovrin_base::FileResult<RunFolder> RunFolder::create(const std::filesystem::path& runs, const std::string& run_id) {
  if (auto made = tovrin_base::create_private_folder(runs, tovrin_base::MissingParents::CreatePrivate); !made) {
    return std::unexpected(made.error());
  }
  // Held briefly, by instances creating their folders; never cancelled.
  auto root = tovrin_base::LockFile::acquire(runs / lock_name, tovrin_base::Cancellation{});
  if (!root) return std::unexpected(root.error());

  std::error_code listing_error;
  for (std::filesystem::directory_iterator entry(runs, listing_error), end; !listing_error && entry != end;
       entry.increment(listing_error)) {
    std::error_code kind_error;
    // Passes over the root lock file, which is no directory. `is_directory` follows links, so the
    // second test is what keeps a link to a directory out of the sweep.
    if (!entry->is_directory(kind_error) || entry->is_symlink(kind_error)) continue;
    auto is_held = run_folder::held(entry->path());
    if (!is_held) return std::unexpected(is_held.error());
    if (*is_held) continue;
    // An ended instance's folder; if it will not go now, the next instance tries again.
    std::error_code ignored;
    std::filesystem::remove_all(entry->path(), ignored);
  }
  if (listing_error) return std::unexpected(tovrin_base::FileError("list", runs, listing_error));

  std::filesystem::path own = runs / run_id;
  if (auto made = tovrin_base::create_private_folder(own); !made) return std::unexpected(made.error());
  auto lock = tovrin_base::LockFile::acquire(own / lock_name, tovrin_base::private_file_mode, tovrin_base::Cancellation{});
  if (!lock) return std::unexpected(lock.error());
  // The own folder is locked before the root lock goes, so no other instance ever sees it free.
  return RunFolder(std::move(own), std::move(*lock));
}

tovrin_base::FileResult<bool> RunFolder::is_held(const std::filesystem::path& runs, const std::string& run_id) {
  return run_folder::held(runs / run_id);
}

// A moved-from path may still hold its text. Clearing it tells the old object's destructor that
// there is nothing to remove; otherwise it would delete the folder under its new owner.
RunFolder::RunFolder(RunFolder&& other) noexcept : path_(std::move(other.path_)), lock_(std::move(other.lock_)) {
  other.path_.clear();
  other.lock_.reset();
}

// The lock goes first, then the folder. A failed removal is dropped: the folder's lock is free by
// then, so a later `create` can sweep it.
RunFolder::~RunFolder() {
  if (path_.empty()) return;
  lock_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace run_folder {

tovrin_base::FileResult<bool> held(const std::filesystem::path& folder) {
  const std::filesystem::path lock = folder / lock_name;
  std::error_code missing;
  // A folder without a lock file counts as not held. `symlink_status` looks at the entry itself,
  // not at a link's target.
  if (!std::filesystem::exists(std::filesystem::symlink_status(lock, missing))) return false;
  auto attempt = tovrin_base::LockFile::try_acquire(lock);
  if (!attempt) {
    // The folder went away between the look and the attempt: its instance has ended.
    if (attempt.error().code() == std::errc::no_such_file_or_directory) return false;
    return std::unexpected(attempt.error());
  }
  // Granted means nobody holds it; dropping the attempt releases it at once.
  return !attempt->has_value();
}

tovrin_base::FileResult<void> write_private(const std::filesystem::path& path, std::span<const std::byte> bytes) {
  // `O_EXCL` makes an existing path an error, so nothing is ever overwritten; mode 0600 leaves
  // access to the owner alone.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return std::unexpected(system_error("create", path, errno));
  std::size_t written = 0;
  // `write` may take less than it is given: if 4 of 10 bytes go, the next round starts at offset 4
  // with 6 left.
  while (written < bytes.size()) {
    const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      // Saved first, because `close` may overwrite errno.
      const int code = errno;
      ::close(descriptor);
      return std::unexpected(system_error("write", path, code));
    }
    written += static_cast<std::size_t>(count);
  }
  if (::close(descriptor) != 0) return std::unexpected(system_error("close", path, errno));
  return {};
}

}  // namespace run_folder
}  // namespace tovrin_agent::store
