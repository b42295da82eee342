/*
 * Describes what a session has changed since it left its base branch, with committed and
 * uncommitted work in one file list. Repository::session_changes() reads references, remotes and
 * status, lets fill_branch_history() choose the base commit, and diffs the working tree against
 * that commit. session_files() merges the diff with the status entries into a sorted list, and
 * read_contents() then hashes the files in that order into one fingerprint. The order matters: the
 * diff needs the base commit, and the hashing pass also fills in the line counts of untracked
 * files. The naming helpers at the top work only on lists already read and run no git command.
 */
#include "tovrin-git/session_changes.h"

#include "file_read.h"

#include "tovrin-git/commit_detail.h"
#include "tovrin-git/repository.h"
#include "text.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace tovrin_git::session_changes {

// Puts "origin" first and keeps the given order for the rest, so [fork, origin, team] becomes
// [origin, fork, team]. Callers that stop at the first match therefore prefer origin.
std::vector<std::string> in_order(const std::vector<std::string>& remotes) {
  std::vector<std::string> ordered;
  for (const std::string& remote : remotes) {
    if (remote == "origin") ordered.push_back(remote);
  }
  for (const std::string& remote : remotes) {
    if (remote != "origin") ordered.push_back(remote);
  }
  return ordered;
}

namespace {

bool has_reference(const std::vector<StoredReference>& references, std::string_view name) {
  return std::any_of(references.begin(), references.end(),
                     [&](const StoredReference& reference) { return reference.name == name; });
}

}  // namespace

// A local branch with exactly the given name wins, even if the name looks like "origin/x".
// Otherwise a remote's prefix is cut off, and a name that matches no remote is returned whole.
std::string branch_of(std::string_view base, const std::vector<StoredReference>& references,
                      const std::vector<std::string>& remotes) {
  if (has_reference(references, "refs/heads/" + std::string(base))) return std::string(base);
  std::optional<std::string_view> shortest;
  for (const std::string& remote : remotes) {
    const std::string prefix = remote + "/";
    if (!base.starts_with(prefix)) continue;
    const std::string_view rest = base.substr(prefix.size());
    // Remote names may contain slashes, so several can match. With remotes "team" and "team/a",
    // the base "team/a/main" leaves "a/main" or "main"; the shortest rest belongs to the longest
    // remote name and is taken.
    if (!shortest || rest.size() < shortest->size()) shortest = rest;
  }
  return std::string(shortest.value_or(base));
}

std::optional<BaseReferences> find_base(std::string_view base, const std::vector<StoredReference>& references,
                                        const std::vector<std::string>& remotes) {
  BaseReferences found{branch_of(base, references, remotes), std::nullopt, std::nullopt};
  if (const std::string local = "refs/heads/" + found.branch; has_reference(references, local)) found.local = local;
  // A base that names a remote branch keeps that very remote: "fork/main" gives
  // refs/remotes/fork/main even when origin has a main too. Otherwise the first remote that has
  // the branch is used, origin before the others.
  if (base != found.branch && has_reference(references, "refs/remotes/" + std::string(base))) {
    found.remote = "refs/remotes/" + std::string(base);
  } else {
    for (const std::string& remote : in_order(remotes)) {
      const std::string name = "refs/remotes/" + remote + "/" + found.branch;
      if (has_reference(references, name)) {
        found.remote = name;
        break;
      }
    }
  }
  // A returned value thus has at least one of the two references set, which fill_branch_history()
  // needs for its merge-base call.
  if (!found.local && !found.remote) return std::nullopt;
  return found;
}

// Follows the symbolic reference HEAD stored for a remote: refs/remotes/origin/HEAD pointing to
// refs/remotes/origin/main gives "main". A remote without such a reference, or with one pointing
// outside its own prefix, is passed over for the next.
std::optional<std::string> default_branch(const std::vector<std::string>& remotes,
                                          const std::vector<StoredReference>& references) {
  for (const std::string& remote : in_order(remotes)) {
    const std::string head = "refs/remotes/" + remote + "/HEAD";
    const std::string prefix = "refs/remotes/" + remote + "/";
    for (const StoredReference& reference : references) {
      if (reference.name == head && reference.target && reference.target->starts_with(prefix)) {
        return reference.target->substr(prefix.size());
      }
    }
  }
  return std::nullopt;
}

