/*
 * Runs `git status` and `git diff` for a worktree and turns the status output into typed changes.
 * Status bytes go from read_status to parse_status, which hands "#" records to apply_header and
 * turns the others into Change values with their own copies of the paths. A Change then comes back
 * to working_diff or staged_diff_bounded, where its path must pass checked_path before git is
 * started. Failures travel as Result errors, and a malformed status record fails the entire parse
 * instead of yielding a partial list.
 */
#include "tovrin-git/working_tree.h"

#include "text.h"
#include "tovrin-git/repository.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <utility>

namespace tovrin_git::working_tree {
namespace {

// Splits at single spaces into at most `count` fields, the last taking the rest.
std::vector<std::string_view> split_fields(std::string_view record, std::size_t count) {
  // The rest goes unsplit into the last field so that a path keeps its own spaces: "a b my file"
  // with count 3 gives "a", "b", "my file". When the spaces run out early the result is shorter
  // than `count`, which the caller has to test. The views point into `record`.
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < count) {
    const std::size_t space = record.find(' ');
    if (space == std::string_view::npos) break;
    fields.push_back(record.substr(0, space));
    record.remove_prefix(space + 1);
  }
  fields.push_back(record);
  return fields;
}

// A key that matches none of the branches is accepted without effect, so an extra header from git
// does not fail the status.
Result<void> apply_header(std::string_view record, BranchStatus& branch) {
  // The views below point into this local string, so whatever is stored in `branch` has to be
  // copied out of it. Invalid bytes in a branch name are stored as U+FFFD.
  const std::string header = text::lossy_utf8(record);
  const std::string_view text = header;
  if (!text.starts_with("# ")) return std::unexpected(Error::invalid_output("status branch"));
  const std::string_view rest = text.substr(2);
  const std::size_t space = rest.find(' ');
  if (space == std::string_view::npos) return std::unexpected(Error::invalid_output("status branch"));
  const std::string_view key = rest.substr(0, space);
  const std::string_view value = rest.substr(space + 1);
  if (key == "branch.oid") {
    // Git writes "(initial)" when the branch has no commit yet; the field then keeps its default.
    // "(detached)" below is handled the same way for a HEAD that is on no branch.
    if (value != "(initial)") branch.commit = std::string(value);
  } else if (key == "branch.head") {
    if (value != "(detached)") branch.head = std::string(value);
  } else if (key == "branch.upstream") {
    branch.upstream = std::string(value);
  } else if (key == "branch.ab") {
    // The value has the form "+3 -1", which gives ahead 3 and behind 1. Both signs are required,
    // even for zero.
    const std::size_t counts_space = value.find(' ');
    if (counts_space == std::string_view::npos) return std::unexpected(Error::invalid_output("upstream counts"));
    const std::string_view ahead = value.substr(0, counts_space);
    const std::string_view behind = value.substr(counts_space + 1);
    unsigned long long number = 0;
    // parse_u64 itself accepts one leading "+", so without the last test "++3" would pass as 3.
    // The behind count needs the same test against "-+1".
    if (!ahead.starts_with('+') || !text::parse_u64(ahead.substr(1), number) || ahead.substr(1).starts_with('+')) {
      return std::unexpected(Error::invalid_output("ahead count"));
    }
    branch.ahead = number;
    if (!behind.starts_with('-') || behind.substr(1).starts_with('+') || !text::parse_u64(behind.substr(1), number)) {
      return std::unexpected(Error::invalid_output("behind count"));
    }
    branch.behind = number;
  }
  return {};
}

}  // namespace

ChangeKind ChangeKind::from_letter(char letter) {
  switch (letter) {
    case '.': return Value::Unchanged;
    case 'A': return Value::Added;
    case 'M': return Value::Modified;
    case 'D': return Value::Deleted;
    case 'R': return Value::Renamed;
    case 'C': return Value::Copied;
    case 'T': return Value::TypeChanged;
    case 'U': return Value::Conflict;
    // An unknown letter is kept along with the value instead of being refused, so one unfamiliar
    // state does not make the whole status unreadable.
    default: return ChangeKind(Value::Other, letter);
  }
}

