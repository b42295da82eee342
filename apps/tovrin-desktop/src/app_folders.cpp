/*
 * Works out the data and cache folders from the environment and moves files from earlier folders
 * into them. for_user gathers the process state into an Environment, and for_environment decides
 * from that alone, without touching the disk. adopt_old_files moves the known items with relocate,
 * while settings covers the case where the settings file did not make it across. Existence is
 * tested in two ways, on the link itself or on its target, and the choice matters in each place.
 */
#include "app_folders.h"

#include "platform/system_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tovrin_desktop::app_folders {
namespace {

namespace fs = std::filesystem;

constexpr const char* application_name = "Tovrin";

using tovrin_base::FileError;
using tovrin_base::FileResult;

FileError failure(std::string_view operation, const fs::path& path) {
  // Reads errno, so it has to be called before any other call that may change it.
  return FileError(operation, path, std::error_code(errno, std::system_category()));
}

// Missing folders are private: the data and cache folders hold every transcript.
FileResult<void> create_folders(const fs::path& path) {
  return tovrin_base::create_private_folder(path, tovrin_base::MissingParents::CreatePrivate);
}

// Keeps an unset variable apart from one set to nothing; where both mean the same, the caller
// tests for empty.
std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<fs::path> home_folder() {
  if (auto home = variable("HOME"); home && !home->empty()) return fs::path(*home);
  // The strings of the passwd entry live in this buffer, so the folder is copied into a path
  // before returning.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 with found still null means that the user has no entry.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  if (found->pw_dir == nullptr || *found->pw_dir == '\0') return std::nullopt;
  return fs::path(found->pw_dir);
}

// Absolute against `current`, dropping only "." components and repeated separators: ".." and
// links stay as the user wrote them.
fs::path made_absolute(const fs::path& given, const fs::path& current) {
  const fs::path joined = given.is_absolute() ? given : current / given;
  fs::path result = joined.root_path();
  // "a/./b/../c/" against "/x" becomes "/x/a/b/../c". Collapsing ".." by text could name another
  // folder when b is a link.
  for (const fs::path& component : joined.relative_path()) {
    if (component.empty() || component == ".") continue;
    result /= component;
  }
  return result;
}

bool exists_following_links(const fs::path& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0;
}

bool exists_itself(const fs::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0;
}

}  // namespace

std::optional<AppFolders> AppFolders::for_user() {
  std::error_code error;
  fs::path current = fs::current_path(error);
  return for_environment(Environment{
      .data_dir = variable(data_dir_variable),
      .home = home_folder(),
      .xdg_data_home = variable("XDG_DATA_HOME"),
      .xdg_cache_home = variable("XDG_CACHE_HOME"),
      .current_folder = error ? std::nullopt : std::optional<fs::path>(std::move(current)),
  });
}

std::optional<AppFolders> AppFolders::for_environment(const Environment& environment) {
  // The home folder is required even when the data folder is given explicitly.
  if (!environment.home) return std::nullopt;
  const fs::path& home = *environment.home;

  if (environment.data_dir && !environment.data_dir->empty()) {
    const fs::path given(*environment.data_dir);
    if (!given.is_absolute() && !environment.current_folder) return std::nullopt;
    // The "/" stands in only when given is absolute, and made_absolute then ignores it. With
    // "work" in "/srv" the data folder is "/srv/work" and the cache "/srv/work/cache".
    fs::path data = made_absolute(given, environment.current_folder.value_or(fs::path("/")));
    fs::path cache = data / "cache";
    return AppFolders{.data = std::move(data), .cache = std::move(cache), .previous = nullptr};
  }

  const platform::ApplicationRoots roots =
      platform::application_roots(home, environment.xdg_data_home, environment.xdg_cache_home);
  return AppFolders{.data = roots.data / application_name, .cache = roots.cache / application_name, .previous = nullptr};
}

fs::path AppFolders::settings() const {
  fs::path current = data / settings_file_name;
  if (previous && is_absent(current)) {
    // The previous folders may have previous ones of their own, so this follows the chain.
    fs::path earlier = previous->settings();
    if (!is_absent(earlier)) return earlier;
  }
  return current;
}

FileResult<void> AppFolders::adopt_old_files() const {
  if (!previous) return {};
  // Both moves run before either result is looked at, so a failed settings move does not hold back
  // the updates.
  auto settings_moved = relocate(previous->data / settings_file_name, data / settings_file_name);
  auto updates_moved = relocate(previous->cache / "updates", cache / "updates");
  // Only empty folders go; anything left behind (an old store, a file that was not moved) stays.
  ::rmdir(previous->data.c_str());
  ::rmdir(previous->cache.c_str());
  if (!settings_moved) return settings_moved;
  return updates_moved;
}

FileResult<void> relocate(const fs::path& source, const fs::path& destination) {
  struct stat status{};
  // lstat looks at the link itself, so a link is moved as a link and its target stays where it is.
  if (::lstat(source.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(failure("read", source));
  }

  if (S_ISDIR(status.st_mode)) {
    // An existing destination folder is merged into, entry by entry. The first entry that fails
    // ends the walk, and those moved before it stay moved.
    if (auto created = create_folders(destination); !created) return created;
    std::error_code error;
    fs::directory_iterator entries(source, error);
    if (error) {
      if (error == std::errc::no_such_file_or_directory) return {};
      return std::unexpected(FileError("list", source, error));
    }
    // A failing increment sets the iterator to the end, so the loop just stops and the error has
    // to be checked after it.
    for (fs::directory_iterator end; entries != end; entries.increment(error)) {
      const fs::path entry = entries->path();
      if (auto moved = relocate(entry, destination / entry.filename()); !moved) return moved;
    }
    if (error) return std::unexpected(FileError("list", source, error));
    ::rmdir(source.c_str());                    // fails, as it should, when an entry stayed behind
    return {};
  }

  // Tested before the parent is created, so a skipped item leaves no new folders. A dangling link
  // at the destination counts as present.
  if (exists_itself(destination)) return {};   // the newer item wins; the old one stays put
  if (destination.has_parent_path()) {
    if (auto created = create_folders(destination.parent_path()); !created) return created;
  }
  std::error_code error;
  const fs::path absolute_source = fs::absolute(source, error);
  if (error) return std::unexpected(FileError("rename", source, error));
  auto moved = tovrin_base::rename_no_replace(absolute_source, destination);
  if (moved) return {};
  // Another process may have moved the same item a moment earlier.
  if (!exists_following_links(absolute_source) && exists_following_links(destination)) return {};
  return moved;
}

std::optional<fs::path> broken_link(const fs::path& path) {
  fs::path candidate = path;
  while (!candidate.empty()) {
    struct stat status{};
    if (::lstat(candidate.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      struct stat target{};
      // Only a definite "not there" counts; a link that cannot be checked is passed over.
      if (::stat(candidate.c_str(), &target) != 0 && (errno == ENOENT || errno == ENOTDIR)) return candidate;
    }
    fs::path parent = candidate.parent_path();
    // The root is its own parent, so without this test the loop would not end; a relative path
    // ends by becoming empty instead.
    if (parent == candidate) break;
    candidate = std::move(parent);
  }
  return std::nullopt;
}

bool is_absent(const fs::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) == 0) return false;
  // Below a dangling link lstat reports ENOENT too, hence the second look. Other errors, such as a
  // denied search, count as present.
  if (errno == ENOENT || errno == ENOTDIR) return !broken_link(path);
  return false;
}

}  // namespace tovrin_desktop::app_folders
