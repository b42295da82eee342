/*
 * Connects a trigger button or a wrapped element to a menu that outlives the frame. Each render
 * finds the menu state and the owner's last recorded rectangle by element id, attaches handlers
 * that capture both, and adds the state as a child view so the menu is drawn with its owner. When
 * a handler opens the menu it builds the entries, picks the highlight and the anchor, sets the
 * width and search, and calls show last.
 */
#include "ui/menu.h"

#include "tovrin-gui/div.h"

#include <algorithm>
#include <memory>

namespace tovrin_desktop::ui {

namespace {

using MenuCx = gui::Context<MenuState>;

// Created on first use and found again under the same id in later frames, so two menus in one
// place need different ids.
gui::Entity<MenuState> keyed_menu(const gui::ElementId& id, gui::Window& window, gui::App& app) {
  return window.use_keyed_state<MenuState>(id, "menu", app, [&](MenuCx& cx) { return MenuState::new_(window, cx); });
}

// The owner's rectangle as last laid out, for placing the panel against it.
gui::Entity<gui::Bounds> keyed_bounds(const gui::ElementId& id, gui::Window& window, gui::App& app) {
  return window.use_keyed_state<gui::Bounds>(id, "menu-bounds", app, [] { return gui::Bounds{}; });
}

// The cell is captured by value because the callback runs after the render that made it has
// returned.
auto record_bounds(gui::Entity<gui::Bounds> cell) {
  return [cell](gui::Bounds bounds, gui::Window&, gui::App& app) {
    cell.update(app, [&](gui::Bounds& b, gui::Context<gui::Bounds>&) { b = bounds; });
  };
}

std::optional<std::size_t> first_checked(const std::vector<MenuItem>& items) {
  const auto it = std::find_if(items.begin(), items.end(), [](const MenuItem& item) { return item.checked.value_or(false); });
  return it == items.end() ? std::nullopt : std::optional(static_cast<std::size_t>(it - items.begin()));
}

// The requested width at the window's rem, never wider than the window.
std::optional<float> panel_width(std::optional<float> requested, const gui::Window& window) {
  if (!requested) return std::nullopt;
  // Example: a request of 240 at a 20 px rem becomes 300, and in a window 280 wide it is cut to
  // 264, leaving 16 px free.
  return std::min(*requested * window.rem_size() / 16, window.viewport_size().width - 16);
}

// Everything a menu button needs to open or close its menu, copied out of the frame.
struct Opener {
  gui::Entity<MenuState> state;
  gui::Entity<gui::Bounds> bounds;
  gui::SharedString label;
  EntriesBuilder entries;
  std::optional<float> menu_width;
  std::optional<std::string> search_placeholder;
  bool match_width, align_right, beside, above;

