/*
 * Asks git what a commit changed, what differs between two commits and which files HEAD holds, and
 * turns the NUL-separated answers into values. The name-status and raw listings both go through
 * committed_file, which takes one or two paths per record. A CommittedFile from a listing then
 * selects the paths of a later patch command, so listing and patch commands must agree on rename
 * detection and on the sides compared. The parsers return an error at the first malformed record
 * instead of a partial list.
 */
#include "tovrin-git/commit_detail.h"

#include "text.h"
#include "tovrin-git/repository.h"

#include <utility>

namespace tovrin_git::history {
namespace {

// Ends with "--" so that file_diff_args can append paths. The options override user settings for
// external diff programs, text conversion, colour, prefixes and blank context lines, which would
// otherwise change the patch format.
process::Arguments comparison_leading_arguments(const ObjectId& from, const ObjectId& to) {
  return {"--no-optional-locks", "-c", "diff.suppressBlankEmpty=false", "diff", "--no-ext-diff", "--no-textconv",
          "--no-color", "--src-prefix=a/", "--dst-prefix=b/", "--find-renames", from.text(), to.text(), "--"};
}

}  // namespace

// `leading` must already end with "--", or a path could be taken for an option or a revision. For
// a rename from a.txt to b.txt it appends "b.txt" and "a.txt"; with the new path alone git would
// not see the source and would show an added file.
Result<process::Arguments> file_diff_args(process::Arguments leading, const CommittedFile& file) {
  if (auto checked = working_tree::checked_path(file.path); !checked) return std::unexpected(std::move(checked).error());
  leading.push_back(file.path.native());
  if (file.old_path) {
    if (auto checked = working_tree::checked_path(*file.old_path); !checked) {
      return std::unexpected(std::move(checked).error());
    }
    leading.push_back(file.old_path->native());
  }
  return leading;
}

// --root shows the first commit against an empty tree, and first-parent compares a merge with its
// first parent only. commit_detail lists files with the same choices, so a file listed there has
// its patch here.
Result<process::Arguments> commit_diff_args(const ObjectId& commit, const CommittedFile& file) {
  return file_diff_args({"--no-optional-locks", "-c", "diff.suppressBlankEmpty=false", "diff-tree", "--root",
                         "--no-commit-id", "--diff-merges=first-parent", "--find-renames", "--no-ext-diff",
                         "--no-textconv", "--no-color", "--src-prefix=a/", "--dst-prefix=b/", "-r", "-p", commit.text(),
                         "--"},
                        file);
}

// Reads the paths that follow one status. Only the first letter counts: "R086" is a rename and its
// similarity score is ignored. It must consume exactly the fields of its record, since the callers
// take the next field as the start of another record.
Result<CommittedFile> committed_file(std::string_view status, Fields& fields) {
  if (status.empty()) return std::unexpected(Error::invalid_output("name status"));
  CommittedFile file{.path = {}, .old_path = std::nullopt, .kind = working_tree::ChangeKind::from_letter(status.front())};
  auto first = fields.required();
  if (!first) return std::unexpected(std::move(first).error());
  if (first->empty()) return std::unexpected(Error::invalid_output("empty file path"));
  using Value = working_tree::ChangeKind::Value;
  // For renames and copies git prints the source first and the destination second, so "R086",
  // "old.c", "new.c" gives old_path "old.c" and path "new.c".
  if (file.kind.value() == Value::Renamed || file.kind.value() == Value::Copied) {
    file.old_path = std::filesystem::path(std::string(*first));
    auto second = fields.required();
    if (!second) return std::unexpected(std::move(second).error());
    auto path = working_tree::decode_path(*second);
    if (!path) return std::unexpected(std::move(path).error());
    file.path = std::move(*path);
  } else {
    file.path = std::filesystem::path(std::string(*first));
  }
  return file;
}

// Records have no separator of their own: in "M", "a.c", "R090", "b.c", "c.c" the status letter
// alone tells that the second record has two paths.
Result<std::vector<CommittedFile>> parse_committed_files(std::string_view output) {
  Fields fields(nul_fields(output));
  std::vector<CommittedFile> files;
  while (!fields.empty()) {
    auto status = fields.required();
    if (!status) return std::unexpected(std::move(status).error());
    auto file = committed_file(*status, fields);
    if (!file) return std::unexpected(std::move(file).error());
    files.push_back(std::move(*file));
  }
  return files;
}

// Parses "-z --raw" style records, pairing each file with the object id and executable bit of its
// new side.
Result<std::vector<std::pair<CommittedFile, FileMode>>> parse_raw_files(std::string_view output) {
  Fields fields(nul_fields(output));
  std::vector<std::pair<CommittedFile, FileMode>> files;
  while (!fields.empty()) {
    auto header = fields.required();
    if (!header) return std::unexpected(std::move(header).error());
    // Only the header has to be UTF-8; the paths that follow are kept as raw bytes.
    if (!text::is_utf8(*header)) return std::unexpected(Error::invalid_output("raw diff"));
    std::vector<std::string_view> pieces;
    std::string_view rest = *header;
    // Splits at single spaces. At the last piece find returns npos, and substr then takes the
    // whole remainder before the loop ends.
    for (;;) {
      const std::size_t space = rest.find(' ');
      pieces.push_back(rest.substr(0, space));
      if (space == std::string_view::npos) break;
      rest.remove_prefix(space + 1);
    }
    if (pieces.size() < 5) return std::unexpected(Error::invalid_output("raw diff"));
    // A header ":100644 100755 <old id> <new id> M" splits into old mode, new mode, old id, new id
    // and status. Pieces 1 and 3 are thus the new side, here executable; a deletion has new mode
    // "000000" and is not.
    FileMode mode{.object = std::string(pieces[3]), .executable = pieces[1] == "100755"};
    auto file = committed_file(pieces[4], fields);
    if (!file) return std::unexpected(std::move(file).error());
    files.emplace_back(std::move(*file), std::move(mode));
  }
  return files;
}

}  // namespace tovrin_git::history

