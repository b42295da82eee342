/*
 * Captures the state of a git work tree as a recovery point: a private folder under the git
 * directory holding an index copy, file copies and a JSON record, plus refs that keep the needed
 * commits reachable. The capture runs in a fixed order: read HEAD and status, copy the index and
 * changed files, build a stash commit for tracked changes, write the record, then create the refs
 * in one transaction. The folder guard deletes the folder on an early return until those refs
 * exist. Smaller queries beside it report an operation in progress, resolve a revision to a commit
 * and list ignored paths.
 */
#include "tovrin-git/recovery.h"

#include "tovrin-git/repository.h"
#include "tovrin-git/working_tree.h"

#include "tovrin-base/json/writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>

namespace tovrin_git::recovery {
namespace {

constexpr const char* recovery_name = "Tovrin Recovery";
constexpr const char* recovery_email = "recovery@tovrin.invalid";

// The content value takes two shapes: a bare string for Missing and Directory, or an object with a
// single key, File or Link, that wraps the details. A reader has to accept both.
void write_file_entry(tovrin_base::json::Writer& writer, const SavedFile& file) {
  writer.begin_object();
  writer.key("path");
  writer.string(file.path);
  writer.key("content");
  switch (file.state) {
    case SavedFile::State::Missing: writer.string("Missing"); break;
    case SavedFile::State::Directory: writer.string("Directory"); break;
    case SavedFile::State::File:
      writer.begin_object();
      writer.key("File");
      writer.begin_object();
      writer.key("oid");
      writer.string(file.oid ? file.oid->text() : std::string());
      writer.key("stored");
      writer.unsigned_integer(file.stored);
      writer.key("permissions");
      writer.begin_object();
      writer.key("Unix");
      // Written as a decimal number, so a file with mode 0644 appears as 420.
      writer.unsigned_integer(file.permissions);
      writer.end_object();
      writer.end_object();
      writer.end_object();
      break;
    case SavedFile::State::Link:
      writer.begin_object();
      writer.key("Link");
      writer.begin_object();
      writer.key("to");
      writer.string(file.link_to);
      writer.key("directory");
      writer.boolean(file.link_directory);
      writer.end_object();
      writer.end_object();
      break;
  }
  writer.end_object();
}

// Removes the point's folder unless the point was completed.
class PointFolder {
 public:
  PointFolder() = default;
  PointFolder(const PointFolder&) = delete;
  PointFolder& operator=(const PointFolder&) = delete;
  // Runs on each early return after create succeeded, so a failed capture leaves no half-filled
  // folder. An empty path means nothing was created or keep was called. Removal errors are dropped
  // because a destructor has no way to report them.
  ~PointFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] Result<void> create(const std::filesystem::path& parent) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string of our own.
    // The folder it makes is unique and open to its owner alone, and path_ is set after success so
    // that the destructor never touches a folder that was not made here.
    std::string pattern = (parent / "point-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(Error::io_errno(errno));
    path_ = pattern;
    return {};
  }
  const std::filesystem::path& path() const { return path_; }
  // Gives up ownership: with path_ empty the destructor leaves the folder on disk. path() is empty
  // from then on, so read what you need from it first.
  void keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

// Serializes the point exactly as it stands, so its fields must be final before the call. Optional
// parts are written as null rather than left out, which keeps the set of top-level keys the same
// for each point.
std::string point_json(const RecoveryPoint& point) {
  tovrin_base::json::Writer writer;
  writer.begin_object();
  writer.key("version");
  writer.unsigned_integer(1);
  writer.key("id");
  writer.string(point.id);
  writer.key("label");
  writer.string(point.label);
  writer.key("created_unix");
  writer.integer(point.created_unix);
  writer.key("head");
  writer.string(point.head.text());
  writer.key("branch");
  if (point.branch) writer.string(*point.branch);
  else writer.null();
  writer.key("target");
  if (point.target) {
    writer.begin_object();
    writer.key("name");
    writer.string(point.target->name);
    writer.key("oid");
    writer.string(point.target->oid.text());
    writer.end_object();
  } else {
    writer.null();
  }
  writer.key("tracked_commit");
  if (point.tracked_commit) writer.string(point.tracked_commit->text());
  else writer.null();
  writer.key("has_saved_index");
  writer.boolean(point.has_saved_index);
  writer.key("files");
  writer.begin_array();
  for (const SavedFile& file : point.files) write_file_entry(writer, file);
  writer.end_array();
  writer.end_object();
  return std::move(writer).take();
}

}  // namespace tovrin_git::recovery

namespace tovrin_git {

using recovery::RecoveryPoint;
using recovery::SavedFile;

// The order of the checks decides the answer when several markers exist at once; a rebase wins
// over the rest. A marker that can't be probed counts as absent, since the error code is not
// examined.
std::optional<recovery::Operation> Repository::operation() const {
  std::error_code error;
  if (std::filesystem::exists(git_dir_ / "rebase-merge", error) ||
      std::filesystem::exists(git_dir_ / "rebase-apply", error)) {
    return recovery::Operation::Rebase;
  }
  if (std::filesystem::exists(git_dir_ / "MERGE_HEAD", error)) return recovery::Operation::Merge;
  if (std::filesystem::exists(git_dir_ / "REVERT_HEAD", error)) return recovery::Operation::Revert;
  if (std::filesystem::exists(git_dir_ / "CHERRY_PICK_HEAD", error)) return recovery::Operation::CherryPick;
  return std::nullopt;
}

Result<history::ObjectId> Repository::resolve_commit(std::string_view revision, const Cancellation& cancel,
                                                     std::string_view operation) const {
  // The ^{commit} suffix peels an annotated tag to the commit it points at and fails for anything
  // that doesn't lead to a commit. --end-of-options keeps a revision that starts with a dash from
  // being read as an option.
  auto output = run_checked({"rev-parse", "--verify", "--end-of-options", std::string(revision) + "^{commit}"},
                            operation, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return object_id_line(std::move(*output));
}

namespace {

// Separates a ref that doesn't resolve (success holding nullopt) from a failed git run (an error).
// The id is not peeled, so for an annotated tag it is the tag object's own id, which is the value
// update-ref compares against later.
Result<std::optional<history::ObjectId>> read_point_ref(const Repository& repository, const std::string& reference,
                                                        const Cancellation& cancel) {
  auto output = repository.git().run_with_env(
      repository.top_level(), {"rev-parse", "--verify", "--quiet", "--end-of-options", reference}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  // With --verify --quiet, rev-parse exits with 1 and prints nothing when the name doesn't
  // resolve. This must come before checked(), which is where other exit codes are handled.
  if (output->status.exited_with(1)) return std::optional<history::ObjectId>();
  auto checked = std::move(*output).checked("resolve recovery ref");
  if (!checked) return std::unexpected(std::move(checked).error());
  auto id = object_id_line(std::move(*checked));
  if (!id) return std::unexpected(std::move(id).error());
  return std::optional<history::ObjectId>(std::move(*id));
}

Result<SavedFile> save_file(const Repository& repository, const std::filesystem::path& folder,
                            const std::filesystem::path& relative, std::size_t stored, const Cancellation& cancel) {
  SavedFile saved;
  saved.path = relative.native();
  const std::filesystem::path source = repository.top_level() / relative;
  struct stat entry {};
  // lstat looks at a link itself rather than what it points to; with stat, links would be saved as
  // the files behind them.
  if (::lstat(source.c_str(), &entry) != 0) {
    // ENOTDIR covers a parent that is now a plain file: a change listed at a/b while a is a file
    // means a/b is gone. The fresh SavedFile is returned with just its path set.
    if (errno == ENOENT || errno == ENOTDIR) return saved;          // Missing
    return std::unexpected(Error::io_errno(errno));
  }
  if (S_ISDIR(entry.st_mode)) {
    // Only the fact that a directory stood here is recorded; its contents are not walked.
    saved.state = SavedFile::State::Directory;
    return saved;
  }
  if (S_ISLNK(entry.st_mode)) {
    std::error_code error;
    const std::filesystem::path to = std::filesystem::read_symlink(source, error);
    if (error) return std::unexpected(Error::io(error));
    if (to.empty()) return std::unexpected(Error::invalid_output("empty file path"));
    saved.state = SavedFile::State::Link;
    saved.link_to = to.native();
    // This check follows the link, unlike the lstat above. A dangling link yields false and is
    // still saved, because the error is not looked at again.
    saved.link_directory = std::filesystem::is_directory(source, error);
    return saved;
  }
  // The number is the entry's index in point.files, counting entries that have no copy. If the
  // first path is missing and the second is a regular file, the copy is named file-1 and there is
  // no file-0.
  const std::filesystem::path copy = folder / ("file-" + std::to_string(stored));
  std::error_code error;
  std::filesystem::copy_file(source, copy, error);
  if (error) return std::unexpected(Error::io(error));
  // Hashes the copy, not the source, so the id describes the saved bytes even if the work tree
  // file changes meanwhile. --no-filters keeps line-ending and other conversions out of the hash.
  // Without -w nothing enters the object database, so the copy in the folder is what holds the
  // content.
  auto hashed = repository.git().run_with_env(repository.top_level(),
                                              {"hash-object", "--no-filters", "--", copy.native()}, {}, cancel);
  if (!hashed) return std::unexpected(std::move(hashed).error());
  auto checked = std::move(*hashed).checked("hash recovery file");
  if (!checked) return std::unexpected(std::move(checked).error());
  auto oid = object_id_line(std::move(*checked));
  if (!oid) return std::unexpected(std::move(oid).error());
  saved.state = SavedFile::State::File;
  saved.oid = std::move(*oid);
  saved.stored = stored;
  // Drops the file type bits and keeps the permissions with setuid, setgid and sticky: 0100644
  // becomes 0644.
  saved.permissions = entry.st_mode & 07777;
  return saved;
}

}  // namespace

// Builds the point step by step and returns it once its refs are stored. Any error after the
// folder is created removes that folder again on the way out. The target, if given, must be a full
// ref name under refs/ that exists; extra_path adds one more path to those that status reports as
// changed.
Result<RecoveryPoint> Repository::create_recovery_with(std::string_view label, const std::optional<std::string>& target,
                                                       const std::optional<std::filesystem::path>& extra_path,
                                                       const Cancellation& cancel) const {
  auto current = head(cancel);
  if (!current) return std::unexpected(std::move(current).error());
  // A branch without commits has no id to anchor the point to, so it is refused before anything is
  // written.
  if (current->resolved() == nullptr) return std::unexpected(Error::recovery_requires_commit());
  auto status = read_status(std::nullopt, cancel);
  if (!status) return std::unexpected(std::move(status).error());

  RecoveryPoint point{.id = {}, .label = std::string(label), .created_unix = 0, .head = current->resolved()->id,
                      .branch = status->branch.head, .target = std::nullopt, .tracked_commit = std::nullopt,
                      .has_saved_index = false, .files = {}};
  if (target) {
    if (target->size() < 5 || !target->starts_with("refs/")) return std::unexpected(Error::invalid_reference());
    if (auto checked = check_ref(*target, cancel); !checked) return std::unexpected(std::move(checked).error());
    auto value = read_point_ref(*this, *target, cancel);
    if (!value) return std::unexpected(std::move(value).error());
    if (!*value) return std::unexpected(Error::invalid_reference());
    point.target = recovery::SavedReference{*target, std::move(**value)};
  }

  // Private folders, made as needed; folders that exist keep their mode.
  const std::filesystem::path points = git_dir_ / "tovrin" / "recovery";
  // The parent comes first because mkdir makes one level at a time. EEXIST is accepted so that
  // later points share the same two folders.
  for (const std::filesystem::path& folder : {points.parent_path(), points}) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(Error::io_errno(errno));
  }
  std::error_code error;
  recovery::PointFolder folder;
  if (auto created = folder.create(points); !created) return std::unexpected(std::move(created).error());
  // The generated folder name doubles as the id and is reused in the ref names below, which ties
  // the record, the folder and the refs together.
  point.id = folder.path().filename().native();

  // Copied before the update-index call below can rewrite the index, so the copy is the index as
  // it was found. A repository without an index file is valid and leaves has_saved_index false;
  // other copy errors stop the capture.
  std::filesystem::copy_file(git_dir_ / "index", folder.path() / "index", error);
  if (!error) point.has_saved_index = true;
  else if (error != std::errc::no_such_file_or_directory) return std::unexpected(Error::io(error));

  std::set<std::filesystem::path> handled;
  std::vector<std::filesystem::path> paths;
  for (const working_tree::Change& change : status->changes) paths.push_back(change.path);
  if (extra_path) {
    auto checked = working_tree::checked_path(*extra_path);
    if (!checked) return std::unexpected(std::move(checked).error());
    paths.push_back(*extra_path);
  }
  for (const std::filesystem::path& path : paths) {
    // A path can come up twice, for instance when extra_path is also a reported change. The first
    // one is saved and repeats are skipped, so a path has one entry and one copy.
    if (!handled.insert(path).second) continue;
    auto saved = save_file(*this, folder.path(), path, point.files.size(), cancel);
    if (!saved) return std::unexpected(std::move(saved).error());
    point.files.push_back(std::move(*saved));
  }

  // Brings the index's cached file times up to date, so files that were touched but not edited
  // don't look changed to the stash. Only a failure to run git stops here; the exit status is not
  // examined.
  auto refreshed = git_.run_with_env(top_level_, {"update-index", "-q", "--refresh"}, {}, cancel);
  if (!refreshed) return std::unexpected(std::move(refreshed).error());
  // stash create builds the commit and prints its id without touching the work tree, the index or
  // the stash list. No ref points at that commit yet, so git could prune it until the tracked ref
  // below is created. The fixed identity makes the commit independent of the user's configured
  // name and email.
  auto stashed = git_.run_with_env(top_level_,
                                   {"--no-literal-pathspecs", "-c", "commit.gpgsign=false", "stash", "create",
                                    "Tovrin recovery checkpoint"},
                                   {{"GIT_AUTHOR_NAME", recovery::recovery_name},
                                    {"GIT_AUTHOR_EMAIL", recovery::recovery_email},
                                    {"GIT_COMMITTER_NAME", recovery::recovery_name},
                                    {"GIT_COMMITTER_EMAIL", recovery::recovery_email}},
                                   cancel);
  if (!stashed) return std::unexpected(std::move(stashed).error());
  auto tracked = std::move(*stashed).checked("capture tracked changes");
  if (!tracked) return std::unexpected(std::move(tracked).error());
  // Without a newline, find returns npos and substr takes the whole output. Empty output means git
  // had no tracked changes to store, so tracked_commit stays unset.
  const std::string first_line = tracked->substr(0, tracked->find('\n'));
  if (!first_line.empty()) {
    auto id = history::ObjectId::from_str(first_line);
    if (!id) return std::unexpected(std::move(id).error());
    point.tracked_commit = std::move(*id);
  }

  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 would give a negative count, which is raised to 0. This has to precede
  // point_json, which copies the value into the record.
  point.created_unix = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
  const std::string record = recovery::point_json(point);
  {
    const std::filesystem::path record_path = folder.path() / "point.json";
    // The x flag makes fopen fail if the file already exists instead of overwriting it.
    FILE* file = std::fopen(record_path.c_str(), "wbx");
    if (file == nullptr) return std::unexpected(Error::io_errno(errno));
    // Flushes the C buffer first and then the kernel's, so the record's bytes reach the disk
    // before any ref refers to this point.
    const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size() &&
                         std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    // Saved at once because fclose may change errno.
    const int saved_errno = errno;
    std::fclose(file);
    if (!written) return std::unexpected(Error::io_errno(saved_errno));
  }

  // Copying and stashing take time, so HEAD is read again. If it moved, the saved files may belong
  // to a different commit than point.head, and the capture is abandoned. The verify line below
  // covers the short gap left after this check.
  auto again = head(cancel);
  if (!again) return std::unexpected(std::move(again).error());
  if (again->resolved() == nullptr || again->resolved()->id != point.head) {
    return std::unexpected(Error::changed_since_preview());
  }

  const std::string base = "refs/tovrin/recovery/" + point.id;
  // One update-ref transaction, so either all refs appear or none do. For the id point-Ab12Cd the
  // first new ref is refs/tovrin/recovery/point-Ab12Cd/head. Verify fails if HEAD no longer has
  // this id, and create fails if the ref already exists.
  std::string input = "start\nverify HEAD " + point.head.text() + "\ncreate " + base + "/head " + point.head.text() + "\n";
  if (point.target) {
    // When the target is the checked-out branch, HEAD already leads to it, and git rejects a
    // transaction that names one ref twice. With main checked out, refs/heads/main gets no verify
    // line of its own, while refs/heads/topic does.
    if (!point.branch || point.target->name != "refs/heads/" + *point.branch) {
      input += "verify " + point.target->name + " " + point.target->oid.text() + "\n";
    }
    input += "create " + base + "/target " + point.target->oid.text() + "\n";
  }
  if (point.tracked_commit) input += "create " + base + "/tracked " + point.tracked_commit->text() + "\n";
  input += "prepare\ncommit\n";
  auto stored = git_.run_with_input_and_env(top_level_, {"update-ref", "--stdin"}, input, {}, cancel);
  if (!stored) return std::unexpected(std::move(stored).error());
  if (auto checked = std::move(*stored).checked("store recovery refs"); !checked) {
    return std::unexpected(std::move(checked).error());
  }
  // Must stay after the ref update succeeds; called earlier, a failed transaction would leave a
  // folder without refs.
  folder.keep();
  return point;
}

Result<std::vector<std::filesystem::path>> Repository::ignored_worktree_paths(const Cancellation& cancel) const {
  // With -z, names end in a NUL byte and are not quoted, so spaces, newlines and non-ASCII bytes
  // arrive unchanged.
  auto output = run_checked({"--no-optional-locks", "ls-files", "-z", "--others", "--ignored", "--exclude-standard"},
                            "read ignored worktree paths", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  std::vector<std::filesystem::path> paths;
  std::size_t start = 0;
  while (start < output->size()) {
    const std::size_t end = output->find('\0', start);
    // For the output a, NUL, b, NUL the fields start at 0 and 2, and the loop ends at 4, the size.
    // If the last NUL is absent, end is npos, substr stops at the end of the text, and that last
    // name is still kept.
    const std::string_view field = std::string_view(*output).substr(start, end - start);
    if (!field.empty()) paths.emplace_back(std::string(field));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return paths;
}

}  // namespace tovrin_git
