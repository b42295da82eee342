/*
 * Draws the open menu levels as nested floating panels and handles the root's keys and outside
 * presses. menu_panel calls itself for the next level and places that panel beside the highlighted
 * entry of its parent. Layout results flow back through shared handles: the scroll handle gives
 * the position of a parent line, and the bounds cell tells menu_press_outside where each panel
 * lies. Input changes MenuState, and the panels are then built from it again.
 */
#include "ui/menu_panel.h"

#include "localization.h"
#include "ui/menu_line.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/overlay.h"

#include <algorithm>

namespace tovrin_desktop::ui {

namespace {

using Cx = gui::Context<MenuState>;

gui::Length rem_px(float pixels) { return gui::rem(pixels / 16); }

// Used both for placing a panel and for limiting its height, so the two agree.
constexpr float window_margin = 8;

// Pixels before rem_px: the padding below the last entry and the space between entries.
struct ListSpacing {
  float bottom;
  float gap;
};

ListSpacing spacing(RowStyle style) {
  switch (style) {
    case RowStyle::Compact: return {3, 2};
    case RowStyle::Described: return {11, 2};
    case RowStyle::SessionLine: return {12, 3};
    case RowStyle::ProjectLine: return {5, 2};
  }
  return {3, 2};
}

// The highlighted entry of the level above as its list last laid it out, where it is now scrolled.
gui::Bounds parent_line(const Level& parent) {
  // With no highlight, or before the list has been laid out, the result is an empty rectangle at
  // the origin.
  if (!parent.highlighted) return {};
  const std::optional<gui::Bounds> line = parent.scroll.child_bounds(*parent.highlighted);
  if (!line) return {};
  // Child bounds do not include scrolling: a line at y 200 in a list with offset -50 is really at
  // 150.
  return gui::Bounds{line->origin + parent.scroll.offset(), line->size};
}

gui::Anchored placement(const MenuState& menu, std::size_t level) {
  gui::Anchored placed = gui::anchored();
  placed.window_margin(gui::px(window_margin));
  // A submenu ignores the menu's anchor and depends only on the level above it.
  if (level > 0) {
    const gui::Bounds r = parent_line(menu.levels[level - 1]);
    // 8 px beside the entry, its top 6 px above the entry's; mirrored to the left when that fits better.
    placed.attach(gui::Bounds{{r.left(), r.top() - 6}, r.size}, gui::Side::Right, gui::Align::Start, 8).flip();
    return placed;
  }
  const Anchor& a = menu.anchor;
  switch (a.kind) {
    // A point menu opens at the point itself, with no rectangle to attach to or flip around.
    case Anchor::Kind::Point: placed.position(a.bounds.origin); break;
    case Anchor::Kind::Above: placed.attach(a.bounds, gui::Side::Above, gui::Align::Start, 8).flip(); break;
    case Anchor::Kind::Below:
      placed.attach(a.bounds, gui::Side::Below, a.align_right ? gui::Align::End : gui::Align::Start, a.gap).flip();
      break;
  }
  return placed;
}

// Entries that are not searchable stay during a search and do not count, so the message can appear
// above a list that still has lines. An empty query never counts as a miss.
bool no_match(const MenuState& menu, std::size_t level) {
  if (level != 0 || !menu.search || menu.search->query.empty()) return false;
  const Level& root = menu.levels[0];
  return std::none_of(root.items->begin(), root.items->end(), [](const MenuItem& item) { return item.searchable; });
}

}  // namespace

gui::AnyElement menu_panel(const MenuState& menu, std::size_t level, const theme::Palette& palette, float available_height,
                           gui::Window& window, Cx& cx) {
  // Asking for a level that is not open gives an empty box, so the caller need not test first.
  if (level >= menu.levels.size()) return gui::div().into_any();
  const Level& lv = menu.levels[level];
  const ListSpacing space = spacing(lv.style);

  // An automatic basis: overlays are laid out at their content's size, where a zero basis would
  // leave the list no height at all.
  gui::Div list = gui::div();
  // The zero minimum height lets the list shrink inside the box's height limit and scroll instead
  // of overflowing.
  list.id("items")
      .flex_col()
      .flex_grow(1)
      .flex_shrink(1)
      .min_h(gui::px(0))
      .gap(rem_px(space.gap))
      .pb(rem_px(space.bottom))
      .pt(rem_px(5))
      .px(rem_px(5))
      .overflow_y_scroll()
      .track_scroll(lv.scroll)
      .text_color(palette.text);
  // One child per entry, in entry order: parent_line later asks the scroll handle for a child by
  // entry index.
  for (std::size_t index = 0; index < lv.size(); ++index) list.child(menu_line(menu.levels, level, index, palette, cx));

  // With 600 px available the limit is 600 - 2 * 8 = 584 px; below 16 px it stops at zero instead
  // of turning negative. The menu's width applies to submenus as well.
  gui::Div box = gui::div();
  box.flex_col()
      .w(menu.width ? gui::px(*menu.width) : gui::rem(18.75f))
      .max_h(gui::px(std::max(0.0f, available_height - 2 * window_margin)))
      .rounded(rem_px(12))
      .border_1()
      .border_color(palette.border)
      .bg(palette.raised)
      .shadow(floating_shadow(palette))
      .block_mouse();
  if (lv.style == RowStyle::ProjectLine) {
    // From five entries on, the panel has a fixed height, still subject to the limit above, so it
    // does not change size with the number of entries. Separators and headings count too.
    if (lv.size() >= 5) box.h(gui::rem(19));
    box.child(gui::div()
                  .flex_none()
                  .px(rem_px(15))
                  .pt(rem_px(13))
                  .line_height(rem_px(20))
                  .text_size(rem_px(14))
                  .font_weight(700)
                  .child(std::string(localization::Locale::current(cx).saved_label("프로젝트 선택"))));
  }
  // The header goes into the box rather than the list, so the search field stays in view while the
  // entries scroll.
  if (level == 0 && menu.search) {
    gui::Div header = gui::div();
    header.flex_none()
        .flex_col()
        .p(rem_px(8))
        .border_b(gui::px(1))
        .border_color(palette.divider)
        .child(gui::into_any_element(menu.search->input));
    if (no_match(menu, level)) {
      header.child(gui::div()
                       .id("no-match")
                       .px(rem_px(4))
                       .pt(rem_px(8))
                       .text_size(rem_px(12))
                       .line_height(rem_px(17))
                       .text_color(palette.text_muted)
                       .child(std::string(localization::Locale::current(cx).saved_label("일치하는 항목이 없습니다"))));
    }
    box.child(std::move(header));
  }
  box.child(std::move(list));

  // The level element: the accessible menu, and for the root the keyboard and outside presses.
  gui::Div element = gui::div();
  // The level number keeps the ids of nested menus apart.
  element.id(gui::ElementId("menu", static_cast<std::int64_t>(level))).flex_col().role(gui::Role::Menu);
  if (level == 0) {
    element.aria_label(menu.label.str());
  } else {
    const Level& parent = menu.levels[level - 1];
    // A submenu is named after the entry that opened it, or gets an empty name if nothing is
    // highlighted.
    element.aria_label(parent.highlighted ? parent.item(*parent.highlighted).label.str() : std::string());
  }
  // One set of listeners on the root serves all levels, since menu_key finds the innermost level
  // and menu_press_outside tests each of them.
  if (level == 0) {
    element.track_focus(menu.focus)
        .on_key_down(cx.listener([](MenuState& m, const gui::KeyDownEvent& e, gui::Window& w, Cx& c) { menu_key(m, e, w, c); }))
        .on_action<FocusNext>(cx.listener([](MenuState& m, const FocusNext&, gui::Window&, Cx& c) { m.step(false, c); }))
        .on_action<FocusPrevious>(cx.listener([](MenuState& m, const FocusPrevious&, gui::Window&, Cx& c) { m.step(true, c); }))
        .on_mouse_down_out(cx.listener([](MenuState& m, const gui::MouseDownEvent& e, gui::Window& w, Cx& c) {
          menu_press_outside(m, e.position, w, c);
        }));
  }
  // The callback keeps its own copy of the handle, not a reference to the Level, which may be gone
  // by the time layout runs.
  element.on_after_layout([cell = lv.bounds](gui::Bounds bounds, gui::Window&, gui::App&) { *cell = bounds; });
  element.child(std::move(box));
  // The submenu is a child of the element and not of the box, so the list's scrolling and the
  // box's height limit do not apply to it.
  if (level + 1 < menu.levels.size()) element.child(menu_panel(menu, level + 1, palette, available_height, window, cx));

  gui::Anchored placed = placement(menu, level);
  placed.child(std::move(element));
  // Only the root is deferred; the submenus are inside it and are drawn along with it.
  if (level > 0) return placed.into_any();
  return gui::deferred(std::move(placed)).priority(20).into_any();
}

// Keys act on the innermost level. A key that is handled stops here; the early returns let the
// event travel on, which is how typed text can reach a search field.
void menu_key(MenuState& menu, const gui::KeyDownEvent& event, gui::Window& window, Cx& cx) {
  const gui::Keystroke& k = event.keystroke;
  // The open test must come before `levels.size() - 1` below, which would wrap around for an empty
  // list.
  if (k.modifiers.control || k.modifiers.alt || k.modifiers.platform || !menu.is_open()) return;
  // With a search field, Home, End, Left, Right and Space move its cursor and type.
  const bool free_keys = !menu.search;
  const std::size_t innermost = menu.levels.size() - 1;
  const std::optional<std::size_t> highlighted = menu.levels.back().highlighted;
  if (k.key == "up") {
    menu.step(true, cx);
  } else if (k.key == "down") {
    menu.step(false, cx);
  } else if (k.key == "tab") {
    menu.step(k.modifiers.shift, cx);
  } else if (k.key == "home" && free_keys) {
    menu.highlight_edge(false, cx);
  } else if (k.key == "end" && free_keys) {
    menu.highlight_edge(true, cx);
  } else if (k.key == "left" && free_keys) {
    // At the root there is nothing to go back to, so the key is left for others.
    if (innermost == 0) return;
    menu.close_levels_after(innermost - 1, cx);
  } else if (k.key == "right" && free_keys) {
    // Right is consumed even when the highlighted entry has no submenu to open.
    if (highlighted) {
      const MenuItem& item = menu.levels.back().item(*highlighted);
      if (!item.disabled_reason && item.has_submenu()) menu.open_submenu(innermost, *highlighted, true, cx);
    }
  } else if (k.key == "enter" || (k.key == "space" && free_keys)) {
    if (highlighted) menu.choose(innermost, *highlighted, window, cx);
  } else if (k.key == "escape") {
    // Escape goes back one level at a time: with three levels open, the third press closes the
    // menu.
    if (innermost > 0) {
      menu.close_levels_after(innermost - 1, cx);
    } else {
      menu.close(window, cx);
    }
  } else {
    return;
  }
  window.stop_propagation();
}

// The panels' bounds come from the last layout. A press inside any of them, parent or submenu,
// keeps the whole menu open.
void menu_press_outside(MenuState& menu, gui::Point position, gui::Window& window, Cx& cx) {
  for (const Level& level : menu.levels) {
    if (level.bounds->contains(position)) return;
  }
  // A press on the element the menu is attached to is left to that element; a point menu has no
  // such area.
  if (menu.anchor.kind != Anchor::Kind::Point && menu.anchor.bounds.contains(position)) return;
  menu.close(window, cx);
}

}  // namespace tovrin_desktop::ui
