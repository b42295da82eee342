#pragma once

// The line of one entry of an open menu level, drawn by kind. Choosable lines highlight (or open
// their submenu) when the pointer enters them and choose on a click; the other kinds are plain boxes.
// Built afresh on every draw from the entry and its level. UI thread only.

#include "theme.h"
#include "ui/menu_state.h"

#include "tovrin-gui/element.h"

#include <cstddef>
#include <vector>

namespace tovrin_desktop::ui {

// `level` names an open level and `index` one of its entries.
gui::AnyElement menu_line(const std::vector<Level>& levels, std::size_t level, std::size_t index,
                          const theme::Palette& palette, gui::Context<MenuState>& cx);

}  // namespace tovrin_desktop::ui