namespace {

// Largest file, in bytes, whose contents are read for the fingerprint; above it size and
// modification time are used.
constexpr std::size_t file_limit = 4 * 1024 * 1024;
// Shared by all files of one read_contents() call, so sixteen files of the full 4 MiB use it up
// and later ones that are not empty are treated as large.
constexpr std::size_t call_budget = 64 * 1024 * 1024;
// Only this many leading bytes are searched for a NUL, so a file whose first NUL comes later is
// still counted as text.
constexpr std::size_t binary_probe = 8000;

// The fingerprint's byte stream: every field, numbers too, as its length (u64 little-endian)
// and then its bytes, so that no two different sequences of fields give the same stream.
class DigestStream {
 public:
  DigestStream() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) { EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr); }

  void text(std::string_view bytes) {
    // The length keeps field borders visible: "ab", "c" is hashed as 2 ab 1 c, but "a", "bc" as 1
    // a 2 bc.
    write_length(bytes.size());
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
  }
  void size(std::uint64_t value) {
    std::array<unsigned char, 8> bytes{};
    // Fixed byte order makes the result independent of the machine: 258 is written as 02 01 and
    // six zero bytes.
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Nanoseconds since 1970 as a 16-byte little-endian two's-complement number.
  void time(std::int64_t nanoseconds) {
    std::array<unsigned char, 16> bytes{};
    const auto value = static_cast<std::uint64_t>(nanoseconds);
    // Sign extension: the upper eight bytes repeat the sign, so -1 becomes sixteen 0xff bytes and
    // times before 1970 stay distinct from later ones.
    const unsigned char high = nanoseconds < 0 ? 0xff : 0x00;
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    for (std::size_t i = 8; i < 16; ++i) bytes[i] = high;
    text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // Finalises the context, so it must be the last call on the object and made only once. SHA-256
  // gives 32 bytes, hence 64 lower-case digits.
  std::string hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_.get(), digest.data(), &length);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
      out.push_back(digits[digest[i] >> 4]);
      out.push_back(digits[digest[i] & 0x0f]);
    }
    return out;
  }

 private:
  // Writes to the context directly. Going through size() would call text(), which calls this again
  // without end.
  void write_length(std::uint64_t length) {
    std::array<unsigned char, 8> bytes{};
    for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(length >> (8 * i));
    EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size());
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_;
};

// Returns the 32 raw digest bytes, not hex, so the string may contain NUL and must be passed on
// with its length.
std::string sha256(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

// The file's bytes, at most `limit` of them, read without following a link; none when it is not
// a regular file any more, cannot be read or turned out larger than the limit.
std::optional<std::string> read_regular(const std::filesystem::path& path, std::size_t limit) {
  // The path may have changed since the caller's lstat. O_NOFOLLOW refuses a link put in its
  // place, and O_NONBLOCK keeps open from waiting for a writer if it is now a pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  process::FileDescriptor owned(fd);
  struct stat entry {};
  // Checks the opened descriptor rather than the path, so the test and the read concern the same
  // file.
  if (::fstat(fd, &entry) != 0 || !S_ISREG(entry.st_mode)) return std::nullopt;
  auto bytes = read_bounded(fd, limit);
  if (!bytes) return std::nullopt;
  return *std::move(bytes);
}

// A last line without a newline still counts: "a\nb" has one newline and gives 2, just like
// "a\nb\n". Empty contents give 0.
line_counts::LineCount untracked_lines(std::string_view bytes) {
  if (bytes.substr(0, binary_probe).find('\0') != std::string_view::npos) return line_counts::LineCount::binary_file();
  std::uint64_t lines = static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  if (!bytes.empty() && bytes.back() != '\n') ++lines;
  return line_counts::LineCount::counted(lines, 0);
}

// Signed 64-bit nanoseconds reach about 292 years either side of 1970. Two seconds and 5 ns become
// 2000000005.
std::int64_t modified_nanoseconds(const struct stat& entry) {
  return static_cast<std::int64_t>(entry.st_mtim.tv_sec) * 1'000'000'000 + entry.st_mtim.tv_nsec;
}

// The state of a nested checkout without the header lines that change on their own.
std::string submodule_state(std::string_view status) {
  std::string kept;
  std::size_t start = 0;
  while (start < status.size()) {
    std::size_t end = status.find('\n', start);
    if (end == std::string_view::npos) end = status.size();
    const std::string_view line = status.substr(start, end - start);
    // Entry lines and the checked-out commit are kept. Other headers, such as the branch name and
    // the ahead and behind counts, are dropped, so a fetch alone does not change the fingerprint.
    if (!line.starts_with("# ") || line.starts_with("# branch.oid ")) {
      kept.append(line);
      kept.push_back('\n');
    }
    start = end + 1;
  }
  return kept;
}

}  // namespace

}  // namespace tovrin_git::session_changes

