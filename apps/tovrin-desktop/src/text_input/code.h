#pragma once

// Code written with backticks: fenced blocks between fence lines and inline spans, and the runs a
// row of the text input is drawn with (chips, inline code, syntax colours, marked-text underline).

#include "text_input/model.h"

#include "tovrin-gui/geometry.h"
#include "tovrin-gui/text_system.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tovrin_desktop::text_input {

struct Code {
  std::size_t start = 0;
  std::size_t end = 0;
  bool block = false;
  bool open = false;
  bool operator==(const Code&) const = default;
};

// Every code range of the text, in text order.
std::vector<Code> find_code(std::string_view text);
// Whether a fenced block holds `offset` (an open block holds its end too).
bool in_fenced_block(const std::vector<Code>& code, std::size_t offset);
// The fenced block holding `offset`, by the same test.
std::optional<Code> fenced_block(const std::vector<Code>& code, std::size_t offset);
// The font with its family replaced by the code face.
gui::Font code_font(gui::Font font);

struct RunColors {
  gui::Rgba base, chip, selected_chip, inline_code;
};
struct SyntaxSpan {
  Range range;   // relative to the row's start
  gui::Rgba color;
};
// The runs of the row [row_start, row_end), covering it exactly.
std::vector<gui::TextRun> styled_runs(std::size_t row_start, std::size_t row_end, const gui::Font& font,
                                      const RunColors& colors, std::optional<Range> marked, const std::vector<Range>& chips,
                                      std::optional<Range> selected_chip, const std::vector<Code>& inline_code,
                                      const std::vector<SyntaxSpan>& syntax);

}  // namespace tovrin_desktop::text_input
