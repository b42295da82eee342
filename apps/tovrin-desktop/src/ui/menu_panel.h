#pragma once

// The panels of an open menu: one floating, rounded panel per open level (a submenu beside the entry
// it belongs to), the root one over everything else and kept inside the window. The root level's
// element holds the menu's focus and answers the menu keys, the focus actions and presses outside
// the menu. UI thread only.

#include "theme.h"
#include "ui/menu_state.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/input.h"

#include <cstddef>

namespace tovrin_desktop::ui {

// The element of level `level` with every deeper level inside it; an empty box when that level is
// not open. `available_height` bounds the panels (the window's viewport height).
gui::AnyElement menu_panel(const MenuState& menu, std::size_t level, const theme::Palette& palette, float available_height,
                           gui::Window& window, gui::Context<MenuState>& cx);

// The root level's key-down handler; stops the event for every key it answers.
void menu_key(MenuState& menu, const gui::KeyDownEvent& event, gui::Window& window, gui::Context<MenuState>& cx);

// The root level's reaction to a mouse press outside its own area: closes the menu unless the press
// lies on another open level or on the trigger (whose own press toggles the menu).
void menu_press_outside(MenuState& menu, gui::Point position, gui::Window& window, gui::Context<MenuState>& cx);

}  // namespace tovrin_desktop::ui