std::string ChangeKind::debug_text() const {
  switch (value_) {
    case Value::Unchanged: return "Unchanged";
    case Value::Added: return "Added";
    case Value::Modified: return "Modified";
    case Value::Deleted: return "Deleted";
    case Value::Renamed: return "Renamed";
    case Value::Copied: return "Copied";
    case Value::TypeChanged: return "TypeChanged";
    case Value::Conflict: return "Conflict";
    // The cast to unsigned char comes first because char may be signed: byte 0xff then prints as
    // 255 and not as a huge number. The letter 'X' gives "Other(88)".
    case Value::Other: return fmt::format("Other({})", static_cast<unsigned>(static_cast<unsigned char>(letter_)));
  }
  // Reaching this is undefined behaviour, so a new Value needs its own case above.
  std::unreachable();
}

// The first character of a record selects its format. Paths are taken as raw bytes, with no UTF-8
// conversion, so a name with invalid bytes still refers to the same file.
Result<Status> parse_status(std::string_view output) {
  Status status;
  std::size_t start = 0;
  // The next NUL-separated piece; `ended` tells whether a NUL closed it.
  const auto next_piece = [&](bool& ended) {
    const std::size_t end = output.find('\0', start);
    ended = end != std::string_view::npos;
    const std::string_view piece = output.substr(start, ended ? end - start : std::string_view::npos);
    // An unterminated last piece moves `start` to the end of the output, which stops the loop
    // below.
    start = ended ? end + 1 : output.size();
    return piece;
  };
  while (start < output.size()) {
    bool ended = false;
    const std::string_view record = next_piece(ended);
    if (record.empty()) continue;
    const char type = record.front();
    if (type == '#') {
      if (auto applied = apply_header(record, status.branch); !applied) return std::unexpected(std::move(applied).error());
      continue;
    }
    if (type == '1' || type == '2' || type == 'u') {
      // The count has to match the record type, because the path is the last field: one too few
      // would glue the preceding column to the path, one too many would cut a path at its first
      // space.
      const std::size_t count = type == '1' ? 9 : type == '2' ? 10 : 11;
      const std::vector<std::string_view> fields = split_fields(record, count);
      // The second field must have exactly two letters, since both are indexed below: the staged
      // state, then the unstaged one. "R." means renamed in the index and unchanged in the
      // worktree.
      if (fields.size() != count || fields[1].size() != 2) {
        return std::unexpected(Error::invalid_output("porcelain status record"));
      }
      if (fields.back().empty()) return std::unexpected(Error::invalid_output("empty file path"));
      Change change{.path = std::filesystem::path(std::string(fields.back())),
                    .original_path = std::nullopt,
                    .staged = ChangeKind::from_letter(fields[1][0]),
                    .unstaged = ChangeKind::from_letter(fields[1][1]),
                    .untracked = false,
                    .unmerged = type == 'u'};
      // A rename or copy spans two pieces, the new path and then the old one. The old path has to
      // be consumed here, or the loop would take it for a record of its own.
      if (type == '2') {
        if (!ended) return std::unexpected(Error::invalid_output("porcelain status record"));
        bool original_ended = false;
        const std::string_view original = next_piece(original_ended);
        if (original.empty()) return std::unexpected(Error::invalid_output("empty file path"));
        change.original_path = std::filesystem::path(std::string(original));
      }
      status.changes.push_back(std::move(change));
      continue;
    }
    if (type == '?') {
      // The path starts after the two characters "? ", so "? a b" yields the path "a b".
      if (record.size() < 2 || record[1] != ' ') return std::unexpected(Error::invalid_output("untracked record"));
      if (record.size() == 2) return std::unexpected(Error::invalid_output("empty file path"));
      status.changes.push_back(Change{.path = std::filesystem::path(std::string(record.substr(2))),
                                      .original_path = std::nullopt,
                                      .staged = ChangeKind::Value::Unchanged,
                                      .unstaged = ChangeKind::Value::Unchanged,
                                      .untracked = true,
                                      .unmerged = false});
      continue;
    }
    // Any other leading character is an error, including the "!" that git puts before ignored
    // files.
    return std::unexpected(Error::invalid_output("porcelain status item"));
  }
  return status;
}

