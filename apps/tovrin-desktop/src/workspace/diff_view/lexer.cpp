/*
 * Splits one line of text into classed tokens that together cover it, for code, markup, Markdown
 * and diffs. `lex_line` builds a short-lived `LineLexer`, whose `run` hands the line to the
 * routine its rules ask for. That routine looks ahead from `pos_` and closes each stretch with
 * `emit`, so text left of `pos_` is classed and not visited again. Whatever is still open at the
 * end of the line stays in the caller's `State`, which the lexer writes through a reference. Lines
 * of one text therefore have to come in order, with one state and the same rules throughout.
 */
#include "workspace/diff_view/lexer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

// What a line can start inside, kept in `LineHighlighter::State`:
//   Normal        nothing open
//   BlockComment  `which` = the syntax's block comment, `depth` = nesting (Rust nests)
//   String        `which` = the syntax's string rule (multi-line strings, "\" line continuations)
//   Tag           markup: between an element's name and its closing '>'
//   TagString     markup: inside an attribute value, `which` = its quote
//   RawText       markup: inside <script> or <style> (`which`), until its closing tag
//   BlockScalar   YAML: the lines of a "key: |" or "key: >" value, indented deeper than `depth`
//   RawStringMode a raw string, until `closer`
//   Fence         Markdown: inside fenced code, `which` = the fence character
// `braces` is a stylesheet's open-brace depth: properties inside, selectors outside.
// Every token boundary falls before an ASCII byte or at the line's end, so tokens never split
// a UTF-8 character.

namespace tovrin_desktop::workspace::diff_view {
namespace {

// Assignments such as `state_ = {StringMode, index, 0, braces}` fill mode, `which`, `depth` and
// `braces` in that order and put the fields they don't list back to their defaults. The code goes
// on in Normal after `state_ = {}`, so the default mode has to stay Normal.
enum Mode : std::uint8_t { Normal, BlockCommentMode, StringMode, Tag, TagString, Fence, RawText, BlockScalar, RawStringMode };

// Elements whose content is not markup; `depth` of Tag and TagString, and `which` of RawText.
enum RawElement : std::uint8_t { NoRaw, Script, Style };
// Indexed by RawElement, so the order has to follow that enum; the NoRaw slot is a filler, as
// RawText is entered for Script or Style alone. The entries are in lower case because the
// comparison folds the line's side only.
constexpr std::string_view raw_closers[] = {"", "</script", "</style"};

using State = LineHighlighter::State;

// Plain comparisons keep these tests to ASCII, independent of the locale and defined for bytes
// above 0x7F, which are negative where char is signed. The line feed counts as space here, unlike
// in `skip_spaces`.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Without the cast, a signed char holding 0xC3 would be negative and fail the comparison.
bool is_high(char c) { return static_cast<unsigned char>(c) >= 0x80; }
// `lower` must already be in lower case, since only `text` is folded. The sizes are compared first
// because `std::equal` takes no end for its second range.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(),
                                                   [](char a, char b) { return ascii_lower(a) == b; });
}

// The byte length of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t utf8_length(char lead) {
  // The lead byte alone decides, with no look at the bytes after it: 0xC3 gives 2, a continuation
  // byte such as 0xA9 gives 1. A character cut off by the line's end can thus yield an offset past
  // the line, which `emit` and `at` clamp.
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xF0) return 4;
  if (byte >= 0xE0) return 3;
  if (byte >= 0xC0) return 2;
  return 1;
}

// Serves a single line. It keeps references to the rules and the state and a view of the line, so
// all three must outlive it; tokens hold lengths only and don't depend on the line afterwards.
class LineLexer {
 public:
  LineLexer(const SyntaxRules& rules, State& state, std::string_view line) : rules_(rules), state_(state), line_(line) {}

  std::vector<Token> run() {
    switch (rules_.lexer) {
      case LexerKind::Code: code(); break;
      case LexerKind::Markup: markup(); break;
      case LexerKind::Markdown: markdown(); break;
      case LexerKind::Diff: diff(); break;
    }
    // Anything left unclassed becomes Plain, so the token lengths add up to the line's size. An
    // empty line yields no tokens.
    emit(line_.size(), TokenClass::Plain);
    // A member isn't moved on return by itself, hence the explicit move; it empties `out_`, so
    // `run` is good for one call.
    return std::move(out_);
  }

 private:
  // Classes [pos_, end) and moves on.
  void emit(std::size_t end, TokenClass token) {
    // `end` is an offset into the line, not a length. Clamping it lets callers pass an end beyond
    // the line, and an end at or before `pos_` does nothing, so callers can emit a gap without
    // checking whether there is one.
    end = std::min(end, line_.size());
    if (end <= pos_) return;
    // Merging here lets the lexers emit in small steps: "a b" as word, space and word ends up as
    // one Plain token of length 3.
    if (!out_.empty() && out_.back().token == token) {
      out_.back().length += end - pos_;
    } else {
      out_.push_back({end - pos_, token});
    }
    pos_ = end;
  }

