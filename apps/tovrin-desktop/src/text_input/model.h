#pragma once

// The text input's record: UTF-8 text, a selection, the input method's marked text and mention
// chips, with the edits that keep them consistent. Every position is a byte offset on a character
// boundary; the UTF-16 offsets of the input method are converted at the edge.

#include "text_input/highlight.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_desktop::text_input {

struct Range {
  std::size_t start = 0;
  std::size_t end = 0;
  bool empty() const { return start == end; }
  std::size_t length() const { return end - start; }
  bool operator==(const Range&) const = default;
};

// Unicode text helpers over UTF-8.
bool is_whitespace_at(std::string_view text, std::size_t offset);           // the character at offset
bool is_whitespace_before(std::string_view text, std::size_t offset);       // the character ending at offset
bool is_char_boundary(std::string_view text, std::size_t offset);
// Extended grapheme cluster boundaries around `offset`.
std::size_t previous_grapheme(std::string_view text, std::size_t offset);
std::size_t next_grapheme(std::string_view text, std::size_t offset);
// Word segments holding a letter or digit.
std::size_t previous_word_start(std::string_view text, std::size_t offset);
std::size_t next_word_end(std::string_view text, std::size_t offset);
// Each character replaced by a mask of the same UTF-8 length; line feeds stay.
std::string mask(std::string_view text);

// The text, cursor and row count of the last paint that scrolled to follow the cursor.
struct ScrollCache {
  std::string text;
  std::size_t cursor = 0;
  std::size_t rows = 0;
  bool operator==(const ScrollCache&) const = default;
};

class TextInput {
 public:
  explicit TextInput(std::string label = {}, std::string_view text = {});

  const std::string& content() const { return content_; }
  std::size_t anchor() const { return anchor_; }
  std::size_t cursor() const { return cursor_; }
  Range selection() const { return {std::min(anchor_, cursor_), std::max(anchor_, cursor_)}; }
  const std::optional<Range>& marked_range() const { return marked_; }
  const std::vector<Range>& chip_ranges() const { return chips_; }
  const std::string& label() const { return label_; }

  void set_value(std::string_view text);
  void clear() { set_value({}); }
  void set_value_with_chips(std::string_view text, const std::vector<Range>& ranges);
  // Separated by single spaces, at the offset or over the selection; the cursor goes after them.
  void insert_chips(std::optional<std::size_t> at, const std::vector<std::string>& labels);
  std::vector<std::string> chips() const;

  // The core edit: replaces [start, end) (grown over touched chips), keeps chips separated, and
  // returns the inserted text's range. Leaves selection and marked text to the caller.
  Range replace_bytes(std::size_t start, std::size_t end, std::string_view text);

  // Which part of an edit the selection takes afterwards.
  // Replaces `range` (end within the text, on boundaries); false when it cannot. With
  // `select_leading` the first bytes of the inserted text are selected, else the cursor goes after it.
  bool edit_selection(Range range, std::string_view text, std::optional<std::size_t> select_leading = std::nullopt);

  // UTF-16 ↔ bytes. An offset inside a surrogate pair maps to its character's start.
  Range byte_range(std::size_t utf16_start, std::size_t utf16_end) const;
  std::size_t byte_offset(std::size_t utf16) const;
  Range utf16_range(Range bytes) const;
  std::size_t utf16_offset(std::size_t byte) const;

  // A target strictly inside a chip goes to its start when before the cursor, else to its end.
  std::size_t snap(std::size_t target) const;
  std::size_t snap_to_start(std::size_t target) const;
  std::size_t snap_to_end(std::size_t target) const;
  std::optional<Range> chip_ending_at(std::size_t offset) const;
  std::optional<Range> chip_starting_at(std::size_t offset) const;
  std::optional<Range> chip_containing(std::size_t offset) const;   // strictly inside

  // Selection and marked text, set by the editing actions and the input method.
  void select(std::size_t anchor, std::size_t cursor);
  void set_marked(std::optional<Range> range) { marked_ = range; }

  // The input method's side, in UTF-16 offsets. Without a range the target is the marked text,
  // else the selection.
  void replace_text_in_range(std::optional<Range> utf16, std::string_view text);
  void replace_and_mark_text_in_range(std::optional<Range> utf16, std::string_view text,
                                      std::optional<Range> new_selection_utf16);
  void unmark();
  void set_selected_range(Range utf16);
  // The text of a range (masked for a password field) and the range actually used.
  std::pair<std::string, Range> text_for_range(Range utf16) const;
  Range selected_range_utf16() const { return utf16_range(selection()); }
  bool selection_reversed() const { return cursor_ < anchor_; }
  std::optional<Range> marked_range_utf16() const;
  std::size_t utf16_length() const { return utf16_offset(content_.size()); }
  // Before an edit that may commit marked text: an auto-growing input remembers it just composed.
  // Returns whether the caller should clear `just_composed` on the next turn of the event loop.
  bool composed();
  // Focus lost: the composition ends, its characters stay.
  bool end_composition();
  // What Copy would put on the clipboard: the selection, never a masked input's text.
  std::optional<std::string> copy_text() const;

  // Options.
  std::size_t rows = 1;
  std::optional<std::pair<std::size_t, std::size_t>> auto_grow = std::nullopt;
  bool masked = false;
  bool show_placeholder = false;
  bool filled = false;
  unsigned variant = 0;
  bool just_composed = false;
  std::optional<CodeHighlight> highlight = std::nullopt;  // the editor's syntax colours
  void set_rows(std::size_t n) { rows = n < 2 ? 2 : n; }

  // Scrolling of a multi-row field: paint sets these, the wheel moves `first_row`.
  std::size_t first_row = 0;
  std::size_t row_count = 0;
  std::size_t visible_rows = 0;
  float row_height = 0;
  float scroll_remainder = 0;   // wheel movement not yet turned into whole rows
  std::optional<ScrollCache> scroll_cache = std::nullopt;
  // Counts set_value calls, so that what a paint laid out for an earlier value is not used.
  std::uint64_t values_set() const { return values_set_; }

 private:
  Range grow_over_chips(Range range) const;
  void drop_joined_chips(std::size_t start, std::size_t length);

  std::string label_;
  std::string content_;
  std::size_t anchor_ = 0;
  std::size_t cursor_ = 0;
  std::optional<Range> marked_ = std::nullopt;
  std::vector<Range> chips_;
  std::uint64_t values_set_ = 0;
};

}  // namespace tovrin_desktop::text_input
