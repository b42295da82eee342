#pragma once

#include <compare>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <vector>

// A project's documents: the files below the folder named exactly "docs" at the worktree's top.
namespace tovrin_git::docs {

struct DocsFolder {
  enum class Kind : std::uint8_t {
    Missing,                                    // no entry named "docs"
    NotFolder,                                  // "docs" is a file, a link or anything but a real folder
    Listed,
  };
  Kind kind = Kind::Missing;
  std::vector<std::filesystem::path> files;     // Listed: relative paths ("docs/…"), in document order, at most 2,000
  std::size_t total = 0;                        // Listed: how many were found before the cut

  static constexpr std::size_t max_files = 2000;
};

// The listing's order: case ignored first, case breaking ties, and at every level the files of a
// folder before its subfolders.
std::weak_ordering doc_order(const std::filesystem::path& a, const std::filesystem::path& b);

// True when a folder on the way from `root` to the relative `path` is not a real folder (a
// symbolic link among them) or cannot be read.
bool in_linked_folder(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace tovrin_git::docs