  // `substr` throws when its offset is beyond the size, so the offset is clamped; past the end
  // only an empty text would match.
  bool at(std::size_t offset, std::string_view text) const { return line_.substr(std::min(offset, line_.size())).starts_with(text); }
  // Reading past the end gives '\0', which lets the lexers look ahead without bounds checks. A NUL
  // byte inside the line looks the same to them.
  char byte(std::size_t offset) const { return offset < line_.size() ? line_[offset] : '\0'; }
  // Stops at the line feed, so a search for the next visible character doesn't mistake the end of
  // the line for a gap.
  std::size_t skip_spaces(std::size_t offset) const {
    while (offset < line_.size() && (line_[offset] == ' ' || line_[offset] == '\t')) ++offset;
    return offset;
  }
  bool is_word_byte(char c) const {
    // The '\0' test keeps the past-the-end value of `byte` from counting as part of a word.
    return is_alpha(c) || is_digit(c) || c == '_' || is_high(c) || (c != '\0' && rules_.word_chars.find(c) != std::string_view::npos);
  }
  // A word starts with a letter, '_' or a non-ASCII character, or with one of the syntax's extra
  // word characters directly followed by one of those ("-webkit", "$el"), never with a digit.
  bool starts_word(std::size_t offset) const {
    const char c = byte(offset);
    if (is_alpha(c) || c == '_' || is_high(c)) return true;
    // One byte of lookahead decides. With '-' as an extra word character, "--main" starts no word
    // at its first '-', which is followed by another '-', but does at the second.
    if (!is_word_byte(c) || is_digit(c)) return false;
    const char next = byte(offset + 1);
    return is_alpha(next) || next == '_' || is_high(next);
  }
  // Checks no starting condition: if there is no word byte at `offset`, the result is `offset`
  // itself, and digits are accepted from the first byte on.
  std::size_t word_end(std::size_t offset) const {
    while (offset < line_.size() && is_word_byte(line_[offset])) ++offset;
    return offset;
  }

  // ---- Code ----

  void code() {
    // A line inside a block scalar is taken whole. The line that ends the scalar puts the state
    // back to Normal and is then read here from its start, as it may hold the next key.
    if (state_.mode == BlockScalar && !block_scalar_line()) return;
    if (state_.mode == Normal) line_start();
    // Each pass either moves `pos_` or changes the mode, which is what ends the loop. A comment or
    // string opened by `code_token` is finished by the next pass, or by the next line if this one
    // runs out.
    while (pos_ < line_.size()) {
      if (state_.mode == BlockCommentMode) {
        block_comment();
        continue;
      }
      if (state_.mode == StringMode) {
        string_body();
        continue;
      }
      if (state_.mode == RawStringMode) {
        raw_string_body();
        continue;
      }
      code_token();
    }
    // The scalar is opened only now, because setting the mode earlier would keep the loop above
    // from reading "|" and a trailing comment as code. `depth` receives the indent, capped to its
    // 16 bits: "  run: |" stores 2.
    if (block_scalar_indent_ && state_.mode == Normal) {
      state_ = {BlockScalar, 0, static_cast<std::uint16_t>(std::min<std::size_t>(*block_scalar_indent_, 0xFFFF)), 0};
    }
  }

  // Keys, sections and directives that only count at the start of a line.
  void line_start() {
    const std::size_t first = skip_spaces(0);
    if (rules_.preprocessor && byte(first) == '#') {
      emit(first, TokenClass::Plain);
      // The '#', any spaces after it and the directive's word form one Keyword token: "# define"
      // gives 8 bytes. The rest of the line goes through `code_token` like other code.
      emit(word_end(skip_spaces(first + 1)), TokenClass::Keyword);
      const std::size_t next = skip_spaces(pos_);
      // A name in angle brackets has to be taken here, since `code_token` would read its parts as
      // words and marks. Without a closing '>' the line is left to it anyway.
      if (byte(next) == '<') {
        const std::size_t close = line_.find('>', next);
        if (close != std::string_view::npos) {
          emit(next, TokenClass::Plain);
          emit(close + 1, TokenClass::String);
        }
      }
      return;
    }
    if (rules_.sections && byte(first) == '[') {
      // "[section]", and TOML's "[[array]]".
      const std::string_view close_mark = at(first, "[[") ? "]]" : "]";
      const std::size_t close = line_.find(close_mark, first);
      // For "[[bin]]" the closing mark is found at 5 and is 2 long, so the heading covers 7 bytes.
      // An unclosed bracket leaves the line to `code_token`, and in both cases no key is looked
      // for.
      if (close != std::string_view::npos) {
        emit(first, TokenClass::Plain);
        emit(close + close_mark.size(), TokenClass::Heading);
      }
      return;
    }
    switch (rules_.keys) {
      case KeyRule::None: return;
      case KeyRule::Colon: return yaml_key(first);
      case KeyRule::Equals: return ini_key(first);
      case KeyRule::MakeTarget: return make_target();
    }
  }

