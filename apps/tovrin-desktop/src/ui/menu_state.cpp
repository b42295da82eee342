/*
 * Keeps the open levels of a popup menu and moves focus into and out of it. show records what had
 * the focus, builds the root Level and focuses the search field or the menu itself; the step,
 * highlight and submenu methods then edit the levels, and choose or close ends the menu. A
 * non-empty levels vector is what counts as open, so closing means clearing it. Changes end in
 * notify, after which render draws the levels through menu_panel. search_in has to run before
 * show, which reads search to decide where the focus goes.
 */
#include "ui/menu_state.h"

#include "ui/menu_panel.h"

#include "tovrin-base/text.h"
#include "tovrin-gui/div.h"

namespace tovrin_desktop::ui {

namespace {

// The first entry that is not Compact decides for the whole list; an empty list is Compact.
RowStyle level_style(const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.style != RowStyle::Compact) return item.style;
  }
  return RowStyle::Compact;
}

// Folds only `text`, so the query must already be lower-cased, as folded_query leaves it.
bool holds(std::string_view text, std::string_view query) {
  return tovrin_base::to_lower(text).find(query) != std::string::npos;
}

std::string folded_query(std::string_view text) { return tovrin_base::to_lower(tovrin_base::trim_white_space(text)); }

}  // namespace

// `style` reads the member `items`, since `entries` has been moved from by then. This relies on
// `items` being declared before `style` in Level, and on the pointer not being null.
Level::Level(std::shared_ptr<const std::vector<MenuItem>> entries, std::optional<std::size_t> highlight)
    : highlighted(highlight), items(std::move(entries)), bounds(std::make_shared<gui::Bounds>()), style(level_style(*items)) {}

// With title A, entry a1, title B and entry b1, a query found only in b1 keeps A, drops a1, then
// removes A when B arrives, leaving B and b1.
std::vector<MenuItem> Search::matches() const {
  std::vector<MenuItem> kept;
  for (const MenuItem& item : *items) {
    const bool keep = !item.searchable || query.empty() || holds(item.label.view(), query) ||
                      holds(item.detail ? item.detail->view() : std::string_view(), query);
    if (!keep) continue;
    // A section title whose entries all went would otherwise stand over the next group.
    if (!item.choosable() && !kept.empty() && kept.back().kind == MenuItem::Kind::Section) kept.pop_back();
    kept.push_back(item);
  }
  return kept;
}

MenuState MenuState::new_(gui::Window& window, gui::Context<MenuState>& cx) {
  MenuState state;
  state.focus = cx.focus_handle();
  // The callback holds the menu weakly because the subscription is stored in the menu itself. It
  // leaves restore_focus alone: the next show overwrites it, as the menu is closed by then.
  state.focus_out_ = window.on_focus_out(state.focus, cx, [weak = cx.weak_entity()](const gui::FocusOutEvent&, gui::Window& w,
                                                                                     gui::App& app) {
    weak.update(app, [&](MenuState& menu, gui::Context<MenuState>& c) {
      // Focus changes are reported after the event that made them: a menu shown again by that same
      // event (a context menu moved by a second right press) has the focus back and stays open.
      if (menu.focus.contains_focused(w, app)) return;
      // The element that took the focus keeps it.
      menu.levels.clear();
      c.notify();
    });
  });
  return state;
}

void MenuState::show(Anchor at, gui::SharedString menu_label, std::vector<MenuItem> items,
                     std::optional<std::size_t> highlighted, gui::Window& window, gui::Context<MenuState>& cx) {
  // Re-showing an open menu must not capture the menu's own focus.
  if (!is_open()) {
    // With nothing focused this stays empty, and close then blurs the window instead of restoring.
    const auto focused = window.focused();
    restore_focus = focused ? std::optional(gui::FocusHandle(*focused)) : std::nullopt;
  }
  cx.set_global(LastMenu{cx.weak_entity()});
  anchor = at;
  label = std::move(menu_label);
  // The highlight is taken unchecked, so the caller must pass an index within `items`.
  Level level(std::make_shared<const std::vector<MenuItem>>(std::move(items)), highlighted);
  if (highlighted) level.scroll.scroll_to_item(*highlighted);
  levels.clear();
  levels.push_back(std::move(level));
  if (search) {
    search->input.read(cx).focus_handle().focus(window);
  } else {
    focus.focus(window);
  }
  cx.notify();
}

void MenuState::open_at(gui::SharedString menu_label, std::vector<MenuItem> items, float x, float y, gui::Window& window,
                        gui::Context<MenuState>& cx) {
  // A search or width set for an earlier show would otherwise carry over, since show resets
  // neither.
  width.reset();
  search.reset();
  // Worked out in its own statement because the call below moves `items` away, and the order in
  // which arguments are evaluated is not fixed.
  const std::optional<std::size_t> highlight = window.last_input_was_keyboard() ? first_choosable(items) : std::nullopt;
  show(Anchor::point(x, y), std::move(menu_label), std::move(items), highlight, window, cx);
}

// The entry must have a submenu, because its list is dereferenced; choose checks this before
// calling.
void MenuState::open_submenu(std::size_t level, std::size_t index, bool keyboard, gui::Context<MenuState>& cx) {
  if (level >= levels.size() || index >= levels[level].size()) return;
  levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(level) + 1, levels.end());
  levels[level].highlighted = index;
  // A copy of the shared pointer, not a reference into `levels`, which emplace_back may
  // reallocate.
  std::shared_ptr<const std::vector<MenuItem>> entries = levels[level].item(index).submenu;
  const std::optional<std::size_t> highlight = keyboard ? first_choosable(*entries) : std::nullopt;
  levels.emplace_back(std::move(entries), highlight);
  cx.notify();
}

