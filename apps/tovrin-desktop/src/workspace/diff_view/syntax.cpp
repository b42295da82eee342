/*
 * Chooses a syntax for a file path and turns the lexer's tokens into coloured byte ranges per
 * line. `syntax_for_path` reduces a path to an extension and a name and looks both up, then tries
 * the fallback tables. A `LineHighlighter` adds theme colours to the tokens and carries the
 * lexer's state from line to line, so it serves one text, read from top to bottom.
 * `highlight_code` does all this for a whole text, while `syntax_colors` takes one line and adapts
 * the colours to a diff's background through the palette.
 */
#include "workspace/diff_view/syntax.h"

#include "workspace/diff_view/languages.h"
#include "workspace/diff_view/lexer.h"

#include "theme.h"

#include <algorithm>
#include <string>

namespace tovrin_desktop::workspace::diff_view {
namespace {

using gui::rgb;

// The published colours of the light "InspiredGitHub" and the dark "base16-ocean.dark" colour
// schemes, by the scope each token class stands for.
constexpr SyntaxTheme light_theme{light_theme_name,
                                  {
                                      rgb(0x323232),  // Plain: foreground
                                      rgb(0x969896),  // Comment
                                      rgb(0x183691),  // String
                                      rgb(0x0086B3),  // Escape: constant.character
                                      rgb(0x0086B3),  // Number
                                      rgb(0x0086B3),  // Constant: constant.language
                                      rgb(0xA71D5D),  // Keyword
                                      rgb(0xA71D5D),  // Type: storage.type
                                      rgb(0x795DA3),  // Function: entity.name.function
                                      rgb(0x63A35C),  // Tag: entity.name.tag
                                      rgb(0x795DA3),  // Attribute: entity.other.attribute-name
                                      rgb(0x63A35C),  // Key: entity.name.tag, as YAML keys are
                                      rgb(0x323232),  // Heading: markup.heading (bold only)
                                      rgb(0x323232),  // Variable
                                      rgb(0x55A532),  // Inserted
                                      rgb(0xBD2C00),  // Deleted
                                      rgb(0x969896),  // Meta: meta.diff.header, meta.diff.range
                                      rgb(0x4183C4),  // Link: meta.link
                                      rgb(0xED6A43),  // List: markup.list
                                      rgb(0x323232),  // Code: markup.raw
                                      rgb(0x323232),  // Emphasis: markup.bold (bold only)
                                      rgb(0x323232),  // Quote: no rule of its own
                                  }};
// The entries have no names, only positions, in the same class order as the light table. A class
// added or moved has to change at the same place in both.
constexpr SyntaxTheme dark_theme{dark_theme_name,
                                 {
                                     rgb(0xC0C5CE),  // Plain
                                     rgb(0x65737E),  // Comment
                                     rgb(0xA3BE8C),  // String
                                     rgb(0x96B5B4),  // Escape: constant.character.escape
                                     rgb(0xD08770),  // Number
                                     rgb(0xD08770),  // Constant
                                     rgb(0xB48EAD),  // Keyword
                                     rgb(0xB48EAD),  // Type: storage
                                     rgb(0x8FA1B3),  // Function
                                     rgb(0xBF616A),  // Tag
                                     rgb(0xD08770),  // Attribute
                                     rgb(0xBF616A),  // Key: entity.name.tag
                                     rgb(0x8FA1B3),  // Heading: entity.name.section
                                     rgb(0xBF616A),  // Variable
                                     rgb(0xA3BE8C),  // Inserted
                                     rgb(0xBF616A),  // Deleted
                                     rgb(0xC0C5CE),  // Meta: no rule of its own
                                     rgb(0xD08770),  // Link: meta.link
                                     rgb(0xBF616A),  // List
                                     rgb(0xA3BE8C),  // Code: markup.raw.inline
                                     rgb(0xEBCB8B),  // Emphasis: markup.bold
                                     rgb(0xD08770),  // Quote
                                 }};

// Returns a copy because the views passed in can't be changed in place; callers must keep it alive
// while they use views of it.
std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

// Names the syntax set does not register, and the registered name they are coloured as.
std::string_view fallback_for_extension(std::string_view extension) {
  // The right-hand names are looked up once by `find_syntax` and not sent through this table
  // again, so each has to be a registered one.
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"ts", "js"},    {"mts", "js"},     {"cts", "js"},   {"tsx", "js"},    {"jsx", "js"},  {"mjs", "js"},
      {"cjs", "js"},   {"vue", "html"},   {"svelte", "html"}, {"astro", "html"}, {"yml", "yaml"}, {"mdx", "md"},
      {"toml", "ini"}, {"scss", "css"},   {"sass", "css"}, {"less", "css"},  {"jsonl", "json"}, {"jsonc", "json"},
  };
  for (const auto& [from, to] : table) {
    if (extension == from) return to;
  }
  // An empty result means "no fallback"; `find_syntax` turns it into no syntax.
  return {};
}

