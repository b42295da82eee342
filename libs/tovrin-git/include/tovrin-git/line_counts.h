#pragma once

#include "tovrin-git/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin_git::line_counts {

// The size of one file's change: counted, or binary (no numbers).
struct LineCount {
  bool binary = false;
  std::uint64_t added = 0;
  std::uint64_t removed = 0;

  static LineCount counted(std::uint64_t added, std::uint64_t removed) { return {false, added, removed}; }
  static LineCount binary_file() { return {true, 0, 0}; }
  friend bool operator==(const LineCount&, const LineCount&) = default;
};

// One entry of a numstat list.
struct FileLines {
  LineCount lines;
  std::filesystem::path path;                   // the exact bytes git printed; a rename's new path
  std::optional<std::filesystem::path> old_path;

  friend bool operator==(const FileLines&, const FileLines&) = default;
};

// The entries of "--numstat -z" output.
[[nodiscard]] Result<std::vector<FileLines>> parse_numstat(std::string_view output);

}  // namespace tovrin_git::line_counts
