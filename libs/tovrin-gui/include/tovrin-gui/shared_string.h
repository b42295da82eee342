/*
 * Wraps a shared pointer to a constant string, so copying costs a reference count instead of a new
 * buffer. Empty text is held as a null pointer, and view() and str() turn that back into an empty
 * string. Comparison, ordering and hashing all read the characters through view(), never the
 * pointer.
 */
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gui {

// An immutable, reference-counted UTF-8 string: copies share one buffer. Used for labels and ids.
class SharedString {
 public:
  SharedString() = default;
  // The pointer must be non-null and zero-terminated, because string_view measures it.
  SharedString(const char* text) : SharedString(std::string_view(text)) {}
  SharedString(std::string_view text) : text_(text.empty() ? nullptr : std::make_shared<const std::string>(text)) {}
  SharedString(std::string text)
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}

  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  const std::string& str() const {
    static const std::string empty;
    return text_ ? *text_ : empty;
  }
  operator std::string_view() const { return view(); }
  bool empty() const { return view().empty(); }
  std::size_t size() const { return view().size(); }

  friend bool operator==(const SharedString& a, const SharedString& b) { return a.view() == b.view(); }
  friend auto operator<=>(const SharedString& a, const SharedString& b) { return a.view() <=> b.view(); }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace gui

template <>
struct std::hash<gui::SharedString> {
  // Hashes the characters, so equal strings in separate buffers find the same map entry.
  std::size_t operator()(const gui::SharedString& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
