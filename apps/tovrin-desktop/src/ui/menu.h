#pragma once

// Popup menus: entries, the open menu's state (highlight, search, choose, close), the panel with its
// keys, menu buttons and the dropdown select built on them.

#include "ui/button.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::ui {

using MenuHandler = std::function<void(gui::Window&, gui::App&)>;

struct MenuItem {
  enum class Kind : std::uint8_t {
    Paragraph, Link, Statistic, Banner, Placeholder, QuotaBar, Heading, TabHeading, Section, Separator, Plain,
  };
  Kind kind = Kind::Plain;
  gui::ElementId id;
  gui::SharedString label;
  std::optional<gui::SharedString> detail = std::nullopt;
  std::optional<gui::SharedString> shortcut = std::nullopt;
  std::optional<gui::SharedString> trailing = std::nullopt;
  std::optional<gui::SharedString> disabled_reason = std::nullopt;
  std::shared_ptr<MenuHandler> handler;
  bool searchable = false;
  std::optional<bool> checked = std::nullopt;
  std::optional<Icon> icon = std::nullopt;
  std::uint8_t used_percent = 0;   // QuotaBar

  MenuItem(gui::ElementId id, gui::SharedString label) : id(std::move(id)), label(std::move(label)) {}
  static MenuItem heading(gui::SharedString label, gui::SharedString detail);
  static MenuItem section(gui::SharedString title);
  static MenuItem separator();
  static MenuItem statistic(gui::SharedString label, gui::SharedString value);
  MenuItem& with_detail(gui::SharedString text) {
    detail = std::move(text);
    return *this;
  }
  MenuItem& with_shortcut(gui::SharedString keys) {
    shortcut = std::move(keys);
    return *this;
  }
  MenuItem& disabled(gui::SharedString reason) {
    disabled_reason = std::move(reason);
    return *this;
  }
  template <class F>
  MenuItem& on_click(F&& f) {
    handler = std::make_shared<MenuHandler>(std::forward<F>(f));
    return *this;
  }
  bool choosable() const { return kind == Kind::Plain || kind == Kind::Link; }
};

// A usage bar: a track with a fill of `used_percent`, clamped at 100 %.
gui::AnyElement quota_bar(bool show_fill, std::uint8_t used_percent, const theme::Palette& palette);

// The entries a query keeps: unsearchable ones always; searchable ones whose label or detail holds
// the lower-cased query.
std::vector<MenuItem> filter_items(const std::vector<MenuItem>& items, std::string_view query);

// One open menu, kept under the trigger's id.
struct MenuState {
  bool open = false;
  std::vector<MenuItem> all;
  std::vector<MenuItem> items;
  std::optional<std::size_t> highlighted = std::nullopt;
  bool searching = false;
  std::string query;
  gui::Bounds anchor;
  std::optional<float> width = std::nullopt;
  gui::SharedString label;
  gui::FocusHandle focus;
  std::optional<gui::FocusHandle> previous = std::nullopt;

  void show(gui::Bounds at, gui::SharedString menu_label, std::vector<MenuItem> entries, bool keyboard);
  // The next (or previous) choosable entry, wrapping.
  void step(bool backwards);
  void highlight_edge(bool last);
  void set_query(std::string text);
  // The chosen entry's handler, to run once the menu is closed; none for an entry that cannot be chosen.
  std::shared_ptr<MenuHandler> choose(std::size_t index);
  void close() { open = false; }
};

// The open panel of a menu; draws nothing while it is closed.
gui::AnyElement menu_panel(gui::Entity<MenuState> state, gui::Window& window, gui::App& app);

using EntriesBuilder = std::function<std::vector<MenuItem>(gui::Window&, gui::App&)>;

// A button that opens a menu below itself on a click or Down.
class MenuButton {
 public:
  MenuButton(Button trigger, gui::ElementId id, gui::SharedString menu_label, EntriesBuilder entries)
      : trigger_(std::move(trigger)), id_(std::move(id)), label_(std::move(menu_label)), entries_(std::move(entries)) {}
  MenuButton& menu_width(float px) {
    width_ = px;
    return *this;
  }
  MenuButton& searchable(bool on = true) {
    search_ = on;
    return *this;
  }
  MenuButton& match_width(bool on = true) {
    match_width_ = on;
    return *this;
  }
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  Button trigger_;
  gui::ElementId id_;
  gui::SharedString label_;
  EntriesBuilder entries_;
  std::optional<float> width_ = std::nullopt;
  bool search_ = false;
  bool match_width_ = false;
};

// Wraps an element with an id and opens a menu at the pointer on a right press, or at the element
// when the context-menu key is pressed while the focus is inside it.
class ContextMenu {
 public:
  ContextMenu(gui::ElementId id, gui::AnyElement target, gui::SharedString menu_label, EntriesBuilder entries)
      : id_(std::move(id)), target_(std::move(target)), label_(std::move(menu_label)), entries_(std::move(entries)) {}
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  gui::ElementId id_;
  gui::AnyElement target_;
  gui::SharedString label_;
  EntriesBuilder entries_;
};

// A form field that shows the chosen option and lists every option with a check on the chosen one.
MenuButton select(std::string_view id, gui::SharedString label, std::vector<std::pair<gui::ElementId, gui::SharedString>> options,
                  std::optional<std::size_t> selected, std::function<void(std::size_t, gui::Window&, gui::App&)> on_select);

}  // namespace tovrin_desktop::ui