// Refuses only an empty field; the bytes are otherwise kept as they are, and the rules on roots
// and ".." are left to checked_path.
Result<std::filesystem::path> decode_path(std::string_view field) {
  if (field.empty()) return std::unexpected(Error::invalid_output("empty file path"));
  return std::filesystem::path(std::string(field));
}

// Works on the text of the path alone and never looks at the disk, so it cannot notice symbolic
// links. An accepted path is returned as given, not normalised: "a//b" stays "a//b", while "/a",
// "./a" and "a/../b" are refused.
Result<std::filesystem::path> checked_path(const std::filesystem::path& path) {
  if (path.empty() || path.has_root_directory() || path.has_root_name()) {
    return std::unexpected(Error::invalid_path(path));
  }
  // The platform's parser drops repeated separators; an inner "." (and the empty element of a
  // trailing separator) is ignored as well, while a leading "." or any ".." is refused.
  bool first = true;
  for (const std::filesystem::path& component : path) {
    const std::string& name = component.native();
    if (name == "..") return std::unexpected(Error::invalid_path(path));
    if (name == ".") {
      if (first) return std::unexpected(Error::invalid_path(path));
    }
    first = false;
  }
  return path;
}

// Joins the components with single slashes: "a//b/" becomes "a/b". An inner "." is kept.
std::string git_path(const std::filesystem::path& path) {
  std::string joined;
  for (const std::filesystem::path& component : path) {
    const std::string& name = component.native();
    if (name.empty()) continue;
    // The second test keeps a root from being doubled: after the component "/", "a" gives "/a" and
    // not "//a".
    if (!joined.empty() && joined.back() != '/') joined.push_back('/');
    joined.append(name);
  }
  return joined;
}

// Options have to be in `arguments` before this call, because git reads everything after "--" as a
// path. Only the original path is checked here; callers check `path` beforehand.
Result<void> add_diff_paths(process::Arguments& arguments, const std::filesystem::path& path,
                            const std::optional<std::filesystem::path>& original_path, DiffSide side) {
  if (side == DiffSide::Staged) arguments.emplace_back("--cached");
  arguments.emplace_back("--");
  arguments.push_back(path.native());
  // Git needs both names to pair a rename; limited to the new path, it would show the file as
  // newly added.
  if (original_path) {
    if (auto checked = checked_path(*original_path); !checked) return std::unexpected(std::move(checked).error());
    arguments.push_back(original_path->native());
  }
  return {};
}

}  // namespace tovrin_git::working_tree

