/*
 * Counts the added and removed lines of each file, for one commit or for the working tree. Both
 * Repository methods run a git diff command with --numstat -z and pass its whole output to one
 * parser. That parser relies on -z, which ends fields with NUL and leaves paths unquoted, so
 * neither command may drop it. A malformed record fails the whole result.
 */
#include "tovrin-git/line_counts.h"

#include "text.h"
#include "tovrin-git/history.h"
#include "tovrin-git/repository.h"

#include <utility>

namespace tovrin_git::line_counts {
namespace {

// The value is written only on success.
bool parse_count(std::string_view text, std::uint64_t& value) {
  if (!text::is_utf8(text)) return false;
  unsigned long long number = 0;
  if (!text::parse_u64(text, number)) return false;
  value = number;
  return true;
}

}  // namespace

// A record is "added TAB removed TAB path". For a rename the path is empty and two more fields
// follow: "2\t0\t\0old\0new\0" gives one entry with 2 added, 0 removed, old_path "old" and path
// "new".
Result<std::vector<FileLines>> parse_numstat(std::string_view output) {
  std::vector<FileLines> entries;
  if (output.empty()) return entries;
  // A lone NUL is an empty record, not an empty list.
  if (output.back() == '\0') output.remove_suffix(1);
  std::size_t start = 0;
  // The next field up to a NUL or the end; `ended` tells whether a NUL closed it.
  const auto next_field = [&](bool& ended) {
    const std::size_t end = output.find('\0', start);
    ended = end != std::string_view::npos;
    const std::string_view field = output.substr(start, ended ? end - start : std::string_view::npos);
    // After the last field start lies one past the end, where substr would throw. So next_field
    // must not be called again once it has set ended to false.
    start = ended ? end + 1 : output.size() + 1;
    return field;
  };
  bool ended = true;
  while (ended) {
    const std::string_view record = next_field(ended);
    // Only one closing NUL was removed above, so a doubled NUL, between records or at the end,
    // arrives here as an empty record.
    if (record.empty()) return std::unexpected(Error::invalid_output("numstat record"));
    const std::size_t first_tab = record.find('\t');
    if (first_tab == std::string_view::npos || first_tab + 1 == record.size()) {
      return std::unexpected(Error::invalid_output("numstat record"));
    }
    // Only the first two tabs separate fields; later ones belong to the path, so "1\t2\ta\tb"
    // names the file "a\tb".
    const std::size_t second_tab = record.find('\t', first_tab + 1);
    if (second_tab == std::string_view::npos) return std::unexpected(Error::invalid_output("numstat record"));
    const std::string_view added = record.substr(0, first_tab);
    const std::string_view removed = record.substr(first_tab + 1, second_tab - first_tab - 1);
    FileLines entry;
    // Git prints a dash for both counts of a binary file. A dash on one side only falls through to
    // parse_count and fails there.
    if (added == "-" && removed == "-") {
      entry.lines = LineCount::binary_file();
    } else {
      std::uint64_t added_count = 0;
      std::uint64_t removed_count = 0;
      if (!parse_count(added, added_count) || !parse_count(removed, removed_count)) {
        return std::unexpected(Error::invalid_output("numstat record"));
      }
      entry.lines = LineCount::counted(added_count, removed_count);
    }
    const std::string_view path = record.substr(second_tab + 1);
    if (!path.empty()) {
      entry.path = std::filesystem::path(std::string(path));
    } else {
      // A rename or copy: the old and the new path follow as two fields of their own.
      if (!ended || start > output.size()) return std::unexpected(Error::invalid_output("numstat record"));
      bool old_ended = false;
      const std::string_view old_path = next_field(old_ended);
      if (old_path.empty()) return std::unexpected(Error::invalid_output("empty file path"));
      if (!old_ended) return std::unexpected(Error::invalid_output("numstat record"));
      // This sets the loop's own flag, so the end of the new path decides whether another record
      // follows.
      const std::string_view new_path = next_field(ended);
      if (new_path.empty()) return std::unexpected(Error::invalid_output("empty file path"));
      entry.old_path = std::filesystem::path(std::string(old_path));
      entry.path = std::filesystem::path(std::string(new_path));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace tovrin_git::line_counts

namespace tovrin_git {

Result<std::vector<line_counts::FileLines>> Repository::commit_line_counts(const history::ObjectId& commit,
                                                                           const Cancellation& cancel) const {
  // --root lets a first commit count against the empty tree, and a merge counts against its first
  // parent. Without --no-commit-id the output would begin with the commit's id, which has no tabs
  // and would fail the parser. External diff programs and text conversions are turned off so that
  // they cannot change the counts.
  auto output = run_checked({"--no-optional-locks", "diff-tree", "--root", "--no-commit-id", "--diff-merges=first-parent",
                             "--find-renames", "--no-ext-diff", "--no-textconv", "-r", "--numstat", "-z", commit.text(),
                             "--"},
                            "count the lines of a commit", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return line_counts::parse_numstat(*output);
}

// Without a base the comparison is with HEAD.
Result<std::vector<line_counts::FileLines>> Repository::working_line_counts(const std::optional<std::string>& base,
                                                                            const Cancellation& cancel) const {
  std::string chosen;
  if (base) {
    chosen = *base;
  } else {
    auto current = head(cancel);
    if (!current) return std::unexpected(std::move(current).error());
    // The empty tree's id depends on the repository's hash algorithm, so git computes it from
    // empty input instead of the code holding a constant.
    if (const Head::Resolved* resolved = current->resolved()) {
      chosen = resolved->id.text();
    } else {
      // Before the first commit every tracked file counts as added: compare with the empty tree.
      auto empty_tree = git_.run_with_input_and_env(top_level_, {"hash-object", "-t", "tree", "--stdin"}, "", {}, cancel);
      if (!empty_tree) return std::unexpected(std::move(empty_tree).error());
      auto checked = std::move(*empty_tree).checked("find the empty tree");
      if (!checked) return std::unexpected(std::move(checked).error());
      auto line = text_line(std::move(*checked));
      if (!line) return std::unexpected(std::move(line).error());
      chosen = std::move(*line);
    }
  }
  // Naming a commit or tree makes git compare it with the working files, so staged and unstaged
  // changes are counted together and untracked files are not. --end-of-options keeps a base with a
  // leading dash from being taken as an option, and the closing "--" keeps it from being taken as
  // a path.
  auto output = run_checked({"--no-optional-locks", "diff", "--no-ext-diff", "--no-textconv", "--find-renames",
                             "--numstat", "-z", "--end-of-options", chosen, "--"},
                            "count the lines of the working tree", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return line_counts::parse_numstat(*output);
}

}  // namespace tovrin_git