  void yaml_key(std::size_t first) {
    std::size_t start = first;
    if (at(start, "- ")) start = skip_spaces(start + 2);
    const char c = byte(start);
    // These characters open something other than a plain key, such as a comment, a flow collection
    // or an anchor. Returning before any `emit` leaves the whole line to `code_token`.
    if (c == '\0' || std::string_view("#{[&*!|>%@`,\r\n").find(c) != std::string_view::npos) return;
    std::size_t end = std::string_view::npos;
    if (c == '"' || c == '\'') {
      const std::size_t close = line_.find(c, start + 1);
      // After a quoted key the colon must follow at once, but needs no space behind it.
      if (close != std::string_view::npos && byte(close + 1) == ':') end = close + 1;
    } else {
      for (std::size_t offset = start; offset < line_.size(); ++offset) {
        const char here = line_[offset];
        if (here == ':' && (offset + 1 == line_.size() || is_space(line_[offset + 1]))) {
          end = offset;
          break;
        }
        // A '#' after white space starts a comment, so the colon in "text # a: b" makes no key.
        if (here == '#' && offset > start && is_space(line_[offset - 1])) break;
      }
    }
    // The second test drops an empty key, as in a line that starts with ": ".
    if (end == std::string_view::npos || end == start) return;
    emit(start, TokenClass::Plain);
    emit(end, TokenClass::Key);
    // `end` is the colon's offset in both branches above, so the value is looked for from `end +
    // 1`.
    if (starts_block_scalar(end + 1)) block_scalar_indent_ = first;
  }

  // Whether the value after a key is "|" or ">" with its optional indicators ("|-", ">+2"),
  // alone on the line but for a comment.
  bool starts_block_scalar(std::size_t value) const {
    std::size_t offset = skip_spaces(value);
    // "|-  # note" passes: the indicators are skipped, then the spaces, and '#' follows. "|x"
    // fails at the 'x' and stays an ordinary value.
    if (byte(offset) != '|' && byte(offset) != '>') return false;
    ++offset;
    while (byte(offset) == '-' || byte(offset) == '+' || is_digit(byte(offset))) ++offset;
    offset = skip_spaces(offset);
    const char next = byte(offset);
    return next == '\0' || next == '\n' || next == '\r' || next == '#';
  }

  // A line while a block scalar is open: its text when indented deeper than the key (blank lines
  // belong to it too). Returns false once the line is done.
  bool block_scalar_line() {
    const std::size_t first = skip_spaces(0);
    const char c = byte(first);
    // The comparison is strict: with a stored indent of 2, a line indented by 3 still belongs to
    // the scalar and one indented by 2 ends it.
    if (c == '\0' || c == '\n' || c == '\r' || first > state_.depth) {
      emit(line_.size(), TokenClass::String);
      return false;
    }
    state_ = {};
    return true;
  }

  void ini_key(std::size_t first) {
    const char c = byte(first);
    if (c == '\0' || c == '#' || c == ';' || c == '=' || is_space(c)) return;
    // The first '=' splits the line, so "a=b=c" has the key "a".
    const std::size_t equals = line_.find('=', first);
    if (equals == std::string_view::npos) return;
    // Spaces before the '=' stay out of the key: in "name = x" the '=' is at 5 and `end` moves
    // back to 4. The '=' and the value are left to `code_token`.
    std::size_t end = equals;
    while (end > first && (line_[end - 1] == ' ' || line_[end - 1] == '\t')) --end;
    emit(first, TokenClass::Plain);
    emit(end, TokenClass::Key);
  }

  // "target: prerequisites" names a target; "NAME = value" (also :=, ::=, ?=, +=, !=) a variable.
  // Recipe lines (indented by a tab) and directives ("ifeq", "export") are left to the words.
  void make_target() {
    if (byte(0) == '\t') return;
    const std::size_t first = skip_spaces(0);
    if (!starts_word(first) && byte(first) != '.' && byte(first) != '%') return;
    // Keywords are ruled out before the search for a mark, or a directive with a ':' or '='
    // further along would be coloured as a name.
    if (word_class(rules_, line_.substr(first, word_end(first) - first)) == TokenClass::Keyword) return;
    // Whichever mark comes first decides, so a ':' or '=' behind a '#' is part of a comment and
    // names nothing.
    const std::size_t mark = line_.find_first_of(":=#", first);
    if (mark == std::string_view::npos || line_[mark] == '#') return;
    std::size_t end = mark;
    bool variable = line_[mark] == '=' || at(mark, ":=") || at(mark, "::=");
    // In "CC ?= gcc" the '=' is at 4; the '?' before it moves `end` to 3 and the space moves it to
    // 2, leaving "CC". With ":=" and "::=" the search already stopped at the first colon, so there
    // is nothing to step over.
    if (line_[mark] == '=' && end > first && std::string_view("?+!").find(line_[end - 1]) != std::string_view::npos) --end;
    while (end > first && (line_[end - 1] == ' ' || line_[end - 1] == '\t')) --end;
    if (end == first) return;
    emit(first, TokenClass::Plain);
    emit(end, variable ? TokenClass::Variable : TokenClass::Function);
  }