void MenuState::close_levels_after(std::size_t level, gui::Context<MenuState>& cx) {
  // Written as an addition so that an empty `levels` does not wrap around as size() - 1 would.
  if (level + 1 >= levels.size()) return;
  levels.erase(levels.begin() + static_cast<std::ptrdiff_t>(level) + 1, levels.end());
  cx.notify();
}

void MenuState::step(bool backwards, gui::Context<MenuState>& cx) {
  if (levels.empty()) return;
  Level& level = levels.back();
  const std::size_t n = level.size();
  if (n == 0) {
    cx.notify();
    return;
  }
  // Without a highlight the start is one place before the wanted end: with 4 entries, forwards
  // goes from 3 to 0 and backwards from 0 to 3.
  std::size_t index = level.highlighted ? *level.highlighted : (backwards ? 0 : n - 1);
  // n tries visit each entry once, ending at the start. If none is choosable the highlight stays
  // as it was.
  for (std::size_t tries = 0; tries < n; ++tries) {
    index = backwards ? (index + n - 1) % n : (index + 1) % n;
    if (level.item(index).choosable()) {
      level.highlighted = index;
      level.scroll.scroll_to_item(index);
      break;
    }
  }
  cx.notify();
}

void MenuState::highlight_edge(bool last, gui::Context<MenuState>& cx) {
  if (levels.empty()) return;
  Level& level = levels.back();
  // Cleared first, so a list without choosable entries ends with no highlight, unlike in step.
  level.highlighted.reset();
  for (std::size_t i = 0; i < level.size(); ++i) {
    const std::size_t index = last ? level.size() - 1 - i : i;
    if (level.item(index).choosable()) {
      level.highlighted = index;
      level.scroll.scroll_to_item(index);
      break;
    }
  }
  cx.notify();
}

void MenuState::choose(std::size_t level, std::size_t index, gui::Window& window, gui::Context<MenuState>& cx) {
  if (level >= levels.size() || index >= levels[level].size()) return;
  // Copied because close clears the levels, which may free the list the entry lives in.
  const MenuItem item = levels[level].item(index);
  // step and highlight_edge look only at choosable(), so the disabled reason has to be tested
  // here.
  if (!item.choosable() || item.disabled_reason) return;
  if (item.has_submenu()) {
    open_submenu(level, index, window.last_input_was_keyboard(), cx);
    return;
  }
  close(window, cx);
  if (!item.handler) return;
  // Closed first, so a handler that opens a dialog or another menu finds the focus back in place.
  cx.defer([window_id = window.id(), handler = item.handler](gui::App& app) {
    // Looked up by id because the window may be gone when the deferred call runs.
    if (gui::Window* w = app.window(window_id)) (*handler)(*w, app);
  });
}

void MenuState::close(gui::Window& window, gui::Context<MenuState>& cx) {
  // After a focus-out has emptied the levels, a late close must not take the focus from its new
  // owner.
  if (levels.empty()) return;
  levels.clear();
  if (const std::optional<gui::FocusHandle> previous = std::exchange(restore_focus, std::nullopt)) {
    previous->focus(window);
  } else {
    window.blur();
  }
  cx.notify();
}

void MenuState::search_in(std::string_view placeholder, const std::vector<MenuItem>& items, gui::Context<MenuState>& cx) {
  auto input = cx.new_entity<text_input::TextInputView>([&] {
    text_input::TextInputView field(std::string(placeholder), "", cx.focus_handle());
    field.model().show_placeholder = true;
    return field;
  });
  gui::Subscription observation =
      cx.observe(input, [](MenuState& menu, gui::Entity<text_input::TextInputView> field, gui::Context<MenuState>& c) {
        menu.searched(folded_query(field.read(c).model().content()), c);
      });
  // The full list is kept apart from the levels, so a shorter query can bring entries back.
  // Replacing `search` also drops the previous field's observation.
  search = Search{"", input, std::make_shared<const std::vector<MenuItem>>(items), std::move(observation)};
}

void MenuState::searched(std::string query, gui::Context<MenuState>& cx) {
  // Moving the cursor changes nothing here.
  if (!search || levels.empty() || query == search->query) return;
  search->query = std::move(query);
  std::vector<MenuItem> kept = search->matches();
  // Typing highlights the first searchable entry, passing over titles; an emptied query highlights
  // nothing.
  std::optional<std::size_t> highlight;
  if (!search->query.empty()) {
    for (std::size_t index = 0; index < kept.size(); ++index) {
      if (kept[index].searchable) {
        highlight = index;
        break;
      }
    }
  }
  // A level's list never changes, so filtering builds a new root level, which also closes submenus
  // and starts with a new scroll handle.
  levels.clear();
  levels.emplace_back(std::make_shared<const std::vector<MenuItem>>(std::move(kept)), highlight);
  cx.notify();
}

gui::AnyElement MenuState::render(gui::Window& window, gui::Context<MenuState>& cx) {
  const theme::Palette palette = theme::Palette::current(cx);
  // Takes no room where the owner places it: the panels float in the window's overlay.
  return gui::div()
      .absolute()
      .child(menu_panel(*this, 0, palette, window.viewport_size().height, window, cx))
      .into_any();
}

bool has_open_menu(const gui::FocusHandle& handle, const gui::Window& window, const gui::App& app) {
  const LastMenu* last = app.try_global<LastMenu>();
  if (!last) return false;
  // Fails once the menu entity has been released, which counts as not open.
  const auto menu = last->menu.upgrade(app);
  if (!menu) return false;
  const MenuState& state = menu->read(app);
  return state.is_open() && handle.contains(state.focus, window);
}

}  // namespace tovrin_desktop::ui