// Expects a name already in lower case, so "Dockerfile" arrives as "dockerfile". The prefix tests
// include the dot, which lets ".env.local" through but not ".envrc".
std::string_view fallback_for_name(std::string_view name) {
  if (name == ".env" || name.starts_with(".env.")) return "sh";
  if (name == "dockerfile" || name.starts_with("dockerfile.")) return "sh";
  if (name == "containerfile" || name == ".gitignore" || name == ".gitattributes" || name == ".editorconfig") return "sh";
  if (name == "cargo.lock" || name == "flake.lock") return "ini";
  return {};
}

}  // namespace

// The pointer refers to one of the two constants above and stays valid for the whole run; an
// unknown name gives null, which callers have to handle.
const SyntaxTheme* find_theme(std::string_view name) {
  if (name == light_theme.name) return &light_theme;
  if (name == dark_theme.name) return &dark_theme;
  return nullptr;
}

const SyntaxTheme& theme_for(bool dark) { return dark ? dark_theme : light_theme; }

std::string_view Syntax::name() const { return rules_->name; }

std::optional<Syntax> find_syntax(std::string_view token) {
  // Files without an extension and names without a fallback arrive here as empty text, so this is
  // their regular way to "no syntax".
  if (token.empty()) return std::nullopt;
  for (const SyntaxRules& rules : syntax_rules()) {
    // The match is exact, so callers pass lower case. If two rule sets list the same token, the
    // earlier one wins.
    if (std::find(rules.extensions.begin(), rules.extensions.end(), token) != rules.extensions.end()) return Syntax(rules);
  }
  return std::nullopt;
}

std::optional<Syntax> syntax_for_path(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  // The trailing slashes are gone by now, so "src/main.cpp/" still gives "main.cpp".
  const std::size_t slash = path.rfind('/');
  const std::string_view file_name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // As paths count them: a name that begins with its only dot (".env") has no extension.
  std::string_view extension_text;
  if (file_name != "." && file_name != "..") {
    const std::size_t dot = file_name.rfind('.');
    // The last dot counts: "a.tar.gz" has the extension "gz". "name." has an empty one and is then
    // looked up by its full name.
    if (dot != std::string_view::npos && dot > 0) extension_text = file_name.substr(dot + 1);
  }
  const std::string extension = ascii_lowered(extension_text);
  const std::string name = file_name == "." || file_name == ".." || file_name == "/" ? std::string() : ascii_lowered(file_name);

  // From the most to the least specific: registered extension, registered full name, then the two
  // fallback tables. A syntax registered later for an extension such as "ts" therefore takes over
  // from its fallback without a change here.
  if (auto syntax = find_syntax(extension)) return syntax;
  if (auto syntax = find_syntax(name)) return syntax;
  std::string_view fallback = fallback_for_extension(extension);
  if (fallback.empty()) fallback = fallback_for_name(name);
  return find_syntax(fallback);
}

