#pragma once

// The small line diff of a tool call or a permission request: the file's path, how many lines
// the whole change adds and removes, and the changed regions as hunks of marked lines, cut
// short so that one diff never outgrows a transcript message.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin-base/json/record.h"

namespace tovrin_agent::chat {

inline constexpr std::size_t diff_line_limit = 4'000;
inline constexpr std::size_t diff_byte_limit = 131'072;   // line text with marks, line ends not counted

struct Hunk {
  std::optional<std::uint64_t> old_start{};     // 1-based; 0 for a file that did not exist; none when unknown
  std::optional<std::uint64_t> new_start{};
  // Each line is one mark and the line's text without its line end: " " unchanged, "-" removed, "+" added.
  std::vector<std::string> lines{};

  // The hunk that turns the snippet `old` into `new_text` inside a file whose places are
  // unknown: the lines common to the start of both unchanged, then the rest of the old lines
  // removed and the rest of the new ones added, then the lines common to the end unchanged.
  [[nodiscard]] static Hunk replacing(std::string_view old, std::string_view new_text);

  friend bool operator==(const Hunk&, const Hunk&) = default;
};

struct Diff {
  std::string path{};                           // as the agent tool gave it
  bool created = false;
  std::uint64_t added = 0;                      // "+" lines of the whole change, counted before any cut
  std::uint64_t removed = 0;                    // "-" lines, likewise
  std::vector<Hunk> hunks{};                    // the kept hunks, none of them empty once made here
  bool cut = false;                             // lines were dropped to stay within the limits

  // Counts the lines, then keeps them in order, hunk after hunk, while both the number of
  // lines and their bytes stay within the limits; from the first line past either limit on,
  // every line is dropped. Hunks left without lines are removed.
  [[nodiscard]] static Diff new_(std::string path, bool created, std::vector<Hunk> hunks);
  // A created file: one hunk from line 0 to line 1 of the content's lines, each added.
  [[nodiscard]] static Diff of_new_file(std::string path, std::string_view content);

  friend bool operator==(const Diff&, const Diff&) = default;
};

// The lines of a text: split at each line feed, a carriage return before it removed, and no
// empty last line after a final line end.
[[nodiscard]] std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace tovrin_agent::chat

template <>
struct tovrin_base::json::Record<tovrin_agent::chat::Hunk> {
  using S = tovrin_agent::chat::Hunk;
  static constexpr std::string_view expected = "a diff hunk";
  static constexpr std::tuple fields{field("old_start", &S::old_start).omit_when_empty(),
                                     field("new_start", &S::new_start).omit_when_empty(),
                                     field("lines", &S::lines)};
};

template <>
struct tovrin_base::json::Record<tovrin_agent::chat::Diff> {
  using S = tovrin_agent::chat::Diff;
  static constexpr std::string_view expected = "a file diff";
  static constexpr std::tuple fields{field("path", &S::path),
                                     field("created", &S::created).or_default().omit_when_empty(),
                                     field("added", &S::added),
                                     field("removed", &S::removed),
                                     field("hunks", &S::hunks),
                                     field("cut", &S::cut).or_default().omit_when_empty()};
};
