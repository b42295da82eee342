/*
 * Stages, unstages, discards and commits changes by building one git argument list for each
 * action. Every changing method takes its write lock before it reads the repository's state.
 * Discarding and committing also depend on what the caller saw earlier: index_snapshot records
 * HEAD and the index, and both methods take a new snapshot under the lock and refuse to go on when
 * it differs. Paths pass through a shared check before they reach git.
 */
#include "tovrin-git/mutations.h"

#include "text.h"
#include "tovrin-git/write_lock.h"

#include "tovrin-base/text.h"

namespace tovrin_git::mutations {
namespace {

// Code points of the text (which must be UTF-8); invalid bytes read as U+FFFD.
template <class Visit>
bool all_code_points(std::string_view text, Visit visit) {
  std::size_t index = 0;
  while (index < text.size()) {
    const auto lead = static_cast<unsigned char>(text[index]);
    // The lead byte alone gives the length, and the next line shortens it at the end of the text
    // so that the loop below cannot read past the view.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (index + length > text.size()) length = text.size() - index;
    char32_t point = lead;
    if (length > 1) {
      // The mask keeps the lead byte's payload bits. For the bytes C3 A9 the length is 2, the mask
      // is 0x1F, and 0x03 shifted by 6 joined with 0x29 gives U+00E9.
      point = lead & (0xFF >> (length + 1));
      for (std::size_t next = 1; next < length; ++next) {
        point = (point << 6) | (static_cast<unsigned char>(text[index + next]) & 0x3F);
      }
    }
    if (!visit(point)) return false;
    index += length;
  }
  return true;
}

// Asks for exactly one "@" with something on both sides, so "a@b" passes. Angle brackets are
// refused because git writes an identity as "name <email>".
bool valid_email(std::string_view email) {
  const std::size_t at = email.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == email.size()) return false;
  if (email.find('@', at + 1) != std::string_view::npos) return false;
  return all_code_points(email, [](char32_t point) {
    return point != 0 && point != '<' && point != '>' && !tovrin_base::is_white_space(point);
  });
}

// Blanks inside a name are fine. A line break would end the identity's line in the commit, and the
// length 5 keeps the NUL in the set.
bool valid_name(std::string_view name) {
  if (name.empty()) return false;
  return name.find_first_of(std::string_view("<>\0\n\r", 5)) == std::string_view::npos;
}

// Only the verdict of the check is used: git gets the path's own bytes. A refused path is not
// appended.
Result<void> append_checked(process::Arguments& arguments, const std::filesystem::path& path) {
  auto checked = working_tree::checked_path(path);
  if (!checked) return std::unexpected(std::move(checked).error());
  arguments.push_back(path.native());
  return {};
}

}  // namespace

// UTF-8 is checked first because all_code_points depends on it. Blanks are trimmed before the
// other checks, so a name of blanks only is refused as empty.
Result<GitIdentity> GitIdentity::new_(std::string_view name, std::string_view email) {
  if (!tovrin_base::is_valid_utf8(name) || !tovrin_base::is_valid_utf8(email)) {
    return std::unexpected(Error::invalid_identity());
  }
  const std::string_view trimmed_name = tovrin_base::trim_white_space(name);
  const std::string_view trimmed_email = tovrin_base::trim_white_space(email);
  if (!valid_email(trimmed_email) || !valid_name(trimmed_name)) return std::unexpected(Error::invalid_identity());
  return GitIdentity(std::string(trimmed_name), std::string(trimmed_email));
}

// A null change stands for everything below the folder git runs in. On an error the list may
// already hold the first path, so callers must drop it, as they do here by returning.
Result<void> append_paths(process::Arguments& arguments, const working_tree::Change* change, bool unstaged_side) {
  if (change == nullptr) {
    arguments.emplace_back(".");
    return {};
  }
  if (auto appended = append_checked(arguments, change->path); !appended) return appended;
  // The two sides can differ for one file: a rename may be staged while the unstaged side is a
  // plain edit. The old path is added only when the side being acted on is the rename, since the
  // action then has to cover both names.
  const working_tree::ChangeKind kind = unstaged_side ? change->unstaged : change->staged;
  if (kind.value() == working_tree::ChangeKind::Value::Renamed && change->original_path) {
    return append_checked(arguments, *change->original_path);
  }
  return {};
}

process::Environment identity_environment(const GitIdentity& identity, bool author) {
  process::Environment environment = {{"GIT_COMMITTER_NAME", identity.name()},
                                      {"GIT_COMMITTER_EMAIL", identity.email()}};
  if (author) {
    environment.push_back({"GIT_AUTHOR_NAME", identity.name()});
    environment.push_back({"GIT_AUTHOR_EMAIL", identity.email()});
  }
  return environment;
}

}  // namespace tovrin_git::mutations

