#pragma once

// The state of one popup menu: its open levels (the root list and the submenus opened from it), the
// highlight of each, where the root panel hangs, the optional search field and what it filters, and
// the element that had the focus before the menu took it. A view entity: every change marks it
// changed, which redraws its panels (menu_panel.h). UI thread only.

#include "text_input/view.h"
#include "ui/menu_item.h"

#include "tovrin-gui/app.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/scroll.h"
#include "tovrin-gui/window.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_desktop::ui {

class MenuState;

// Where the root panel goes, in window coordinates (logical pixels).
struct Anchor {
  enum class Kind : std::uint8_t { Point, Above, Below };
  Kind kind = Kind::Point;
  gui::Bounds bounds;        // Point: the origin only; Above, Below: the trigger
  bool align_right = false;  // Below: right edges aligned
  float gap = 0;             // Below: the distance under the trigger

  static Anchor point(float x, float y) { return {Kind::Point, {{x, y}, {0, 0}}}; }
  static Anchor above(gui::Bounds trigger) { return {Kind::Above, trigger}; }
  static Anchor below(gui::Bounds trigger, bool align_right, float gap) { return {Kind::Below, trigger, align_right, gap}; }
};

// One open list of a menu.
struct Level {
  std::optional<std::size_t> highlighted = std::nullopt;
  std::shared_ptr<const std::vector<MenuItem>> items;   // never changed while the level is open
  gui::ScrollHandle scroll;
  std::shared_ptr<gui::Bounds> bounds;                   // the panel as last drawn; zero until then
  RowStyle style = RowStyle::Compact;

  Level(std::shared_ptr<const std::vector<MenuItem>> items, std::optional<std::size_t> highlighted);
  const MenuItem& item(std::size_t index) const { return (*items)[index]; }
  std::size_t size() const { return items->size(); }
};

// The search field of a menu and the full list it filters.
struct Search {
  std::string query;   // trimmed and lower-cased
  gui::Entity<text_input::TextInputView> input;
  std::shared_ptr<const std::vector<MenuItem>> items;
  gui::Subscription observation;

  // The entries `query` keeps: unsearchable ones always, searchable ones whose label or detail holds
  // it; a section title directly followed by another non-choosable entry is dropped.
  std::vector<MenuItem> matches() const;
};

// The menu shown most recently in the whole application, open or not.
struct LastMenu {
  gui::WeakEntity<MenuState> menu;
};

class MenuState {
 public:
  std::vector<Level> levels;   // empty: closed
  std::optional<Search> search = std::nullopt;
  std::optional<float> width = std::nullopt;   // none: the default panel width
  gui::FocusHandle focus;
  Anchor anchor;
  std::optional<gui::FocusHandle> restore_focus = std::nullopt;
  gui::SharedString label;   // the menu's accessible name

  // The closed state, with the focus handle and its focus-out reaction.
  static MenuState new_(gui::Window& window, gui::Context<MenuState>& cx);

  bool is_open() const { return !levels.empty(); }
  // Opens the menu with one level; focuses the search field when there is one, else the menu.
  void show(Anchor at, gui::SharedString menu_label, std::vector<MenuItem> items, std::optional<std::size_t> highlighted,
            gui::Window& window, gui::Context<MenuState>& cx);
  // Opens at a point without search and at the default width; after keyboard input the first
  // choosable entry is highlighted.
  void open_at(gui::SharedString menu_label, std::vector<MenuItem> items, float x, float y, gui::Window& window,
               gui::Context<MenuState>& cx);
  // Opens the submenu of entry `index` of level `level` in place of any deeper level; from the
  // keyboard its first choosable entry is highlighted.
  void open_submenu(std::size_t level, std::size_t index, bool keyboard, gui::Context<MenuState>& cx);
  // Drops every level after `level` (the innermost but one when asked by the keys).
  void close_levels_after(std::size_t level, gui::Context<MenuState>& cx);
  // Moves the innermost highlight to the next (or previous) choosable entry, wrapping.
  void step(bool backwards, gui::Context<MenuState>& cx);
  // Highlights the innermost level's first (or last) choosable entry.
  void highlight_edge(bool last, gui::Context<MenuState>& cx);
  // Opens the entry's submenu, or closes the menu and runs its handler after the current event.
  // Out-of-range positions, non-choosable and disabled entries do nothing.
  void choose(std::size_t level, std::size_t index, gui::Window& window, gui::Context<MenuState>& cx);
  // Closes every level and gives the focus back.
  void close(gui::Window& window, gui::Context<MenuState>& cx);
  // Gives the next show a search field over these entries, with `placeholder` shown while empty.
  void search_in(std::string_view placeholder, const std::vector<MenuItem>& items, gui::Context<MenuState>& cx);

  // The open panels, placed by the anchor over everything else; nothing while closed.
  gui::AnyElement render(gui::Window& window, gui::Context<MenuState>& cx);

 private:
  void searched(std::string query, gui::Context<MenuState>& cx);
  gui::Subscription focus_out_;
};

// Whether the menu shown last is open inside the element of `handle` (its panel was drawn there).
bool has_open_menu(const gui::FocusHandle& handle, const gui::Window& window, const gui::App& app);

}  // namespace tovrin_desktop::ui