// Only the theme's address is kept, so the theme must outlive the highlighter; those from
// `theme_for` and `find_theme` do.
LineHighlighter::LineHighlighter(Syntax syntax, const SyntaxTheme& theme) : rules_(syntax.rules_), theme_(&theme) {}

std::vector<Piece> LineHighlighter::highlight_line(std::string_view line) {
  std::vector<Piece> pieces;
  // `state_` is read and updated by this call, so a line passed twice or out of order changes the
  // colours of the lines after it. The pieces cover the whole line, its line feed included.
  for (const Token& token : lex_line(*rules_, state_, line)) pieces.push_back({token.length, token.token, theme_->color(token.token)});
  return pieces;
}

namespace {

// Pieces as runs over [0, limit): empty cuts dropped.
template <class Colour>
std::vector<ColorRun> runs_of(const std::vector<Piece>& pieces, std::size_t limit, Colour colour) {
  // Turns lengths into offsets: pieces of 3 and 4 bytes with a limit of 6 give [0, 3) and [3, 6).
  // A piece that lies wholly past the limit, such as a lone line feed, comes out empty and is
  // dropped.
  std::vector<ColorRun> runs;
  std::size_t offset = 0;
  for (const Piece& piece : pieces) {
    const std::size_t start = std::min(offset, limit);
    const std::size_t end = std::min(offset + piece.length, limit);
    if (start < end) runs.push_back({start, end, colour(piece.color)});
    offset += piece.length;
  }
  return runs;
}

}  // namespace

std::vector<ColorRun> syntax_colors(std::string_view text, LineHighlighter& highlighter, const theme::Palette& palette) {
  const std::vector<Piece> pieces = highlighter.highlight_line(text);
  // Leaves out the last byte, so `text` has to end with its line feed or its last character gets
  // no colour. The test for empty text is needed because 0 - 1 would wrap around to a huge limit.
  const std::size_t limit = text.empty() ? 0 : text.size() - 1;
  return runs_of(pieces, limit, [&](gui::Rgba color) {
    // Alpha is set to 1, so only the theme's hue reaches the palette's contrast step.
    return palette.readable_on_diff({color.r, color.g, color.b, 1.0f});
  });
}

std::vector<std::vector<ColorRun>> highlight_code(std::string_view text, std::string_view path, bool dark) {
  const std::optional<Syntax> syntax = syntax_for_path(path);
  // An unknown syntax gives no lines at all, which callers can tell from known text: even an empty
  // text yields one entry.
  if (!syntax) return {};
  LineHighlighter highlighter(*syntax, theme_for(dark));
  std::vector<std::vector<ColorRun>> lines;
  std::string last_line;
  for (std::size_t start = 0;;) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed;
    const std::size_t length = end - start;
    // Lines over the limits still get an empty entry, so an index in the result remains the line's
    // number. The highlighter doesn't see them, and the state from before such a line goes on to
    // the next one it gets.
    if (lines.size() >= max_highlighted_lines || length > max_highlighted_line_bytes) {
      lines.emplace_back();
    } else if (feed != std::string_view::npos) {
      // The text's own line feed closes the line, so no copy is needed.
      lines.push_back(runs_of(highlighter.highlight_line(text.substr(start, length + 1)), length, [](gui::Rgba c) { return c; }));
    } else {
      last_line.assign(text.substr(start, length));
      // The lexer gives up an unclosed single-line string only on a pass over bytes after the
      // opening quote, so the last line gets a line feed too. `length` doesn't count it, which
      // keeps the runs within the caller's text. They hold offsets and colours, so reusing the
      // buffer is fine.
      last_line.push_back('\n');
      lines.push_back(runs_of(highlighter.highlight_line(last_line), length, [](gui::Rgba c) { return c; }));
    }
    // The test comes after the line is handled, so text that ends in a line feed has one more,
    // empty line: "a\n" gives two entries.
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

}  // namespace tovrin_desktop::workspace::diff_view
