#pragma once

// The lexers behind `LineHighlighter` (private to the highlighter).

#include "workspace/diff_view/languages.h"

#include <vector>

namespace tovrin_desktop::workspace::diff_view {

struct Token {
  std::size_t length = 0;
  TokenClass token = TokenClass::Plain;
  bool operator==(const Token&) const = default;
};

// Splits one line (normally with its line feed) into classed tokens covering it, neighbours of one
// class merged, and leaves in `state` what the next line starts inside. One pass over the line:
// every forward search starts past the last one or is remembered.
std::vector<Token> lex_line(const SyntaxRules& rules, LineHighlighter::State& state, std::string_view line);

}  // namespace tovrin_desktop::workspace::diff_view
