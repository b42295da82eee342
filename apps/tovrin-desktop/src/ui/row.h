#pragma once

// The kit's list row: one full-width, clickable, focusable line. Shows its label unless the caller
// gives it children, which then make up the line while the label only names it.

#include "ui/button.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/style.h"

#include <optional>
#include <vector>

namespace tovrin_desktop::ui {

class Row : public gui::Styled<Row> {
 public:
  Row(gui::ElementId id, gui::SharedString label) : id_(std::move(id)), label_(std::move(label)) {}
  Row& disabled(bool on = true) {
    disabled_ = on;
    return *this;
  }
  Row& selected(bool on) {
    selected_ = on;
    return *this;
  }
  Row& hover_bg(gui::Rgba color) {
    hover_bg_ = color;
    return *this;
  }
  // The row's one click handler; a later call replaces it.
  template <class F>
  Row& on_click(F&& handler) {
    handler_ = ClickHandler(std::forward<F>(handler));
    return *this;
  }
  Row& aria_description(gui::SharedString text) {
    description_ = std::move(text);
    return *this;
  }
  Row& aria_expanded(bool on) {
    expanded_ = on;
    return *this;
  }
  template <class C>
  Row& child(C&& c) {
    children_.push_back(gui::into_any_element(std::forward<C>(c)));
    return *this;
  }
  // Appends the element only when there is one.
  template <class C>
  Row& children(std::optional<C> c) {
    if (c) children_.push_back(gui::into_any_element(std::move(*c)));
    return *this;
  }
  // The style while the row holds the keyboard focus: f(StyleRefinement) -> StyleRefinement.
  template <class F>
  Row& focus(F&& f) {
    focus_style_ = f(gui::StyleRefinement{}).values;
    return *this;
  }
  gui::StyleOptions& refinement() { return style_; }
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  gui::ElementId id_;
  gui::SharedString label_;
  std::vector<gui::AnyElement> children_;
  std::optional<ClickHandler> handler_ = std::nullopt;
  std::optional<gui::Rgba> hover_bg_ = std::nullopt;
  bool disabled_ = false;
  std::optional<bool> selected_ = std::nullopt;
  std::optional<gui::SharedString> description_ = std::nullopt;
  std::optional<bool> expanded_ = std::nullopt;
  gui::StyleOptions style_;
  std::optional<gui::StyleOptions> focus_style_ = std::nullopt;
};

inline Row row(gui::ElementId id, gui::SharedString label) { return Row(std::move(id), std::move(label)); }

}  // namespace tovrin_desktop::ui
