/*
 * Keeps one highlighting of the input's whole text and hands out the spans of just the rows asked
 * for. Scrolling reuses it, while an edit or a theme switch replaces text, theme flag and lines
 * together, so they stay in step.
 */
#include "text_input/highlight.h"

#include "text_input/code.h"
#include "text_input/model.h"

namespace tovrin_desktop::text_input {

bool is_dark_surface(gui::Rgba surface) { return surface.r < 0.5f; }

std::vector<std::vector<SyntaxSpan>> visible_syntax_spans(TextInput& input, bool dark, std::size_t first_row,
                                                          std::size_t row_count) {
  std::vector<std::vector<SyntaxSpan>> rows(row_count);
  if (!input.highlight) return rows;
  CodeHighlight& highlight = *input.highlight;
  if (!highlight.cache || highlight.cache->dark != dark || highlight.cache->text != input.content()) {
    highlight.cache = CodeHighlightCache{
        .text = input.content(),
        .dark = dark,
        .lines = workspace::diff_view::highlight_code(input.content(), highlight.path, dark),
    };
  }
  const auto& lines = highlight.cache->lines;
  // With ten lines, `first_row` 8 and `row_count` 5, rows 0 and 1 are filled and the other three
  // stay empty.
  for (std::size_t row = 0; row < row_count && first_row + row < lines.size(); ++row) {
    for (const workspace::diff_view::ColorRun& run : lines[first_row + row]) {
      rows[row].push_back({{run.start, run.end}, run.color});
    }
  }
  return rows;
}

}  // namespace tovrin_desktop::text_input