namespace tovrin_git {

using history::CommittedFile;
using history::ObjectId;

// Runs two commands: show for the metadata and message, diff-tree for the changed files. The
// format's field order is a contract with parse_commit, which must leave the full message %B as
// the next field. Notes and signature output are switched off because they would add text that is
// not part of the format.
Result<history::CommitDetail> Repository::commit_detail(const ObjectId& commit, const Cancellation& cancel) const {
  auto shown = run_checked({"--no-optional-locks", "show", "-s", "-z", "--no-show-signature", "--no-notes",
                            "--encoding=UTF-8", "--format=%H%x00%P%x00%an%x00%ae%x00%aI%x00%s%x00%B", commit.text(), "--"},
                           "show", cancel);
  if (!shown) return std::unexpected(std::move(shown).error());
  history::Fields fields(history::nul_fields(*shown));
  if (fields.empty()) return std::unexpected(Error::invalid_output("Git record fields"));
  auto parsed = history::parse_commit(fields);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  auto message = fields.required();
  if (!message) return std::unexpected(std::move(message).error());
  // Keep the root, merge and rename options equal to those in commit_diff_args, or a listed file
  // could have no matching patch.
  auto listed = git_.run(top_level_,
                         {"--no-optional-locks", "diff-tree", "--root", "--no-commit-id", "--diff-merges=first-parent",
                          "--find-renames", "-r", "--name-status", "-z", commit.text(), "--"},
                         cancel);
  if (!listed) return std::unexpected(std::move(listed).error());
  auto listing = std::move(*listed).checked("diff-tree");
  if (!listing) return std::unexpected(std::move(listing).error());
  auto files = history::parse_committed_files(*listing);
  if (!files) return std::unexpected(std::move(files).error());
  return history::CommitDetail{.commit = std::move(*parsed), .message = history::display(*message),
                               .files = std::move(*files)};
}

// Lists the regular files in HEAD's tree, from the top level whatever folder git runs in.
Result<std::vector<std::filesystem::path>> Repository::committed_files(const Cancellation& cancel) const {
  auto listed = git_.run_with_env(top_level_, {"--no-optional-locks", "ls-tree", "-r", "-z", "--full-tree", "HEAD"}, {},
                                  cancel);
  if (!listed) return std::unexpected(std::move(listed).error());
  // Before the first commit HEAD names no tree and ls-tree fails; that case gives an empty list.
  // With any other kind of HEAD the command's own failure is reported, which is why `checked` is
  // known to hold an error here.
  if (!listed->status.success()) {
    auto current = head(cancel);
    if (!current) return std::unexpected(std::move(current).error());
    if (current->unborn() != nullptr) return std::vector<std::filesystem::path>{};
    auto checked = std::move(*listed).checked("ls-tree");
    return std::unexpected(std::move(checked).error());
  }
  std::vector<std::filesystem::path> paths;
  const std::string_view output = listed->stdout_;
  std::size_t start = 0;
  while (start < output.size()) {
    // An entry ends at the next NUL or, without one, at the end of the output, so a last entry
    // lacking its terminator is still read.
    const std::size_t end = output.find('\0', start);
    const std::string_view entry = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? output.size() : end + 1;
    if (entry.empty()) continue;
    // An entry looks like "100644 blob <id>", a tab, then the path. Cutting at the first tab keeps
    // tabs inside a file name, and -z keeps git from quoting the name.
    const std::size_t tab = entry.find('\t');
    if (tab == std::string_view::npos) return std::unexpected(Error::invalid_output("tree entry"));
    // Passes normal and executable files only; symbolic links (mode 120000) and submodules
    // (160000, type commit) are skipped.
    if (!entry.starts_with("100644 blob ") && !entry.starts_with("100755 blob ")) continue;
    const std::string_view path = entry.substr(tab + 1);
    if (path.empty()) return std::unexpected(Error::invalid_output("empty file path"));
    paths.emplace_back(std::string(path));
  }
  return paths;
}

// Compares the two trees directly, not from their merge base, so swapping `from` and `to` turns
// additions into deletions. Rename detection matches comparison_diff.
Result<std::vector<CommittedFile>> Repository::compare_commits(const ObjectId& from, const ObjectId& to,
                                                               const Cancellation& cancel) const {
  auto output = run_checked({"--no-optional-locks", "diff", "--no-ext-diff", "--no-textconv", "--find-renames",
                             "--name-status", "-z", from.text(), to.text(), "--"},
                            "compare commits", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return history::parse_committed_files(*output);
}

// The file should come from compare_commits for the same pair in the same order, so that its old
// path names the rename source on the `from` side.
Result<std::string> Repository::comparison_diff(const ObjectId& from, const ObjectId& to, const CommittedFile& file,
                                                const Cancellation& cancel) const {
  auto arguments = history::file_diff_args(history::comparison_leading_arguments(from, to), file);
  if (!arguments) return std::unexpected(std::move(arguments).error());
  return run_checked(std::move(*arguments), "compare file", cancel);
}

// Uses the same arguments as comparison_diff, so both ask for the same patch; here `limit` and the
// optional result are handled by bounded_stdout.
Result<std::optional<std::string>> Repository::comparison_diff_bounded(const ObjectId& from, const ObjectId& to,
                                                                       const CommittedFile& file, std::size_t limit,
                                                                       const Cancellation& cancel) const {
  auto arguments = history::file_diff_args(history::comparison_leading_arguments(from, to), file);
  if (!arguments) return std::unexpected(std::move(arguments).error());
  return git_.bounded_stdout(top_level_, std::move(*arguments), limit, "compare file", cancel);
}

// Returns the patch of one file against the commit's first parent, or against nothing for a root
// commit.
Result<std::string> Repository::commit_diff(const ObjectId& commit, const CommittedFile& file,
                                            const Cancellation& cancel) const {
  auto arguments = history::commit_diff_args(commit, file);
  if (!arguments) return std::unexpected(std::move(arguments).error());
  return run_checked(std::move(*arguments), "diff-tree", cancel);
}

// The bounded counterpart of commit_diff; building the arguments in one place keeps the two
// patches alike.
Result<std::optional<std::string>> Repository::commit_diff_bounded(const ObjectId& commit, const CommittedFile& file,
                                                                   std::size_t limit, const Cancellation& cancel) const {
  auto arguments = history::commit_diff_args(commit, file);
  if (!arguments) return std::unexpected(std::move(arguments).error());
  return git_.bounded_stdout(top_level_, std::move(*arguments), limit, "read commit diff", cancel);
}

}  // namespace tovrin_git
