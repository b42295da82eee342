/*
 * Checks the table of Korean texts and their English counterparts, the code that looks texts up
 * and fills them in, and the fixed error texts. A small brace scanner compares placeholders
 * between the two languages, and a lexer pulls translated literals out of the app's own sources so
 * that each can be looked up among the table's keys. The table is one string of lines, each a key,
 * a tab and the English text, and both tests that walk it depend on the final line feed. The
 * remaining tests run tables of cases through a locale.
 */
#include "localization.h"

#include "error_texts.h"

#include "tovrin-git/error.h"

#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace tovrin_desktop::localization {
namespace {

namespace fs = std::filesystem;

// Scans left to right and pairs each opening brace with the first closing brace after it, so
// "{a{b}" gives the single name "a{b", the same reading the fill cases expect. An unclosed brace
// ends the scan and adds nothing. The result is a set because a translation may reorder or repeat
// a placeholder: "{n} / {n}" gives just "n".
std::set<std::string> placeholder_names(std::string_view text) {
  std::set<std::string> names;
  std::size_t position = 0;
  while (true) {
    const std::size_t open = text.find('{', position);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    // For "{}" the closing brace is at open + 1, so the length is 0 and the empty name is
    // collected like any other.
    names.emplace(text.substr(open + 1, close - open - 1));
    position = close + 1;
  }
  return names;
}

// Walks the table by offsets and holds views into it, without copying lines. The line number and
// the line itself go into the trace, so a failure points at the entry to correct.
TEST(EnglishTable, KeepsItsFormat) {
  const std::string_view table = english_table();
  ASSERT_FALSE(table.empty());
  EXPECT_TRUE(table.ends_with('\n')) << "the last line ends with a line feed too";
  EXPECT_EQ(table.find('\r'), std::string_view::npos);

  std::set<std::string_view> keys;
  std::size_t start = 0;
  int line_number = 0;
  while (start < table.size()) {
    ++line_number;
    const std::size_t end = table.find('\n', start);
    // Must stop the test: with npos, end + 1 wraps to 0 and the walk would start over without end.
    ASSERT_NE(end, std::string_view::npos);
    const std::string_view line = table.substr(start, end - start);
    start = end + 1;
    SCOPED_TRACE(testing::Message() << "line " << line_number << ": " << line);

    const std::size_t tab = line.find('\t');
    // Stops here because the split below needs a real position. With npos, tab + 1 wraps to 0 and
    // the whole line would pass for the English text.
    ASSERT_NE(tab, std::string_view::npos) << "no TAB";
    EXPECT_EQ(line.find('\t', tab + 1), std::string_view::npos) << "more than one TAB";
    const std::string_view key = line.substr(0, tab);
    const std::string_view english = line.substr(tab + 1);
    EXPECT_FALSE(key.empty());
    EXPECT_FALSE(english.empty());
    EXPECT_TRUE(keys.insert(key).second) << "the key is not unique";
    // Compares the names as sets, so word order may differ between the languages, but a name that
    // is missing or spelled differently on one side fails. A key with {files} and {dirty} needs
    // exactly these two in its English text.
    EXPECT_EQ(placeholder_names(key), placeholder_names(english)) << "placeholders differ";
  }
}

// The string literals that the app's sources hand to tr, fill or saved_label as their text.
// A small lexer, so literals inside comments and other strings are not mistaken for calls.
class TranslatedLiterals {
 public:
  // Lexes at once. The tokens own their text, so the source only has to live until the constructor
  // returns.
  explicit TranslatedLiterals(std::string_view source) : source_(source) { lex(); }

