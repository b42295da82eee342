#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace gui {
class App;
}
namespace tovrin_git {
class Error;
}

namespace tovrin_desktop::localization {

// User texts are written in Korean where they are used. In English a text is looked up, whole
// and byte for byte, in the compiled-in English table; a text without an entry stays Korean.
// A template is translated before its placeholders are filled, since a filled text has no entry.

// One named value of a template, kept as its display text: numbers in decimal, texts unchanged,
// paths in display form.
struct Placeholder {
  Placeholder(std::string_view name, std::string_view text) : name(name), text(text) {}
  Placeholder(std::string_view name, const char* text) : name(name), text(text) {}
  Placeholder(std::string_view name, const std::string& text) : name(name), text(text) {}
  Placeholder(std::string_view name, const std::filesystem::path& path) : name(name), text(path.string()) {}
  template <std::integral Number>
    requires(!std::same_as<Number, bool>)
  Placeholder(std::string_view name, Number number) : name(name), text(decimal(number)) {}

  std::string_view name;
  std::string text;

 private:
  template <std::integral Number>
  static std::string decimal(Number number) {
    if constexpr (std::is_signed_v<Number>) {
      return std::to_string(static_cast<long long>(number));
    } else {
      return std::to_string(static_cast<unsigned long long>(number));
    }
  }
};

// The interface language. Korean wherever nothing else was chosen. Its operations take the
// language as a value and may run on any thread.
class Locale {
 public:
  enum Language : std::uint8_t { Korean, English };

  constexpr Locale(Language language = Korean) : language_(language) {}
  constexpr Language language() const { return language_; }

  // The app-wide language: the `Locale` global, Korean while none is set. UI thread only.
  static Locale current(const gui::App& app);
  constexpr bool operator==(const Locale&) const = default;

  // The text to show for a Korean text: itself in Korean or without an entry, else the table's
  // English text. Never copies; the result views `text` or the compiled-in table.
  std::string_view saved_label(std::string_view text) const;

  // Translates the template, then replaces each "{name}" by the first value of that name.
  // Unknown names stay as written; inserted texts are never scanned again; a "{" without a
  // closing "}" copies the rest unchanged.
  std::string fill(std::string_view template_text, std::initializer_list<Placeholder> values) const;

  // The user text of a git-layer error: its own English display text in English, a fixed
  // Korean text per kind with the error's fields filled in otherwise. Never reads the table.
  std::string git_error(const tovrin_git::Error& error) const;

 private:
  Language language_;
};

// `Locale::saved_label` and `Locale::fill` in the language of `Locale::current`. UI thread only.
std::string_view tr(const gui::App& app, std::string_view text);
std::string fill(const gui::App& app, std::string_view template_text, std::initializer_list<Placeholder> values);

// The size of interface text, applied by the settings window and the root view.
enum class TextScale : std::uint8_t { Normal, Large, ExtraLarge };

// The English table as compiled in: lines of Korean text, one TAB, English text, each ending
// in a line feed.
std::string_view english_table();

}  // namespace tovrin_desktop::localization
