/*
 * Reads one file's content from the working tree, the index or a commit, and answers two narrower
 * questions: which commit among origin's tips holds the file exactly as it is on disk, and which
 * files the merge of a worker's commit changed. An empty optional is an answer, such as no such
 * file or no such merge, while an error means the question could not be settled; callers have to
 * keep the two apart. The last two methods send their git runs through offline() and
 * offline_environment(), so they judge by local objects alone.
 */
#include "tovrin-git/file_snapshot.h"

#include "file_read.h"

#include "text.h"
#include "tovrin-git/line_counts.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/working_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tovrin_git {
namespace {

// Only plain names: no root, ".", ".." or empty component.
bool is_plain_relative(const std::filesystem::path& path) {
  // Iterating "dir/" ends with an empty component, so a trailing slash is refused as well.
  if (path.empty() || path.has_root_name() || path.has_root_directory()) return false;
  for (const std::filesystem::path& component : path) {
    const std::string& name = component.native();
    if (name.empty() || name == "." || name == "..") return false;
  }
  return true;
}

// Accepts full ids only, 40 digits for SHA-1 or 64 for SHA-256, in either case. A caller that
// compares the text has to settle the case itself.
bool is_hex_id(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// Runs that may not reach any remote: no lazy fetch of missing objects, no transport at all,
// no replacement objects and no file-system monitor started on the app's behalf.
process::Arguments offline(process::Arguments arguments) {
  // Git takes these options only ahead of the subcommand, so the caller's arguments go after them.
  process::Arguments full = {"--no-optional-locks", "--no-replace-objects", "-c", "core.fsmonitor="};
  full.insert(full.end(), std::make_move_iterator(arguments.begin()), std::make_move_iterator(arguments.end()));
  return full;
}

// Belongs with offline(): the ban on lazy fetches and transports lives here, not in the arguments,
// so a run needs both.
process::Environment offline_environment() { return {{"GIT_NO_LAZY_FETCH", "1"}, {"GIT_ALLOW_PROTOCOL", ""}}; }

}  // namespace

// The working-tree side opens the file directly; the other sides resolve a name to an object id
// and read that object. The result is none when the name resolves to nothing, when it is not a
// regular file or blob, or when the working-tree file is over the limit.
Result<std::optional<std::string>> Repository::file_snapshot(const file_snapshot::SnapshotSide& side,
                                                             const std::filesystem::path& path, std::size_t limit,
                                                             const Cancellation& cancel) const {
  if (std::holds_alternative<file_snapshot::Worktree>(side)) {
    auto resolved = editor_path(path);
    if (!resolved) return std::unexpected(std::move(resolved).error());
    // If the last component has become a symbolic link since editor_path looked at it, O_NOFOLLOW
    // makes the open fail instead of reading the link's target. O_CLOEXEC keeps the descriptor out
    // of programs started meanwhile.
    const int fd = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::unexpected(Error::io_errno(errno));
    const process::FileDescriptor file(fd);
    struct stat metadata {};
    // Asking the open descriptor, not the path, ties type and size to the very file that is read
    // below.
    if (::fstat(fd, &metadata) != 0) return std::unexpected(Error::io_errno(errno));
    if (!S_ISREG(metadata.st_mode) || static_cast<std::uint64_t>(metadata.st_size) > limit) {
      return std::optional<std::string>{};
    }
    // The file may have grown since fstat, so the limit is enforced again while reading.
    return read_bounded(fd, limit);
  }
  if (!is_plain_relative(path)) return std::unexpected(Error::invalid_path(path));
  // ":a/b.txt" is git's name for the index entry, and a revision put in front turns it into
  // "HEAD:a/b.txt". A Revision with empty text therefore reads the index too.
  std::string object_name = ":" + working_tree::git_path(path);
  if (const auto* revision = std::get_if<file_snapshot::Revision>(&side); revision != nullptr && !revision->revision.empty()) {
    // A revision from outside must never become an option.
    if (revision->revision.starts_with('-')) return std::unexpected(Error::invalid_reference());
    object_name = revision->revision + object_name;
  }
  auto resolved = git_.run_with_env(top_level_, {"rev-parse", "--verify", "--quiet", "--end-of-options", object_name}, {},
                                    cancel);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  // With --quiet, a name that does not resolve ends in status 1, which means the file is absent on
  // this side. Other failures go through checked() and become errors.
  if (resolved->status.exited_with(1)) return std::optional<std::string>{};
  auto resolved_output = std::move(*resolved).checked("resolve file snapshot");
  if (!resolved_output) return std::unexpected(std::move(resolved_output).error());
  // From here on the id is used instead of the name, so a branch or index that moves between the
  // commands cannot mix two versions.
  auto object = object_id_line(std::move(*resolved_output));
  if (!object) return std::unexpected(std::move(object).error());

  auto type = run_checked({"cat-file", "-t", object->text()}, "read file snapshot type", cancel);
  if (!type) return std::unexpected(std::move(type).error());
  auto type_line = text_line(std::move(*type));
  if (!type_line) return std::unexpected(std::move(type_line).error());
  // A directory resolves to a tree, which has no file content; that is none, not an error.
  if (*type_line != "blob") return std::optional<std::string>{};
  return git_.bounded_stdout(top_level_, {"cat-file", "blob", object->text()}, limit, "read file snapshot", cancel);
}

// Works through a chain of comparisons: HEAD's tree entry, the index entry and the bytes on disk
// must all name the same blob, and then an origin tip must carry the same entry. A mismatch
// anywhere gives none. HEAD is returned if it is itself a tip, otherwise the first tip that
// matches.
Result<std::optional<history::ObjectId>> Repository::published_file_revision(const std::filesystem::path& path,
                                                                             const Cancellation& cancel) const {
  using Found = std::optional<history::ObjectId>;
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  if (!is_plain_relative(path)) return std::unexpected(Error::invalid_path(path));
  const auto run = [&](process::Arguments arguments, std::string_view label) -> Result<std::string> {
    auto output = git_.run_with_env(top_level_, offline(std::move(arguments)), offline_environment(), cancel);
    if (!output) return std::unexpected(std::move(output).error());
    return std::move(*output).checked(label);
  };
  auto resolved = editor_path(path);
  if (!resolved) {
    const Error& error = resolved.error();
    // A file that is gone or cannot be edited has no published revision, which is an answer; other
    // failures are passed on.
    const bool missing = error.kind() == Error::Kind::NotEditableFile ||
                         (error.kind() == Error::Kind::Io && error.io_error() == std::errc::no_such_file_or_directory);
    if (missing) return Found{};
    return std::unexpected(std::move(resolved).error());
  }
  auto tips = run({"for-each-ref", "--format=%(objecttype) %(objectname)", "refs/remotes/origin/"}, "origin tips");
  if (!tips) return std::unexpected(std::move(tips).error());
  // Without tips nothing can match. Stopping here also spares a repository without commits the
  // error that resolving HEAD would give.
  if (tips->empty()) return Found{};
  auto head_output = run({"rev-parse", "--verify", "--quiet", "HEAD^{commit}"}, "HEAD commit");
  if (!head_output) return std::unexpected(std::move(head_output).error());
  auto head = object_id_line(std::move(*head_output));
  if (!head) return std::unexpected(std::move(head).error());

  const std::string git_form = working_tree::git_path(path);
  auto record = run({"ls-tree", "-z", head->text(), "--", git_form}, "published file tree");
  if (!record) return std::unexpected(std::move(record).error());
  // Exactly one regular-file record: "<mode> blob <id>\t<path>\0".
  const std::string_view entry = *record;
  // The only NUL must be the last byte. A path that HEAD lacks gives empty output, and two records
  // have a NUL before the end; both are refused.
  if (entry.size() < 2 || entry.back() != '\0' || entry.find('\0') != entry.size() - 1) return Found{};
  const std::size_t tab = entry.find('\t');
  if (tab == std::string_view::npos) return Found{};
  const std::string_view header = entry.substr(0, tab);
  const std::string_view mode = header.substr(0, header.find(' '));
  // Only plain and executable files pass; a symbolic link (120000) or a submodule (160000) does
  // not.
  if ((mode != "100644" && mode != "100755") || !header.substr(mode.size()).starts_with(" blob ")) return Found{};
  // 6 is the length of " blob ", so after "100644" the id starts at offset 12.
  const std::string_view blob = header.substr(mode.size() + 6);
  if (!is_hex_id(blob)) return Found{};
  // Leaves out the tab and the closing NUL. With a 40-digit id and the path "a.c" the tab is at 52
  // and the entry has 57 bytes, so the length is 57 - 52 - 2 = 3.
  const std::string_view listed_path = entry.substr(tab + 1, entry.size() - tab - 2);

  auto staged = run({"ls-files", "--stage", "-z", "--", git_form}, "published file index");
  if (!staged) return std::unexpected(std::move(staged).error());
  // Rebuilds from HEAD's entry the line that ls-files prints for an unchanged file. Comparing it
  // whole rules out staged content, a staged mode change and a conflict, whose entries have stages
  // 1 to 3 instead of 0.
  std::string expected_index = std::string(mode) + " " + std::string(blob) + " 0\t" + std::string(listed_path);
  expected_index.push_back('\0');
  if (*staged != expected_index) return Found{};

  // Several git runs have passed since the first look. If the path now resolves to another place,
  // the hash would describe a different file from the one accepted above.
  auto again = editor_path(path);
  if (!again) return std::unexpected(std::move(again).error());
  if (*again != *resolved) return Found{};
  // --no-filters hashes the bytes as they lie on disk, so a file that line-ending conversion or a
  // clean filter alters on its way into git does not match its blob.
  auto hashed = run({"hash-object", "--no-filters", "--", again->native()}, "published file bytes");
  if (!hashed) return std::unexpected(std::move(hashed).error());
  auto hashed_line = text_line(std::move(*hashed));
  if (!hashed_line) return std::unexpected(std::move(hashed_line).error());
  if (*hashed_line != blob) return Found{};

  std::vector<history::ObjectId> candidates;
  std::string_view lines = *tips;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (!line.starts_with("commit ")) continue;
    auto tip = history::parse_oid(line.substr(7));
    if (!tip) return std::unexpected(std::move(tip).error());
    // HEAD's own entry has already been compared with index and disk, so no further git run is
    // needed.
    if (*tip == *head) return Found(std::move(*head));
    // Several remote branches often share a commit, and origin/HEAD usually repeats one of them;
    // each distinct tip costs one ls-tree below.
    if (std::find(candidates.begin(), candidates.end(), *tip) == candidates.end()) candidates.push_back(std::move(*tip));
  }
  for (history::ObjectId& tip : candidates) {
    auto tip_record = run({"ls-tree", "-z", tip.text(), "--", git_form}, "published file tree");
    if (!tip_record) return std::unexpected(std::move(tip_record).error());
    // Equal records mean the same mode, blob and path, even where the tip and HEAD are different
    // commits.
    if (*tip_record == *record) return Found(std::move(tip));
  }
  return Found{};
}

