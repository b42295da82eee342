#pragma once

// The lexical tables of the syntax set (private to the highlighter). Each syntax is one
// `SyntaxRules`: which lexer reads it and what that lexer looks for.

#include "workspace/diff_view/syntax.h"

#include <span>
#include <string_view>

namespace tovrin_desktop::workspace::diff_view {

// Code: comments, strings, numbers and words from the table; Markup: elements, attributes and
// entities; Markdown and Diff: line-shaped documents.
enum class LexerKind : std::uint8_t { Code, Markup, Markdown, Diff };

struct BlockComment {
  std::string_view open, close;
  bool nests = false;
};

struct StringRule {
  std::string_view open, close;
  char escape = 0;          // 0: no escapes
  bool multiline = false;   // false: an unclosed string ends with its line
  // A character literal: only a string when it closes within a few bytes, so a Rust lifetime or
  // an apostrophe is not taken for the start of one.
  bool short_literal = false;
};

// How a line's leading key is found.
enum class KeyRule : std::uint8_t {
  None,
  Colon,       // YAML: "key:" at the start of a line, after an optional "- "
  Equals,      // INI and TOML: "key =" at the start of a line
  MakeTarget,  // "target:" and "NAME =" at the start of a line not indented by a tab
};

// Raw strings, whose closing text is chosen where they open: C++'s R"x(…)x", Rust's r#"…"#.
enum class RawStrings : std::uint8_t { None, Cpp, Rust };

struct SyntaxRules {
  std::string_view name = {};
  std::span<const std::string_view> extensions = {};  // registered extensions and file names, lower case
  LexerKind lexer = LexerKind::Code;
  std::span<const std::string_view> line_comments = {};
  std::span<const BlockComment> block_comments = {};
  std::span<const StringRule> strings = {};
  std::span<const std::string_view> keywords = {};
  std::span<const std::string_view> types = {};
  std::span<const std::string_view> constants = {};
  std::span<const std::string_view> definers = {};  // the next word is a defined name (Function)
  std::string_view word_chars = {};                 // besides letters, digits, '_' and non-ASCII
  bool ignore_case = false;                    // words compared in ASCII lower case
  bool comment_at_word_start = false;          // '#' only starts a comment after a space
  char sigil = 0;                              // '$name', '${…}', '$(…)' are variables
  bool assignments = false;                    // "name=" marks name as a variable
  bool preprocessor = false;                   // a line's leading "#word" is a keyword
  bool string_keys = false;                    // a string followed by ':' is a key
  bool sections = false;                       // a line's leading "[…]" is a heading
  bool stylesheet = false;                     // selectors outside braces, properties inside
  KeyRule keys = KeyRule::None;
  RawStrings raw_strings = RawStrings::None;
};

// ASCII letters only: file names and the words of case-blind syntaxes fold no other bytes.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The shared syntax set, built on first use.
std::span<const SyntaxRules> syntax_rules();
// The class a word has in the syntax's tables (Keyword, Type or Constant), else Plain.
TokenClass word_class(const SyntaxRules& rules, std::string_view word);
// Whether the word is one after which a defined name follows.
bool is_definer(const SyntaxRules& rules, std::string_view word);

}  // namespace tovrin_desktop::workspace::diff_view
