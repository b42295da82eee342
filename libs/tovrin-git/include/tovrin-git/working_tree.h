#pragma once

#include "tovrin-git/error.h"
#include "tovrin-git/process/git.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The working-tree status and the path rules of the whole git layer: paths read from git are kept
// as the exact bytes git printed; paths handed to git must be plain repository-relative names.
namespace tovrin_git::working_tree {

// What happened to a file on one side, from one status letter of git.
class ChangeKind {
 public:
  enum class Value : std::uint8_t { Unchanged, Added, Modified, Deleted, Renamed, Copied, TypeChanged, Conflict, Other };

  static ChangeKind from_letter(char letter);
  constexpr ChangeKind(Value value) : value_(value) {}

  Value value() const { return value_; }
  char other_letter() const { return letter_; }         // Other: the letter git printed
  std::string debug_text() const;

  friend bool operator==(const ChangeKind&, const ChangeKind&) = default;

 private:
  constexpr ChangeKind(Value value, char letter) : value_(value), letter_(letter) {}
  Value value_;
  char letter_ = 0;
};

enum class DiffSide : std::uint8_t { Staged, Unstaged, Untracked };

// One entry of the working-tree status.
struct Change {
  std::filesystem::path path;                   // the exact bytes git printed, "/"-separated
  std::optional<std::filesystem::path> original_path;   // renamed or copied: where it came from
  ChangeKind staged = ChangeKind::Value::Unchanged;
  ChangeKind unstaged = ChangeKind::Value::Unchanged;
  bool untracked = false;
  bool unmerged = false;

  // Paths compare component by component.
  friend bool operator==(const Change&, const Change&) = default;
};

struct BranchStatus {
  std::optional<std::string> head;              // none when HEAD is detached
  std::optional<std::string> commit;            // none before the first commit
  std::optional<std::string> upstream;
  std::uint64_t ahead = 0;
  std::uint64_t behind = 0;

  friend bool operator==(const BranchStatus&, const BranchStatus&) = default;
};

struct Status {
  BranchStatus branch;
  std::vector<Change> changes;                  // in git's order
};

// The parser of "status --porcelain=v2 -z --branch" output.
[[nodiscard]] Result<Status> parse_status(std::string_view output);

// A path field of git output as a path: its exact bytes; empty is InvalidOutput "empty file path".
[[nodiscard]] Result<std::filesystem::path> decode_path(std::string_view field);

// A repository-relative path git may be given: not empty, every component a plain name (no
// root, no leading ".", no ".."); otherwise InvalidPath.
[[nodiscard]] Result<std::filesystem::path> checked_path(const std::filesystem::path& path);

// The path's components joined with "/".
std::string git_path(const std::filesystem::path& path);

// Appends the side option and the paths of a working diff ("--cached" for Staged, "--", the
// path, the checked original path).
[[nodiscard]] Result<void> add_diff_paths(process::Arguments& arguments, const std::filesystem::path& path,
                                          const std::optional<std::filesystem::path>& original_path, DiffSide side);

}  // namespace tovrin_git::working_tree
