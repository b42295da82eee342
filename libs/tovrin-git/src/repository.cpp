/*
 * Finds the paths of a Git repository by asking git itself, then answers questions about its HEAD,
 * reference names and files that may be edited. Opening a repository runs three rev-parse queries,
 * and the constructor also records the device and inode of the git directory, which
 * verify_worktree() later compares with a fresh opening. The git queries after that run in the
 * stored top-level folder and report failure as a Result error, whether git could not be run or
 * its exit status or output was refused. The free functions at the end hold the folder comparison
 * and the parsing of one-line answers that the methods share.
 */
#include "tovrin-git/repository.h"

#include "text.h"

#include <sys/stat.h>

#include <utility>

namespace tovrin_git {
namespace {

// One rev-parse answer as an absolute path: one final newline dropped, the bytes kept.
Result<std::filesystem::path> absolute_answer(std::string output) {
  if (!output.empty() && output.back() == '\n') output.pop_back();
  std::filesystem::path path(std::move(output));
  // A relative answer would be resolved against this process's own working folder, so it is
  // refused, as is an empty one.
  if (path.empty() || !path.is_absolute()) return std::unexpected(Error::invalid_output("absolute path"));
  return path;
}

// Failure has two layers: run_with_env() reports that the call itself failed, checked() turns an
// unsuccessful exit status into an error. Only output that passes both is parsed as a path.
Result<std::filesystem::path> ask_path(const process::Git& git, const std::filesystem::path& folder,
                                       const char* question, const Cancellation& cancel) {
  auto output = git.run_with_env(folder, {"rev-parse", "--path-format=absolute", question}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  auto checked = std::move(*output).checked("rev-parse");
  if (!checked) return std::unexpected(std::move(checked).error());
  return absolute_answer(std::move(*checked));
}

}  // namespace

Repository::Repository(process::Git git, std::filesystem::path top_level, std::filesystem::path git_dir,
                       std::filesystem::path common_dir)
    : git_(std::move(git)), top_level_(std::move(top_level)), git_dir_(std::move(git_dir)),
      common_dir_(std::move(common_dir)) {
  struct stat identity {};
  // When stat fails the object is still built, and the device and inode fields keep their initial
  // values. On success the pair identifies the directory itself rather than its name.
  if (::stat(git_dir_.c_str(), &identity) == 0) {
    git_dir_device_ = static_cast<std::uint64_t>(identity.st_dev);
    git_dir_inode_ = static_cast<std::uint64_t>(identity.st_ino);
  }
}

// `git` is borrowed by the three queries and moved only in the last line, so any new query has to
// come before the return. A bare repository has no top level, so the first query already fails
// there.
Result<Repository> Repository::open(process::Git git, const std::filesystem::path& folder, const Cancellation& cancel) {
  auto top_level = ask_path(git, folder, "--show-toplevel", cancel);
  if (!top_level) return std::unexpected(std::move(top_level).error());
  auto git_dir = ask_path(git, folder, "--absolute-git-dir", cancel);
  if (!git_dir) return std::unexpected(std::move(git_dir).error());
  auto common_dir = ask_path(git, folder, "--git-common-dir", cancel);
  if (!common_dir) return std::unexpected(std::move(common_dir).error());
  return Repository(std::move(git), std::move(*top_level), std::move(*git_dir), std::move(*common_dir));
}

Result<Repository> Repository::open_worktree(process::Git git, const std::filesystem::path& folder,
                                             const Cancellation& cancel) {
  // Any kind of ".git" entry counts: the folder of a main worktree, the file of a linked one.
  struct stat entry {};
  if (::lstat((folder / ".git").c_str(), &entry) != 0) return std::unexpected(Error::not_worktree(folder));
  auto repository = open(std::move(git), folder, cancel);
  if (!repository) return repository;
  // Git searches upwards from the folder for a repository, so the answer may belong to a parent.
  // With an empty ".git" folder in /r/sub the search goes on to /r; the top level then differs
  // from the folder and the opening is refused.
  if (!is_same_folder(repository->top_level_, folder)) return std::unexpected(Error::not_worktree(folder));
  return repository;
}

Result<Repository> Repository::open_linked_worktree(const std::filesystem::path& folder, const Cancellation& cancel) const {
  return open_worktree(git_, folder, cancel);
}

// Opens the stored top level from scratch and compares the result with this object. The inode
// check catches a git directory that was removed and replaced by another one at the same path,
// which a comparison of path names would miss.
Result<void> Repository::verify_worktree(const Cancellation& cancel) const {
  auto again = open_worktree(git_, top_level_, cancel);
  if (!again) return std::unexpected(std::move(again).error());
  const bool same_identity = again->git_dir_device_ == git_dir_device_ && again->git_dir_inode_ == git_dir_inode_;
  if (!is_same_folder(again->git_dir_, git_dir_) || !same_identity) {
    return std::unexpected(Error::not_worktree(top_level_));
  }
  return {};
}

// Takes up to three git calls: rev-parse for a HEAD that leads to a commit, symbolic-ref for the
// branch name when it does not, and show-ref to tell a branch without commits from a broken one.
Result<Head> Repository::head(const Cancellation& cancel) const {
  auto resolved = git_.run_with_env(top_level_, {"rev-parse", "--verify", "--quiet", "HEAD^{commit}"}, {}, cancel);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  if (resolved->status.success()) {
    auto id = object_id_line(std::move(resolved->stdout_));
    if (!id) return std::unexpected(std::move(id).error());
    return Head{Head::Resolved{std::move(*id)}};
  }
  // With --quiet, exit status 1 means that HEAD names no commit, which is normal in a new
  // repository. Any other failure is a real error and ends the search here.
  if (!resolved->status.exited_with(1)) {
    auto checked = std::move(*resolved).checked("rev-parse");
    return std::unexpected(std::move(checked).error());
  }

  auto symbolic = git_.run_with_env(top_level_, {"symbolic-ref", "--quiet", "HEAD"}, {}, cancel);
  if (!symbolic) return std::unexpected(std::move(symbolic).error());
  auto symbolic_output = std::move(*symbolic).checked("symbolic-ref");
  if (!symbolic_output) return std::unexpected(std::move(symbolic_output).error());
  auto reference = text_line(std::move(*symbolic_output));
  if (!reference) return std::unexpected(std::move(reference).error());

  // Status 1 says the reference does not exist, so HEAD is unborn. If the reference exists
  // although HEAD gave no commit, the two answers contradict each other and the output is reported
  // as invalid.
  auto exists = git_.run_with_env(top_level_, {"show-ref", "--verify", "--quiet", *reference}, {}, cancel);
  if (!exists) return std::unexpected(std::move(exists).error());
  if (exists->status.exited_with(1)) return Head{Head::Unborn{std::move(*reference)}};
  if (exists->status.success()) return std::unexpected(Error::invalid_output("HEAD commit"));
  auto checked = std::move(*exists).checked("show-ref");
  return std::unexpected(std::move(checked).error());
}

// `operation` is the label handed to checked(), so it should name the command or task that the
// caller runs.
Result<std::string> Repository::run_checked(process::Arguments arguments, std::string_view operation,
                                            const Cancellation& cancel) const {
  auto output = git_.run_with_env(top_level_, std::move(arguments), {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return std::move(*output).checked(operation);
}

Result<void> Repository::check_ref(std::string_view name, const Cancellation& cancel) const {
  // Refused before git starts: nothing this short or outside refs/ can be a full reference name.
  if (name.size() <= 4 || !name.starts_with("refs/")) return std::unexpected(Error::invalid_reference());
  auto output = git_.run_with_env(top_level_, {"check-ref-format", std::string(name)}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (!output->status.success()) return std::unexpected(Error::invalid_reference());
  return {};
}

// Returns the full name, so "heads" and "main" give "refs/heads/main". The leading dash has to be
// refused here, because behind the prefix check-ref-format no longer sees it as the start of a
// name and accepts it.
Result<std::string> Repository::check_short_ref(std::string_view kind, std::string_view name,
                                            const Cancellation& cancel) const {
  if (name.empty() || name.starts_with('-')) return std::unexpected(Error::invalid_reference());
  std::string full = "refs/" + std::string(kind) + "/" + std::string(name);
  auto output = git_.run_with_env(top_level_, {"check-ref-format", full}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (!output->status.success()) return std::unexpected(Error::invalid_reference());
  return full;
}

// Works from cheap to costly: first the text of the path, then the file system, then the position
// relative to the git directories. The result is an absolute path below the canonical top level,
// to a file that already exists.
Result<std::filesystem::path> Repository::editor_path(const std::filesystem::path& relative) const {
  if (relative.empty() || relative.has_root_name() || relative.has_root_directory()) {
    return std::unexpected(Error::invalid_path(relative));
  }
  for (const std::filesystem::path& component : relative) {
    const std::string& name = component.native();
    // A trailing slash shows up as an empty last component, so "src/" is refused along with "./a"
    // and "a/../b".
    if (name.empty() || name == "." || name == "..") return std::unexpected(Error::invalid_path(relative));
  }
  for (const std::filesystem::path& component : relative) {
    // On a file system that ignores case, ".GIT" opens the same folder as ".git", so ASCII letters
    // are lowered before comparing. This applies at every depth: "sub/.Git/config" is refused too.
    std::string lower = component.native();
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == ".git") return std::unexpected(Error::not_editable_file());
  }
  std::error_code error;
  const std::filesystem::path top = std::filesystem::canonical(top_level_, error);
  if (error) return std::unexpected(Error::io(error));
  const std::filesystem::path candidate = top / relative;
  if (!candidate.has_parent_path()) return std::unexpected(Error::not_editable_file());
  // canonical() needs the parent to exist, so a file in a folder not yet created ends as an I/O
  // error.
  const std::filesystem::path parent = std::filesystem::canonical(candidate.parent_path(), error);
  if (error) return std::unexpected(Error::io(error));
  // Equal only when no symbolic link lies between the top level and the file.
  if (parent != candidate.parent_path()) return std::unexpected(Error::not_editable_file());
  struct stat entry {};
  // lstat does not follow a link in the last component, which the parent comparison above does not
  // cover. Such a link fails the regular-file test below.
  if (::lstat(candidate.c_str(), &entry) != 0) return std::unexpected(Error::io_errno(errno));
  if (!S_ISREG(entry.st_mode)) return std::unexpected(Error::not_editable_file());
  // The git directories can lie inside the worktree under a name other than ".git". The paths are
  // compared by component, not as strings: with /r/meta as git directory, /r/meta/config uses up
  // all its components and is refused, while /r/metadata/x differs at the third and passes.
  for (const std::filesystem::path& folder : {git_dir_, common_dir_}) {
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    if (error) return std::unexpected(Error::io(error));
    auto inside = resolved.begin();
    auto candidate_component = candidate.begin();
    for (; inside != resolved.end() && candidate_component != candidate.end(); ++inside, ++candidate_component) {
      if (*inside != *candidate_component) break;
    }
    if (inside == resolved.end()) return std::unexpected(Error::not_editable_file());
  }
  return candidate;
}

// Two spellings of one folder, or a link and its target, compare equal because stat follows links.
// If either path cannot be read the answer is false, even when both texts are the same.
bool is_same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Drops a single final newline; earlier ones stay in the result, so the function does not itself
// prove that there was only one line.
Result<std::string> text_line(std::string output) {
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (!text::is_utf8(output)) return std::unexpected(Error::invalid_output("text line"));
  return output;
}

Result<history::ObjectId> object_id_line(std::string output) {
  auto line = text_line(std::move(output));
  if (!line) return std::unexpected(std::move(line).error());
  return history::ObjectId::from_str(*line);
}

}  // namespace tovrin_git