  // Looks for one of the three names directly followed by "(" and takes at most one text per call.
  // In tr(app, "하나") the first argument is a word, so the second is tried and gives "하나". Calls
  // whose first two arguments both hold something other than literals give nothing.
  std::vector<std::string> found() const {
    std::vector<std::string> literals;
    // Written as index + 1 < size so that an empty token list does not wrap around, and so that
    // the token after the word can be read.
    for (std::size_t index = 0; index + 1 < tokens_.size(); ++index) {
      const Token& word = tokens_[index];
      // The kind is checked first, so a string literal that reads "tr" is not taken for a call.
      // Qualifiers are separate tokens, which is why locale.fill( and std::fill( both match here;
      // the latter drops out later when its arguments are not literals.
      if (word.kind != Token::Word || (word.text != "tr" && word.text != "fill" && word.text != "saved_label")) {
        continue;
      }
      if (tokens_[index + 1].text != "(") continue;
      // The text is the first or the second argument, written as literals only.
      std::size_t cursor = index + 2;
      for (int argument = 0; argument < 2 && cursor < tokens_.size(); ++argument) {
        std::string joined;
        bool only_literals = true;
        int depth = 0;
        std::size_t count = 0;
        for (; cursor < tokens_.size(); ++cursor) {
          const Token& token = tokens_[cursor];
          // Only a comma or parenthesis at depth 0 ends the argument. In {{"n", 2}} the comma is
          // at depth 2 and stays inside.
          if (depth == 0 && (token.text == "," || token.text == ")")) break;
          if (token.text == "(" || token.text == "{" || token.text == "[") ++depth;
          if (token.text == ")" || token.text == "}" || token.text == "]") --depth;
          ++count;
          if (token.kind == Token::Literal) {
            // Neighbouring literals are joined as the language does it: "셋 " "넷" becomes "셋 넷",
            // which is the key the table must hold.
            joined += token.text;
          } else {
            only_literals = false;
          }
        }
        // The count rules out an empty argument, for which only_literals is still true.
        if (count > 0 && only_literals) {
          literals.push_back(joined);
          break;
        }
        // At the call's closing parenthesis there is no second argument; going on would read the
        // code behind the call.
        if (cursor >= tokens_.size() || tokens_[cursor].text == ")") break;
        ++cursor;                               // past the comma
      }
    }
    return literals;
  }

 private:
  // One lexical unit. Punctuation is a single character, so "::" makes two tokens, which is enough
  // for matching brackets and commas.
  struct Token {
    enum Kind { Word, Literal, Punctuation } kind;
    std::string text;                           // a literal's decoded bytes
  };

  // Tries the branches in a fixed order: comments come before punctuation, or a slash would become
  // a token and the comment's text would be lexed. Raw strings come before words, or their R would
  // be read as an identifier.
  void lex() {
    std::size_t at = 0;
    while (at < source_.size()) {
      const char c = source_[at];
      if (source_.substr(at, 2) == "//") {
        at = source_.find('\n', at);
        if (at == std::string_view::npos) return;
      } else if (source_.substr(at, 2) == "/*") {
        at = source_.find("*/", at + 2);
        if (at == std::string_view::npos) return;
        at += 2;
      } else if (c == 'R' && source_.substr(at, 2) == "R\"") {
        const std::size_t open = source_.find('(', at);
        // Rebuilds the terminator from the delimiter. For a literal that begins R"cpp( at offset
        // 0, the parenthesis is at 5, the delimiter is the 3 characters from offset 2, and the
        // literal ends at )cpp" only. Its contents are kept as they are, since raw strings have no
        // escapes.
        const std::string closing = ")" + std::string(source_.substr(at + 2, open - at - 2)) + "\"";
        const std::size_t close = source_.find(closing, open);
        tokens_.push_back({Token::Literal, std::string(source_.substr(open + 1, close - open - 1))});
        at = close + closing.size();
      } else if (c == '"' || c == '\'') {
        std::string text;
        ++at;
        while (at < source_.size() && source_[at] != c) {
          if (source_[at] == '\\' && at + 1 < source_.size()) {
            const char escaped = source_[at + 1];
            // Turns \n and \t into their control characters; another escaped character stands for
            // itself, which covers quotes and backslashes. Decoding matters because the table test
            // compares the bytes with the keys.
            text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
            at += 2;
          } else {
            text += source_[at++];
          }
        }
        ++at;
        // Character literals are passed over without a token, so the quote in '"' does not open a
        // string.
        if (c == '"') tokens_.push_back({Token::Literal, text});
      } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        // The casts to unsigned char are required: bytes of UTF-8 text can be negative as char,
        // and the character functions are undefined for such values.
        const std::size_t begin = at;
        while (at < source_.size() && (std::isalnum(static_cast<unsigned char>(source_[at])) || source_[at] == '_')) ++at;
        std::string word(source_.substr(begin, at - begin));
        // A prefixed literal (u8"…") is the literal itself.
        if (at < source_.size() && source_[at] == '"' && (word == "u8" || word == "L" || word == "u" || word == "U")) continue;
        tokens_.push_back({Token::Word, std::move(word)});
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
      } else {
        tokens_.push_back({Token::Punctuation, std::string(1, c)});
        ++at;
      }
    }
  }

  // Borrowed and read only by lex() during construction.
  std::string_view source_;
  std::vector<Token> tokens_;
};

TEST(EnglishTable, ScannerFindsTheTextOfEachCall) {
  // The delimiter is needed because the last sample line contains a closing parenthesis followed
  // by a quote, which would end a plain raw string.
  const std::string source = R"cpp(
    auto a = tr(app, "하나");                   // tr(app, "주석")
    auto b = locale.fill("둘 {n}", {{"n", 2}});
    auto c = fill(cx, "셋 " "넷", {});
    auto d = Locale::English.saved_label(text);
    std::fill(begin, end, ' ');
    /* fill("없음") */ const char* e = "tr(app, \"없음\")";
  )cpp";
  // Three texts remain: the comments and the quoted call give nothing, saved_label(text) has a
  // word as its argument, and the first two arguments of std::fill are words.
  EXPECT_EQ(TranslatedLiterals(source).found(), (std::vector<std::string>{"하나", "둘 {n}", "셋 넷"}));
}

