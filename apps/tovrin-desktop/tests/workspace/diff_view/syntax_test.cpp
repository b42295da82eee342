/*
 * Checks how source text gets its colours, from choosing a syntax by path to the colour runs of
 * whole texts. syntax_for_path() picks the syntax, a LineHighlighter is then fed the lines in
 * order and carries open comments and strings from one to the next, and syntax_colors() turns a
 * line's pieces into runs that stay readable on a palette. highlight_code() does the work for a
 * whole text with the theme's own colours and within limits on line length and line count. Offsets
 * and lengths count bytes throughout.
 */
#include "workspace/diff_view/syntax.h"

#include "theme.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace tovrin_desktop::workspace::diff_view {
namespace {

// The rows pin down which rule wins. An extension is matched in any case, as in "tool.Py";
// "build/Dockerfile.dev" is found by its name although "dev" is no known extension; "Cargo.lock"
// is INI while "package.lock" has no syntax, so "lock" alone decides nothing.
TEST(SyntaxForPath, LooksUpExtensionThenNameThenFallback) {
  const struct {
    const char* path;
    const char* syntax;  // empty: no syntax
  } cases[] = {
      {"src/main.cc", "C++"},
      {"lib/x.c", "C"},
      {"tool.Py", "Python"},
      {"App.TSX", "JavaScript"},  // lower-cased, then no syntax claims tsx: "js"
      {"web/index.mjs", "JavaScript"},
      {"README.MD", "Markdown"},
      {"docs/page.mdx", "Markdown"},
      {".github/ci.yml", "YAML"},
      {"Cargo.toml", "INI"},
      {"styles.scss", "CSS"},
      {"events.jsonl", "JSON"},
      {"Page.vue", "HTML"},
      {"Dockerfile", "Shell"},
      {"DOCKERFILE", "Shell"},
      {"build/Dockerfile.dev", "Shell"},
      {"Containerfile", "Shell"},
      {".env", "Shell"},
      {"app/.env.local", "Shell"},
      {".gitignore", "Shell"},
      {"Cargo.lock", "INI"},
      {"nix/flake.lock", "INI"},
      {"Makefile", "Makefile"},  // registered by file name, found without an extension
      {"sub/GNUmakefile", "Makefile"},
      {"rules.mk", "Makefile"},
      {".bashrc", "Shell"},
      {"schema.SQL", "SQL"},
      {"fix.patch", "Diff"},
      {"CMakeLists.txt", "CMake"},
      {"App/View.swift", "Swift"},
      {"build.gradle.kts", "Kotlin"},
      {"Brewfile", "Ruby"},
      {"init.lua", "Lua"},
      {"cmake/TovrinTargets.cmake", "CMake"},
      {"notes.txt", ""},
      {"icon.svg", "XML"},
      {"LICENSE", ""},
      {"notes", ""},
      {"data.unknownext", ""},
      {"a.env", ""},        // ".env" rows match file names, not extensions
      {"package.lock", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto syntax = syntax_for_path(c.path);
    // The expected name is a C string, so it is wrapped in a string_view to test for emptiness by
    // content and not by pointer.
    if (std::string_view(c.syntax).empty()) {
      // The streamed name is evaluated only when the expectation fails, which is when there is a
      // syntax to ask for its name.
      EXPECT_FALSE(syntax.has_value()) << syntax->name();
    } else {
      ASSERT_TRUE(syntax.has_value());
      EXPECT_EQ(syntax->name(), c.syntax);
    }
  }
}

// The class of every byte of `line`, as one pass of a highlighter sees it.
std::vector<TokenClass> byte_classes(const std::vector<Piece>& pieces) {
  // Repeats each piece's class once per byte, so that the index into the result is a byte offset
  // in the line: pieces of 3 and 1 bytes become four entries.
  std::vector<TokenClass> classes;
  for (const Piece& piece : pieces) classes.insert(classes.end(), piece.length, piece.token);
  return classes;
}

// Every byte of the fragment must have the class. As the first occurrence counts, "x" in "int x =
// 0x1F;" means the variable at offset 4 and not the letter within the number.
struct Expect {
  std::size_t line;
  const char* fragment;  // its first occurrence in that line
  TokenClass token;
};

// One text for one highlighter. The lines are written without their line feeds, which the test
// adds when it feeds them.
struct ClassCase {
  const char* name;
  const char* path;
  std::vector<std::string> lines;
  std::vector<Expect> expects;
};

TEST(LineHighlighter, ClassesTokensAndCarriesStateAcrossLines) {
  using enum TokenClass;
  const ClassCase cases[] = {
      {"c++ words, numbers and comments", "a.cc", {"int x = 0x1F; // note", "y = 0x1e+5 - 1.5e-3 + 1'000;"},
       {{0, "int", Type}, {0, "x", Plain}, {0, "0x1F", Number}, {0, "// note", Comment}, {1, "0x1e", Number},
        {1, "+", Plain}, {1, "1.5e-3", Number}, {1, "1'000", Number}}},
      {"c++ escapes inside strings", "a.cc", {R"(auto s = "a\n\"b";)"},
       {{0, "auto", Type}, {0, "\"a", String}, {0, "\\n", Escape}, {0, "\\\"", Escape}, {0, "b\"", String}}},
      {"c++ directive", "a.h", {"#include <vector>", "#define N 4"},
       {{0, "#include", Keyword}, {0, "<vector>", String}, {1, "#define", Keyword}, {1, "4", Number}}},
      {"a block comment spanning lines", "a.c", {"int a; /* one", "two", "three */ return a;"},
       {{0, "int", Type}, {0, "/* one", Comment}, {1, "two", Comment}, {2, "three */", Comment},
        {2, "return", Keyword}}},
      {"a string continued by a backslash", "a.c", {"char *s = \"one\\", "two\"; int"},
       {{0, "\"one", String}, {1, "two\"", String}, {1, "int", Type}}},
      {"rust lifetimes are no character literals", "lib.rs", {"fn run<'a>(x: &'a str) -> char { 'x' }"},
       {{0, "fn", Keyword}, {0, "run", Function}, {0, "'a>", Plain}, {0, "str", Type}, {0, "'x'", String}}},
      {"raw strings close only with their own closing text", "a.cc", {"auto j = R\"x(a \"q\" )\" \\n", ")x\"; int n;"},
       {{0, "R\"x(a \"q\" )\" \\n", String}, {1, ")x\"", String}, {1, "int", Type}}},
      {"rust raw strings", "lib.rs", {"let s = r#\"a \"b\"", "c\"#; let"},
       {{0, "r#\"a \"b\"", String}, {1, "c\"#", String}, {1, "let", Keyword}}},
      {"rust nests block comments", "lib.rs", {"/* a /* b */ c */ d"}, {{0, "c */", Comment}, {0, "d", Plain}}},
      {"python triple-quoted strings span lines", "a.py", {"s = \"\"\"one", "two # not a comment", "\"\"\"  # end"},
       {{0, "\"\"\"one", String}, {1, "two # not a comment", String}, {2, "\"\"\"", String}, {2, "# end", Comment}}},
      {"python definitions", "a.py", {"def run(self):", "    return None"},
       {{0, "def", Keyword}, {0, "run", Function}, {0, "self", Constant}, {1, "None", Constant}}},
      {"go raw strings span lines", "main.go", {"x := `a\\n", "b` + 1"},
       {{0, "`a\\n", String}, {1, "b`", String}, {1, "1", Number}}},
      {"javascript templates", "a.ts", {"const t = `x ${y}`;"}, {{0, "const", Keyword}, {0, "`x ${y}`", String}}},
      {"json keys and values", "a.json", {R"({"name": "tovrin", "n": -1.5e3, "ok": true})"},
       {{0, "\"name\"", Key}, {0, "\"tovrin\"", String}, {0, "1.5e3", Number}, {0, "true", Constant}}},
      {"yaml keys, comments and values", "ci.yml", {"- name: build  # step", "  url: http://a/#b", "  on: yes"},
       {{0, "name", Key}, {0, "build", Plain}, {0, "# step", Comment}, {1, "url", Key}, {1, "http://a/#b", Plain},
        {2, "on", Key}, {2, "yes", Constant}}},
      {"yaml block scalars hold their indented lines", "ci.yml", {"run: |", "  echo a: b # c", "", "  x", "next: 1"},
       {{1, "echo a: b # c", String}, {3, "x", String}, {4, "next", Key}, {4, "1", Number}}},
      {"toml sections and keys", "Cargo.toml", {"[package]", "name = \"tovrin\"", "[[bin]]", "# c"},
       {{0, "[package]", Heading}, {1, "name", Key}, {1, "\"tovrin\"", String}, {2, "[[bin]]", Heading},
        {3, "# c", Comment}}},
      {"shell variables and comments", "run.sh", {"export PATH=\"$HOME/bin\"  # x", "echo $1 ${name} a#b"},
       {{0, "export", Keyword}, {0, "PATH", Variable}, {0, "\"$HOME/bin\"", String}, {0, "# x", Comment},
        {1, "$1", Variable}, {1, "${name}", Variable}, {1, "a#b", Plain}}},
      {"makefile targets, variables and recipes", "Makefile", {"CC := gcc", "all: build", "\t$(CC) -o x $@", "ifeq ($(A),1)"},
       {{0, "CC", Variable}, {1, "all", Function}, {2, "$(CC)", Variable}, {2, "$@", Variable}, {3, "ifeq", Keyword}}},
      {"cmake bracket comments, words in any case and variables", "CMakeLists.txt",
       {"#[[ a", "b ]] IF(ON) # c", "set(X \"${Y}\") ${Z}"},
       {{0, "#[[ a", Comment}, {1, "b ]]", Comment}, {1, "IF", Keyword}, {1, "ON", Constant}, {1, "# c", Comment},
        {2, "\"${Y}\"", String}, {2, "${Z}", Variable}}},
      {"swift multi-line strings and definitions", "a.swift", {"func greet() -> String {", "  let s = \"\"\"", "  hi", "  \"\"\" // done"},
       {{0, "func", Keyword}, {0, "greet", Function}, {0, "String", Type}, {2, "hi", String}, {3, "// done", Comment}}},
      {"lua block comments and long strings", "init.lua", {"--[[ a", "b ]] local s = [[x", "y]] -- c"},
       {{0, "--[[ a", Comment}, {1, "b ]]", Comment}, {1, "local", Keyword}, {1, "[[x", String}, {2, "y]]", String},
        {2, "-- c", Comment}}},
      {"ruby definitions and predicates", "Rakefile", {"def ready?(x) # check", "  x.empty? ? nil : x end"},
       {{0, "def", Keyword}, {0, "ready?", Function}, {0, "# check", Comment}, {1, "nil", Constant}, {1, "end", Keyword}}},
      {"sql ignores case", "q.sql", {"SELECT id FROM t WHERE n = 'it''s' -- c"},
       {{0, "SELECT", Keyword}, {0, "FROM", Keyword}, {0, "'it''s'", String}, {0, "-- c", Comment}}},
      {"html elements, attributes and entities", "a.html", {"<a href=\"x\" hidden>T &amp; U</a>"},
       {{0, "a", Tag}, {0, "href", Attribute}, {0, "\"x\"", String}, {0, "hidden", Attribute}, {0, "T", Plain},
        {0, "&amp;", Escape}, {0, "</", Plain}}},
      {"script and style content is no markup", "a.html", {"<script type=\"x\">if (a<b) {", "}</SCRIPT><b>x</b>", "<style>p<q</style>"},
       {{0, "type", Attribute}, {0, "if (a<b) {", Plain}, {1, "}", Plain}, {1, "SCRIPT", Tag}, {1, "b", Tag},
        {2, "style", Tag}, {2, "p<q", Plain}}},
      {"markup comments and attribute values span lines", "a.xml", {"<!-- a", "b --><x y=\"1", "2\">z</x>"},
       {{0, "<!-- a", Comment}, {1, "b -->", Comment}, {1, "x", Tag}, {1, "\"1", String}, {2, "2\"", String},
        {2, "z", Plain}}},
      {"css selectors and properties", "a.css", {"a:hover, .note { color: #fff;", "  margin: 0 2px; } /* c */"},
       {{0, "a", Tag}, {0, ":hover", Attribute}, {0, ".note", Attribute}, {0, "color", Key}, {0, "#fff", Constant},
        {1, "margin", Key}, {1, "2px", Number}, {1, "/* c */", Comment}}},
      {"markdown blocks and inline code", "a.md", {"# Title", "- item `code` [link](http://x) **b**", "```", "int x;", "```", "after"},
       {{0, "# Title", Heading}, {1, "-", List}, {1, "item", Plain}, {1, "`code`", Code}, {1, "[link](http://x)", Link},
        {1, "**b**", Emphasis}, {3, "int x;", Code}, {4, "```", Code}, {5, "after", Plain}}},
      {"diff lines", "a.diff", {"--- a/x", "@@ -1 +1 @@", "+new", "-old", " same"},
       {{0, "--- a/x", Meta}, {1, "@@ -1 +1 @@", Meta}, {2, "+new", Inserted}, {3, "-old", Deleted}, {4, "same", Plain}}},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto syntax = syntax_for_path(c.path);
    ASSERT_TRUE(syntax.has_value());
    // One highlighter serves all lines of a case, as its state links them, and a new one is made
    // for the next case so that an unclosed comment or string cannot leak into it.
    LineHighlighter highlighter(*syntax, theme_for(false));
    // Indexed by line and then by byte; the last entry of a line belongs to its line feed.
    std::vector<std::vector<TokenClass>> classes;
    for (const std::string& line : c.lines) {
      const std::string fed = line + "\n";
      const std::vector<Piece> pieces = highlighter.highlight_line(fed);
      // The pieces cover the line, line feed included, and carry the theme's colour of their class.
      EXPECT_EQ(std::accumulate(pieces.begin(), pieces.end(), std::size_t{0},
                                [](std::size_t sum, const Piece& piece) { return sum + piece.length; }),
                fed.size());
      // The highlighter was given this same theme, so a piece's colour has to be the theme's
      // colour for its class, without any adjustment for contrast.
      for (const Piece& piece : pieces) EXPECT_EQ(piece.color, theme_for(false).color(piece.token));
      classes.push_back(byte_classes(pieces));
    }
    for (const Expect& expect : c.expects) {
      SCOPED_TRACE(expect.fragment);
      const std::size_t at = c.lines[expect.line].find(expect.fragment);
      // Stops on a fragment that is not in its line, since npos would make the loop below start at
      // a meaningless offset.
      ASSERT_NE(at, std::string::npos);
      for (std::size_t offset = at; offset < at + std::string_view(expect.fragment).size(); ++offset) {
        EXPECT_EQ(classes[expect.line][offset], expect.token) << "at byte " << offset;
      }
    }
  }
}

TEST(LineHighlighter, NeverSplitsACharacter) {
  // Holds characters of three and four bytes in a string and a comment. The backslash stands right
  // before a three-byte character, so an escape that took just one byte after it would end inside
  // that character.
  const std::string line = "let s = \"한\\국\"; // 주석 🙂\n";
  LineHighlighter highlighter(*syntax_for_path("a.rs"), theme_for(true));
  std::size_t offset = 0;
  for (const Piece& piece : highlighter.highlight_line(line)) {
    offset += piece.length;
    // A boundary is never a UTF-8 continuation byte.
    if (offset < line.size()) {
      // UTF-8 continuation bytes have 10 as their top two bits, which the mask 0xC0 picks out. For
      // "한", bytes ED 95 9C, a boundary before ED passes (0xC0) and one before 95 fails (0x80).
      // The end of the line has no byte to look at and is left out.
      EXPECT_NE(static_cast<unsigned char>(line[offset]) & 0xC0, 0x80) << "at " << offset;
    }
  }
}

TEST(SyntaxColors, CutsBeforeTheLineFeedAndStaysReadable) {
  const theme::Palette palette = theme::Palette::light();
  const struct {
    const char* text;
    std::size_t covered;  // runs end here at the latest
  } cases[] = {{"int x; // c\n", 11}, {"\n", 0}, {"x\r\n", 2}};
  // The runs have to reach `covered` exactly. "int x; // c" is 11 bytes without its line feed, and
  // in "x\r\n" the carriage return still counts, which gives 2. A line with nothing but a line
  // feed has no runs at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LineHighlighter highlighter(*syntax_for_path("a.cc"), theme_for(false));
    const std::vector<ColorRun> runs = syntax_colors(c.text, highlighter, palette);
    if (c.covered == 0) {
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().start, 0u);
    EXPECT_EQ(runs.back().end, c.covered);
    // Each run starts where the one before ends. With the first at 0 and the last at `covered`,
    // this leaves no byte without a colour and none with two.
    for (std::size_t index = 1; index < runs.size(); ++index) EXPECT_EQ(runs[index].start, runs[index - 1].end);
    for (const ColorRun& run : runs) {
      EXPECT_LT(run.start, run.end);
      // The colour must be opaque: a translucent one would mix with the background, and the ratio
      // below would not describe what is seen.
      EXPECT_EQ(run.color.a, 1.0f);
      // Main, added-line and removed-line backgrounds of the light palette.
      for (const std::uint32_t background : {0xFFFFFFu, 0xEDFAF6u, 0xFDF0F0u}) {
        // 4.5 to 1 is the WCAG AA minimum for text of normal size. It has to hold on all three
        // backgrounds, since the same runs may be drawn on any of them.
        EXPECT_GE(theme::contrast_ratio(run.color, gui::rgb(background)), 4.5f);
      }
    }
  }
  // The light theme's grey comment is too faint on white, so it is moved towards the text colour.
  LineHighlighter highlighter(*syntax_for_path("a.cc"), theme_for(false));
  const std::vector<ColorRun> runs = syntax_colors("// c\n", highlighter, palette);
  // The whole line is one comment and therefore one run, so its colour can be compared directly
  // with the theme's unadjusted one.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NE(runs[0].color, theme_for(false).color(TokenClass::Comment));
}

TEST(HighlightCode, GivesOneEntryPerLine) {
  // A path without a syntax gives no entries at all, not one empty entry per line, so a caller
  // cannot index the result by line before checking that it has any.
  EXPECT_TRUE(highlight_code("int x;\n", "LICENSE", false).empty());

  const auto lines = highlight_code("a = 1\n\nb = 2\n", "x.py", false);
  ASSERT_EQ(lines.size(), 4u);  // the trailing line feed gives a last, empty, entry
  EXPECT_FALSE(lines[0].empty());
  EXPECT_TRUE(lines[1].empty());
  EXPECT_FALSE(lines[2].empty());
  EXPECT_TRUE(lines[3].empty());
  EXPECT_EQ(lines[0].back().end, 5u);  // runs stay within the line

  // An empty text still counts as one line, by the same rule that gives an entry after a trailing
  // line feed.
  EXPECT_EQ(highlight_code("", "x.py", false).size(), 1u);
  const auto crlf = highlight_code("x = 1\r\ny", "x.py", false);
  ASSERT_EQ(crlf.size(), 2u);
  EXPECT_EQ(crlf[0].back().end, 6u);  // the carriage return stays part of its line
}

TEST(HighlightCode, UsesTheThemesOwnColoursAndCarriesBlockComments) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    const SyntaxTheme& theme = theme_for(dark);
    const auto lines = highlight_code("/* a\nb */ int x;", "a.c", dark);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[1][0], (ColorRun{0, 4, theme.color(TokenClass::Comment)}));
    EXPECT_EQ(lines[1][2], (ColorRun{5, 8, theme.color(TokenClass::Type)}));
  }
  // Compares addresses: looking a theme up by name gives the very object that theme_for() returns,
  // and an unknown name gives null.
  EXPECT_EQ(find_theme(light_theme_name), &theme_for(false));
  EXPECT_EQ(find_theme(dark_theme_name), &theme_for(true));
  EXPECT_EQ(find_theme("nope"), nullptr);
}

