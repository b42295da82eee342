/*
 * Works out where the main window opens and how wide its side panels may be. window_bounds first
 * asks WindowState::restore to fit the saved rectangle onto a present display, and when that
 * yields nothing it centres default_size on the primary display. Frame::layout is a separate path:
 * it converts a window's content size to reference pixels and caps the dragged panel widths
 * against it.
 */
#include "frame.h"

#include "tovrin-gui/app.h"
#include "tovrin-gui/window.h"

#include <algorithm>
#include <cmath>

namespace tovrin_desktop::frame {
namespace {

// Left and top edges count as inside, right and bottom do not, so a point on the edge shared by
// two adjoining displays belongs to just one of them.
bool contains(const gui::Bounds& display, float x, float y) {
  return display.left() <= x && x < display.right() && display.top() <= y && y < display.bottom();
}

// An area shared, not just an edge.
bool overlaps(const gui::Bounds& a, const gui::Bounds& b) {
  return std::min(a.right(), b.right()) > std::max(a.left(), b.left()) &&
         std::min(a.bottom(), b.bottom()) > std::max(a.top(), b.top());
}

// Centred in the visible area, each side first reduced to it when larger.
gui::Bounds centred(gui::Size size, const gui::Bounds& area) {
  const float width = std::min(size.width, area.size.width);
  const float height = std::min(size.height, area.size.height);
  return {{area.left() + (area.size.width - width) / 2, area.top() + (area.size.height - height) / 2}, {width, height}};
}

}  // namespace

}  // namespace tovrin_desktop::frame

namespace tovrin_desktop::session_state {

std::optional<gui::Bounds> WindowState::restore(const frame::Displays& displays) const {
  using frame::minimum_window_size;
  const WindowState& saved = *this;
  // A NaN or infinity would run through the comparisons and clamps below into the window's bounds,
  // so such a state counts as not restorable.
  if (!std::isfinite(saved.x) || !std::isfinite(saved.y) || !std::isfinite(saved.width) || !std::isfinite(saved.height)) {
    return std::nullopt;
  }
  float width = std::max(saved.width, minimum_window_size.width);
  float height = std::max(saved.height, minimum_window_size.height);
  const gui::Bounds wanted{{saved.x, saved.y}, {width, height}};

  // The display holding the saved top-left corner wins; overlap is tried only when the corner lies
  // on no display, as with x = -50 on a single display starting at 0.
  const gui::Display* chosen = nullptr;
  for (const gui::Display& display : displays.all) {
    if (frame::contains(display.bounds, saved.x, saved.y)) {
      chosen = &display;
      break;
    }
  }
  if (!chosen) {
    for (const gui::Display& display : displays.all) {
      if (frame::overlaps(display.bounds, wanted)) {
        chosen = &display;
        break;
      }
    }
  }
  // A display that was unplugged: centre on the primary one.
  const bool centre = chosen == nullptr;
  if (centre) chosen = (displays.primary ? &*displays.primary : nullptr);
  if (!chosen) return std::nullopt;

  // Cutting the size to the display after the minimum was applied lets a small display win over
  // 760 × 420. It also keeps the upper limits of the clamps below from falling under the lower
  // ones. On a display from 0 to 1920, a saved x of 1500 with width 1000 becomes 920.
  const gui::Bounds& d = chosen->bounds;
  width = std::min(width, d.size.width);
  height = std::min(height, d.size.height);
  if (centre) return gui::Bounds{{d.left() + (d.size.width - width) / 2, d.top() + (d.size.height - height) / 2}, {width, height}};
  return gui::Bounds{{std::clamp(saved.x, d.left(), d.right() - width), std::clamp(saved.y, d.top(), d.bottom() - height)},
                     {width, height}};
}

}  // namespace tovrin_desktop::session_state

namespace tovrin_desktop::frame {

gui::Size default_size(const Displays& displays) {
  const gui::Display* primary = (displays.primary ? &*displays.primary : nullptr);
  if (!primary) return {1440, 900};
  // The minimum is applied last and so beats the percentage: an 800 × 480 display gives 720 × 408,
  // raised to 760 × 420, while 1280 × 800 gives 1152 × 680.
  return {std::max(std::min(0.9f * primary->bounds.size.width, 1440.0f), minimum_window_size.width),
          std::max(std::min(0.85f * primary->bounds.size.height, 900.0f), minimum_window_size.height)};
}

gui::Bounds window_bounds(const std::optional<session_state::WindowState>& saved, const Displays& displays) {
  if (saved) {
    if (auto restored = saved->restore(displays)) return *restored;
  }
  const gui::Size size = default_size(displays);
  const gui::Display* primary = (displays.primary ? &*displays.primary : nullptr);
  if (!primary) return {{0, 0}, size};
  return centred(size, primary->visible_bounds);
}

Displays Displays::of(const gui::App& app) { return Displays{.all = app.displays(), .primary = app.primary_display()}; }

Frame Frame::layout(gui::Size content, float rem_size, const Widths* widths) {
  const float reference = rem_size / 16;
  Frame frame{.size = {content.width / reference, content.height / reference}, .sides = {264, 264}, .side_panel_allowed = true};
  if (widths) {
    // The cap keeps 488 for the middle, but does not drop below 264, which it reaches at a width
    // of 1016. With rem 20, content 1600 wide is 1280 reference pixels and the cap is 396.
    const float cap = std::max((frame.size.width - 488) / 2, 264.0f);
    // std::min would keep a NaN; a width that is no number becomes the cap.
    const auto capped = [&](float width) { return std::isnan(width) ? cap : std::min(width, cap); };
    frame.sides = {capped(widths->left), capped(widths->right)};
  }
  return frame;
}

Frame Frame::layout(const gui::Window& window, const gui::App& app) {
  return layout(window.viewport_size(), window.rem_size(), app.try_global<Widths>());
}

}  // namespace tovrin_desktop::frame