  // Classes what starts at `pos_`, which must lie inside the line. The first rule that matches
  // wins, so the order of the tests is their priority: comments before strings, and both before
  // sigils, numbers and words.
  void code_token() {
    const char c = line_[pos_];
    if (is_space(c)) {
      std::size_t end = pos_;
      while (end < line_.size() && is_space(line_[end])) ++end;
      emit(end, TokenClass::Plain);
      return;
    }
    // Block comments first: CMake's "#[[" also begins with its line comment's "#".
    for (std::size_t index = 0; index < rules_.block_comments.size(); ++index) {
      const BlockComment& comment = rules_.block_comments[index];
      if (at(pos_, comment.open)) {
        emit(pos_ + comment.open.size(), TokenClass::Comment);
        // `which` remembers the rule for the lines to come and `braces` is carried along. Dropping
        // it would make the properties after a comment inside "{ }" read as selectors.
        state_ = {BlockCommentMode, static_cast<std::uint8_t>(index), 1, state_.braces};
        return;
      }
    }
    for (std::string_view prefix : rules_.line_comments) {
      // With `comment_at_word_start` set, "a #b" holds a comment but "a#b" does not.
      if (at(pos_, prefix) && (!rules_.comment_at_word_start || pos_ == 0 || is_space(line_[pos_ - 1]))) {
        emit(line_.size(), TokenClass::Comment);
        return;
      }
    }
    for (std::size_t index = 0; index < rules_.strings.size(); ++index) {
      // The first rule whose opening matches is taken, so a longer opening such as three quotes
      // has to be listed before a shorter one it begins with.
      if (at(pos_, rules_.strings[index].open)) {
        string_start(index);
        return;
      }
    }
    if (rules_.sigil != 0 && c == rules_.sigil) {
      variable();
      return;
    }
    // A false result means the later tests still apply: inside braces the '.' of ".5em" is
    // declined there and then read as the start of a number.
    if (rules_.stylesheet && stylesheet_token(c)) return;
    // The look back keeps digits that follow a word byte from becoming a number of their own. With
    // '$' as the sigil, "$12" gives the variable "$1" and a plain "2".
    if ((is_digit(c) || (c == '.' && is_digit(byte(pos_ + 1)))) && (pos_ == 0 || !is_word_byte(line_[pos_ - 1]))) {
      number();
      return;
    }
    if (starts_word(pos_)) {
      word();
      return;
    }
    // Any other mark cancels a pending definition. White space and comments returned earlier, so
    // the flag survives the gap between the keyword and the name it defines.
    definer_pending_ = false;
    emit(pos_ + utf8_length(c), TokenClass::Plain);
  }

  // Digits, letters (suffixes, hex, units), '.', '_', a digit separator, and the sign of an
  // exponent: 1.5e-3, 0x1P+4, but not the "+" after the hex digit 'e' in 0x1e+5.
  void number() {
    const bool hex = line_[pos_] == '0' && (byte(pos_ + 1) == 'x' || byte(pos_ + 1) == 'X');
    std::size_t end = pos_;
    while (end < line_.size()) {
      const char here = line_[end];
      if (here == '+' || here == '-') {
        // A number starts with a digit or '.', so a sign is at least its second byte and `end - 1`
        // lies inside the number. In "1.5e-3" the '-' follows 'e' and is taken; in "1-3" it ends
        // the number.
        const char before = line_[end - 1];
        const bool exponent = hex ? before == 'p' || before == 'P' : before == 'e' || before == 'E' || before == 'p' || before == 'P';
        if (!exponent) break;
        ++end;
        continue;
      }
      if (!is_alpha(here) && !is_digit(here) && here != '_' && here != '.' && here != '\'') break;
      // A digit separator (C++ 1'000) only between digits, so 'x' after a number stays a literal.
      if (here == '\'' && !(is_hex(byte(end - 1)) && is_hex(byte(end + 1)))) break;
      ++end;
    }
    definer_pending_ = false;
    emit(end, TokenClass::Number);
  }

  void word() {
    const std::size_t end = word_end(pos_);
    const std::string_view text = line_.substr(pos_, end - pos_);
    // Has to come before the word is classed: once the prefix was emitted by itself, the quote
    // after it would open an ordinary string with the wrong closing rule.
    if (rules_.raw_strings != RawStrings::None && raw_string_start(text, end)) return;
    TokenClass token = word_class(rules_, text);
    // Later rules override earlier ones. A word after a definer becomes a Function only if it has
    // no class of its own, "NAME=" becomes a Variable, and a stylesheet replaces the class
    // altogether, going by brace depth.
    if (definer_pending_ && token == TokenClass::Plain) token = TokenClass::Function;
    if (rules_.assignments && byte(end) == '=' && byte(end + 1) != '=' && token == TokenClass::Plain) token = TokenClass::Variable;
    if (rules_.stylesheet) token = state_.braces == 0 ? TokenClass::Tag : property_or_value(end);
    // Worked out anew for each word, so the flag reaches the next word only, or goes on through a
    // further definer keyword.
    definer_pending_ = token == TokenClass::Keyword && is_definer(rules_, text);
    emit(end, token);
  }

  // A raw string's prefix word (R, u8R, r, br) directly before its opening; the closing text is
  // kept in the state, so the string may run over many lines.
  bool raw_string_start(std::string_view prefix, std::size_t end) {
    std::string closer;
    std::size_t body = 0;
    if (rules_.raw_strings == RawStrings::Cpp) {
      if (byte(end) != '"' || !(prefix == "R" || prefix == "LR" || prefix == "uR" || prefix == "UR" || prefix == "u8R")) return false;
      const std::size_t paren = line_.find('(', end + 1);
      // Allows the 16 delimiter characters C++ permits, as `paren - end - 1` is at most 16. The
      // closer adds ')' and '"', so `state_.closer` needs room for 18 bytes; this branch doesn't
      // check its size.
      if (paren == std::string_view::npos || paren > end + 17) return false;
      const std::string_view delimiter = line_.substr(end + 1, paren - end - 1);
      if (delimiter.find_first_of(" )\\\t\n\"") != std::string_view::npos) return false;
      // For `R"x(a)x"` the prefix ends at 1 and the parenthesis is at 3: the closer is `)x"` and
      // the body starts at 4.
      closer = ")" + std::string(delimiter) + "\"";
      body = paren + 1;
    } else {
      if (!(prefix == "r" || prefix == "br" || prefix == "cr")) return false;
      std::size_t quote = end;
      while (byte(quote) == '#') ++quote;
      // The closer is one quote plus as many '#' as were opened, so the count must stay below the
      // array's size. In "r#name" no quote follows the '#', and "r" goes on as an ordinary word.
      if (byte(quote) != '"' || quote - end >= state_.closer.size()) return false;
      closer = "\"" + std::string(quote - end, '#');
      body = quote + 1;
    }
    definer_pending_ = false;
    emit(body, TokenClass::String);
    state_.mode = RawStringMode;
    state_.closer_length = static_cast<std::uint8_t>(closer.size());
    // The bytes are copied because the next line still needs them when this line and the local
    // string are gone.
    std::copy(closer.begin(), closer.end(), state_.closer.begin());
    return true;
  }