  // A toggle: an open menu is closed without building entries. The keyboard flag matters only for
  // the first highlight.
  void operator()(gui::Window& window, gui::App& app, bool keyboard) const {
    if (state.read(app).is_open()) {
      state.update(app, [&](MenuState& menu, MenuCx& cx) { menu.close(window, cx); });
      return;
    }
    std::vector<MenuItem> items = entries(window, app);
    std::optional<std::size_t> highlight;
    // The checked entry is highlighted however the menu was opened. With none checked, the
    // keyboard gets the first choosable entry and the pointer gets no highlight. A menu with a
    // search field is given no highlight here.
    if (!search_placeholder && !items.empty()) {
      highlight = first_checked(items);
      if (!highlight && keyboard) highlight = first_choosable(items);
    }
    const gui::Bounds trigger = bounds.read(app);
    Anchor anchor = Anchor::below(trigger, align_right, match_width ? 4 : 8);
    // When several placements are set, above wins over beside. Right alignment and the 4 or 8 px
    // gap apply only to the default place below.
    if (above) {
      anchor = Anchor::above(trigger);
    } else if (beside) {
      anchor = Anchor::point(trigger.right() + 8, trigger.top());
    }
    state.update(app, [&](MenuState& menu, MenuCx& cx) {
      menu.width = match_width ? std::optional(trigger.size.width) : panel_width(menu_width, window);
      // The state is reused between openings, so an earlier search must be cleared first.
      menu.search.reset();
      // This reads the items, so it must stay ahead of show, which takes them by move.
      if (search_placeholder) menu.search_in(*search_placeholder, items, cx);
      menu.show(anchor, label, std::move(items), highlight, window, cx);
    });
  }
};

}  // namespace

gui::AnyElement MenuButton::render(gui::Window& window, gui::App& app) && {
  auto state = keyed_menu(id_, window, app);
  auto bounds = keyed_bounds(id_, window, app);
  const bool open = state.read(app).is_open();
  // One immutable copy shared by the click, key and deferred handlers, which can all run after
  // this button object is gone.
  const auto opener = std::make_shared<const Opener>(Opener{state, bounds, label_, entries_, menu_width_, search_placeholder_,
                                                            match_width_, align_right_, beside_, above_});
  if (open_request_) {
    // Deferred so the menu does not change while it is being rendered. The window is looked up
    // again by id because it may have closed by then.
    app.defer([opener, window_id = window.id()](gui::App& a) {
      if (gui::Window* w = a.window(window_id)) (*opener)(*w, a, w->last_input_was_keyboard());
    });
  }
  Button trigger = std::move(trigger_);
  trigger.open(open).aria_expanded(open).aria_has_popup().on_click(
      [opener](const gui::ClickEvent& e, gui::Window& w, gui::App& a) { (*opener)(w, a, e.is_keyboard()); });

  gui::Div wrapper = gui::div();
  wrapper.id(id_.with_suffix("-menu")).flex_col().flex_none().min_w(gui::px(0)).on_after_layout(record_bounds(bounds));
  // An ordinary menu button leaves the keyboard focus where it was; a select takes it like a field,
  // except while its menu is open: the press then only closes the menu, which hands the focus back.
  if (!match_width_ || open) {
    wrapper.on_mouse_down(gui::MouseButton::Left, [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.prevent_default(); });
  }
  wrapper.on_key_down([opener, state, open](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
    // While the menu is open it answers the keys itself.
    if (e.keystroke.key != "down" || e.keystroke.modifiers.any() || open) return;
    w.stop_propagation();
    (*opener)(w, a, true);
  });
  wrapper.child(std::move(trigger)).child(gui::AnyView(state));
  // Applied last, so the caller's styles take precedence over the wrapper's own.
  wrapper.refinement().refine(wrapper_style_);
  return wrapper.into_any();
}

gui::AnyElement ContextMenu::render(gui::Window& window, gui::App& app) && {
  auto state = keyed_menu(id_, window, app);
  auto bounds = keyed_bounds(id_, window, app);
  // Unlike the menu button's opener, this does not check whether the menu is open, so each call
  // shows it afresh at the new anchor.
  const auto open = [state, label = label_, entries = entries_, menu_width = menu_width_](
                        Anchor anchor, bool keyboard, gui::Window& w, gui::App& a) {
    std::vector<MenuItem> items = entries(w, a);
    const std::optional<std::size_t> highlight = keyboard ? first_choosable(items) : std::nullopt;
    state.update(a, [&](MenuState& menu, MenuCx& cx) {
      menu.width = panel_width(menu_width, w);
      menu.search.reset();
      menu.show(anchor, label, std::move(items), highlight, w, cx);
    });
  };
  return gui::div()
      .id(id_)
      .flex_col()
      .flex_none()
      .min_w(gui::px(0))
      .on_after_layout(record_bounds(bounds))
      .on_mouse_down(gui::MouseButton::Right,
                     [open](const gui::MouseDownEvent& e, gui::Window& w, gui::App& a) {
                       // Keeps the press from reaching an enclosing context menu, so with nested
                       // ones the innermost opens.
                       w.stop_propagation();
                       open(Anchor::point(e.position.x, e.position.y), false, w, a);
                     })
      .on_key_down([open, bounds](const gui::KeyDownEvent& e, gui::Window& w, gui::App& a) {
        const gui::Keystroke& k = e.keystroke;
        // F10 counts only with Shift; other keys pass through untouched.
        if (k.key != "contextmenu" && k.key != "menu" && !(k.key == "f10" && k.modifiers.shift)) return;
        w.stop_propagation();
        open(Anchor::below(bounds.read(a), false, 4), true, w, a);
      })
      .child(std::move(child_))
      .child(gui::AnyView(state))
      .into_any();
}

MenuButton select(std::string_view id, gui::SharedString label, std::vector<std::pair<gui::ElementId, gui::SharedString>> options,
                  std::optional<std::size_t> selected, std::function<void(std::size_t, gui::Window&, gui::App&)> on_select) {
  auto listener = std::make_shared<const std::function<void(std::size_t, gui::Window&, gui::App&)>>(std::move(on_select));
  std::vector<MenuItem> entries;
  entries.reserve(options.size());
  for (std::size_t i = 0; i < options.size(); ++i) {
    MenuItem item(std::move(options[i].first), std::move(options[i].second));
    item.searchable = true;
    // With nothing selected the comparison is false for every option, so none is checked.
    item.checked = selected == i;
    item.on_click([listener, i](gui::Window& w, gui::App& a) { (*listener)(i, w, a); });
    entries.push_back(std::move(item));
  }
  // A missing or out-of-range selection shows the label in place of a value. This must be read
  // before the entries are moved into the builder below.
  const gui::SharedString value = selected && *selected < entries.size() ? entries[*selected].label : label;
  // The builder returns a fresh copy at each opening, since showing the menu uses up the list it
  // is given.
  MenuButton button(Button::field(gui::ElementId(id), label, value), gui::ElementId(id), label,
                    [entries = std::move(entries)](gui::Window&, gui::App&) { return entries; });
  button.match_width();
  return button;
}

}  // namespace tovrin_desktop::ui