// Checks one direction only: a literal without an entry fails, while an entry that no source uses
// goes unnoticed. Missing entries do not end the test, so one run lists them all.
TEST(EnglishTable, HasAnEntryForEveryTranslatedLiteral) {
  std::set<std::string_view> keys;
  const std::string_view table = english_table();
  // Needs the final line feed that KeepsItsFormat demands; without it, start would wrap to 0 and
  // the walk would begin again.
  for (std::size_t start = 0; start < table.size();) {
    const std::size_t end = table.find('\n', start);
    const std::string_view line = table.substr(start, end - start);
    keys.insert(line.substr(0, line.find('\t')));
    start = end + 1;
  }

  for (const auto& entry : fs::recursive_directory_iterator(TOVRIN_DESKTOP_SOURCE_DIR)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    const std::string source = tovrin_test::read_file(path);
    for (const std::string& literal : TranslatedLiterals(source).found()) {
      EXPECT_TRUE(keys.contains(literal)) << path.filename() << ": no English entry for \"" << literal << "\"";
    }
  }
}

// A lookup matches the complete text, spaces included, and hands back its argument when there is
// no entry. Korean gives the text back unchanged even though an English entry exists.
TEST(Locale, SavedLabelLooksUpWholeTexts) {
  const struct {
    Locale locale;
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {Locale::Korean, "영향 확인 중…", "영향 확인 중…"},
      {Locale::English, "영향 확인 중…", "Checking impact…"},
      {Locale::English, "영향 확인 중… ", "영향 확인 중… "},     // no trimming
      {Locale::English, " · 잠김", " · Locked"},                   // leading spaces belong to the key
      {Locale::English, "· 잠김", "· 잠김"},
      {Locale::English, "없는 글", "없는 글"},
      {Locale::English, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.locale.saved_label(c.text), c.shown);
  }
  const std::string_view untranslated = "없는 글";
  // Compares addresses, not contents: an unknown text comes back as the caller's own bytes, so the
  // caller must keep them alive as long as the result is used.
  EXPECT_EQ(Locale(Locale::English).saved_label(untranslated).data(), untranslated.data()) << "no copy";
}

