#pragma once

// Cursor movement and editing on the text input's record: the actions the key bindings dispatch,
// and the keys the input handles itself (Enter, Up, Down).

#include "text_input/model.h"

#include "tovrin-gui/input.h"

#include <string_view>

namespace tovrin_desktop::text_input {

// A visual row of an auto-growing input: [start, end) never holds the line feed ending its line.
struct Row {
  std::size_t start = 0;
  std::size_t end = 0;
  bool soft_wrap = false;
};

enum class Motion : unsigned char {
  Left, Right, SelectLeft, SelectRight, WordLeft, WordRight, SelectWordLeft, SelectWordRight, Home, End, SelectHome,
  SelectEnd, Top, Bottom, SelectTop, SelectBottom, SelectAll,
};

// Positions the motions move to.
std::size_t previous(const TextInput& input);
std::size_t next(const TextInput& input);
std::size_t previous_word(const TextInput& input);
std::size_t next_word(const TextInput& input);
std::size_t line_end(const TextInput& input);
std::size_t row_start(const TextInput& input, const std::vector<Row>* rows);
std::size_t row_end(const TextInput& input, const std::vector<Row>* rows);

// `rows`: the visual rows when the input auto-grows and they are current, else null.
void apply(TextInput& input, Motion motion, const std::vector<Row>* rows = nullptr);
// What a deletion did: with a chip beside the cursor the first press only selects the chip.
enum class Deletion : unsigned char { Deleted, SelectedChip };
Deletion backspace(TextInput& input);
Deletion delete_forward(TextInput& input);

// What a wheel turn did to a multi-row field. `Ignored` when all its rows fit (the views around
// it may scroll); otherwise the wheel is taken, and `Moved` when `first_row` changed.
enum class WheelOutcome : unsigned char { Ignored, Taken, Moved };
WheelOutcome scroll_rows(TextInput& input, const gui::ScrollDelta& delta);

// What the input's own key handler did with a key.
enum class KeyOutcome : unsigned char { NotHandled, Consumed, Submitted, SubmittedSecondary };
// Enter, Up and Down; `fence_open` tells whether the cursor lies in an unclosed fenced code block.
KeyOutcome multiline_key(TextInput& input, const gui::Keystroke& key, const std::vector<Row>* rows, bool fence_open);

}  // namespace tovrin_desktop::text_input
