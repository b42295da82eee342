/*
 * Lists, saves and consumes git stash entries by running the git command line and splitting its
 * NUL-separated output. Listing is the base for the other two operations: saving compares the list
 * before and after the push to learn whether an entry was made, and using an entry first checks
 * that it is still listed. Both take the repository and worktree locks before their first listing,
 * so the check and the command run under the same locks.
 */
#include "tovrin-git/stash.h"

#include "text.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

#include "tovrin-base/text.h"

#include <utility>

namespace tovrin_git::stash {

std::string_view stash_action_label(StashAction action) {
  switch (action) {
    case StashAction::Apply: return "Stash 적용";
    case StashAction::Pop: return "적용 후 제거";
    case StashAction::Drop: return "Stash 삭제";
  }
  // Falling out of the switch is undefined behaviour, so a new action needs its own case above.
  std::unreachable();
}

}  // namespace tovrin_git::stash

namespace tovrin_git {

using stash::StashEntry;

Result<std::vector<StashEntry>> Repository::stashes(const Cancellation& cancel) const {
  // Each entry gives hash, selector and reflog subject with NUL between them, and -z ends entries
  // with NUL as well, so two entries arrive as one flat run of six fields.
  auto output = run_checked({"stash", "list", "-z", "--encoding=UTF-8", "--format=%H%x00%gd%x00%gs"}, "stash list",
                            cancel);
  if (!output) return std::unexpected(std::move(output).error());
  std::vector<StashEntry> entries;
  if (output->empty()) return entries;
  if (output->back() != '\0') return std::unexpected(Error::invalid_output("stash records"));
  // Without dropping the last terminator the split would yield one extra empty field, and the
  // multiple-of-three check would fail.
  output->pop_back();
  std::vector<std::string_view> fields;
  std::string_view rest(*output);
  for (;;) {
    const std::size_t end = rest.find('\0');
    // For the last field end is npos, and substr then takes the whole remainder before the loop
    // stops.
    fields.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  if (fields.size() % 3 != 0) return std::unexpected(Error::invalid_output("stash entry"));
  for (std::size_t index = 0; index < fields.size(); index += 3) {
    const std::string_view id = fields[index];
    const std::string_view selector = fields[index + 1];
    // The selector and id go back to git as arguments later, so bad bytes in them are an error,
    // while the subject only has its bad bytes replaced.
    if (!text::is_utf8(id) || !text::is_utf8(selector)) return std::unexpected(Error::invalid_output("stash entry"));
    auto parsed = history::ObjectId::from_str(id);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    entries.push_back(StashEntry{std::move(*parsed), std::string(selector), text::lossy_utf8(fields[index + 2])});
  }
  return entries;
}

Result<std::optional<StashEntry>> Repository::save_stash(std::string_view message, bool include_untracked,
                                                         const Cancellation& cancel) const {
  // The check sees the message before trimming, so a control character at either end is refused,
  // not trimmed away.
  if (tovrin_base::has_control_character(message)) return std::unexpected(Error::invalid_stash_message());
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto before = stashes(cancel);
  if (!before) return std::unexpected(std::move(before).error());
  // The stash command does not take the runner's literal pathspecs, and no path follows anyway.
  process::Arguments arguments = {"--no-literal-pathspecs", "stash", "push"};
  if (include_untracked) arguments.emplace_back("--include-untracked");
  const std::string_view trimmed = tovrin_base::trim_white_space(message);
  // A blank message adds no option, which leaves git to write its default description.
  if (!trimmed.empty()) arguments.insert(arguments.end(), {"--message", std::string(trimmed)});
  arguments.emplace_back("--");
  auto pushed = run_checked(std::move(arguments), "stash push", cancel);
  if (!pushed) return std::unexpected(std::move(pushed).error());
  auto after = stashes(cancel);
  if (!after) return std::unexpected(std::move(after).error());
  // git stash push succeeds without making an entry when there is nothing to save, so an unchanged
  // list gives an empty optional. Otherwise the new entry is the front one, because git lists the
  // newest stash first.
  if (*after == *before || after->empty()) return std::optional<StashEntry>();
  return std::optional<StashEntry>(std::move(after->front()));
}

Result<void> Repository::use_stash(stash::StashAction action, const StashEntry& entry, const Cancellation& cancel) const {
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  auto listed = stashes(cancel);
  if (!listed) return std::unexpected(std::move(listed).error());
  bool present = false;
  for (const StashEntry& candidate : *listed) {
    // Selectors shift: once stash@{0} is dropped, the former stash@{1} takes its name. Matching id
    // and selector together keeps pop and drop from removing another entry that moved into that
    // position.
    if (candidate.id == entry.id && candidate.selector == entry.selector) present = true;
  }
  if (!present) return std::unexpected(Error::stash_changed());
  Result<std::string> ran = std::string();
  switch (action) {
    case stash::StashAction::Apply:
      // Apply accepts a plain commit id, but pop and drop remove a reflog entry and so need the
      // selector.
      ran = run_checked({"stash", "apply", "--index", "--", entry.id.text()}, "stash apply", cancel);
      break;
    case stash::StashAction::Pop:
      ran = run_checked({"stash", "pop", "--index", "--", entry.selector}, "stash pop", cancel);
      break;
    case stash::StashAction::Drop:
      ran = run_checked({"stash", "drop", "--", entry.selector}, "stash drop", cancel);
      break;
  }
  if (!ran) return std::unexpected(std::move(ran).error());
  return {};
}

}  // namespace tovrin_git
