#pragma once

#include "tovrin-git/cancellation.h"
#include "tovrin-git/error.h"
#include "tovrin-git/history.h"
#include "tovrin-git/process/git.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tovrin_git {

namespace history {
struct CommittedFile;
struct CommitDetail;
struct CommitQuery;
}  // namespace history
namespace working_tree {
struct Change;
struct Status;
enum class DiffSide : std::uint8_t;
}  // namespace working_tree
namespace line_counts {
struct FileLines;
}
namespace file_history {
struct BlameLine;
}
namespace docs {
struct DocsFolder;
}
namespace file_snapshot {
struct Revision;
struct Index;
struct Worktree;
using SnapshotSide = std::variant<Revision, Index, Worktree>;
}  // namespace file_snapshot

// What HEAD is: a branch without commits yet, or a commit (on a branch or detached).
struct Head {
  struct Unborn {
    std::string reference;                      // the full name of the branch HEAD points at
    friend bool operator==(const Unborn&, const Unborn&) = default;
  };
  struct Resolved {
    history::ObjectId id;
    friend bool operator==(const Resolved&, const Resolved&) = default;
  };
  std::variant<Unborn, Resolved> state;

  const Resolved* resolved() const { return std::get_if<Resolved>(&state); }
  const Unborn* unborn() const { return std::get_if<Unborn>(&state); }
  friend bool operator==(const Head&, const Head&) = default;
};

// An opened checkout: the runner and three absolute folders git reported when it was opened
// (the bytes git printed). Immutable after opening: one handle may serve several background
// jobs, and copies move freely between threads; it holds no file, process or lock. Every query
// runs git in `top_level()` and blocks its thread while git runs; failures are Error values.
class Repository {
 public:
  // Any folder inside a worktree opens that worktree; git's refusal (not a repository, a bare
  // repository) is its Command error labelled "rev-parse" (see Error::is_not_repository).
  [[nodiscard]] static Result<Repository> open(process::Git git, const std::filesystem::path& folder,
                                               const Cancellation& cancel);
  // Only the top-level folder of a worktree itself; NotWorktree otherwise.
  [[nodiscard]] static Result<Repository> open_worktree(process::Git git, const std::filesystem::path& folder,
                                                        const Cancellation& cancel);
  [[nodiscard]] Result<Repository> open_linked_worktree(const std::filesystem::path& folder,
                                                        const Cancellation& cancel) const;
  // Whether the top level is still a worktree whose git directory is this handle's.
  [[nodiscard]] Result<void> verify_worktree(const Cancellation& cancel) const;
  [[nodiscard]] Result<Head> head(const Cancellation& cancel) const;

  const process::Git& git() const { return git_; }
  const std::filesystem::path& top_level() const { return top_level_; }
  const std::filesystem::path& git_dir() const { return git_dir_; }
  const std::filesystem::path& common_dir() const { return common_dir_; }

