#pragma once

// Small animations: the busy spinner, the ripple around an element, and hover colours that ease
// between resting and hovered. All honour reduce motion.

#include "tovrin-gui/element.h"
#include "tovrin-gui/executor.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/window.h"

#include <optional>

namespace tovrin_desktop::ui {

// How long the hover colour takes to reach its far end.
inline constexpr auto hover_fade = std::chrono::milliseconds(150);

// An element's hover state, kept under (element id, "hover").
struct Hover {
  bool hovered = false;
  gui::Instant since{};
  float from = 0;   // the blend when the last change happened (0 resting, 1 hovered)

  // The blend (0 to 1) at `now`.
  float blend(gui::Instant now) const;
  void set(bool on, gui::Instant now);
  bool settled(gui::Instant now) const { return now - since >= hover_fade; }
};

gui::Entity<Hover> hover_state(const gui::ElementId& id, gui::Window& window, gui::App& app);
// The colour to draw now; asks for another frame while the fade runs.
gui::Rgba hover_color(const gui::ElementId& id, gui::Rgba normal, gui::Rgba hovered, gui::Window& window, gui::App& app);

// "icons/spinner.svg" at `size` px, turning once every 850 ms unless reduce motion is on.
gui::AnyElement spinner(const gui::ElementId& id, float size, gui::Rgba color, gui::Window& window, gui::App& app);

// `element` with rings of `color` pulsing out from behind it, `size` px across.
gui::AnyElement rippling(const gui::ElementId& id, gui::AnyElement element, gui::Rgba color, float size,
                         gui::Window& window, gui::App& app);

}  // namespace tovrin_desktop::ui