  void raw_string_body() {
    // This view points into the state, so the state may be reset only after the closer's last use.
    const std::string_view closer(state_.closer.data(), state_.closer_length);
    const std::size_t close = line_.find(closer, pos_);
    if (close == std::string_view::npos) {
      emit(line_.size(), TokenClass::String);
      return;
    }
    emit(close + closer.size(), TokenClass::String);
    state_ = {Normal, 0, 0, state_.braces};
  }

  // $name, ${…}, $(…) and the one-character specials ($1, $@, $?).
  void variable() {
    definer_pending_ = false;
    const char next = byte(pos_ + 1);
    if (next == '{' || next == '(') {
      // An unclosed brace or parenthesis takes the rest of the line, but nothing is carried to the
      // next one.
      const std::size_t close = line_.find(next == '{' ? '}' : ')', pos_ + 2);
      emit(close == std::string_view::npos ? line_.size() : close + 1, TokenClass::Variable);
      return;
    }
    if (starts_word(pos_ + 1) || is_digit(next)) {
      // A digit names a one-character variable, so just one is taken, while a name runs to the end
      // of its word.
      emit(is_digit(next) ? pos_ + 2 : word_end(pos_ + 1), TokenClass::Variable);
      return;
    }
    if (next != '\0' && std::string_view("@?#*!$-<^%+").find(next) != std::string_view::npos) {
      emit(pos_ + 2, TokenClass::Variable);
      return;
    }
    emit(pos_ + 1, TokenClass::Plain);
  }

  // Selectors outside braces (element, .class, #id, :pseudo), properties and values inside.
  bool stylesheet_token(char c) {
    const std::size_t next = pos_ + 1;
    switch (c) {
      case '{': ++state_.braces; emit(next, TokenClass::Plain); return true;
      case '}':
        // A stray '}' leaves the depth at 0, so the lines after it still read as selectors.
        if (state_.braces > 0) --state_.braces;
        emit(next, TokenClass::Plain);
        return true;
      case '@':
      case '!':
        if (!starts_word(next)) return false;
        emit(word_end(next), TokenClass::Keyword);
        return true;
      case '$':
        if (!starts_word(next)) return false;
        emit(word_end(next), TokenClass::Variable);
        return true;
      case '#':
        // The same text means two things: "#fff" is a colour inside braces and an id outside.
        // Inside, a '#' with no hex digit after it is declined.
        if (state_.braces > 0) {
          std::size_t end = next;
          while (is_hex(byte(end))) ++end;
          if (end == next) return false;
          emit(end, TokenClass::Constant);
          return true;
        }
        if (!starts_word(next) && !is_digit(byte(next))) return false;
        emit(word_end(next), TokenClass::Attribute);
        return true;
      case '.':
      case ':':
        // Inside braces ':' separates a property from its value and '.' may start a number, so
        // both are declined there.
        if (state_.braces > 0) return false;
        {
          // Steps over the second colon of "::before", so the word is looked for at the right
          // place; both colons belong to the token.
          const std::size_t start = c == ':' && byte(next) == ':' ? next + 1 : next;
          if (!starts_word(start)) return false;
          emit(word_end(start), TokenClass::Attribute);
        }
        return true;
      default: return false;
    }
  }

  TokenClass property_or_value(std::size_t end) const {
    return byte(skip_spaces(end)) == ':' ? TokenClass::Key : TokenClass::Plain;
  }

  void string_start(std::size_t index) {
    definer_pending_ = false;
    const StringRule& rule = rules_.strings[index];
    const std::size_t body = pos_ + rule.open.size();
    // For short literals an opening that closes nothing is just a mark: in "&'a str" the quote is
    // emitted alone and "a" is read as a word next.
    if (rule.short_literal && !closes_shortly(rule, body)) {
      emit(body, TokenClass::Plain);
      return;
    }
    // A string followed by ':' is emitted whole as a Key and never enters StringMode. One that
    // doesn't close on this line can't be a key.
    if (rules_.string_keys) {
      const std::size_t end = closing_on_line(rule, body);
      if (end != std::string_view::npos && byte(skip_spaces(end)) == ':') {
        emit(end, TokenClass::Key);
        return;
      }
    }
    emit(body, TokenClass::String);
    // Set even when the string closes on this line: `string_body` runs next, finds the end and
    // separates the escapes.
    state_ = {StringMode, static_cast<std::uint8_t>(index), 0, state_.braces};
  }

