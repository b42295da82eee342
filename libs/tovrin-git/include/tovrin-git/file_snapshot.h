#pragma once

#include <string>
#include <variant>

namespace tovrin_git::file_snapshot {

// Which version of a file Repository::file_snapshot reads.
struct Revision {
  std::string revision;                         // the file in this revision's tree; empty reads the index
};
struct Index {};                                // the file's stage-0 entry in the index
struct Worktree {};                             // the file on disk
using SnapshotSide = std::variant<Revision, Index, Worktree>;

}  // namespace tovrin_git::file_snapshot
