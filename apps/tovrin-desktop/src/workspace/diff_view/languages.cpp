/*
 * Holds the word lists, comment and string shapes and file names of each syntax as constant data,
 * and answers which class a word has in a given syntax. The small arrays come first and the rules
 * table gathers them through spans, one entry per syntax. On the first word query the lists are
 * turned into hash tables, kept in an array parallel to the rules table. A query finds its hash
 * table from the address of the rules it is handed, so callers must pass an element of the shared
 * table and not a copy of one.
 */
#include "workspace/diff_view/languages.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace tovrin_desktop::workspace::diff_view {
namespace {

using Words = std::string_view;

// Comment and string shapes shared by several languages.
constexpr Words slash_comments[] = {"//"};
// Python, Ruby, YAML, Shell, Makefile and CMake share this shape. YAML, Shell and Makefile also
// set comment_at_word_start in their rules, so that the '#' in a word such as a#b is left alone
// there.
constexpr Words hash_comments[] = {"#"};
// One syntax may have several comment openers; for INI both are subject to comment_at_word_start.
constexpr Words ini_comments[] = {";", "#"};
constexpr Words sql_comments[] = {"--"};  // SQL and Lua
constexpr BlockComment c_block[] = {{"/*", "*/"}};
constexpr BlockComment nesting_block[] = {{"/*", "*/", true}};
constexpr BlockComment markup_block[] = {{"<!--", "-->"}};
// "#[[" begins with CMake's own line comment "#", so the block form has to be tested before the
// line form to be recognised at all.
constexpr BlockComment cmake_block[] = {{"#[[", "]]"}};
// The same overlap as in CMake: "--[[" starts with the line comment "--", and the longer opener
// has to win.
constexpr BlockComment lua_block[] = {{"--[[", "]]"}};
// The values after the delimiters are escape, multiline and short_literal, in that order. The
// single quote is a short literal here because Rust uses this list too, and a lifetime such as 'a
// has no closing quote.
constexpr StringRule c_strings[] = {{"\"", "\"", '\\'}, {"'", "'", '\\', false, true}};
constexpr StringRule js_strings[] = {{"\"", "\"", '\\'}, {"'", "'", '\\'}, {"`", "`", '\\', true}};
// Back-quoted Go strings are raw: a backslash is an ordinary character in them and they may span
// lines.
constexpr StringRule go_strings[] = {{"\"", "\"", '\\'}, {"'", "'", '\\', false, true}, {"`", "`", 0, true}};
// The triple quotes stand ahead of the single ones they begin with. For a reader that takes the
// first match, the other order would turn """ into an empty string followed by a new opening
// quote.
constexpr StringRule python_strings[] = {{"\"\"\"", "\"\"\"", '\\', true}, {"'''", "'''", '\\', true},
                                         {"\"", "\"", '\\'}, {"'", "'", '\\'}};
// Shared by Shell and CMake. Single quotes have no escape, so 'a\' is complete at its second
// quote; an escape here would carry the string on into the following text.
constexpr StringRule shell_strings[] = {{"\"", "\"", '\\', true}, {"'", "'", 0, true}};
constexpr StringRule quoted_strings[] = {{"\"", "\"", '\\'}, {"'", "'", '\\'}};
constexpr StringRule json_strings[] = {{"\"", "\"", '\\'}};
// SQL doubles a quote instead of escaping it. With no escape set, 'it''s' reads as two strings
// side by side, 'it' and 's', which together cover the same characters.
constexpr StringRule sql_strings[] = {{"'", "'", 0, true}, {"\"", "\"", 0}};
// Used by the INI syntax. Double-quoted forms take backslash escapes and single-quoted forms are
// literal, so a path such as 'C:\dir\' still closes at its last quote. Triple quotes come first
// for the same reason as in Python.
constexpr StringRule toml_strings[] = {{"\"\"\"", "\"\"\"", '\\', true}, {"'''", "'''", 0, true},
                                       {"\"", "\"", '\\'}, {"'", "'", 0}};
constexpr StringRule make_strings[] = {{"\"", "\"", '\\'}, {"'", "'", 0}};
constexpr StringRule swift_strings[] = {{"\"\"\"", "\"\"\"", '\\', true}, {"\"", "\"", '\\'}};
// Kotlin's triple-quoted strings are raw, hence the 0 for escape, unlike the Swift ones above.
constexpr StringRule kotlin_strings[] = {{"\"\"\"", "\"\"\"", 0, true}, {"\"", "\"", '\\'}, {"'", "'", '\\', false, true}};
// Lua's long brackets are raw and may span lines; the comment form differs from them only by the
// leading "--".
constexpr StringRule lua_strings[] = {{"[[", "]]", 0, true}, {"\"", "\"", '\\'}, {"'", "'", '\\'}};

// C and C++ use this one list, so C++ words such as class or new count as keywords in a .c file as
// well.
constexpr Words c_keywords[] = {
    "break", "case", "continue", "default", "do", "else", "enum", "extern", "for", "goto", "if", "inline",
    "register", "restrict", "return", "sizeof", "static", "struct", "switch", "typedef", "union", "volatile",
    "while", "_Alignas", "_Alignof", "_Atomic", "_Generic", "_Noreturn", "_Static_assert", "_Thread_local",
    // C++
    "alignas", "alignof", "and", "asm", "catch", "class", "co_await", "co_return", "co_yield", "concept",
    "const_cast", "consteval", "constexpr", "constinit", "decltype", "delete", "dynamic_cast", "explicit",
    "export", "final", "friend", "import", "module", "mutable", "namespace", "new", "noexcept", "not", "operator",
    "or", "override", "private", "protected", "public", "reinterpret_cast", "requires", "static_assert",
    "static_cast", "template", "this", "throw", "try", "typeid", "typename", "using", "virtual", "xor"};
// The words auto and const are listed here and not among the keywords, so they get the Type class.
constexpr Words c_types[] = {
    "auto", "bool", "char", "char8_t", "char16_t", "char32_t", "const", "double", "float", "int", "long",
    "short", "signed", "unsigned", "void", "wchar_t", "size_t", "ssize_t", "ptrdiff_t", "int8_t", "int16_t",
    "int32_t", "int64_t", "uint8_t", "uint16_t", "uint32_t", "uint64_t", "intptr_t", "uintptr_t"};
constexpr Words c_constants[] = {"true", "false", "NULL", "nullptr"};

// A word can be both a keyword and a definer, as fn and struct are: the two are kept in separate
// tables, so one does not displace the other.
constexpr Words rust_keywords[] = {
    "as", "async", "await", "break", "continue", "crate", "dyn", "else", "enum", "extern", "fn", "for", "if",
    "impl", "in", "let", "loop", "match", "mod", "move", "mut", "pub", "ref", "return", "self", "Self",
    "static", "struct", "super", "trait", "type", "union", "unsafe", "use", "where", "while", "const", "yield"};
constexpr Words rust_types[] = {"bool", "char", "str", "u8", "u16", "u32", "u64", "u128", "usize", "i8", "i16",
                                "i32", "i64", "i128", "isize", "f32", "f64", "String", "Vec", "Option",
                                "Result", "Box"};
// Some, Ok and Err are enum variants that are classed with the constants, while Option and Result
// are types.
constexpr Words rust_constants[] = {"true", "false", "None", "Some", "Ok", "Err"};
constexpr Words rust_definers[] = {"fn", "struct", "enum", "trait", "type", "mod"};

constexpr Words python_keywords[] = {
    "and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del", "elif", "else",
    "except", "finally", "for", "from", "global", "if", "import", "in", "is", "lambda", "match", "case",
    "nonlocal", "not", "or", "pass", "raise", "return", "try", "while", "with", "yield"};
constexpr Words python_types[] = {"bool", "bytes", "dict", "float", "int", "list", "object", "set", "str",
                                  "tuple", "type"};
// Python's self and cls are ordinary parameter names, but they are classed as constants here; Rust
// and Swift list self as a keyword.
constexpr Words python_constants[] = {"True", "False", "None", "self", "cls", "NotImplemented", "Ellipsis"};
constexpr Words python_definers[] = {"def", "class"};

constexpr Words go_keywords[] = {
    "break", "case", "chan", "const", "continue", "default", "defer", "else", "fallthrough", "for", "func",
    "go", "goto", "if", "import", "interface", "map", "package", "range", "return", "select", "struct",
    "switch", "type", "var"};
constexpr Words go_types[] = {"bool", "byte", "complex64", "complex128", "error", "float32", "float64", "int",
                              "int8", "int16", "int32", "int64", "rune", "string", "uint", "uint8", "uint16",
                              "uint32", "uint64", "uintptr", "any"};
constexpr Words go_constants[] = {"true", "false", "nil", "iota"};
constexpr Words go_definers[] = {"func"};

constexpr Words java_keywords[] = {
    "abstract", "assert", "break", "case", "catch", "class", "continue", "default", "do", "else", "enum",
    "extends", "final", "finally", "for", "if", "implements", "import", "instanceof", "interface", "native",
    "new", "package", "private", "protected", "public", "record", "return", "sealed", "permits", "static",
    "strictfp", "super", "switch", "synchronized", "this", "throw", "throws", "transient", "try", "var",
    "volatile", "while", "yield"};
constexpr Words java_types[] = {"boolean", "byte", "char", "double", "float", "int", "long", "short", "void",
                                "String", "Object"};
constexpr Words java_constants[] = {"true", "false", "null"};

// The TypeScript words at the end apply to plain JavaScript too, so a variable named type is
// classed as a keyword there.
constexpr Words js_keywords[] = {
    "async", "await", "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete",
    "do", "else", "export", "extends", "finally", "for", "from", "function", "if", "import", "in", "instanceof",
    "let", "new", "of", "return", "static", "super", "switch", "this", "throw", "try", "typeof", "var", "void",
    "while", "with", "yield",
    // TypeScript, which falls back to this syntax
    "abstract", "as", "declare", "enum", "implements", "interface", "keyof", "namespace", "private",
    "protected", "public", "readonly", "satisfies", "type"};
constexpr Words js_types[] = {"any", "boolean", "never", "number", "object", "string", "symbol", "unknown",
                              "bigint"};
constexpr Words js_constants[] = {"true", "false", "null", "undefined", "NaN", "Infinity"};
constexpr Words js_definers[] = {"function", "class"};

constexpr Words swift_keywords[] = {
    "actor", "as", "associatedtype", "async", "await", "break", "case", "catch", "class", "continue", "default",
    "defer", "deinit", "do", "else", "enum", "extension", "fallthrough", "fileprivate", "for", "func", "guard",
    "if", "import", "in", "init", "inout", "internal", "is", "let", "open", "operator", "private", "protocol",
    "public", "repeat", "rethrows", "return", "self", "Self", "some", "static", "struct", "subscript", "super",
    "switch", "throw", "throws", "try", "typealias", "var", "where", "while", "final", "override", "mutating",
    "lazy", "weak", "unowned"};
constexpr Words swift_types[] = {"Int", "Int8", "Int16", "Int32", "Int64", "UInt", "UInt8", "UInt16", "UInt32",
                                 "UInt64", "Double", "Float", "Bool", "String", "Character", "Array", "Dictionary",
                                 "Set", "Optional", "Any", "AnyObject", "Void"};
constexpr Words swift_constants[] = {"true", "false", "nil"};
constexpr Words swift_definers[] = {"func", "class", "struct", "enum", "protocol", "extension", "actor"};

constexpr Words kotlin_keywords[] = {
    "abstract", "annotation", "as", "break", "by", "catch", "class", "companion", "const", "constructor",
    "continue", "data", "do", "else", "enum", "external", "final", "finally", "for", "fun", "if", "import", "in",
    "infix", "init", "inline", "inner", "interface", "internal", "is", "lateinit", "object", "open", "operator",
    "out", "override", "package", "private", "protected", "public", "reified", "return", "sealed", "super",
    "suspend", "this", "throw", "try", "typealias", "val", "var", "vararg", "when", "where", "while"};
constexpr Words kotlin_types[] = {"Any", "Boolean", "Byte", "Char", "Double", "Float", "Int", "Long", "Short",
                                  "String", "Unit", "Nothing", "List", "Map", "Set", "Array"};
constexpr Words kotlin_constants[] = {"true", "false", "null"};
constexpr Words kotlin_definers[] = {"fun", "class", "interface", "object"};

// The entry "defined?" can only match because Ruby's word_chars include '?'. Without that the word
// would end at "defined", which is not listed.
constexpr Words ruby_keywords[] = {
    "alias", "and", "begin", "break", "case", "class", "def", "defined?", "do", "else", "elsif", "end", "ensure",
    "for", "if", "in", "module", "next", "not", "or", "redo", "rescue", "retry", "return", "super", "then",
    "undef", "unless", "until", "when", "while", "yield", "require", "require_relative", "attr_reader",
    "attr_writer", "attr_accessor", "private", "protected", "public"};
constexpr Words ruby_constants[] = {"true", "false", "nil", "self"};
constexpr Words ruby_definers[] = {"def", "class", "module"};

constexpr Words lua_keywords[] = {"and", "break", "do", "else", "elseif", "end", "for", "function", "goto", "if",
                                  "in", "local", "not", "or", "repeat", "return", "then", "until", "while"};
constexpr Words lua_constants[] = {"true", "false", "nil"};
constexpr Words lua_definers[] = {"function"};

constexpr Words shell_keywords[] = {
    "case", "do", "done", "elif", "else", "esac", "fi", "for", "function", "if", "in", "select", "then",
    "until", "while", "break", "continue", "return", "exit", "export", "local", "readonly", "declare",
    "unset", "shift", "source", "trap", "eval", "exec"};

// "-include" depends on Makefile's word_chars holding '-', which makes the hyphen part of the
// word.
constexpr Words make_keywords[] = {"ifeq", "ifneq", "ifdef", "ifndef", "else", "endif", "include", "-include",
                                   "sinclude", "define", "endef", "export", "unexport", "override", "vpath"};

// CMake ignores case, so these entries have to be lower case: word_class folds ENDIF to endif
// before the lookup, and an entry with a capital letter would never be found.
constexpr Words cmake_keywords[] = {"if", "elseif", "else", "endif", "foreach", "endforeach", "while", "endwhile",
                                    "function", "endfunction", "macro", "endmacro", "block", "endblock", "return",
                                    "break", "continue"};
constexpr Words cmake_constants[] = {"on", "off", "true", "false", "yes", "no"};

// Lower case for the same reason as the CMake words, although SQL is often written in capitals.
constexpr Words sql_keywords[] = {
    "add", "all", "alter", "and", "as", "asc", "begin", "between", "by", "case", "check", "column", "commit",
    "constraint", "create", "cross", "database", "default", "delete", "desc", "distinct", "drop", "else", "end",
    "exists", "foreign", "from", "full", "group", "having", "if", "in", "index", "inner", "insert", "into", "is",
    "join", "key", "left", "like", "limit", "not", "offset", "on", "or", "order", "outer", "primary",
    "references", "returning", "right", "rollback", "select", "set", "table", "then", "transaction", "trigger",
    "union", "unique", "update", "values", "view", "when", "where", "with", "without", "pragma", "strict"};
constexpr Words sql_types[] = {"int", "integer", "bigint", "smallint", "real", "double", "float", "numeric",
                               "decimal", "text", "varchar", "char", "blob", "boolean", "date", "datetime",
                               "timestamp"};
constexpr Words sql_constants[] = {"null", "true", "false"};

// YAML is compared by exact case, so each accepted spelling is its own entry. True and TRUE are
// found, whereas Yes is not listed and stays Plain.
constexpr Words yaml_constants[] = {"true", "false", "null", "yes", "no", "on", "off", "True", "False",
                                    "Null", "TRUE", "FALSE", "NULL"};
constexpr Words json_constants[] = {"true", "false", "null"};
// Exact case here as well: true is a constant and True is not.
constexpr Words ini_constants[] = {"true", "false", "yes", "no", "on", "off"};

// Registered names: extensions, and whole file names for files that go without one.
constexpr Words c_names[] = {"c"};
// The extension "h" belongs to this list and not to C's, so headers are read with the C++ rules,
// raw strings included.
constexpr Words cpp_names[] = {"cc", "cpp", "cxx", "c++", "h", "hh", "hpp", "hxx", "h++", "inl", "ipp", "tcc"};
constexpr Words rust_names[] = {"rs"};
// Extensions are written without their dot, and the last three entries are whole file names.
// Entries are lower case, so a name like SConstruct must be folded before it is compared.
constexpr Words python_names[] = {"py", "pyw", "pyi", "sconstruct", "sconscript", "wscript"};
constexpr Words go_names[] = {"go"};
constexpr Words java_names[] = {"java"};
constexpr Words swift_names[] = {"swift"};
constexpr Words kotlin_names[] = {"kt", "kts"};
constexpr Words ruby_names[] = {"rb", "rake", "gemspec", "ru", "rakefile", "gemfile", "podfile", "brewfile"};
constexpr Words lua_names[] = {"lua"};
constexpr Words js_names[] = {"js", "htc"};
constexpr Words html_names[] = {"html", "htm", "shtml", "xhtml"};
constexpr Words xml_names[] = {"xml", "xsd", "xsl", "xslt", "svg", "plist", "rss", "atom", "xaml", "tld"};
constexpr Words css_names[] = {"css"};
constexpr Words json_names[] = {"json", "geojson", "webmanifest"};
constexpr Words yaml_names[] = {"yaml"};
constexpr Words ini_names[] = {"ini", "cfg", "inf", "reg", "properties"};
constexpr Words markdown_names[] = {"md", "markdown", "mdown", "mkd", "mkdn"};
// The entries with a leading dot are whole file names, unlike the bare extensions before them.
constexpr Words shell_names[] = {"sh", "bash", "zsh", "ksh", "ebuild", "eclass", "pkgbuild", ".bashrc",
                                 ".bash_profile", ".bash_login", ".bash_logout", ".bash_aliases", ".profile",
                                 ".zshrc", ".zprofile", ".zshenv"};
constexpr Words cmake_names[] = {"cmake", "cmakelists.txt"};
constexpr Words make_names[] = {"make", "mk", "mak", "makefile", "gnumakefile"};
constexpr Words sql_names[] = {"sql", "ddl", "dml"};
constexpr Words diff_names[] = {"diff", "patch"};

// One entry per syntax; a field left out keeps its default, so an entry without a lexer is read by
// the Code lexer. Designated initialisers must follow the order in which SyntaxRules declares its
// fields. The spans point into the arrays above, which live as long as the program. No name is
// registered under two syntaxes, and a new entry should keep it so, or the result would depend on
// the order of the search. C and C++ differ only in their names and in raw strings.
constexpr SyntaxRules rules_table[] = {
    {.name = "C", .extensions = c_names, .line_comments = slash_comments, .block_comments = c_block,
     .strings = c_strings, .keywords = c_keywords, .types = c_types, .constants = c_constants,
     .preprocessor = true},
    {.name = "C++", .extensions = cpp_names, .line_comments = slash_comments, .block_comments = c_block,
     .strings = c_strings, .keywords = c_keywords, .types = c_types, .constants = c_constants,
     .preprocessor = true, .raw_strings = RawStrings::Cpp},
    {.name = "Rust", .extensions = rust_names, .line_comments = slash_comments, .block_comments = nesting_block,
     .strings = c_strings, .keywords = rust_keywords, .types = rust_types, .constants = rust_constants,
     .definers = rust_definers, .raw_strings = RawStrings::Rust},
    {.name = "Python", .extensions = python_names, .line_comments = hash_comments, .strings = python_strings,
     .keywords = python_keywords, .types = python_types, .constants = python_constants,
     .definers = python_definers},
    {.name = "Go", .extensions = go_names, .line_comments = slash_comments, .block_comments = c_block,
     .strings = go_strings, .keywords = go_keywords, .types = go_types, .constants = go_constants,
     .definers = go_definers},
    {.name = "Java", .extensions = java_names, .line_comments = slash_comments, .block_comments = c_block,
     .strings = c_strings, .keywords = java_keywords, .types = java_types, .constants = java_constants},
    {.name = "Swift", .extensions = swift_names, .line_comments = slash_comments, .block_comments = nesting_block,
     .strings = swift_strings, .keywords = swift_keywords, .types = swift_types, .constants = swift_constants,
     .definers = swift_definers},
    {.name = "Kotlin", .extensions = kotlin_names, .line_comments = slash_comments, .block_comments = nesting_block,
     .strings = kotlin_strings, .keywords = kotlin_keywords, .types = kotlin_types, .constants = kotlin_constants,
     .definers = kotlin_definers},
    {.name = "Ruby", .extensions = ruby_names, .line_comments = hash_comments, .strings = quoted_strings,
     .keywords = ruby_keywords, .constants = ruby_constants, .definers = ruby_definers, .word_chars = "?!"},
    {.name = "Lua", .extensions = lua_names, .line_comments = sql_comments, .block_comments = lua_block,
     .strings = lua_strings, .keywords = lua_keywords, .constants = lua_constants, .definers = lua_definers},
    {.name = "JavaScript", .extensions = js_names, .line_comments = slash_comments, .block_comments = c_block,
     .strings = js_strings, .keywords = js_keywords, .types = js_types, .constants = js_constants,
     .definers = js_definers, .word_chars = "$"},
    {.name = "HTML", .extensions = html_names, .lexer = LexerKind::Markup, .block_comments = markup_block},
    {.name = "XML", .extensions = xml_names, .lexer = LexerKind::Markup, .block_comments = markup_block},
    {.name = "CSS", .extensions = css_names, .block_comments = c_block, .strings = quoted_strings,
     .word_chars = "-", .stylesheet = true},
    {.name = "JSON", .extensions = json_names, .line_comments = slash_comments, .block_comments = c_block,
     .strings = json_strings, .constants = json_constants, .string_keys = true},
    {.name = "YAML", .extensions = yaml_names, .line_comments = hash_comments, .strings = quoted_strings,
     .constants = yaml_constants, .comment_at_word_start = true, .keys = KeyRule::Colon},
    {.name = "INI", .extensions = ini_names, .line_comments = ini_comments, .strings = toml_strings,
     .constants = ini_constants, .comment_at_word_start = true, .sections = true, .keys = KeyRule::Equals},
    {.name = "Markdown", .extensions = markdown_names, .lexer = LexerKind::Markdown},
    {.name = "Shell", .extensions = shell_names, .line_comments = hash_comments, .strings = shell_strings,
     .keywords = shell_keywords, .comment_at_word_start = true, .sigil = '$', .assignments = true},
    {.name = "Makefile", .extensions = make_names, .line_comments = hash_comments, .strings = make_strings,
     .keywords = make_keywords, .word_chars = "-", .comment_at_word_start = true, .sigil = '$',
     .keys = KeyRule::MakeTarget},
    {.name = "CMake", .extensions = cmake_names, .line_comments = hash_comments, .block_comments = cmake_block,
     .strings = shell_strings, .keywords = cmake_keywords, .constants = cmake_constants, .ignore_case = true,
     .sigil = '$'},
    {.name = "SQL", .extensions = sql_names, .line_comments = sql_comments, .block_comments = c_block,
     .strings = sql_strings, .keywords = sql_keywords, .types = sql_types, .constants = sql_constants,
     .ignore_case = true},
    {.name = "Diff", .extensions = diff_names, .lexer = LexerKind::Diff},
};

// Taken from the table itself, so the array of word tables grows with it when a syntax is added.
constexpr std::size_t syntax_count = std::size(rules_table);

// Word lookups of every syntax, made once: the tables above are short lists meant for reading.
// The keys view the tables' own literals; a syntax that ignores case lists its words in lower case.
struct WordTables {
  // Holds keywords, types and constants together, so one lookup settles a word's class.
  std::unordered_map<std::string_view, TokenClass> words;
  std::unordered_set<std::string_view> definers;
};

// Builds the lookups on the first call and returns the same array afterwards. Initialisation of a
// function-local static is thread-safe, so concurrent first calls build it once, and the reference
// stays valid until the program's static objects are destroyed.
const std::array<WordTables, syntax_count>& word_tables() {
  static const std::array<WordTables, syntax_count> tables = [] {
    std::array<WordTables, syntax_count> built;
    // The same index is used on both sides, so built[index] belongs to rules_table[index];
    // tables_of relies on this.
    for (std::size_t index = 0; index < syntax_count; ++index) {
      const SyntaxRules& rules = rules_table[index];
      const auto add = [&](std::span<const std::string_view> words, TokenClass token) {
        // emplace leaves an existing entry as it is. A word listed twice would therefore keep the
        // class added first, which ranks keywords over types and types over constants.
        for (std::string_view word : words) built[index].words.emplace(word, token);
      };
      add(rules.keywords, TokenClass::Keyword);
      add(rules.types, TokenClass::Type);
      add(rules.constants, TokenClass::Constant);
      for (std::string_view word : rules.definers) built[index].definers.insert(word);
    }
    return built;
  }();
  return tables;
}

// Turns the address of the rules into their position in the table: Rust is the third entry, so its
// reference gives 2 and selects the third WordTables. The subtraction is only defined for an
// element of rules_table; a copied SyntaxRules would give a meaningless index.
const WordTables& tables_of(const SyntaxRules& rules) {
  return word_tables()[static_cast<std::size_t>(&rules - rules_table)];
}

// No listed word is longer than this; longer words are never looked up.
constexpr std::size_t longest_word = 24;

}  // namespace