  // A character literal holds one character or one escape sequence.
  bool closes_shortly(const StringRule& rule, std::size_t body) const {
    if (rule.escape != 0 && byte(body) == rule.escape) {
      for (std::size_t offset = body + 2; offset < std::min(line_.size(), body + 12); ++offset) {
        if (at(offset, rule.close)) return true;
      }
      return false;
    }
    const char first = byte(body);
    if (first == '\0' || first == '\n' || at(body, rule.close)) return false;
    // Steps over a whole character, so 'é' with its two bytes counts as one.
    return at(body + utf8_length(first), rule.close);
  }

  // The end of the string whose body starts at `body`, if it closes on this line.
  std::size_t closing_on_line(const StringRule& rule, std::size_t body) const {
    for (std::size_t offset = body; offset < line_.size(); ++offset) {
      if (rule.escape != 0 && line_[offset] == rule.escape) {
        // Together with the loop's own step this skips the escaped byte, so an escaped quote
        // doesn't close the string.
        ++offset;
        continue;
      }
      if (at(offset, rule.close)) return offset + rule.close.size();
    }
    return std::string_view::npos;
  }

  void string_body() {
    // `which` is an index into this syntax's rules, so a state means nothing under another syntax.
    const StringRule& rule = rules_.strings[state_.which];
    for (std::size_t offset = pos_; offset < line_.size();) {
      if (rule.escape != 0 && line_[offset] == rule.escape) {
        const char escaped = byte(offset + 1);
        // `offset` runs ahead while `pos_` marks what is still unclassed; the text before the
        // escape goes out first, so the escape gets its own token.
        emit(offset, TokenClass::String);
        if (escaped == '\n' || escaped == '\0' || (escaped == '\r' && byte(offset + 2) == '\n')) {
          // A line continuation: the string goes on on the next line.
          emit(line_.size(), TokenClass::Escape);
          return;
        }
        // Takes the whole escaped character; one byte would split a non-ASCII one between two
        // tokens.
        emit(offset + 1 + utf8_length(escaped), TokenClass::Escape);
        offset = pos_;
        continue;
      }
      if (at(offset, rule.close)) {
        emit(offset + rule.close.size(), TokenClass::String);
        state_ = {Normal, 0, 0, state_.braces};
        return;
      }
      ++offset;
    }
    emit(line_.size(), TokenClass::String);
    // Reached only when the string is still open at the end of the line without a trailing escape.
    // A single-line string is given up here, so a missing quote can't colour the lines that
    // follow.
    if (!rule.multiline) state_ = {Normal, 0, 0, state_.braces};
  }

  // Both searches only move forward, so a line full of nested openers stays linear.
  void block_comment() {
    const BlockComment& comment = rules_.block_comments[state_.which];
    constexpr std::size_t none = std::string_view::npos;
    std::size_t offset = pos_;
    std::size_t close = line_.find(comment.close, offset);
    std::size_t next_open = comment.nests ? line_.find(comment.open, offset) : none;
    while (true) {
      // `none` is the largest value of its type, so an opener also counts as earlier when there is
      // no close left.
      if (next_open != none && next_open < close) {
        ++state_.depth;
        offset = next_open + comment.open.size();
        next_open = line_.find(comment.open, offset);
        if (close != none && close < offset) close = line_.find(comment.close, offset);
        continue;
      }
      if (close == none) {
        emit(line_.size(), TokenClass::Comment);
        return;
      }
      offset = close + comment.close.size();
      if (--state_.depth == 0) {
        emit(offset, TokenClass::Comment);
        state_ = {Normal, 0, 0, state_.braces};
        return;
      }
      close = line_.find(comment.close, offset);
      if (next_open != none && next_open < offset) next_open = line_.find(comment.open, offset);
    }
  }

  // ---- Markup ----

  void markup() {
    // A handler may change the mode without moving: `raw_text` does so when the closing tag is
    // right at `pos_`, and `markup_text` then takes it. A new handler must do one or the other, or
    // the loop won't end.
    while (pos_ < line_.size()) {
      switch (state_.mode) {
        case BlockCommentMode: block_comment(); break;
        case Tag: inside_tag(); break;
        case TagString: attribute_value(static_cast<char>(state_.which)); break;
        case RawText: raw_text(); break;
        default: markup_text(); break;
      }
    }
  }