namespace tovrin_git {

using working_tree::DiffSide;

namespace {

// These options override user configuration that would change the text of the diff: external diff
// tools, text conversion, colours and prefixes. "--no-optional-locks" and "-c" belong to git
// itself and must stand before "diff".
process::Arguments diff_leading_arguments() {
  return {"--no-optional-locks", "-c", "diff.suppressBlankEmpty=false", "diff", "--no-ext-diff", "--no-textconv",
          "--no-color", "--src-prefix=a/", "--dst-prefix=b/", "--find-renames"};
}

}  // namespace

Result<working_tree::Status> Repository::read_status(std::optional<std::string_view> extra_argument,
                                                     const Cancellation& cancel) const {
  // parse_status depends on "--porcelain=v2" and "-z". "--untracked-files=all" lists the files
  // inside an untracked folder one by one instead of naming just the folder.
  process::Arguments arguments = {"--no-optional-locks", "status", "--porcelain=v2", "-z", "--branch",
                                  "--untracked-files=all", "--renames"};
  if (extra_argument) arguments.emplace_back(*extra_argument);
  auto output = run_checked(std::move(arguments), "status", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return working_tree::parse_status(*output);
}

Result<working_tree::Status> Repository::status(const Cancellation& cancel) const {
  return read_status(std::nullopt, cancel);
}

Result<std::string> Repository::working_diff(const working_tree::Change& change, DiffSide side,
                                             const Cancellation& cancel) const {
  if (auto checked = working_tree::checked_path(change.path); !checked) return std::unexpected(std::move(checked).error());
  process::Arguments arguments = diff_leading_arguments();
  if (side != DiffSide::Untracked) {
    if (auto added = working_tree::add_diff_paths(arguments, change.path, change.original_path, side); !added) {
      return std::unexpected(std::move(added).error());
    }
    return run_checked(std::move(arguments), "diff", cancel);
  }

  // An untracked file has no version in the index, so it is compared with /dev/null. Git then
  // opens the file by its path alone, outside the repository's own path rules, which is why the
  // location is examined first.
  const std::filesystem::path joined = top_level_ / change.path;
  if (!joined.has_parent_path()) return std::unexpected(Error::invalid_path(change.path));
  // The parent must stay inside the worktree once links are resolved: a linked folder must not
  // make git read a file elsewhere.
  std::error_code error;
  const std::filesystem::path parent = std::filesystem::canonical(joined.parent_path(), error);
  if (error) return std::unexpected(Error::io(error));
  // The top is resolved as well; otherwise a worktree opened through a link would never match its
  // resolved parent folder.
  const std::filesystem::path top = std::filesystem::canonical(top_level_, error);
  if (error) return std::unexpected(Error::io(error));
  auto top_component = top.begin();
  auto parent_component = parent.begin();
  // Comparing whole components keeps "/repo-old" from counting as inside "/repo". The end test
  // must come before the dereference, as the parent may have fewer components.
  for (; top_component != top.end(); ++top_component, ++parent_component) {
    if (parent_component == parent.end() || *parent_component != *top_component) {
      return std::unexpected(Error::invalid_path(change.path));
    }
  }
  struct stat entry {};
  // lstat looks at the entry itself, so a symbolic link to a folder is not taken for a folder.
  if (::lstat(joined.c_str(), &entry) != 0) return std::unexpected(Error::io_errno(errno));
  if (S_ISDIR(entry.st_mode)) return std::unexpected(Error::invalid_path(change.path));
  arguments.emplace_back("--no-index");
  arguments.emplace_back("--");
  arguments.emplace_back("/dev/null");
  // The "./" keeps a file named "-" from being read as standard input.
  arguments.push_back("./" + change.path.native());
  // Run directly rather than through run_checked, because the exit code has to be examined here
  // first.
  auto output = git_.run_with_env(top_level_, std::move(arguments), {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  // A no-index diff exits with 1 when the files differ, which for a new file they always do.
  if (output->status.exited_with(1) && !output->stdout_.empty()) return std::move(output->stdout_);
  return std::move(*output).checked("diff");
}

// Builds the same command as the staged side of working_diff, but reads its output through
// bounded_stdout with `limit`.
Result<std::optional<std::string>> Repository::staged_diff_bounded(const working_tree::Change& change, std::size_t limit,
                                                                   const Cancellation& cancel) const {
  if (auto checked = working_tree::checked_path(change.path); !checked) return std::unexpected(std::move(checked).error());
  process::Arguments arguments = diff_leading_arguments();
  if (auto added = working_tree::add_diff_paths(arguments, change.path, change.original_path, DiffSide::Staged); !added) {
    return std::unexpected(std::move(added).error());
  }
  return git_.bounded_stdout(top_level_, std::move(arguments), limit, "read staged diff", cancel);
}

}  // namespace tovrin_git