// The template is translated first and then filled in a single pass. In "x {a} {b c" the first
// name becomes 1, while the second brace never closes, so the rest is copied although a value
// named "b c" exists. In "{a} {count}" the value of a is itself "{count}" and stays so; only the
// template's own {count} becomes 5.
TEST(Locale, FillFollowsTheTemplate) {
  const fs::path path = "/w/app";
  const struct {
    const char* name;
    Locale locale;
    std::string_view template_text;
    std::vector<std::pair<std::string_view, std::string>> values;
    std::string_view expected;
  } cases[] = {
      {"TranslatesFirst", Locale::English, "변경 파일 {files}개 · 미커밋 변경 {dirty}개", {{"files", "3"}, {"dirty", "1"}},
       "3 changed files · 1 uncommitted changes"},
      {"KoreanKeepsTheTemplate", Locale::Korean, "변경 파일 {files}개 · 미커밋 변경 {dirty}개", {{"files", "3"}, {"dirty", "1"}},
       "변경 파일 3개 · 미커밋 변경 1개"},
      {"MissingValueStays", Locale::English, "a {missing} b", {{"other", "x"}}, "a {missing} b"},
      {"UnclosedBraceCopiesTheRest", Locale::English, "x {a} {b c", {{"a", "1"}, {"b c", "2"}}, "x 1 {b c"},
      {"InsertedTextIsNotScanned", Locale::English, "{a} {count}", {{"a", "{count}"}, {"count", "5"}}, "{count} 5"},
      {"FirstValueWins", Locale::English, "{n}", {{"n", "first"}, {"n", "second"}}, "first"},
      {"NameMayHoldABrace", Locale::English, "{a{b}", {{"a{b", "ok"}, {"b", "no"}}, "ok"},
      {"EmptyName", Locale::English, "<{}>", {{"", "empty"}}, "<empty>"},
      {"NoPlaceholders", Locale::English, "평문", {}, "평문"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Placeholders are kept in an initializer list; build it from the case's pairs.
    std::string result;
    // The length of an initializer list is fixed where it is written, so each number of pairs
    // needs its own call.
    switch (c.values.size()) {
      case 0: result = c.locale.fill(c.template_text, {}); break;
      case 1: result = c.locale.fill(c.template_text, {{c.values[0].first, c.values[0].second}}); break;
      case 2:
        result = c.locale.fill(c.template_text, {{c.values[0].first, c.values[0].second},
                                                 {c.values[1].first, c.values[1].second}});
        break;
      // Ends the test instead of comparing an empty result, so a case with three values needs a
      // branch of its own first.
      default: FAIL() << "add a case for more values";
    }
    EXPECT_EQ(result, c.expected);
  }
}

// The unsigned value is 2^64 - 1, the largest of its type; passed through a signed 64-bit number
// it would come out as -1. The path must appear bare, whereas streaming a std::filesystem::path
// puts quotes around it.
TEST(Locale, FillWritesValuesInTheirDisplayForm) {
  const Locale korean;
  EXPECT_EQ(korean.fill("{n} {u} {p} {s}", {{"n", -42}, {"u", std::uint64_t{18446744073709551615u}},
                                            {"p", std::filesystem::path("/w/앱")}, {"s", std::string("글")}}),
            "-42 18446744073709551615 /w/앱 글");
  EXPECT_EQ(Locale(Locale::English).fill("종료 코드 {code}", {{"code", 128}}), "exit code 128");
}

// Texts are reached by index, so a few rows are pinned by number. A row inserted before 44 would
// push that text to 45 and fail here, even though each row is still complete in itself.
TEST(ErrorTexts, EveryVariantHasItsTexts) {
  for (std::string_view korean : git_error_korean) EXPECT_FALSE(korean.empty());
  EXPECT_EQ(git_error_korean[4], "Git 명령 {operation} 실행에 실패했습니다{code} · {diagnostic}");
  EXPECT_EQ(git_error_korean[102], "파일을 처리하지 못했습니다 · {0}");
  // Generic so that both tables can go through it whatever their array types are.
  auto check = [](const auto& rows) {
    for (const ErrorText& row : rows) {
      SCOPED_TRACE(row.korean);
      EXPECT_FALSE(row.korean.empty());
      EXPECT_FALSE(row.english.empty());
      EXPECT_EQ(placeholder_names(row.korean), placeholder_names(row.english));
    }
  };
  check(service_error_texts);
  check(setup_problem_texts);
  EXPECT_EQ(service_error_texts[44].korean, "저장소 변경 사항을 읽지 못했습니다. {0}");
  EXPECT_EQ(setup_problem_texts[7].english, "tovrin.yaml has an invalid port variable: {0}");
}

TEST(Locale, GitErrorFillsTheKoreanTextOfEachKind) {
  using tovrin_git::Error;
  // The optional exit code brings its own space and parentheses: without a code {code} becomes
  // nothing, with 128 it becomes " (종료 코드 128)". That is why the template has no space in front of
  // {code}.
  const struct {
    Error error;
    std::string_view korean;
  } cases[] = {
      {Error::command("rev-parse", std::nullopt, "fatal: bad"), "Git 명령 rev-parse 실행에 실패했습니다 · fatal: bad"},
      {Error::command("fetch", 128, "denied"), "Git 명령 fetch 실행에 실패했습니다 (종료 코드 128) · denied"},
      {Error::cancelled(), "Git 작업을 취소했습니다"},
      {Error::missing_git("/usr/bin/git"), "Git 실행 파일을 찾을 수 없습니다 (/usr/bin/git)"},
      {Error::unsupported_version("2.20.1"), "Git 2.31 이상이 필요합니다. 설치된 버전은 2.20.1입니다"},
      {Error::commit_plan_order(2, "겹침"), "그룹 2을 이 순서로 적용할 수 없습니다 · 겹침"},
      {Error::recovery_incomplete("/w/r", "잠김"), "복구가 /w/r에서 멈췄습니다 · 잠김"},
      {Error::worktree_incomplete("/w/t", "x"), "Worktree는 만들었지만 마무리하지 못했습니다 (/w/t) · x"},
      {Error::branch_checked_out("main"), "브랜치 main이(가) 다른 Worktree에 체크아웃되어 있습니다"},
      {Error::invalid_output("status"), "Git이 올바르지 않은 값을 반환했습니다 (status)"},
      {Error::io(std::make_error_code(std::errc::no_space_on_device), "No space left on device"),
       "파일을 처리하지 못했습니다 · No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.korean);
    EXPECT_EQ(Locale(Locale::Korean).git_error(c.error), c.korean);
    // English has no separate wording for these errors; it must equal the error's own message, so
    // a change of that message needs no change here.
    EXPECT_EQ(Locale(Locale::English).git_error(c.error), c.error.message());
  }
}

}  // namespace
}  // namespace tovrin_desktop::localization