// Looks along the branch's first-parent line for the one merge whose second parent is worker_head,
// and counts the lines it changed against its first parent. None means that no such merge can be
// named without doubt: the branch or commit is absent, the commit was merged twice, or it took
// part in an octopus merge.
Result<std::optional<std::vector<line_counts::FileLines>>> Repository::worker_merge_files(
    std::string_view branch, std::string_view worker_head, const Cancellation& cancel) const {
  using Found = std::optional<std::vector<line_counts::FileLines>>;
  if (!is_hex_id(worker_head)) return Found{};
  // Ids are compared as text below and git prints them in lower case, so "ABC" has to become "abc"
  // first.
  std::string worker(worker_head);
  for (char& c : worker) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  auto full = check_short_ref("heads", branch, cancel);
  if (!full) return std::unexpected(std::move(full).error());
  const auto run = [&](process::Arguments arguments) {
    return git_.run_with_env(top_level_, offline(std::move(arguments)), offline_environment(), cancel);
  };

  auto target_output = run({"for-each-ref", "--format=%(objectname) %(refname)", *full});
  if (!target_output) return std::unexpected(std::move(target_output).error());
  auto target_listing = std::move(*target_output).checked("find worker merge target");
  if (!target_listing) return std::unexpected(std::move(target_listing).error());
  const std::string listing = text::lossy_utf8(*target_listing);
  std::string tip;
  std::string_view lines = listing;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    const std::size_t space = line.find(' ');
    // The pattern for "refs/heads/a" also lists "refs/heads/a/b", so the full name is compared.
    if (space != std::string_view::npos && line.substr(space + 1) == *full) {
      tip = std::string(line.substr(0, space));
      break;
    }
  }
  // A branch that stands on the worker's commit itself took it without a merge commit.
  if (tip.empty() || tip == worker) return Found{};

  // "^" plus the worker's id leaves out what that commit already contains, so merges older than it
  // are not listed. Each line is the merge's id followed by its parents.
  auto merges = run({"rev-list", "--first-parent", "--merges", "--parents", tip, "^" + worker, "--"});
  if (!merges) return std::unexpected(std::move(merges).error());
  if (!merges->status.success()) {
    // rev-list also fails when it does not know the worker's id. This check tells that case, which
    // is an answer, from a real failure.
    auto known = run({"cat-file", "-e", worker});
    if (!known) return std::unexpected(std::move(known).error());
    if (!known->status.success()) return Found{};   // the worker's commit is not in this repository
    // The status is already known to be a failure; checked() is called just to turn it into an
    // error.
    auto checked = std::move(*merges).checked("find approved worker merge");
    return std::unexpected(std::move(checked).error());
  }
  std::optional<std::pair<std::string, std::string>> found;   // the merge and its first parent
  std::string_view merge_lines = merges->stdout_;
  while (!merge_lines.empty()) {
    const std::size_t end = merge_lines.find('\n');
    const std::string_view line = merge_lines.substr(0, end);
    merge_lines = end == std::string_view::npos ? std::string_view() : merge_lines.substr(end + 1);
    if (line.empty()) continue;
    std::vector<std::string_view> tokens;
    for (std::string_view rest = line; !rest.empty();) {
      const std::size_t space = rest.find(' ');
      if (space != 0) tokens.push_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    // Also guarantees that begin() + 2 in the search below stays within the vector.
    if (tokens.size() < 2) return std::unexpected(Error::invalid_output("worker merge parents"));
    // For "M P W" the tokens are the merge, its first parent on the branch and the commit merged
    // in, so the worker belongs at index 2.
    if (tokens.size() >= 3 && tokens[2] == worker) {
      if (found || tokens.size() > 3) return Found{};   // merged twice, or an octopus
      found.emplace(tokens[0], tokens[1]);
    } else if (std::find(tokens.begin() + 2, tokens.end(), std::string_view(worker)) != tokens.end()) {
      return Found{};
    }
  }
  if (!found) return Found{};
  // Comparing the first parent with the merge shows what the merge brought to the branch, conflict
  // resolutions included. External diff programs and text conversion are off, so the counts come
  // from git's own diff of the stored content.
  auto counted = run({"diff-tree", "--no-commit-id", "--no-ext-diff", "--no-textconv", "--find-renames",
                      "--ignore-submodules=none", "-r", "--numstat", "-z", found->second, found->first, "--"});
  if (!counted) return std::unexpected(std::move(counted).error());
  auto numstat = std::move(*counted).checked("count worker merge changes");
  if (!numstat) return std::unexpected(std::move(numstat).error());
  auto files = line_counts::parse_numstat(*numstat);
  if (!files) return std::unexpected(std::move(files).error());
  return Found(std::move(*files));
}

}  // namespace tovrin_git