// Hands out the table itself, so references to its elements can go straight to word_class and
// is_definer.
std::span<const SyntaxRules> syntax_rules() { return rules_table; }

// Judges the word alone, without its surroundings: a Java variable named record is still a
// Keyword. An empty word is in no list and comes out as Plain.
TokenClass word_class(const SyntaxRules& rules, std::string_view word) {
  // This must come before the folding below, which writes word.size() bytes into a buffer of
  // longest_word bytes. The longest entries, such as reinterpret_cast, have 16 characters; if a
  // word of more than 24 is ever listed, the limit has to grow with it.
  if (word.size() > longest_word) return TokenClass::Plain;
  std::array<char, longest_word> folded{};
  if (rules.ignore_case) {
    // Folds byte for byte, so the length stays the same and non-ASCII bytes pass unchanged. In
    // SQL, SELECT becomes select and is found as a Keyword.
    std::transform(word.begin(), word.end(), folded.begin(), ascii_lower);
    // From here on word views the local buffer, which is enough because the lookup keeps no
    // reference to it and the class is returned by value.
    word = std::string_view(folded.data(), word.size());
  }
  const WordTables& tables = tables_of(rules);
  const auto found = tables.words.find(word);
  return found == tables.words.end() ? TokenClass::Plain : found->second;
}

// Looks the word up exactly as written, with no folding and no length limit. The two syntaxes that
// ignore case, CMake and SQL, list no definers; if one of them gains some, the word has to be
// folded here as in word_class. C, C++ and Java have none either, so the answer for them is false
// for every word.
bool is_definer(const SyntaxRules& rules, std::string_view word) { return tables_of(rules).definers.contains(word); }

}  // namespace tovrin_desktop::workspace::diff_view
