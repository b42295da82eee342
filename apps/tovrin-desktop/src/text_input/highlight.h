#pragma once

// Syntax colours of the code editor's input: the file's path, and the highlighting of the input's
// text for one theme, kept until the text or the theme changes. UI thread only.

#include "workspace/diff_view/syntax.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::text_input {

class TextInput;
struct SyntaxSpan;  // code.h

struct CodeHighlightCache {
  std::string text;
  bool dark = false;
  std::vector<std::vector<workspace::diff_view::ColorRun>> lines;  // per line, relative to its start
};

struct CodeHighlight {
  std::string path;  // its name and extension pick the syntax
  std::optional<CodeHighlightCache> cache = std::nullopt;
};

// Whether paint draws on a dark surface: its red channel is below one half.
bool is_dark_surface(gui::Rgba surface);

// For each of `row_count` rows from `first_row`, its syntax spans (none when the input has no
// `highlight`, or past the highlighted lines). Highlights again only when the input's text or
// `dark` differs from the cache's. The editor does not wrap, so rows are lines.
std::vector<std::vector<SyntaxSpan>> visible_syntax_spans(TextInput& input, bool dark, std::size_t first_row,
                                                          std::size_t row_count);

}  // namespace tovrin_desktop::text_input
