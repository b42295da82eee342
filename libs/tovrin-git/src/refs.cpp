// Branches and lightweight tags. Names typed by the user pass git's own name check before any
// change; tags change only through update-ref with the old value the user saw.

#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

namespace tovrin_git {
namespace {

constexpr std::string_view tag_prefix = "refs/tags/";

}  // namespace

// Uses check_short_ref for its verdict alone and drops the full name it yields, since the git
// branch and switch commands that follow take the short name.
Result<void> Repository::validate_branch_name(std::string_view name, const Cancellation& cancel) const {
  auto full = check_short_ref("heads", name, cancel);
  if (!full) return std::unexpected(std::move(full).error());
  return {};
}

// Gives the commit a tag is to point at. An absent target means HEAD; an empty string is not
// absent and goes to resolve_commit as it stands.
Result<history::ObjectId> Repository::tag_commit(const std::optional<std::string>& target,
                                                 const Cancellation& cancel) const {
  return resolve_commit(target.value_or("HEAD"), cancel, "tag target");
}

Result<void> Repository::create_branch(std::string_view name, const std::optional<std::string>& start,
                                       const Cancellation& cancel) const {
  // Taken before the name check and kept in a local until return, so the check and the git command
  // run under one lock. The other methods here keep the same order.
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto checked = validate_branch_name(name, cancel); !checked) return checked;
  // "--" ends git's options, so neither the name nor the start point can be read as one. The start
  // point is not checked here: git resolves it and its failure becomes the error.
  auto ran = run_checked({"branch", "--", std::string(name), start.value_or("HEAD")}, "branch create", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::delete_branch(std::string_view name, const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto checked = validate_branch_name(name, cancel); !checked) return checked;
  // git refuses a branch that is not merged; that refusal is the error.
  auto ran = run_checked({"branch", "--delete", "--", std::string(name)}, "branch delete", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

// Both names are checked, the old one too, because both become arguments. "--move" is the unforced
// form, so git refuses when another branch already has new_name.
Result<void> Repository::rename_branch(std::string_view old_name, std::string_view new_name,
                                       const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto checked = validate_branch_name(old_name, cancel); !checked) return checked;
  if (auto checked = validate_branch_name(new_name, cancel); !checked) return checked;
  auto ran = run_checked({"branch", "--move", "--", std::string(old_name), std::string(new_name)}, "branch move", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::switch_branch(std::string_view name, const Cancellation& cancel) const {
  // Switching rewrites the index and the checked-out files, so the worktree is locked along with
  // the repository.
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto checked = validate_branch_name(name, cancel); !checked) return checked;
  // "--no-guess": a remote branch of that name never becomes a new local branch.
  auto ran = run_checked({"switch", "--no-guess", "--", std::string(name)}, "switch", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

// Leaves HEAD on the commit itself with no branch checked out, after which current_branch reports
// detached_head. The argument is the text of an ObjectId and not a typed name, so no name check
// precedes it.
Result<void> Repository::detach_head(const history::ObjectId& commit, const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto ran = run_checked({"switch", "--detach", commit.text()}, "switch --detach", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

namespace {

// Guards the methods that receive a whole Reference from the caller. Its name goes to update-ref
// or a push as a full ref name, so anything but a direct ref under refs/tags/ is refused before
// git's own name check runs.
Result<void> check_tag_reference(const Repository& repository, const history::Reference& tag,
                                 const Cancellation& cancel) {
  if (tag.kind != history::ReferenceKind::Tag || tag.name.size() < 10 || !tag.name.starts_with(tag_prefix) ||
      tag.symbolic) {
    return std::unexpected(Error::invalid_reference());
  }
  return repository.check_ref(tag.name, cancel);
}

}  // namespace

Result<void> Repository::create_tag(std::string_view name, const std::optional<std::string>& target,
                                    const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  // update-ref needs the full ref name, so the value check_short_ref returns is used here, unlike
  // in validate_branch_name.
  auto full = check_short_ref("tags", name, cancel);
  if (!full) return std::unexpected(std::move(full).error());
  auto commit = tag_commit(target, cancel);
  if (!commit) return std::unexpected(std::move(commit).error());
  // The empty old value: git refuses when a tag of that name exists, so none is overwritten.
  auto ran = run_checked({"update-ref", "--no-deref", "--", *full, commit->text(), ""}, "tag create", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::delete_tag(const history::Reference& tag, const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto checked = check_tag_reference(*this, tag, cancel); !checked) return checked;
  // The last argument is the value the caller saw. If the tag points elsewhere by now, git refuses
  // and the tag stays.
  auto ran = run_checked({"update-ref", "--no-deref", "-d", "--", tag.name, tag.target.text()}, "tag delete", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::move_tag(const history::Reference& tag, const std::optional<std::string>& target,
                                  const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto checked = check_tag_reference(*this, tag, cancel); !checked) return checked;
  // An annotated tag refers to a tag object. Pointing its ref straight at a commit would turn it
  // into a lightweight tag and lose the message, so it is refused before the target is resolved.
  if (tag.peeled) return std::unexpected(Error::annotated_tag_move());
  auto commit = tag_commit(target, cancel);
  if (!commit) return std::unexpected(std::move(commit).error());
  // The order is ref, new value, old value. With a tag seen at A and a target that resolves to B,
  // git writes B only while the ref still holds A.
  auto ran = run_checked({"update-ref", "--no-deref", "--", tag.name, commit->text(), tag.target.text()}, "tag move",
                         cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::push_tag(const history::Reference& tag, std::string_view remote,
                                  const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (auto checked = check_tag_reference(*this, tag, cancel); !checked) return checked;
  // git push also accepts a URL or a path in this place, so the name must be one of the configured
  // remotes.
  if (auto known = require_remote(remote, cancel); !known) return known;
  // "--verify" demands the exact full name and "--hash" prints the id alone. For an annotated tag
  // that is the id of the tag object, not of the commit behind it, and tag.target has to match it.
  auto local = run_checked({"show-ref", "--verify", "--hash", "--", tag.name}, "show-ref", cancel);
  if (!local) return std::unexpected(std::move(local).error());
  auto line = text_line(std::move(*local));
  if (!line) return std::unexpected(std::move(line).error());
  // Stops when the local tag no longer has the value the caller saw. The push then names that id,
  // not the tag, as its source, so what is sent is the value compared here.
  if (*line != tag.target.text()) return std::unexpected(Error::changed_since_preview());
  // "--no-force": a different tag of that name on the remote is never replaced.
  auto ran = network_run("tag push", {"push", "--no-force", "--", std::string(remote), tag.target.text() + ":" + tag.name},
                         {}, process::Git::BatchMode::No, cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

}  // namespace tovrin_git
