#pragma once

// The layer's one error class, and the assertion for programming errors.

#include <memory>
#include <string>
#include <string_view>

namespace gui {

// A failure the platform or the outside world caused. message() is the fixed English text followed by
// its causes, each after ": " ("could not open a window: the platform refused: …").
class Error {
 public:
  enum class Kind : unsigned char { WindowRefused, WindowGone, WrongRootView, Asset, Action, Keystroke, AppGone, Prompt };

  Error(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Error with_cause(Error cause) && {
    cause_ = std::make_shared<Error>(std::move(cause));
    return std::move(*this);
  }

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const Error* cause() const { return cause_.get(); }
  std::string message() const;

 private:
  Kind kind_;
  std::string text_;
  std::shared_ptr<Error> cause_;
};

namespace detail {
// Stops debug and test builds; a release build writes the message once and carries on.
void assertion_failed(std::string_view message, const char* file, int line);
}  // namespace detail

}  // namespace gui

#define GUI_ASSERT(condition, message)                                      \
  do {                                                                      \
    if (!(condition)) ::gui::detail::assertion_failed(message, __FILE__, __LINE__); \
  } while (false)
