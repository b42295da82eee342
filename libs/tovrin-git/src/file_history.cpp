/*
 * Answers two questions about one path by running git and parsing what it prints: which commit
 * last touched each line, and which commits changed the file. Both Repository methods check the
 * path before they start git, and both pass a failed run or a malformed record on as the error of
 * their Result. Blame output is walked line by line in parse_blame, while log output is cut at NUL
 * bytes and consumed through history::Fields.
 */
#include "tovrin-git/file_history.h"

#include "text.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/working_tree.h"

#include <fmt/format.h>

#include <utility>

namespace tovrin_git::file_history {
namespace {

// Vertical tab is not in the set and no locale is consulted, unlike std::isspace.
bool is_blame_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The views point into `line`, so they last only as long as the text behind it. Runs of whitespace
// give no empty words: "a  b " yields "a" and "b".
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blame_space(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !is_blame_space(line[at])) ++at;
    if (at > start) found.push_back(line.substr(start, at - start));
  }
  return found;
}

}  // namespace

// A record is a header, then detail lines, then one line that starts with a tab and holds the
// source text. From the header "<id> 12 15 3" the number kept is 15, the line's place in the
// blamed revision; 12 is its place in the commit it came from. One malformed record fails the
// whole parse, while empty output gives an empty list.
Result<std::vector<BlameLine>> parse_blame(std::string_view output) {
  std::vector<BlameLine> lines;
  // With the final newline left in, the loop below would go round once more after the last record,
  // read an empty header and fail.
  if (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  if (output.empty()) return lines;
  std::size_t start = 0;
  // A start equal to the size does not prove the end: an empty last line still has to be handed
  // out then, so the end needs its own flag.
  bool at_end = false;
  const auto next_line = [&] {
    const std::size_t end = output.find('\n', start);
    const std::string_view line = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end == std::string_view::npos) {
      start = output.size();
      at_end = true;
    } else {
      start = end + 1;
    }
    return line;
  };
  while (!at_end) {
    const std::string_view header = next_line();
    if (!text::is_utf8(header)) return std::unexpected(Error::invalid_output("blame header"));
    const std::vector<std::string_view> header_words = words(header);
    if (header_words.empty()) return std::unexpected(Error::invalid_output("blame object id"));
    auto commit = history::ObjectId::from_str(header_words[0]);
    if (!commit) return std::unexpected(std::move(commit).error());
    unsigned long long number = 0;
    // Three words are enough, because the fourth, the size of a group of lines, stands only on the
    // group's first header.
    if (header_words.size() < 3 || !text::parse_u64(header_words[2], number)) {
      return std::unexpected(Error::invalid_output("blame line number"));
    }
    // --line-porcelain repeats the commit details for every line, so the author can start empty
    // here and need not be remembered from an earlier record.
    std::string author;
    bool has_content = false;
    while (!at_end) {
      const std::string_view line = next_line();
      // Only the first tab is git's marker; the source line's own indentation stays, so "\t\tx"
      // becomes "\tx".
      if (line.starts_with('\t')) {
        lines.push_back(BlameLine{.commit = std::move(*commit), .author = std::move(author),
                                  .text = text::lossy_utf8(line.substr(1)), .line = number});
        has_content = true;
        break;
      }
      // The space in the prefix keeps "author-mail" and "author-time" from matching.
      if (line.starts_with("author ")) author = text::lossy_utf8(line.substr(7));
    }
    // The output ended inside a record, before its source line.
    if (!has_content) return std::unexpected(Error::invalid_output("blame source line"));
  }
  return lines;
}

}  // namespace tovrin_git::file_history

namespace tovrin_git {

Result<std::vector<file_history::BlameLine>> Repository::blame(const std::filesystem::path& path,
                                                               const std::optional<std::string>& revision,
                                                               const Cancellation& cancel) const {
  if (auto checked = working_tree::checked_path(path); !checked) return std::unexpected(std::move(checked).error());
  // git blame takes no "--end-of-options": a caller's revision is resolved to a commit id first,
  // so no text of theirs can reach blame as an option.
  std::string commit = "HEAD";
  if (revision) {
    // "^{commit}" peels an annotated tag to its commit and makes a tree or blob fail here, before
    // blame runs.
    auto resolved = run_checked({"rev-parse", "--verify", "--end-of-options", *revision + "^{commit}"}, "blame", cancel);
    if (!resolved) return std::unexpected(std::move(resolved).error());
    auto id = object_id_line(std::move(*resolved));
    if (!id) return std::unexpected(std::move(id).error());
    commit = id->text();
  }
  auto output = run_checked({"--no-optional-locks", "blame", "--line-porcelain", "--encoding=UTF-8", commit, "--",
                             path.native()},
                            "blame", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return file_history::parse_blame(*output);
}

Result<std::vector<history::Commit>> Repository::file_history(const std::filesystem::path& path,
                                                              const std::optional<std::string>& revision,
                                                              std::size_t max_count, const Cancellation& cancel) const {
  if (auto checked = working_tree::checked_path(path); !checked) return std::unexpected(std::move(checked).error());
  if (max_count == 0) return std::vector<history::Commit>{};
  std::string chosen;
  if (revision) {
    chosen = *revision;
  } else {
    auto current = head(cancel);
    if (!current) return std::unexpected(std::move(current).error());
    // A branch without commits has an empty history; asking git to log its HEAD would fail
    // instead.
    if (current->unborn() != nullptr) return std::vector<history::Commit>{};
    chosen = "HEAD";
  }
  process::Arguments arguments = history::log_arguments();
  // Carries the history on past renames. Git accepts this option with exactly one path.
  arguments.emplace_back("--follow");
  arguments.push_back(fmt::format("--max-count={}", max_count));
  arguments.emplace_back("--end-of-options");
  arguments.push_back(std::move(chosen));
  arguments.emplace_back("--");
  arguments.push_back(path.native());
  auto output = run_checked(std::move(arguments), "file history", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  // Each commit adds six fields to one flat list, so two commits give twelve, and parse_commit
  // leaves the cursor at the start of the next. The fields are views into *output, which has to
  // outlive this loop.
  history::Fields fields(history::nul_fields(*output));
  std::vector<history::Commit> commits;
  while (!fields.empty()) {
    auto commit = history::parse_commit(fields);
    if (!commit) return std::unexpected(std::move(commit).error());
    commits.push_back(std::move(*commit));
  }
  return commits;
}

}  // namespace tovrin_git
