#pragma once

// Syntax colouring of code: the syntax a file path picks, a line highlighter that carries its
// state from line to line, and the colour runs a diff row or a code editor draws with.
//
// The syntax set's word tables are built once per process on first use (under the one-time
// guard of a function-local static) and only read afterwards; the syntaxes' rules and the two
// themes are constants. So `syntax_for_path` and `syntax_colors` may run on any thread. A
// `LineHighlighter` belongs to one highlighting pass on one thread. Nothing here fails: an
// unknown file has no syntax, and a highlighter always gives pieces. Each line costs time
// linear in its length.

#include "tovrin-gui/geometry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin_desktop::theme {
class Palette;
}

namespace tovrin_desktop::workspace::diff_view {

// What a piece of code is; a theme gives each class its colour.
enum class TokenClass : std::uint8_t {
  Plain,
  Comment,
  String,
  Escape,     // an escape sequence or a character entity inside text
  Number,
  Constant,   // true, null, a colour literal
  Keyword,
  Type,       // built-in types and storage words
  Function,   // a defined name: a make target, a function after its keyword
  Tag,        // a markup element name
  Attribute,  // a markup attribute, a selector's class or id
  Key,        // a key of a mapping: YAML, INI, TOML, JSON, CSS properties
  Heading,    // a Markdown heading, an INI section
  Variable,   // $name in shells and makefiles, an assigned name
  Inserted,
  Deleted,
  Meta,       // diff headers and hunk ranges
  Link,
  List,       // a list marker
  Code,       // Markdown code
  Emphasis,
  Quote,
};
inline constexpr std::size_t token_class_count = static_cast<std::size_t>(TokenClass::Quote) + 1;

// One colour table of the theme set.
struct SyntaxTheme {
  std::string_view name;
  std::array<gui::Rgba, token_class_count> colors;
  gui::Rgba color(TokenClass token) const { return colors[static_cast<std::size_t>(token)]; }
};
inline constexpr std::string_view light_theme_name = "diff-light";
inline constexpr std::string_view dark_theme_name = "diff-dark";
// The theme of the given name from the shared set; none for a name it does not hold.
const SyntaxTheme* find_theme(std::string_view name);
// "diff-dark" when `dark`, else "diff-light".
const SyntaxTheme& theme_for(bool dark);

struct SyntaxRules;  // a syntax's lexical table, private to the highlighter

// A syntax of the shared set: a cheap handle, valid for the whole process.
class Syntax {
 public:
  std::string_view name() const;
  bool operator==(const Syntax&) const = default;

 private:
  explicit Syntax(const SyntaxRules& rules) : rules_(&rules) {}
  const SyntaxRules* rules_;
  friend class LineHighlighter;
  friend std::optional<Syntax> find_syntax(std::string_view token);
};

// The syntax registered for an extension or a whole file name (lower case, no dot).
std::optional<Syntax> find_syntax(std::string_view token);
// The syntax for a file: by its extension, by its whole name, then by the fallback table.
std::optional<Syntax> syntax_for_path(std::string_view path);

// One highlighted piece of a line: consecutive pieces cover the line, line feed included.
struct Piece {
  std::size_t length = 0;
  TokenClass token = TokenClass::Plain;
  gui::Rgba color;
  bool operator==(const Piece&) const = default;
};

// The parse state of one text, fed its lines in order (each with its line feed). Block comments,
// multi-line strings, open tags and fenced code carry over to the next line.
class LineHighlighter {
 public:
  LineHighlighter(Syntax syntax, const SyntaxTheme& theme);
  std::vector<Piece> highlight_line(std::string_view line);

  struct State {
    std::uint8_t mode = 0;
    std::uint8_t which = 0;
    std::uint16_t depth = 0;
    std::uint16_t braces = 0;
    std::array<char, 20> closer{};  // what closes an open raw string, R"x( … )x" or r#" … "#
    std::uint8_t closer_length = 0;
  };

 private:
  const SyntaxRules* rules_;
  const SyntaxTheme* theme_;
  State state_;
};

// A half-open byte range into a line, and its colour.
struct ColorRun {
  std::size_t start = 0;
  std::size_t end = 0;
  gui::Rgba color;
  bool operator==(const ColorRun&) const = default;
};

// The runs of one line (given with its closing line feed, which no run covers), each colour made
// readable on the palette's main, added-line and removed-line backgrounds.
std::vector<ColorRun> syntax_colors(std::string_view text, LineHighlighter& highlighter, const theme::Palette& palette);

// Lines over this many bytes are never coloured, and `highlight_code` colours at most this many
// lines, so a large pasted text cannot stall painting.
inline constexpr std::size_t max_highlighted_line_bytes = 4096;
inline constexpr std::size_t max_highlighted_lines = 5000;

// One list of runs per line of `text` (a trailing line feed gives a last, empty, entry), in the
// theme's own colours; no lines at all when the path has no syntax.
std::vector<std::vector<ColorRun>> highlight_code(std::string_view text, std::string_view path, bool dark);

}  // namespace tovrin_desktop::workspace::diff_view
