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
  std::optional<gui::Instant> since = std::nullopt;   // the last change of `hovered`
  bool hovered = false;

  // How far the colour is towards the hovered one (0 to 1) at `now`. A change restarts the fade
  // from the far end, so leaving before it ends jumps to the hovered colour and fades from there.
  float blend(gui::Instant now) const;
  void set(bool on, gui::Instant now);
  bool settled(gui::Instant now) const;
};

gui::Entity<Hover> hover_state(const gui::ElementId& id, gui::Window& window, gui::App& app);
// The colour to draw now; asks for another frame while the fade runs.
gui::Rgba hover_color(const gui::ElementId& id, gui::Rgba normal, gui::Rgba hovered, gui::Window& window, gui::App& app);

// "icons/spinner.svg" at `size` px, turning once every 850 ms unless reduce motion is on.
gui::AnyElement spinner(const gui::ElementId& id, float size, gui::Rgba color, gui::Window& window, gui::App& app);

// One ring of the ripple at phase q (0 to 1) around a box `size` px across: its top and left inset
// (negative: it stands out of the box), its width and height, and the share of the colour's alpha.
struct RippleRing {
  float inset, across, alpha;
};
RippleRing ripple_ring(float phase, float size);
inline constexpr auto ripple_period = std::chrono::milliseconds(1800);

// `element` in a box `size` px across, with two rings of `color` growing out from behind it and
// fading, one starting every 0.9 s; only the element with reduce motion on.
gui::AnyElement rippling(const gui::ElementId& id, gui::AnyElement element, gui::Rgba color, float size,
                         gui::Window& window, gui::App& app);

}  // namespace tovrin_desktop::ui
