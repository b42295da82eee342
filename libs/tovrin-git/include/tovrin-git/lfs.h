#pragma once

#include "tovrin-git/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Git LFS driven through git's "lfs" commands: whether it is available and set up, which files it
// manages, its filters, tracking patterns and downloads. Nothing of LFS is implemented here. The
// Repository methods are declared in repository.h.
namespace tovrin_git::lfs {

struct LfsFile {
  std::string name;                             // relative to the top-level folder
  std::string oid;
  std::uint64_t size = 0;
  bool checkout = false;

  friend bool operator==(const LfsFile&, const LfsFile&) = default;
};

struct LfsStatus {
  std::string version;
  std::vector<LfsFile> files;                   // in git's order
  bool filter_configured = false;
};

// The document of "lfs ls-files --json": an object whose "files" is an array of file records, or
// null or missing for none. Records take their keys in any order (unknown keys skipped, each
// listed key exactly once) or their values as an array in field order. InvalidOutput
// "LFS file list" otherwise.
[[nodiscard]] Result<std::vector<LfsFile>> parse_lfs_list(std::string_view text);

}  // namespace tovrin_git::lfs
