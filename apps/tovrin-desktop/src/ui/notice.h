#pragma once

// Dismissible message boxes: the whole message in a bounded, scrolling, keyboard-scrollable body
// with a close button; `notices` stacks them in a column of at most a quarter of the window.

#include "ui/button.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/scroll.h"
#include "tovrin-gui/style.h"

#include <string>
#include <vector>

namespace tovrin_desktop::ui {

// Moves the scroll position for a navigation key without modifiers; whether the key was used.
bool scroll_by_key(const gui::ScrollHandle& handle, const gui::KeyDownEvent& event, gui::Window& window);

// The first line of a message (without a carriage return before its line feed), cut to 80 characters.
std::string notice_excerpt(std::string_view message);

class Notice : public gui::Styled<Notice> {
 public:
  template <class F>
  Notice(std::string_view id, gui::SharedString message, F&& on_dismiss)
      : id_(id), message_(std::move(message)), on_dismiss_(std::forward<F>(on_dismiss)) {}
  gui::StyleOptions& refinement() { return style_; }
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  std::string id_;
  gui::SharedString message_;
  ClickHandler on_dismiss_;
  gui::StyleOptions style_;
};

template <class F>
Notice notice(std::string_view id, gui::SharedString message, F&& on_dismiss) {
  return Notice(id, std::move(message), std::forward<F>(on_dismiss));
}

gui::AnyElement notices(std::string_view id, std::vector<gui::AnyElement> children, gui::Window& window, float gap);

}  // namespace tovrin_desktop::ui