TEST(HighlightCode, LeavesLongLinesAndLinesPastTheLimitUncoloured) {
  // A long line is not fed to the highlighter: the comment it sits in goes on after it.
  const std::string long_line(max_highlighted_line_bytes + 1, 'x');
  // Exactly at the limit, to show that the limit itself is still coloured and only longer lines
  // are left out.
  const std::string edge_line(max_highlighted_line_bytes, 'x');
  const auto lines = highlight_code("/* open\n" + long_line + "\n" + edge_line + "\nclose */ int", "a.c", false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[1].empty());
  ASSERT_FALSE(lines[2].empty());
  EXPECT_EQ(lines[2].back().end, max_highlighted_line_bytes);
  ASSERT_FALSE(lines[3].empty());
  EXPECT_EQ(lines[3][0], (ColorRun{0, 8, theme_for(false).color(TokenClass::Comment)}));

  std::string many;
  // The loop runs one time more than the limit, and the final line feed adds an empty entry. With
  // a limit of 3 there would be 4 lines and 5 entries, of which 0 to 2 are coloured and 3 is the
  // first that is not.
  for (std::size_t line = 0; line <= max_highlighted_lines; ++line) many += "x = 1\n";
  const auto limited = highlight_code(many, "a.py", false);
  ASSERT_EQ(limited.size(), max_highlighted_lines + 2);
  EXPECT_FALSE(limited[max_highlighted_lines - 1].empty());
  EXPECT_TRUE(limited[max_highlighted_lines].empty());
}

TEST(HighlightCode, SharedSetsServeThreadsAtOnce) {
  const std::string text = "fn main() { let x = 1; } // done\n";
  // Sized before the threads start and not resized afterwards, so each thread can write through a
  // reference to its own element without a lock.
  std::vector<std::vector<std::vector<ColorRun>>> results(4);
  {
    // The jthreads join when this vector is destroyed at the end of the inner block. That block
    // has to close before the results are read, or the comparison would race with the writers.
    std::vector<std::jthread> threads;
    for (auto& result : results) {
      threads.emplace_back([&result, &text] {
        const auto syntax = syntax_for_path("a.rs");
        if (syntax) result = highlight_code(text, "a.rs", true);
      });
    }
  }
  // Computed on this thread after the others have finished, as the reference for what they
  // produced at the same time from the same syntax and theme.
  const auto expected = highlight_code(text, "a.rs", true);
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace tovrin_desktop::workspace::diff_view
