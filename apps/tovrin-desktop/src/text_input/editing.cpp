/*
 * Turns cursor motions, deletions, wheel turns and the Enter, Up and Down keys into changes of one
 * text input's record. Small functions work out a target byte offset from the cursor, and the
 * caller then collapses the selection onto it or stretches the selection from its anchor.
 * Deletions select what is to go and then replace it with nothing. When visual rows are passed in,
 * Home, End and the vertical keys follow them; with null or empty rows they follow line feeds.
 */
#include "text_input/editing.h"

#include <algorithm>

namespace tovrin_desktop::text_input {

// A chip that ends at the cursor is crossed in one step: with a chip over bytes 4 to 9 and the
// cursor at 9, the answer is 4.
std::size_t previous(const TextInput& input) {
  if (auto chip = input.chip_ending_at(input.cursor())) return chip->start;
  return previous_grapheme(input.content(), input.cursor());
}

std::size_t next(const TextInput& input) {
  if (auto chip = input.chip_starting_at(input.cursor())) return chip->end;
  return next_grapheme(input.content(), input.cursor());
}

std::size_t previous_word(const TextInput& input) {
  // Masked text has no word stops, so the caret cannot show where hidden words break.
  if (input.masked) return 0;
  return input.snap_to_start(previous_word_start(input.content(), input.cursor()));
}

std::size_t next_word(const TextInput& input) {
  if (input.masked) return input.content().size();
  return input.snap_to_end(next_word_end(input.content(), input.cursor()));
}

std::size_t line_end(const TextInput& input) {
  const std::size_t found = input.content().find('\n', input.cursor());
  return found == std::string::npos ? input.content().size() : found;
}

namespace {

// Takes the last row starting at or before `offset`, which needs rows in text order. An offset
// shared by the end of a wrapped row and the start of the next therefore belongs to the next.
const Row* row_of(const std::vector<Row>& rows, std::size_t offset) {
  const Row* found = nullptr;
  for (const Row& row : rows) {
    if (row.start <= offset) found = &row;
  }
  return found;
}

std::size_t line_start_before(const std::string& text, std::size_t offset) {
  // Without this test `offset - 1` would wrap around and the search would cover the whole text.
  // Starting one byte back also skips a line feed at `offset` itself, which ends the current line
  // and does not begin it.
  if (offset == 0) return 0;
  const std::size_t found = text.rfind('\n', offset - 1);
  return found == std::string::npos ? 0 : found + 1;
}

std::size_t row_span_end(const std::string& text, const Row& row) {
  // The end of a soft-wrapped row counts as the start of the next one, so the last stop on this
  // row is one grapheme earlier.
  return row.soft_wrap ? previous_grapheme(text, row.end) : row.end;
}

}  // namespace

std::size_t row_start(const TextInput& input, const std::vector<Row>* rows) {
  if (rows && !rows->empty()) {
    if (const Row* row = row_of(*rows, input.cursor())) return row->start;
  }
  return line_start_before(input.content(), input.cursor());
}

std::size_t row_end(const TextInput& input, const std::vector<Row>* rows) {
  if (rows && !rows->empty()) {
    if (const Row* row = row_of(*rows, input.cursor())) return row_span_end(input.content(), *row);
  }
  return line_end(input);
}

void apply(TextInput& input, Motion motion, const std::vector<Row>* rows) {
  const Range selection = input.selection();
  const std::size_t length = input.content().size();
  const auto move = [&](std::size_t to) { input.select(to, to); };
  const auto extend = [&](std::size_t to) { input.select(input.anchor(), to); };
  switch (motion) {
    // With a selection, Left and Right only collapse it: over bytes 2 to 5 they land on 2 and 5,
    // without a further step.
    case Motion::Left: move(input.snap(selection.empty() ? previous(input) : selection.start)); break;
    case Motion::Right: move(input.snap(selection.empty() ? next(input) : selection.end)); break;
    case Motion::SelectLeft: extend(input.snap(previous(input))); break;
    case Motion::SelectRight: extend(input.snap(next(input))); break;
    case Motion::WordLeft: move(input.snap(previous_word(input))); break;
    case Motion::WordRight: move(input.snap(next_word(input))); break;
    case Motion::SelectWordLeft: extend(input.snap(previous_word(input))); break;
    case Motion::SelectWordRight: extend(input.snap(next_word(input))); break;
    case Motion::Home: move(input.snap(row_start(input, rows))); break;
    case Motion::End: move(input.snap(row_end(input, rows))); break;
    case Motion::SelectHome: extend(input.snap(row_start(input, rows))); break;
    case Motion::SelectEnd: extend(input.snap(row_end(input, rows))); break;
    case Motion::Top: move(0); break;
    case Motion::Bottom: move(length); break;
    case Motion::SelectTop: extend(0); break;
    case Motion::SelectBottom: extend(length); break;
    case Motion::SelectAll: input.select(0, length); break;
  }
}

// Removing a chip takes two presses: the first selects it and leaves the text alone, the second
// finds a selection, skips the block below and deletes it. Marked text skips the block too, so no
// neighbouring grapheme gets selected during a composition.
Deletion backspace(TextInput& input) {
  if (input.selection().empty() && !input.marked_range()) {
    if (auto chip = input.chip_ending_at(input.cursor())) {
      input.select(chip->start, input.cursor());
      return Deletion::SelectedChip;
    }
    input.select(previous(input), input.cursor());
  }
  input.replace_text_in_range(std::nullopt, "");
  return Deletion::Deleted;
}

Deletion delete_forward(TextInput& input) {
  if (input.selection().empty() && !input.marked_range()) {
    if (auto chip = input.chip_starting_at(input.cursor())) {
      input.select(input.cursor(), chip->end);
      return Deletion::SelectedChip;
    }
    input.select(next(input), input.cursor());
  }
  input.replace_text_in_range(std::nullopt, "");
  return Deletion::Deleted;
}

// Works on the row counts and row height that the last paint stored. With rows of 20 px, a delta
// of -50 moves two rows down and keeps -10, so a further -10 completes a third row.
WheelOutcome scroll_rows(TextInput& input, const gui::ScrollDelta& delta) {
  if (input.row_count <= input.visible_rows || input.row_height <= 0) return WheelOutcome::Ignored;
  input.scroll_remainder += delta.pixels(input.row_height).y;
  const auto rows = static_cast<long long>(input.scroll_remainder / input.row_height);   // toward zero
  if (rows == 0) return WheelOutcome::Taken;
  input.scroll_remainder -= static_cast<float>(rows) * input.row_height;
  // A positive delta pulls the content down, toward the first row.
  const auto last = static_cast<long long>(input.row_count - input.visible_rows);
  // Signed arithmetic lets the result drop below zero before it is clamped; an unsigned one would
  // wrap to a huge row.
  const auto first = std::clamp(static_cast<long long>(input.first_row) - rows, 0LL, last);
  // At either end the whole rows are already spent, so turns against the edge do not pile up and
  // delay the way back.
  if (static_cast<std::size_t>(first) == input.first_row) return WheelOutcome::Taken;
  input.first_row = static_cast<std::size_t>(first);
  return WheelOutcome::Moved;
}

namespace {

// Both segment only the row they look at: `from` is a character boundary, so the clusters of the
// slice are the text's own, and a long file costs no more than its rows.
std::size_t advance_graphemes(const std::string& text, std::size_t from, std::size_t count, std::size_t limit) {
  if (count == 0 || from >= limit) return from;
  const std::vector<std::size_t> ends = grapheme_ends(std::string_view(text).substr(from, limit - from));
  if (ends.empty()) return from;
  // A count beyond the slice stops at its last cluster: column 5 in a row of three clusters gives
  // the row's end.
  return from + ends[std::min(count, ends.size()) - 1];
}

std::size_t count_graphemes(const std::string& text, std::size_t from, std::size_t to) {
  if (from >= to) return 0;
  return grapheme_ends(std::string_view(text).substr(from, to - from)).size();
}

// Moves by one row and keeps the column, counted in graphemes. Returns false, with the selection
// untouched, when there is no row in that direction.
bool vertical(TextInput& input, bool down, bool shift, const std::vector<Row>* rows) {
  const std::string& text = input.content();
  const std::size_t cursor = input.cursor();
  std::size_t current_start = 0, target_start = 0, target_end = 0;
  if (rows && !rows->empty()) {
    // Counts the rows starting at or before the cursor, so the current row is w - 1. With starts
    // 0, 10 and 20 and the cursor at 12, w is 2: down goes to row 2, up to row 0.
    const auto w = static_cast<std::ptrdiff_t>(
        std::count_if(rows->begin(), rows->end(), [&](const Row& r) { return r.start <= cursor; }));
    const std::ptrdiff_t target = down ? w : w - 2;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(rows->size()) || w == 0) return false;
    const Row& row = (*rows)[static_cast<std::size_t>(target)];
    current_start = (*rows)[static_cast<std::size_t>(w - 1)].start;
    target_start = row.start;
    target_end = row_span_end(text, row);
  } else {
    current_start = line_start_before(text, cursor);
    if (down) {
      const std::size_t end = line_end(input);
      if (end == text.size()) return false;
      target_start = end + 1;
      const std::size_t after = text.find('\n', target_start);
      target_end = after == std::string::npos ? text.size() : after;
    } else {
      if (current_start == 0) return false;
      // The byte before this line's start is the line feed that ends the line above.
      target_end = current_start - 1;
      target_start = line_start_before(text, target_end);
    }
  }
  const std::size_t column = count_graphemes(text, current_start, cursor);
  const std::size_t to = input.snap(advance_graphemes(text, target_start, column, target_end));
  input.select(shift ? input.anchor() : to, to);
  return true;
}

}  // namespace

