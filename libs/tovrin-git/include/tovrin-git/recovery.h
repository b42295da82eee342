#pragma once

#include "tovrin-git/error.h"
#include "tovrin-git/history.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Recovery points taken before a risky operation: a folder "tovrin/recovery/point-XXXXXX" in the
// worktree's git directory with a copy of the index, copies of the changed files and the record
// "point.json", and references under "refs/tovrin/recovery/<id>/" that keep HEAD, the reference
// the operation will move and a commit of the tracked changes alive. Only taking a point is here;
// listing, verifying and restoring read the same layout. The Repository methods
// (create_recovery_with, operation, resolve_commit) are declared in repository.h.
namespace tovrin_git::recovery {

// The git operation in progress in a worktree.
enum class Operation : std::uint8_t { Rebase, Merge, Revert, CherryPick };

struct SavedReference {
  std::string name;
  history::ObjectId oid;
};

struct SavedFile {
  enum class State : std::uint8_t { Missing, File, Link, Directory };
  std::string path;                             // repository-relative
  State state = State::Missing;
  std::optional<history::ObjectId> oid;         // File
  std::size_t stored = 0;                       // File: the n of "file-<n>"
  std::uint32_t permissions = 0;                // File: the mode bits
  std::string link_to;                          // Link
  bool link_directory = false;                  // Link
};

struct RecoveryPoint {
  std::string id;                               // the folder name, "point-" and six characters
  std::string label;
  std::int64_t created_unix = 0;
  history::ObjectId head;
  std::optional<std::string> branch;            // none when HEAD is detached
  std::optional<SavedReference> target;
  std::optional<history::ObjectId> tracked_commit;
  bool has_saved_index = false;
  std::vector<SavedFile> files;
};

// The compact JSON text of "point.json".
std::string point_json(const RecoveryPoint& point);

}  // namespace tovrin_git::recovery