  void markup_text() {
    if (at(pos_, "<!--")) {
      emit(pos_ + 4, TokenClass::Comment);
      // `block_comment` reads its closing text from entry 0, so markup rules need the "<!--"
      // comment first in `block_comments`.
      state_ = {BlockCommentMode, 0, 1, 0};
      return;
    }
    const char c = line_[pos_];
    if (c == '<') {
      std::size_t name = pos_ + 1;
      if (byte(name) == '/' || byte(name) == '!' || byte(name) == '?') ++name;
      // Without a letter the '<' is emitted alone, so text such as "a < b" goes on as text.
      if (!is_alpha(byte(name))) {
        emit(pos_ + 1, TokenClass::Plain);
        return;
      }
      // A '/', '!' or '?' moved `name` on by one. Only a true opening tag may lead to raw text;
      // otherwise "</script>" would start it again.
      const bool opening = name == pos_ + 1;
      emit(name, TokenClass::Plain);
      std::size_t end = name;
      while (end < line_.size() && (is_word_byte(line_[end]) || line_[end] == ':' || line_[end] == '-' || line_[end] == '.')) ++end;
      const std::string_view tag = line_.substr(name, end - name);
      emit(end, TokenClass::Tag);
      const RawElement raw = !opening ? NoRaw : equals_ignoring_case(tag, "script") ? Script
                                              : equals_ignoring_case(tag, "style")  ? Style
                                                                                    : NoRaw;
      // `depth` isn't a nesting count here but carries the raw element, so that `inside_tag` still
      // knows it at '>', even lines later.
      state_ = {Tag, 0, raw, 0};
      return;
    }
    if (c == '&') {
      std::size_t end = pos_ + 1;
      while (end < line_.size() && end < pos_ + 32 && (is_alpha(line_[end]) || is_digit(line_[end]) || line_[end] == '#')) ++end;
      // "&amp;" stops at the ';' at 4 and gives a 5-byte Escape. "&&" or a name without ';' leaves
      // a plain '&', and the text after it is read as usual.
      const bool entity = byte(end) == ';' && end > pos_ + 1;
      emit(entity ? end + 1 : pos_ + 1, entity ? TokenClass::Escape : TokenClass::Plain);
      return;
    }
    const std::size_t next = line_.find_first_of("<&", pos_);
    emit(next == std::string_view::npos ? line_.size() : next, TokenClass::Plain);
  }

  void inside_tag() {
    const char c = line_[pos_];
    if (is_space(c) || c == '=') {
      emit(pos_ + 1, TokenClass::Plain);
    } else if (c == '>' || at(pos_, "/>") || at(pos_, "?>")) {
      emit(pos_ + (c == '>' ? 1 : 2), TokenClass::Plain);
      // Only '>' leads into raw text; after "/>" the element has no content, so text goes on as
      // normal.
      const bool raw = c == '>' && state_.depth != NoRaw;
      state_ = {raw ? RawText : Normal, static_cast<std::uint8_t>(raw ? state_.depth : 0), 0, 0};
    } else if (c == '"' || c == '\'') {
      emit(pos_ + 1, TokenClass::String);
      // The quote is kept so that the other kind may stand inside the value, and `depth` is passed
      // through for the '>' to come.
      state_ = {TagString, static_cast<std::uint8_t>(c), state_.depth, 0};
    } else {
      std::size_t end = pos_;
      while (end < line_.size() && !is_space(line_[end]) && std::string_view("=>/\"'").find(line_[end]) == std::string_view::npos) ++end;
      // A '/' that doesn't begin "/>" stops the scan at once; taking one byte keeps `markup` from
      // looping on it forever.
      if (end == pos_) end = pos_ + 1;
      // An attribute name, or an unquoted value right after '='.
      const bool value = pos_ > 0 && line_[pos_ - 1] == '=';
      emit(end, value ? TokenClass::String : TokenClass::Attribute);
    }
  }

  void attribute_value(char quote) {
    const std::size_t close = line_.find(quote, pos_);
    if (close == std::string_view::npos) {
      // The mode stays TagString, so the value goes on in the next line until its quote turns up.
      emit(line_.size(), TokenClass::String);
      return;
    }
    emit(close + 1, TokenClass::String);
    state_ = {Tag, 0, state_.depth, 0};
  }

  // A script's or style's content is left plain up to its closing tag, so "a < b" opens no tag.
  void raw_text() {
    const std::string_view closer = raw_closers[state_.which];
    for (std::size_t offset = line_.find('<', pos_); offset != std::string_view::npos; offset = line_.find('<', offset + 1)) {
      // Near the end of the line `substr` returns less than the closer's length, and the size test
      // in the comparison rejects it.
      if (equals_ignoring_case(line_.substr(offset, closer.size()), closer)) {
        emit(offset, TokenClass::Plain);
        state_ = {};
        return;
      }
    }
    emit(line_.size(), TokenClass::Plain);
  }

  // ---- Markdown ----

  void markdown() {
    const std::size_t first = skip_spaces(0);
    if (state_.mode == Fence) {
      const char fence = static_cast<char>(state_.which);
      // The closing fence clears the state for the next line but is itself still coloured as code.
      if (at(first, fence == '~' ? "~~~" : "```")) state_ = {};
      emit(line_.size(), TokenClass::Code);
      return;
    }
    if (at(first, "```") || at(first, "~~~")) {
      state_ = {Fence, static_cast<std::uint8_t>(line_[first]), 0, 0};
      emit(line_.size(), TokenClass::Code);
      return;
    }
    if (byte(first) == '#') {
      std::size_t end = first;
      while (byte(end) == '#') ++end;
      // One to six '#' followed by white space or the line's end make a heading; "#tag" and
      // "####### x" go on as text.
      if (end - first <= 6 && (is_space(byte(end)) || end == line_.size())) {
        emit(line_.size(), TokenClass::Heading);
        return;
      }
    }
    if (byte(first) == '>') {
      emit(line_.size(), TokenClass::Quote);
      return;
    }
    std::size_t marker = first;
    if ((byte(first) == '-' || byte(first) == '*' || byte(first) == '+') && byte(first + 1) == ' ') {
      marker = first + 1;
    } else {
      while (is_digit(byte(marker))) ++marker;
      // In "12. x" the digits end at 2, and '.' plus a space give the marker "12.". In "1.5" no
      // space follows, so `marker` falls back to `first` and there is no list.
      marker = marker > first && (byte(marker) == '.' || byte(marker) == ')') && byte(marker + 1) == ' ' ? marker + 1 : first;
    }
    if (marker > first) {
      emit(first, TokenClass::Plain);
      emit(marker, TokenClass::List);
    }
    markdown_inline();
  }

