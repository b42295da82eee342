#pragma once

// The layout preview: the main window's frame filled with sample data (tabs, a text field, a list of
// 100,000 commits with a drawn graph column, a draggable side panel with a sample diff) and the
// component gallery on its own tab. It reads and writes nothing.

#include "component_preview/gallery.h"
#include "theme.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/list.h"
#include "tovrin-gui/window.h"

#include <array>
#include <optional>
#include <vector>

namespace tovrin_desktop::layout_preview {

inline constexpr std::size_t row_count = 100000;

struct LayoutPreview {
  std::optional<gui::Entity<component_preview::ComponentPreview>> gallery = std::nullopt;
  std::optional<gui::Entity<text_input::TextInputView>> input = std::nullopt;
  std::array<std::size_t, 2> selected = {0, 0};
  std::array<gui::UniformListScrollHandle, 2> scroll = {};
  std::size_t tab = 0;
  float width = 330;
  std::optional<std::pair<float, float>> drag = std::nullopt;   // start x, start width

  gui::AnyElement render(gui::Window& window, gui::Context<LayoutPreview>& cx);
  void resize(const gui::MouseMoveEvent& event, gui::Window& window, gui::Context<LayoutPreview>& cx);
  std::vector<gui::AnyElement> rows(std::size_t first, std::size_t end, gui::Window& window,
                                    gui::Context<LayoutPreview>& cx);
};

// The 50 × 30 px graph of one row: a branch leaves, carries a commit, joins, then a plain commit.
gui::AnyElement graph_cell(std::size_t index, const theme::Palette& palette);

// "--layout-preview": the UI application with one preview window.
int run();

}  // namespace tovrin_desktop::layout_preview
