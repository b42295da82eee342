#pragma once

#include "tovrin-base/files.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tovrin_desktop::app_folders {

// Where the app keeps its files: the data folder (settings file, session store) and the cache
// folder (update downloads). Nothing here is cached: every call reads the environment and the
// file system afresh. Runs on the main thread at start-up, before any window exists.

// What `AppFolders::for_environment` reads; `for_user` fills it from the process.
struct Environment {
  std::optional<std::string> data_dir = std::nullopt;          // TOVRIN_DATA_DIR, any bytes
  std::optional<std::filesystem::path> home = std::nullopt;    // the user's home folder, when it can be told
  std::optional<std::string> xdg_data_home = std::nullopt;
  std::optional<std::string> xdg_cache_home = std::nullopt;
  std::optional<std::filesystem::path> current_folder = std::nullopt;   // for a relative TOVRIN_DATA_DIR
};

inline constexpr const char* data_dir_variable = "TOVRIN_DATA_DIR";
inline constexpr const char* settings_file_name = "session.json";
inline constexpr const char* store_file_name = "sessions.db";

struct AppFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
  // The folders of earlier builds, whose two known items are moved over once. This build ships
  // without one; tests set it.
  std::unique_ptr<AppFolders> previous;

  // The folders in force for this run, or none when the home folder or the current folder
  // cannot be told. Creates nothing.
  static std::optional<AppFolders> for_user();
  static std::optional<AppFolders> for_environment(const Environment& environment);

  // The settings file to read and write: the data folder's, unless it is absent and the previous
  // folder still holds one (a move that failed must not cost the user their settings).
  std::filesystem::path settings() const;

  // Moves "session.json" and the "updates" folder over from the previous folders, never
  // replacing anything; then removes the previous folders if they are empty. Reports the first
  // failure after trying both moves.
  [[nodiscard]] tovrin_base::FileResult<void> adopt_old_files() const;
};

// Moves one file, link or folder tree to `destination` without replacing anything there; a
// source that is gone is no failure. Folders it creates are private (0700).
[[nodiscard]] tovrin_base::FileResult<void> relocate(const std::filesystem::path& source,
                                                   const std::filesystem::path& destination);

// The nearest of `path` and its ancestors that is a symbolic link whose target does not exist.
std::optional<std::filesystem::path> broken_link(const std::filesystem::path& path);

// Whether nothing at all is at `path`, as far as the file system can tell: a dangling link, or
// a path below one, is not absent.
bool is_absent(const std::filesystem::path& path);

}  // namespace tovrin_desktop::app_folders
