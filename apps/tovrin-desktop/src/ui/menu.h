#pragma once

// Popup menus for callers: a button that opens a menu beside itself, a context menu around any
// element, and the dropdown select. The entries come from a builder called each time a menu opens,
// so a menu always shows current data; the open menu lives in a `MenuState` kept under the owner's
// element id. A submenu is an entry with entries of its own:
//
//   MenuItem open("open-in", tr(app, "다른 앱에서 열기"));
//   open.with_submenu({MenuItem("open-in-editor", "Code").on_click(open_in_editor),
//                      MenuItem("open-in-finder", "Finder").on_click(reveal)});
//
// UI thread only.

#include "ui/button.h"
#include "ui/menu_item.h"
#include "ui/menu_state.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/style.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin_desktop::ui {

using EntriesBuilder = std::function<std::vector<MenuItem>(gui::Window&, gui::App&)>;

// A kit button that opens its menu when clicked or when Down is pressed on it; a second click closes
// it. `id` is the trigger button's id.
class MenuButton : public gui::Styled<MenuButton> {
 public:
  MenuButton(Button trigger, gui::ElementId id, gui::SharedString menu_label, EntriesBuilder entries)
      : trigger_(std::move(trigger)), id_(std::move(id)), label_(std::move(menu_label)), entries_(std::move(entries)) {}
  // Width in pixels at the 16 px rem, scaled with the window's rem and kept inside the window.
  MenuButton& menu_width(float px) {
    menu_width_ = px;
    return *this;
  }
  // Gives the menu a search field showing this placeholder while empty.
  MenuButton& search_placeholder(std::string_view placeholder) {
    search_placeholder_ = placeholder;
    return *this;
  }
  // The panel takes the trigger's width (the dropdown select).
  MenuButton& match_width(bool on = true) { return flag(match_width_, on); }
  // Below the trigger with right edges aligned.
  MenuButton& align_right(bool on = true) { return flag(align_right_, on); }
  // To the right of the trigger.
  MenuButton& beside(bool on = true) { return flag(beside_, on); }
  // Above the trigger.
  MenuButton& above(bool on = true) { return flag(above_, on); }
  // Toggles the menu once after this frame, as if the trigger had been clicked.
  MenuButton& open_request(bool on = true) { return flag(open_request_, on); }

  gui::StyleOptions& refinement() { return wrapper_style_; }
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  MenuButton& flag(bool& field, bool on) {
    field = on;
    return *this;
  }

  Button trigger_;
  gui::ElementId id_;
  gui::SharedString label_;
  EntriesBuilder entries_;
  std::optional<float> menu_width_ = std::nullopt;
  std::optional<std::string> search_placeholder_ = std::nullopt;
  bool match_width_ = false, align_right_ = false, beside_ = false, above_ = false, open_request_ = false;
  gui::StyleOptions wrapper_style_;
};

// Wraps an element and opens a menu at the pointer on a right press, or below the element when the
// context-menu key (or Shift-F10) is pressed while the focus is inside it. An open context menu is
// moved and rebuilt by the next opening, never toggled closed.
class ContextMenu {
 public:
  ContextMenu(gui::ElementId id, gui::AnyElement child, gui::SharedString menu_label, EntriesBuilder entries)
      : id_(std::move(id)), child_(std::move(child)), label_(std::move(menu_label)), entries_(std::move(entries)) {}
  ContextMenu& menu_width(float px) {
    menu_width_ = px;
    return *this;
  }
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  gui::ElementId id_;
  gui::AnyElement child_;
  gui::SharedString label_;
  EntriesBuilder entries_;
  std::optional<float> menu_width_ = std::nullopt;
};

// A form field showing the chosen option, whose menu lists every option with a check on the chosen
// one; choosing calls `on_select` with the option's position once the menu has closed.
MenuButton select(std::string_view id, gui::SharedString label, std::vector<std::pair<gui::ElementId, gui::SharedString>> options,
                  std::optional<std::size_t> selected, std::function<void(std::size_t, gui::Window&, gui::App&)> on_select);

}  // namespace tovrin_desktop::ui