namespace tovrin_git {

using mutations::IndexSnapshot;

// The listing holds each entry's mode, object id, stage and path. It therefore shows changed
// staging but not edits to working files, which is why discard compares the diff as well.
Result<IndexSnapshot> Repository::index_snapshot(const Cancellation& cancel) const {
  auto current = head(cancel);
  if (!current) return std::unexpected(std::move(current).error());
  auto entries = run_checked({"--no-optional-locks", "ls-files", "--stage", "-z"}, "ls-files", cancel);
  if (!entries) return std::unexpected(std::move(entries).error());
  return IndexSnapshot{std::move(*current), git_dir_, std::move(*entries)};
}

Result<void> Repository::stage(const working_tree::Change* change, const Cancellation& cancel) const {
  auto locks = write_lock::lock_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  // --all also records deletions, which the old path of a rename needs.
  process::Arguments arguments = {"add", "--all", "--"};
  if (auto appended = mutations::append_paths(arguments, change, true); !appended) return appended;
  auto ran = run_checked(std::move(arguments), "add", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<void> Repository::unstage(const working_tree::Change* change, const Cancellation& cancel) const {
  auto locks = write_lock::lock_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto current = head(cancel);
  if (!current) return std::unexpected(std::move(current).error());
  // Before the first commit there is no HEAD to reset to, so the entries are taken out of the
  // index instead. --cached leaves the working files alone, and --ignore-unmatch makes a path that
  // matches nothing no error.
  const bool born = current->resolved() != nullptr;
  process::Arguments arguments = born ? process::Arguments{"reset", "--quiet", "HEAD", "--"}
                                      : process::Arguments{"rm", "--cached", "-r", "-f", "--ignore-unmatch", "--"};
  if (auto appended = mutations::append_paths(arguments, change, false); !appended) return appended;
  auto ran = run_checked(std::move(arguments), born ? "reset" : "rm", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<mutations::DiscardPreview> Repository::preview_discard(const working_tree::Change& change,
                                                              const Cancellation& cancel) const {
  // Discarding restores the index version of a file. An untracked file has none, and an unmerged
  // one has several stages instead of one.
  if (change.untracked || change.unmerged) return std::unexpected(Error::invalid_path(change.path));
  // The snapshot comes before the diff: if the index changes between the two, the preview holds
  // the older snapshot and discard will refuse it.
  auto snapshot = index_snapshot(cancel);
  if (!snapshot) return std::unexpected(std::move(snapshot).error());
  working_tree::Change copied = change;
  copied.untracked = false;
  copied.unmerged = false;
  auto diff = working_diff(copied, working_tree::DiffSide::Unstaged, cancel);
  if (!diff) return std::unexpected(std::move(diff).error());
  // With no difference left there is nothing to discard, so the change the caller passed is out of
  // date.
  if (diff->empty()) return std::unexpected(Error::changed_since_preview());
  return mutations::DiscardPreview{std::move(*snapshot), std::move(copied), std::move(*diff)};
}

Result<void> Repository::discard(mutations::DiscardPreview preview, const Cancellation& cancel) const {
  auto locks = write_lock::lock_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto snapshot = index_snapshot(cancel);
  if (!snapshot) return std::unexpected(std::move(snapshot).error());
  if (*snapshot != preview.snapshot) return std::unexpected(Error::changed_since_preview());
  // Catches edits made after the preview. A line typed since then leaves the snapshot equal but
  // alters the diff, and restoring would lose text the user was never shown.
  auto diff = working_diff(preview.change, working_tree::DiffSide::Unstaged, cancel);
  if (!diff) return std::unexpected(std::move(diff).error());
  if (*diff != preview.diff) return std::unexpected(Error::changed_since_preview());
  // Without a source option git restores from the index, so what is staged in the file survives.
  process::Arguments arguments = {"restore", "--worktree", "--"};
  if (auto appended = mutations::append_paths(arguments, &preview.change, true); !appended) return appended;
  auto ran = run_checked(std::move(arguments), "restore", cancel);
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

Result<history::ObjectId> Repository::commit_with_identity(const mutations::CommitMessage& message,
                                                           const IndexSnapshot& expected,
                                                           const std::optional<mutations::GitIdentity>& identity,
                                                           const Cancellation& cancel) const {
  // Blanks around the title are dropped, but a line break inside it is refused. The message is
  // checked before the locks, so a bad one fails without waiting for them.
  const std::string_view title = text::trim_white_space(message.title);
  const bool bad_title = title.empty() || title.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos;
  if (bad_title || message.body.find('\0') != std::string::npos) {
    return std::unexpected(Error::invalid_commit_message());
  }
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto snapshot = index_snapshot(cancel);
  if (!snapshot) return std::unexpected(std::move(snapshot).error());
  // Compared under the locks, so the commit holds the index the caller expected and not one staged
  // meanwhile.
  if (*snapshot != expected) return std::unexpected(Error::changed_since_preview());
  if (message.amend && expected.head.unborn() != nullptr) return std::unexpected(Error::no_commit_to_amend());

  // Verbatim stops git from stripping blank lines and trailing blanks. Each -m becomes a paragraph
  // of its own, so the title "Fix" and the body "More" are stored as "Fix", an empty line and
  // "More".
  process::Arguments arguments = {"commit", "--cleanup=verbatim", "-m", std::string(title)};
  if (!text::trim_white_space(message.body).empty()) {
    arguments.emplace_back("-m");
    arguments.push_back(message.body);
  }
  if (message.amend) arguments.emplace_back("--amend");
  // An amended commit keeps its author, so only the committer is set then. Without an identity git
  // uses its own settings.
  const process::Environment environment =
      identity ? mutations::identity_environment(*identity, !message.amend) : process::Environment{};
  auto output = git_.run_with_env(top_level_, std::move(arguments), environment, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  auto committed = std::move(*output).checked("commit");
  if (!committed) return std::unexpected(std::move(committed).error());

  // A commit that git made is reported even when the job was cancelled meanwhile.
  auto after = head(Cancellation{});
  if (!after) return std::unexpected(std::move(after).error());
  // After a successful commit HEAD must name one, so an unborn HEAD here is treated as bad output.
  if (after->resolved() == nullptr) return std::unexpected(Error::invalid_output("new HEAD"));
  return after->resolved()->id;
}

}  // namespace tovrin_git
