/*
 * Builds the marked line lists that show a file edit, and caps their size. split_lines cuts text
 * into lines, Hunk::replacing or Diff::of_new_file puts ' ', '-' or '+' before them, and
 * Diff::new_ counts and trims the result. Hunks own their strings, so the input has to live only
 * until the hunk is built.
 */
#include "tovrin-agent/transcript/diff.h"

#include <algorithm>
#include <utility>

namespace tovrin_agent::chat {

// The views point into `text`, which must outlive them. A newline ends a line instead of starting
// another, so two terminated lines give two entries, and empty text gives none.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

Hunk Hunk::replacing(std::string_view old, std::string_view new_text) {
  const std::vector<std::string_view> before = split_lines(old);
  const std::vector<std::string_view> after = split_lines(new_text);
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t prefix = 0;
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  std::size_t suffix = 0;
  // Bounded by what the prefix left over, so no line is counted twice: when one line `a` becomes
  // two lines `a`, the prefix takes 1 and the suffix 0, leaving one '+' line.
  while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  auto marked = [](char mark, std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.push_back(mark);
    text.append(line);
    return text;
  };
  Hunk hunk;
  hunk.lines.reserve(before.size() + after.size() - prefix - suffix);
  for (std::size_t index = 0; index < prefix; ++index) hunk.lines.push_back(marked(' ', before[index]));
  for (std::size_t index = prefix; index < before.size() - suffix; ++index) hunk.lines.push_back(marked('-', before[index]));
  for (std::size_t index = prefix; index < after.size() - suffix; ++index) hunk.lines.push_back(marked('+', after[index]));
  for (std::size_t index = before.size() - suffix; index < before.size(); ++index) {
    hunk.lines.push_back(marked(' ', before[index]));
  }
  return hunk;
}

Diff Diff::new_(std::string path, bool created, std::vector<Hunk> hunks) {
  Diff diff{.path = std::move(path), .created = created};
  // Counted before trimming, so the totals cover the whole change even when lines are cut below.
  for (const Hunk& hunk : hunks) {
    for (const std::string& line : hunk.lines) {
      if (line.starts_with('+')) ++diff.added;
      if (line.starts_with('-')) ++diff.removed;
    }
  }
  std::size_t count = 0;
  std::size_t bytes = 0;
  bool dropping = false;
  for (Hunk& hunk : hunks) {
    std::size_t kept = 0;
    for (const std::string& line : hunk.lines) {
      if (!dropping) {
        ++count;
        bytes += line.size();
        // The line that crosses a limit is itself left out, and the flag carries over into later
        // hunks, which then keep nothing.
        dropping = count > diff_line_limit || bytes > diff_byte_limit;
      }
      if (dropping) break;
      ++kept;
    }
    if (kept < hunk.lines.size()) {
      diff.cut = true;
      hunk.lines.resize(kept);
    }
    if (!hunk.lines.empty()) diff.hunks.push_back(std::move(hunk));
  }
  return diff;
}

Diff Diff::of_new_file(std::string path, std::string_view content) {
  // Empty content makes a hunk with no lines, which new_ leaves out without setting `cut`.
  Hunk hunk{.old_start = 0, .new_start = 1};
  for (std::string_view line : split_lines(content)) {
    std::string text = "+";
    text.append(line);
    hunk.lines.push_back(std::move(text));
  }
  std::vector<Hunk> hunks;
  hunks.push_back(std::move(hunk));
  return new_(std::move(path), true, std::move(hunks));
}

}  // namespace tovrin_agent::chat