  // History and references.
  [[nodiscard]] Result<history::CommitHistory> head_history(const Cancellation& cancel) const;
  [[nodiscard]] Result<history::CommitHistory> commit_history(const Cancellation& cancel) const;
  [[nodiscard]] Result<history::CommitHistory> open_history(process::Arguments arguments, const Cancellation& cancel) const;
  [[nodiscard]] Result<process::Arguments> history_roots(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<history::Commit>> rebase_range(const history::ObjectId& base, const history::ObjectId& tip,
                                                                  const Cancellation& cancel) const;
  [[nodiscard]] Result<history::ObjectId> merge_base(const history::ObjectId& left, const history::ObjectId& right,
                                                     const Cancellation& cancel) const;
  [[nodiscard]] Result<bool> knows_files_in(const std::filesystem::path& folder, const Cancellation& cancel) const;
  [[nodiscard]] Result<history::ReferenceSnapshot> reference_snapshot(const Cancellation& cancel) const;
  // Checks the form of a full reference name only, not that the reference exists.
  [[nodiscard]] Result<void> check_ref(std::string_view name, const Cancellation& cancel) const;
  // "refs/<kind>/<name>" for a short branch ("heads") or tag ("tags") name git accepts; a name
  // that is empty or begins with "-" is refused before git runs. InvalidReference otherwise.
  [[nodiscard]] Result<std::string> check_short_ref(std::string_view kind, std::string_view name,
                                                    const Cancellation& cancel) const;
  // The absolute path of a regular worktree file for reading: no link between the top level and
  // the file, nothing inside a git directory. InvalidPath, NotEditableFile or Io otherwise.
  [[nodiscard]] Result<std::filesystem::path> editor_path(const std::filesystem::path& relative) const;

  // Working-tree status and diffs. `extra_argument` goes last on the status command line.
  [[nodiscard]] Result<working_tree::Status> read_status(std::optional<std::string_view> extra_argument,
                                                         const Cancellation& cancel) const;
  [[nodiscard]] Result<working_tree::Status> status(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> working_diff(const working_tree::Change& change, working_tree::DiffSide side,
                                                 const Cancellation& cancel) const;
  // None when the diff is longer than `limit` bytes.
  [[nodiscard]] Result<std::optional<std::string>> staged_diff_bounded(const working_tree::Change& change,
                                                                       std::size_t limit, const Cancellation& cancel) const;

  // Commit details and comparisons.
  [[nodiscard]] Result<history::CommitDetail> commit_detail(const history::ObjectId& commit, const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<std::filesystem::path>> committed_files(const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<history::CommittedFile>> compare_commits(const history::ObjectId& from,
                                                                            const history::ObjectId& to,
                                                                            const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> comparison_diff(const history::ObjectId& from, const history::ObjectId& to,
                                                    const history::CommittedFile& file, const Cancellation& cancel) const;
  [[nodiscard]] Result<std::optional<std::string>> comparison_diff_bounded(const history::ObjectId& from,
                                                                           const history::ObjectId& to,
                                                                           const history::CommittedFile& file,
                                                                           std::size_t limit,
                                                                           const Cancellation& cancel) const;
  [[nodiscard]] Result<std::string> commit_diff(const history::ObjectId& commit, const history::CommittedFile& file,
                                                const Cancellation& cancel) const;
  [[nodiscard]] Result<std::optional<std::string>> commit_diff_bounded(const history::ObjectId& commit,
                                                                       const history::CommittedFile& file,
                                                                       std::size_t limit, const Cancellation& cancel) const;

  // Line counts, blame and file history. Revisions from callers reach git only after
  // "--end-of-options", so one beginning with "-" is never taken for an option.
  [[nodiscard]] Result<std::vector<line_counts::FileLines>> commit_line_counts(const history::ObjectId& commit,
                                                                               const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<line_counts::FileLines>> working_line_counts(const std::optional<std::string>& base,
                                                                                const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<file_history::BlameLine>> blame(const std::filesystem::path& path,
                                                                   const std::optional<std::string>& revision,
                                                                   const Cancellation& cancel) const;
  [[nodiscard]] Result<std::vector<history::Commit>> file_history(const std::filesystem::path& path,
                                                                  const std::optional<std::string>& revision,
                                                                  std::size_t max_count, const Cancellation& cancel) const;

  // The documents below the top-level "docs" folder.
  [[nodiscard]] Result<docs::DocsFolder> docs(const Cancellation& cancel) const;

  // File contents up to `limit` bytes; none when the file is not there, not a regular file or
  // blob, or larger than the limit.
  [[nodiscard]] Result<std::optional<std::string>> file_snapshot(const file_snapshot::SnapshotSide& side,
                                                                 const std::filesystem::path& path, std::size_t limit,
                                                                 const Cancellation& cancel) const;
  // A commit of the origin remote at which the worktree file is published exactly as it is on
  // disk (HEAD when an origin branch points at HEAD); none otherwise. Never fetches anything.
  [[nodiscard]] Result<std::optional<history::ObjectId>> published_file_revision(const std::filesystem::path& path,
                                                                                 const Cancellation& cancel) const;
  // The line counts of the one merge that brought `worker_head` into `branch`; none when there
  // is no such merge, more than one, or an octopus. Never fetches anything.
  [[nodiscard]] Result<std::optional<std::vector<line_counts::FileLines>>> worker_merge_files(
      std::string_view branch, std::string_view worker_head, const Cancellation& cancel) const;

  // At most `limit` commits matching the query, in git's order; stops git once it has them.
  [[nodiscard]] Result<std::vector<history::Commit>> search_commits(const history::CommitQuery& query, std::size_t limit,
                                                                    const Cancellation& cancel) const;

 private:
  Repository(process::Git git, std::filesystem::path top_level, std::filesystem::path git_dir,
             std::filesystem::path common_dir);

  // A run in the top level with no extra environment, checked under `operation`.
  [[nodiscard]] Result<std::string> run_checked(process::Arguments arguments, std::string_view operation,
                                                const Cancellation& cancel) const;

  process::Git git_;
  std::filesystem::path top_level_;
  std::filesystem::path git_dir_;
  std::filesystem::path common_dir_;
  // The git directory's device and inode when the handle was opened. A checkout replaced at
  // the same path has its git directory at the same path too, so only this tells them apart.
  std::uint64_t git_dir_device_ = 0;
  std::uint64_t git_dir_inode_ = 0;
};

// Whether two paths reach the same file-system object (device and inode, links followed);
// false when either cannot be read.
bool is_same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// The output of a git run as one line of text: one final newline dropped, the rest UTF-8, else
// InvalidOutput "text line".
[[nodiscard]] Result<std::string> text_line(std::string output);

}  // namespace tovrin_git