namespace tovrin_git {

using session_changes::BaseState;
using session_changes::SessionChanges;
using session_changes::SessionFile;
using session_changes::StoredReference;

// merge-base answers through its exit status: 0 for yes, 1 for no, anything else for an error. A
// commit counts as its own ancestor.
Result<bool> Repository::is_ancestor(std::string_view ancestor, std::string_view descendant,
                                     const Cancellation& cancel) const {
  auto output = git_.run_with_env(
      top_level_, {"merge-base", "--is-ancestor", "--end-of-options", std::string(ancestor), std::string(descendant)},
      {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (output->status.exited_with(0)) return true;
  if (output->status.exited_with(1)) return false;
  return std::unexpected(std::move(*output).checked("compare with the base").error());
}

// With several `others`, git compares `first` with an imagined merge of them all. If the local
// base stands at commit 2, the remote one at 4 and the session forked at 3, the answer is 3, where
// the local base alone would give 2. `others` must not be empty, since merge-base needs a second
// commit.
Result<std::optional<history::ObjectId>> Repository::common_commit(std::string_view first,
                                                                   const std::vector<std::string>& others,
                                                                   const Cancellation& cancel) const {
  process::Arguments arguments = {"merge-base", "--end-of-options", std::string(first)};
  arguments.insert(arguments.end(), others.begin(), others.end());
  auto output = git_.run_with_env(top_level_, std::move(arguments), {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  // Status 1 without output means that the histories share no commit. That is an answer, not an
  // error, so it becomes an empty optional.
  if (output->status.exited_with(1) && output->stdout_.empty()) return std::optional<history::ObjectId>();
  auto checked = std::move(*output).checked("find the base of the session");
  if (!checked) return std::unexpected(std::move(checked).error());
  auto id = object_id_line(std::move(*checked));
  if (!id) return std::unexpected(std::move(id).error());
  return std::optional<history::ObjectId>(std::move(*id));
}

namespace {

// Each output line holds the name, a NUL and the target, which is empty unless the reference is
// symbolic. A NUL cannot occur in a reference name, so the split is unambiguous.
Result<std::vector<StoredReference>> stored_references(const Repository& repository, const Cancellation& cancel) {
  auto output = repository.git().run_with_env(
      repository.top_level(),
      {"--no-optional-locks", "for-each-ref", "--format=%(refname)%00%(symref)", "refs/heads/", "refs/remotes/"}, {},
      cancel);
  if (!output) return std::unexpected(std::move(output).error());
  auto listing = std::move(*output).checked("for-each-ref");
  if (!listing) return std::unexpected(std::move(listing).error());
  std::vector<StoredReference> references;
  std::string_view rest = *listing;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view line = rest.substr(0, end);
    // When the last line has no newline, end + 1 would pass the end of the view, and remove_prefix
    // must not be given more than its size.
    rest.remove_prefix(std::min(rest.size(), end + 1));
    const std::size_t separator = line.find('\0');
    // One malformed line fails the whole listing; skipping it could make an existing base branch
    // look missing.
    if (separator == std::string_view::npos || separator == 0) return std::unexpected(Error::invalid_output("reference"));
    StoredReference reference{std::string(line.substr(0, separator)), std::nullopt};
    if (separator + 1 < line.size()) reference.target = std::string(line.substr(separator + 1));
    references.push_back(std::move(reference));
  }
  return references;
}

Result<std::vector<std::string>> remote_names(const Repository& repository, const Cancellation& cancel) {
  auto output = repository.git().run_with_env(repository.top_level(), {"remote"}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  auto listing = std::move(*output).checked("remote");
  if (!listing) return std::unexpected(std::move(listing).error());
  std::vector<std::string> names;
  std::string_view rest = *listing;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) end = rest.size();
    if (end > 0) names.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(rest.size(), end + 1));
  }
  return names;
}

// The record before any history is read.
SessionChanges empty_session_changes(const working_tree::Status& status, const std::optional<std::string>& base,
                                     const std::vector<StoredReference>& references,
                                     const std::vector<std::string>& remotes) {
  SessionChanges changes;
  changes.branch = status.branch.head;
  changes.uncommitted = status.changes;
  if (base) changes.base_branch = session_changes::branch_of(*base, references, remotes);
  if (std::find(remotes.begin(), remotes.end(), "origin") != remotes.end()) {
    changes.remote = "origin";
  } else if (!remotes.empty()) {
    changes.remote = remotes.front();
  }
  changes.default_branch = session_changes::default_branch(remotes, references);
  // Missing is only the starting value for a given base. fill_branch_history() replaces it once
  // the base is found; it stays if no reference matches or HEAD has no commit yet.
  changes.base_state = base ? BaseState::Missing : BaseState::Unset;
  return changes;
}

}  // namespace

// The base part of the branch's history: where the session is measured from. The reflog check
// for work already merged into the base, the agent owner's start commit, the session's commits
// and the comparison with the remote branch are not read yet; their fields keep their empty
// values.
namespace {

// Sets the base state and, whenever it succeeds, a base commit, which the caller dereferences
// without a check. A failed git call returns early and may leave `changes` partly filled.
Result<void> fill_branch_history(const Repository& repository, SessionChanges& changes,
                                        const history::ObjectId& head, const std::optional<std::string>& base,
                                        const std::vector<StoredReference>& references,
                                        const std::vector<std::string>& remotes, const Cancellation& cancel) {
  changes.head = head.text();
  std::optional<session_changes::BaseReferences> found;
  if (base) found = session_changes::find_base(*base, references, remotes);
  if (found) {
    const bool on_base = changes.branch && *changes.branch == found->branch;
    // On the base branch itself the local reference is where HEAD already stands, so comparing
    // with it would say nothing. Only the remote counterpart, if there is one, can show that the
    // base moved.
    if (on_base) found->local.reset();
    const std::optional<std::string>& tip = found->remote ? found->remote : found->local;
    if (tip) {
      auto contained = repository.is_ancestor(*tip, head.text(), cancel);
      if (!contained) return std::unexpected(std::move(contained).error());
      // The base has moved when its tip is not in HEAD's history, that is, when it holds commits
      // the session lacks. The remote tip is preferred to the local one.
      changes.base_moved = !*contained;
    }
    if (on_base) {
      changes.base_state = BaseState::Own;
    } else {
      std::vector<std::string> candidates;
      if (found->local) candidates.push_back(*found->local);
      if (found->remote) candidates.push_back(*found->remote);
      auto common = repository.common_commit(head.text(), candidates, cancel);
      if (!common) return std::unexpected(std::move(common).error());
      if (!*common) {
        // A shallow clone may simply lack the commit where the histories meet, so that case is
        // kept apart from histories that are truly unrelated.
        auto output = repository.git().run_with_env(repository.top_level(), {"rev-parse", "--is-shallow-repository"},
                                                    {}, cancel);
        if (!output) return std::unexpected(std::move(output).error());
        auto shallow = std::move(*output).checked("look for missing history");
        if (!shallow) return std::unexpected(std::move(shallow).error());
        changes.base_state = text::trim_ascii(*shallow) == "true" ? BaseState::Shallow : BaseState::Unrelated;
      } else {
        changes.base_state = found->local ? BaseState::Local : BaseState::Remote;
        changes.base_commit = (*common)->text();
        // Here HEAD is detached and already contained in the base, so no commit of its own and no
        // branch name tells where the session began.
        if (**common == head && !changes.branch) changes.history_unclear = true;
      }
    }
  }
  // Falls back to HEAD when the base is unset, missing, the session's own branch or without a
  // shared commit. The later diff then shows uncommitted work only.
  if (!changes.base_commit) changes.base_commit = head.text();
  return {};
}

}  // namespace

namespace {

// Merges the diff against the base with the status entries so that each path appears once.
// `committed` is empty when the repository has no commit yet, which differs from a diff that lists
// no files.
std::vector<SessionFile> session_files(
    const std::optional<std::vector<std::pair<history::CommittedFile, history::FileMode>>>& committed,
    const std::vector<line_counts::FileLines>& counts, const std::vector<working_tree::Change>& entries) {
  std::set<std::filesystem::path> untracked;
  std::set<std::filesystem::path> unmerged;
  for (const working_tree::Change& entry : entries) {
    if (entry.untracked) untracked.insert(entry.path);
    if (entry.unmerged) unmerged.insert(entry.path);
  }
  std::vector<SessionFile> files;
  if (!committed) {
    for (const working_tree::Change& entry : entries) {
      // Without a commit there is nothing to compare with, so every tracked entry counts as added.
      // Untracked ones are skipped here because they are appended further down.
      if (entry.untracked) continue;
      files.push_back(SessionFile{std::nullopt, entry.path, std::nullopt, working_tree::ChangeKind::Value::Added, false,
                                  entry.unmerged});
    }
  } else {
    std::map<std::filesystem::path, line_counts::LineCount> by_path;
    for (const line_counts::FileLines& count : counts) by_path.emplace(count.path, count.lines);
    for (const auto& [file, mode] : *committed) {
      SessionFile session_file{std::nullopt, file.path, file.old_path, file.kind, false, unmerged.contains(file.path)};
      if (auto found = by_path.find(file.path); found != by_path.end()) session_file.lines = found->second;
      files.push_back(std::move(session_file));
    }
  }
  // A file taken out of the index but left on disk is deleted in the diff and untracked in the
  // status. Dropping the diff's record lets the untracked one below stand alone.
  std::erase_if(files, [&](const SessionFile& file) { return untracked.contains(file.path); });
  std::set<std::filesystem::path> seen;
  std::vector<SessionFile> kept;
  for (SessionFile& file : files) {
    if (file.conflicted) file.kind = working_tree::ChangeKind::Value::Conflict;
    // The first record of a path wins and later duplicates are dropped; a record is moved from
    // only when it is kept.
    if (seen.insert(file.path).second) kept.push_back(std::move(file));
  }
  for (const std::filesystem::path& path : untracked) {
    kept.push_back(SessionFile{std::nullopt, path, std::nullopt, working_tree::ChangeKind::Value::Added, true, false});
  }
  // The order feeds the fingerprint, so it must not depend on how the records arrived. Paths
  // compare by component: "a/b" comes before "a.txt", although plain string order would reverse
  // them.
  std::stable_sort(kept.begin(), kept.end(), [](const SessionFile& a, const SessionFile& b) { return a.path < b.path; });
  return kept;
}

}  // namespace

namespace {

// Hashes for each file its path, a word for its kind and the data for that kind. It changes
// `files` too, because the bytes of an untracked file are in memory here and its lines can be
// counted without a second read.
Result<std::string> read_contents(const Repository& repository, std::vector<SessionFile>& files,
                                         const std::map<std::filesystem::path, bool>& executable_modes,
                                         const Cancellation& cancel) {
  using session_changes::DigestStream;
  DigestStream stream;
  std::size_t budget = session_changes::call_budget;
  std::optional<bool> file_mode_trusted;       // core.fileMode, read at most once
  for (SessionFile& file : files) {
    if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
    stream.text(working_tree::git_path(file.path));
    const std::filesystem::path absolute = repository.top_level() / file.path;
    struct stat entry {};
    // Files deleted by the session end up here, so a failing lstat is part of the normal result
    // and not an error.
    if (::lstat(absolute.c_str(), &entry) != 0) {
      stream.text("missing");
    } else if (S_ISREG(entry.st_mode)) {
      bool executable = false;
      // The mode from the diff comes first. Files it does not list, such as untracked ones, fall
      // back on the owner's execute bit, provided that core.fileMode allows it.
      if (auto mode = executable_modes.find(file.path); mode != executable_modes.end()) {
        executable = mode->second;
      } else if ((entry.st_mode & S_IXUSR) != 0) {
        if (!file_mode_trusted) {
          auto output = repository.git().run_with_env(repository.top_level(),
                                                      {"config", "--type=bool", "--get", "core.fileMode"}, {}, cancel);
          if (!output) return std::unexpected(std::move(output).error());
          // An unset option prints nothing and counts as trusted. --type=bool turns spellings such
          // as "no" or "off" into "false", so one comparison is enough.
          file_mode_trusted = text::trim_ascii(output->stdout_) != "false";
        }
        executable = *file_mode_trusted;
      }
      if (executable) stream.text("executable");
      // The smaller bound applies: with 1 MiB of budget left, a 2 MiB file is treated as large
      // though it is below the file limit. Since the budget is spent in list order, the sorting
      // also decides which files are read.
      const std::size_t allowed = std::min(session_changes::file_limit, budget);
      std::optional<std::string> bytes;
      if (static_cast<std::uint64_t>(entry.st_size) <= allowed) bytes = session_changes::read_regular(absolute, allowed);
      if (bytes) {
        // The read was bounded by `allowed`, which is at most the budget, so this unsigned
        // subtraction does not wrap.
        budget -= bytes->size();
        stream.text("file");
        stream.text(session_changes::sha256(*bytes));
        if (file.untracked) file.lines = session_changes::untracked_lines(*bytes);
      } else {
        // Also used when the file could not be read. Size and time stand in for the contents, so
        // touching such a file changes the fingerprint even if its bytes stay the same, and an
        // untracked one gets no line count.
        stream.text("large");
        stream.size(static_cast<std::uint64_t>(entry.st_size));
        stream.time(session_changes::modified_nanoseconds(entry));
      }
    } else if (S_ISDIR(entry.st_mode)) {
      stream.text("module");
      struct stat dot_git {};
      // Without its own ".git", git would search upwards and report the state of the outer
      // repository instead.
      if (::lstat((absolute / ".git").c_str(), &dot_git) == 0) {
        // The command-line setting overrides the nested repository's own core.fsmonitor, so its
        // file monitor is not used for this query.
        auto output = repository.git().run_with_env(
            absolute,
            {"--no-optional-locks", "-c", "core.fsmonitor=false", "status", "--porcelain=v2", "--branch",
             "--untracked-files=normal"},
            {}, cancel);
        // Only a cancellation ends the whole call. Any other failure is hashed as "unknown", so
        // one unusable submodule does not hide the changes of the rest.
        if (!output && output.error().kind() == Error::Kind::Cancelled) return std::unexpected(std::move(output).error());
        std::optional<std::string> state;
        if (output) {
          if (auto checked = std::move(*output).checked("read the state of a submodule"); checked) state = std::move(*checked);
        }
        stream.text(state ? session_changes::submodule_state(*state) : std::string("unknown"));
      }
    } else if (S_ISLNK(entry.st_mode)) {
      // The link's target text is hashed and the link is not followed, so editing the file it
      // points to leaves this entry unchanged.
      stream.text("link");
      std::error_code error;
      const std::filesystem::path target = std::filesystem::read_symlink(absolute, error);
      stream.text(error ? std::string() : target.native());
    } else {
      stream.text("other");
    }
  }
  return "2:" + stream.hex();
}

}  // namespace

Result<SessionChanges> Repository::session_changes(const std::optional<std::string>& base, std::size_t history_limit,
                                                   const Cancellation& cancel) const {
  (void)history_limit;                          // bounds the commit list, which is not read yet
  auto references = stored_references(*this, cancel);
  if (!references) return std::unexpected(std::move(references).error());
  auto remotes = remote_names(*this, cancel);
  if (!remotes) return std::unexpected(std::move(remotes).error());
  auto status = this->status(cancel);
  if (!status) return std::unexpected(std::move(status).error());
  SessionChanges changes = empty_session_changes(*status, base, *references, *remotes);
  changes.operation = operation();

  std::optional<std::vector<std::pair<history::CommittedFile, history::FileMode>>> committed;
  std::vector<line_counts::FileLines> counts;
  std::map<std::filesystem::path, bool> executable_modes;
  // Before the first commit this block is skipped, `committed` stays empty, and session_files()
  // builds its list from the status alone.
  if (status->branch.commit) {
    auto head = history::ObjectId::from_str(*status->branch.commit);
    if (!head) return std::unexpected(std::move(head).error());
    if (auto filled = fill_branch_history(*this, changes, *head, base, *references, *remotes, cancel); !filled) {
      return std::unexpected(std::move(filled).error());
    }
    // With one commit and no second, diff compares it with the working tree, so committed and
    // uncommitted work arrive in one listing. Untracked files are not part of it and come from the
    // status.
    auto output = run_checked({"--no-optional-locks", "diff", "--no-ext-diff", "--no-textconv", "--find-renames",
                               "--raw", "--no-abbrev", "-z", *changes.base_commit, "--"},
                              "compare the session with its base", cancel);
    if (!output) return std::unexpected(std::move(output).error());
    auto parsed = history::parse_raw_files(*output);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    // Has to run before the list is moved into `committed` on the next line.
    for (const auto& [file, mode] : *parsed) executable_modes.emplace(file.path, mode.executable);
    committed = std::move(*parsed);
    // Uses the same base commit as the diff, so that session_files() can match counts to files by
    // path.
    auto counted = working_line_counts(changes.base_commit, cancel);
    if (!counted) return std::unexpected(std::move(counted).error());
    counts = std::move(*counted);
  }
  changes.files = session_files(committed, counts, changes.uncommitted);
  // Works on the finished list in `changes`, so the line counts it adds for untracked files reach
  // the caller.
  auto contents = read_contents(*this, changes.files, executable_modes, cancel);
  if (!contents) return std::unexpected(std::move(contents).error());
  changes.contents = std::move(*contents);
  return changes;
}

}  // namespace tovrin_git
