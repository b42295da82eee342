#pragma once

// Run folders: each instance of the app that runs sessions keeps a folder under `agent-runs`,
// named by its run id and holding a `lock` file it keeps exclusively locked for as long as it
// lives. The operating system releases the lock when the process dies, however it dies, so a
// run id whose folder is missing or unlocked belongs to an instance that has ended.
//
//   agent-runs/         0700
//     lock              0600   serialises folder creation and the removal of dead folders
//     <run id>/         0700   one per living instance
//       lock            0600   held by that instance

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "tovrin-base/files.h"

namespace tovrin_agent::store {

class RunFolder {
 public:
  // Makes this instance's folder, first removing the folders of instances that have ended.
  [[nodiscard]] static tovrin_base::FileResult<RunFolder> create(const std::filesystem::path& runs,
                                                                 const std::string& run_id);
  // Whether a living instance holds the folder of that run id.
  [[nodiscard]] static tovrin_base::FileResult<bool> is_held(const std::filesystem::path& runs,
                                                             const std::string& run_id);

  RunFolder(RunFolder&& other) noexcept;
  RunFolder& operator=(RunFolder&&) = delete;
  RunFolder(const RunFolder&) = delete;
  ~RunFolder();                                 // releases the lock, then removes the folder

  const std::filesystem::path& path() const { return path_; }

 private:
  RunFolder(std::filesystem::path path, tovrin_base::LockFile lock) : path_(std::move(path)), lock_(std::move(lock)) {}

  std::filesystem::path path_;                  // empty once moved from
  std::optional<tovrin_base::LockFile> lock_;
};

namespace run_folder {

// Whether a living instance holds this run folder. Never waits.
[[nodiscard]] tovrin_base::FileResult<bool> held(const std::filesystem::path& folder);
// Creates a new file (refusing one that exists, or a link) with mode 0600 and writes all bytes.
[[nodiscard]] tovrin_base::FileResult<void> write_private(const std::filesystem::path& path,
                                                          std::span<const std::byte> bytes);

}  // namespace run_folder
}  // namespace tovrin_agent::store
