#pragma once

// The kit's modal dialog: a panel centred over a dimmed layer, with a title, an optional
// description, a scrolling body, an optional note and a button row. The owner builds it on every
// render while it is open; Escape and the close buttons call its close listener. Focus stays inside
// the panel and goes back to where it was when the dialog is no longer drawn.

#include "ui/button.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovrin_desktop::ui {

// The number of open dialogs per window.
struct OpenDialogs {
  std::map<gui::WindowId, std::size_t> count;
};
bool has_open_dialog(gui::WindowId window, const gui::App& app);

struct DialogFocus {
  std::optional<gui::FocusHandle> previous;
  std::optional<gui::FocusHandle> inside;
  gui::FocusHandle handle;
};

using CloseListener = std::function<void(gui::Window&, gui::App&)>;

class Dialog {
 public:
  Dialog(gui::ElementId id, gui::SharedString title) : id_(std::move(id)), title_(std::move(title)) {}
  static Dialog confirm(gui::ElementId id, gui::SharedString title, gui::SharedString message);

  Dialog& description(gui::SharedString text) {
    description_ = std::move(text);
    return *this;
  }
  template <class C>
  Dialog& note(C&& element) {
    note_ = gui::into_any_element(std::forward<C>(element));
    return *this;
  }
  template <class C>
  Dialog& aside(C&& element) {
    aside_ = gui::into_any_element(std::forward<C>(element));
    return *this;
  }
  Dialog& focus_first(gui::FocusHandle handle) {
    focus_first_ = std::move(handle);
    return *this;
  }
  Dialog& cancel(gui::ElementId id) {
    cancel_ = std::move(id);
    return *this;
  }
  Dialog& width(float px) {
    width_ = px;
    return *this;
  }
  Dialog& height(float px) {
    height_ = px;
    return *this;
  }
  Dialog& min_height(float px) {
    min_height_ = px;
    return *this;
  }
  Dialog& top(float px) {
    top_ = px;
    return *this;
  }
  Dialog& spacious(bool on = true) {
    spacious_ = on;
    return *this;
  }
  // Takes the button as child() does: a builder chain is moved from.
  template <class B>
  Dialog& action(B&& built) {
    Button button = std::move(built);
    button.size(ButtonSize::Large);
    actions_.push_back(gui::into_any_element(std::move(button)));
    return *this;
  }
  template <class C>
  Dialog& child(C&& element) {
    children_.push_back(gui::into_any_element(std::forward<C>(element)));
    return *this;
  }
  // Appends each element; an optional element only when there is one.
  template <class C>
  Dialog& children(std::optional<C> element) {
    if (element) children_.push_back(gui::into_any_element(std::move(*element)));
    return *this;
  }
  Dialog& children(std::vector<gui::AnyElement> elements) {
    for (auto& e : elements) children_.push_back(std::move(e));
    return *this;
  }
  template <class F>
  Dialog& on_close(F&& listener) {
    on_close_ = std::make_shared<CloseListener>(std::forward<F>(listener));
    return *this;
  }

  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  gui::ElementId id_;
  gui::SharedString title_;
  std::optional<gui::SharedString> description_ = std::nullopt;
  std::vector<gui::AnyElement> children_;
  std::vector<gui::AnyElement> actions_;
  std::optional<float> height_ = std::nullopt, min_height_ = std::nullopt;
  std::optional<gui::FocusHandle> focus_first_ = std::nullopt;
  std::optional<gui::ElementId> cancel_ = std::nullopt;
  gui::AnyElement aside_, note_;
  std::shared_ptr<CloseListener> on_close_;
  float width_ = 600;
  float top_ = 0;
  bool confirm_ = false;
  bool spacious_ = false;
};

}  // namespace tovrin_desktop::ui
