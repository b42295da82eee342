/*
 * Turns Korean source texts into the user's language and fills their placeholders. The Korean text
 * is itself the key: saved_label returns it unchanged for Korean or looks it up in a map parsed
 * from the English table. The free functions tr and fill take the Locale global from the
 * application first. git_error goes another way, indexing a table by error kind.
 */
#include "localization.h"

#include "error_texts.h"

#include "tovrin-git/error.h"
#include "tovrin-gui/app.h"

#include <unordered_map>

namespace tovrin_desktop::localization {
namespace {

using EnglishMap = std::unordered_map<std::string_view, std::string_view>;

// Keys and values view the compiled-in table; nothing is copied.
EnglishMap build_english_map(std::string_view table) {
  // Each line is key, tab, value. Only the first tab splits, so a value may contain tabs; lines
  // without one are skipped, and a repeated key keeps its last value. A last line without a
  // newline is still read.
  EnglishMap map;
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    std::string_view line = table.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    map.insert_or_assign(line.substr(0, tab), line.substr(tab + 1));
  }
  return map;
}

// Built by whichever thread looks up English first; a process that stays Korean never builds it.
const EnglishMap& english_map() {
  // A function-local static is initialised once even when several threads arrive together, and is
  // only read afterwards.
  static const EnglishMap map = build_english_map(english_table());
  return map;
}

// One pass from left to right; inserted text is not scanned again, so a value containing "{code}"
// appears literally. Unknown names keep their braces, and an opening brace with no closing one
// ends the search, leaving the rest as it stands. With count 3, "{count}개" becomes "3개".
std::string fill_placeholders(std::string_view text, std::initializer_list<Placeholder> values) {
  std::string result;
  result.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t open = text.find('{', position);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    result.append(text.substr(position, open - position));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const Placeholder* found = nullptr;
    for (const Placeholder& value : values) {
      if (value.name == name) {
        found = &value;
        break;
      }
    }
    if (found) {
      result.append(found->text);
    } else {
      result.append(text.substr(open, close - open + 1));
    }
    position = close + 1;
  }
  result.append(text.substr(std::min(position, text.size())));
  return result;
}

// Guards the index in git_error, and does so as long as Io stays the last kind. It checks the
// number of rows, not their order.
static_assert(static_cast<std::size_t>(tovrin_git::Error::Kind::Io) + 1 == git_error_korean.size(),
              "one Korean text per git error kind");

// The one unnamed field of the kinds that carry one, in display form.
std::string single_field(const tovrin_git::Error& error) {
  using Kind = tovrin_git::Error::Kind;
  switch (error.kind()) {
    case Kind::InvalidOutput: return std::string(error.operation());
    case Kind::UnsupportedVersion:
    case Kind::BranchConflict:
    case Kind::InvalidWorktreeBase:
    case Kind::BranchCheckedOut:
    case Kind::DocsProposalOutside:
    case Kind::DocsProposalTargetMoved:
    case Kind::Io: return error.text();
    default: return error.path().string();
  }
}

}  // namespace

Locale Locale::current(const gui::App& app) {
  const Locale* global = app.try_global<Locale>();
  return global ? *global : Locale(Korean);
}

std::string_view tr(const gui::App& app, std::string_view text) { return Locale::current(app).saved_label(text); }

std::string fill(const gui::App& app, std::string_view template_text, std::initializer_list<Placeholder> values) {
  return Locale::current(app).fill(template_text, values);
}

// A text without an English entry comes back as passed in, so the result may view the caller's own
// characters and must not outlive them.
std::string_view Locale::saved_label(std::string_view text) const {
  if (language_ == Korean) return text;
  const EnglishMap& map = english_map();
  const auto entry = map.find(text);
  return entry == map.end() ? text : entry->second;
}

std::string Locale::fill(std::string_view template_text, std::initializer_list<Placeholder> values) const {
  return fill_placeholders(saved_label(template_text), values);
}

std::string Locale::git_error(const tovrin_git::Error& error) const {
  if (language_ == English) return error.message();
  const std::string_view korean = git_error_korean[static_cast<std::size_t>(error.kind())];
  // The leading space belongs to the value, so a row leaves no gap when there is no exit status;
  // status 128 gives " (종료 코드 128)".
  const std::string code = error.code() ? " (종료 코드 " + std::to_string(*error.code()) + ")" : std::string();
  // Korean needs no lookup, so the row's placeholders are filled directly; a row uses only its own.
  return fill_placeholders(korean, {{"0", single_field(error)},
                                    {"operation", std::string(error.operation())},
                                    {"code", code},
                                    {"diagnostic", error.text()},
                                    {"reason", error.text()},
                                    {"group", error.group()},
                                    {"directory", error.path()}});
}

}  // namespace tovrin_desktop::localization
