#pragma once

#include "tovrin-git/error.h"
#include "tovrin-git/history.h"
#include "tovrin-git/process/git.h"
#include "tovrin-git/working_tree.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What one commit changed and what differs between two commits; the parsers of git's
// NUL-separated name-status and raw change lists.
namespace tovrin_git::history {

// One file changed by a commit or between two commits.
struct CommittedFile {
  std::filesystem::path path;                   // the exact bytes git printed; a rename's new path
  std::optional<std::filesystem::path> old_path;   // a rename or copy: where it came from
  working_tree::ChangeKind kind = working_tree::ChangeKind::Value::Unchanged;

  friend bool operator==(const CommittedFile&, const CommittedFile&) = default;
};

// What the new side of one raw change entry holds.
struct FileMode {
  std::string object;                           // the new id as git printed it (zeros: deleted)
  bool executable = false;                      // the new mode is exactly 100755

  friend bool operator==(const FileMode&, const FileMode&) = default;
};

struct CommitDetail {
  Commit commit;
  std::string message;                          // the whole raw message, subject line included
  std::vector<CommittedFile> files;             // against the first parent, in git's order
};

// The argument lists of the two kinds of file diff; InvalidPath for a path git may not be given.
[[nodiscard]] Result<process::Arguments> commit_diff_args(const ObjectId& commit, const CommittedFile& file);
[[nodiscard]] Result<process::Arguments> file_diff_args(process::Arguments leading, const CommittedFile& file);

[[nodiscard]] Result<std::vector<CommittedFile>> parse_committed_files(std::string_view output);
[[nodiscard]] Result<std::vector<std::pair<CommittedFile, FileMode>>> parse_raw_files(std::string_view output);
// One entry from its status field and the fields after it.
[[nodiscard]] Result<CommittedFile> committed_file(std::string_view status, Fields& fields);

}  // namespace tovrin_git::history