KeyOutcome multiline_key(TextInput& input, const gui::Keystroke& key, const std::vector<Row>* rows, bool fence_open) {
  const gui::Modifiers& m = key.modifiers;
  if (input.auto_grow && key.key == "enter") {
    const bool secondary_only = m.platform && !m.control && !m.alt && !m.shift && !m.function;
    if (secondary_only || !m.any()) {
      // While text is being composed, or just was, Enter belongs to the composition and must not
      // submit.
      if (input.marked_range() || input.just_composed) return KeyOutcome::Consumed;
      // Tested before the fence, so the platform key with Enter submits even inside an open block,
      // where plain Enter adds a line.
      if (secondary_only) return KeyOutcome::SubmittedSecondary;
      if (!fence_open) return KeyOutcome::Submitted;
      input.replace_text_in_range(std::nullopt, "\n");
      return KeyOutcome::Consumed;
    }
  }
  // Shift is left out of this test, so Shift+Enter reaches the line break below and Shift with an
  // arrow extends the selection.
  if (input.marked_range() || m.control || m.alt || m.platform || input.rows == 1) return KeyOutcome::NotHandled;
  if (key.key == "up" || key.key == "down") {
    return vertical(input, key.key == "down", m.shift, input.auto_grow ? rows : nullptr) ? KeyOutcome::Consumed
                                                                                           : KeyOutcome::NotHandled;
  }
  if (key.key == "enter") {
    input.replace_text_in_range(std::nullopt, "\n");
    return KeyOutcome::Consumed;
  }
  return KeyOutcome::NotHandled;
}

}  // namespace tovrin_desktop::text_input