  // The next place at or after `from` where `needle` starts, remembered per needle so repeated
  // searches over one line stay linear.
  struct Finder {
    std::string_view needle;
    std::size_t found = 0;
    bool valid = false;
    std::size_t next(std::string_view line, std::size_t from) {
      // Sound only for one line and a `from` that never goes down: a match at or after the new
      // `from` is still the nearest one, and a failed search stays failed.
      if (!valid || (found != std::string_view::npos && found < from)) {
        found = line.find(needle, from);
        valid = true;
      }
      return found;
    }
  };

  void markdown_inline() {
    Finder link_middle{"]("}, closing_paren{")"}, bold_stars{"**"}, bold_lines{"__"}, angle{">"};
    // Indexed by run length: true means no closing run of that length lies ahead, which holds for
    // the rest of the line and saves scanning it again.
    std::array<bool, 64> unmatched_ticks{};
    while (pos_ < line_.size()) {
      const char c = line_[pos_];
      if (c == '`') {
        std::size_t run = pos_;
        while (byte(run) == '`') ++run;
        const std::size_t length = run - pos_;
        std::size_t end = std::string_view::npos;
        if (length >= unmatched_ticks.size() || !unmatched_ticks[length]) {
          for (std::size_t offset = line_.find('`', run); offset != std::string_view::npos; offset = line_.find('`', offset)) {
            std::size_t close = offset;
            while (byte(close) == '`') ++close;
            // Only a run of equal length closes the code: in "``a`b``" the single tick at 3 is
            // passed over and the pair at 5 closes, so the token is 7 bytes long.
            if (close - offset == length) {
              end = close;
              break;
            }
            offset = close;
          }
          if (end == std::string_view::npos && length < unmatched_ticks.size()) unmatched_ticks[length] = true;
        }
        emit(end == std::string_view::npos ? run : end, end == std::string_view::npos ? TokenClass::Plain : TokenClass::Code);
        continue;
      }
      if (c == '[' || (c == '!' && byte(pos_ + 1) == '[')) {
        const std::size_t middle = link_middle.next(line_, pos_);
        // The search starts at the "](", so a ')' inside the link's text doesn't end it: "[a](b)"
        // has its middle at 2 and its close at 5.
        const std::size_t close = middle == std::string_view::npos ? middle : closing_paren.next(line_, middle);
        if (close != std::string_view::npos) {
          emit(close + 1, TokenClass::Link);
          continue;
        }
      }
      if (c == '<' && (at(pos_ + 1, "http://") || at(pos_ + 1, "https://"))) {
        const std::size_t close = angle.next(line_, pos_);
        if (close != std::string_view::npos) {
          emit(close + 1, TokenClass::Link);
          continue;
        }
      }
      if ((c == '*' || c == '_') && byte(pos_ + 1) == c && !is_space(byte(pos_ + 2))) {
        const std::size_t close = (c == '*' ? bold_stars : bold_lines).next(line_, pos_ + 2);
        if (close != std::string_view::npos) {
          emit(close + 2, TokenClass::Emphasis);
          continue;
        }
      }
      // Starts one byte on, so a marker that opened nothing goes out as Plain with the text after
      // it and the loop always moves.
      const std::size_t next = line_.find_first_of("`[!<*_", pos_ + 1);
      emit(next == std::string_view::npos ? line_.size() : next, TokenClass::Plain);
    }
  }

  // ---- Diff ----

  void diff() {
    static constexpr std::string_view headers[] = {"diff ", "index ", "--- ", "+++ ", "@@", "new file", "deleted file",
                                                   "similarity ", "rename ", "old mode", "new mode", "Binary files"};
    TokenClass token = TokenClass::Plain;
    // Headers are tested first, because "+++ " and "--- " would otherwise pass as inserted and
    // deleted lines. The state isn't touched, so each line stands on its own.
    if (std::any_of(std::begin(headers), std::end(headers), [&](std::string_view header) { return at(0, header); })) {
      token = TokenClass::Meta;
    } else if (byte(0) == '+') {
      token = TokenClass::Inserted;
    } else if (byte(0) == '-') {
      token = TokenClass::Deleted;
    } else if (byte(0) == '\\') {
      token = TokenClass::Comment;
    }
    emit(line_.size(), token);
  }

  const SyntaxRules& rules_;
  State& state_;
  std::string_view line_;
  std::size_t pos_ = 0;
  // Lives as long as the lexer, so a name on the line after its keyword isn't marked as a
  // definition.
  bool definer_pending_ = false;
  std::optional<std::size_t> block_scalar_indent_;  // a YAML block scalar starts after this line
  std::vector<Token> out_;
};

}  // namespace

std::vector<Token> lex_line(const SyntaxRules& rules, LineHighlighter::State& state, std::string_view line) {
  return LineLexer(rules, state, line).run();
}

}  // namespace tovrin_desktop::workspace::diff_view
