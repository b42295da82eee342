#pragma once

// Scrolling regions that follow keyboard focus. A `FocusProbe` inside a focusable control posts its
// bounds when focus arrives in the control; the nearest enclosing `ScrollArea` scrolls just far
// enough to show them (8 px to spare) and passes the moved rectangle on to the area around it.

#include "tovrin-gui/div.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/scroll.h"

#include <optional>

namespace tovrin_desktop::ui {

class FocusProbe : public gui::Element {
 public:
  std::optional<gui::ElementId> id() const override { return gui::ElementId("focus-probe"); }
  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;
  void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;

 private:
  gui::FocusHandle handle_;
};

struct ProbeState {
  gui::FocusHandle handle;
  bool within = false;
};

class ScrollArea : public gui::Element {
 public:
  // The container must carry an id and its overflow; the axes that scroll follow focus.
  explicit ScrollArea(gui::Div container, std::optional<gui::ScrollHandle> handle = std::nullopt);
  gui::AnyElement into_any() { return gui::AnyElement(std::make_unique<ScrollArea>(std::move(*this))); }

  std::optional<gui::ElementId> id() const override { return id_; }
  gui::LayoutId request_layout(gui::Window& window, gui::App& app) override;
  void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;
  void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override;

 private:
  std::optional<gui::Div> content_;
  gui::AnyElement child_;
  std::optional<gui::ElementId> id_;
  std::optional<gui::ScrollHandle> handle_;
  gui::ScrollHandle used_;
  bool follow_x_ = false, follow_y_ = false;
};

}  // namespace tovrin_desktop::ui
