#pragma once

// Where the main window opens and how wide its side panels are.

#include "session_state/state.h"

#include "tovrin-gui/geometry.h"
#include "tovrin-gui/platform.h"

#include <optional>
#include <vector>
#include <utility>

namespace gui {
class App;
class Window;
}  // namespace gui

namespace tovrin_desktop::frame {

inline constexpr gui::Size minimum_window_size{760, 420};

// The displays that exist now, in the system's order, and the primary one.
struct Displays {
  std::vector<gui::Display> all;
  std::optional<gui::Display> primary;

  static Displays of(const gui::App& app);
};

// The first-start size: 90 % of the primary display's width and 85 % of its height, at most
// 1440 × 900 and at least 760 × 420; 1440 × 900 without a display.
gui::Size default_size(const Displays& displays);

// The windowed bounds of the main window: the saved ones when they still fit a display, else the
// default size centred in the primary display's visible area.
gui::Bounds window_bounds(const std::optional<session_state::WindowState>& saved, const Displays& displays);

// The side-panel widths as last dragged, in reference pixels: an application global, absent
// until the first drag and never saved.
struct Widths {
  float left = 264;
  float right = 264;
};

struct Frame {
  gui::Size size;                               // the content size in reference pixels (rem 16)
  std::pair<float, float> sides{264, 264};      // left and right side-panel widths
  bool side_panel_allowed = true;

  // For a window's content size and rem size and the `Widths` global, when set.
  static Frame layout(gui::Size content, float rem_size, const Widths* widths);
  static Frame layout(const gui::Window& window, const gui::App& app);
};

}  // namespace tovrin_desktop::frame
