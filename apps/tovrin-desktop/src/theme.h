#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tovrin-gui/geometry.h"

namespace gui {
class App;
}

namespace tovrin_desktop::theme {

using gui::Rgba;

// 0xRRGGBBAA.
constexpr Rgba rgba(std::uint32_t hex) { return gui::rgba(hex); }

// The appearance the user chose; System follows the window's appearance.
enum class Theme : std::uint8_t { System, Light, Dark };

// One of the two fixed colour sets: 63 numbered entries, the views' colours by name. A plain
// value, built afresh for every render.
class Palette {
 public:
  static constexpr std::size_t size = 63;
  using Entries = std::array<Rgba, size>;

  explicit Palette(const Entries& entries);
  static Palette dark();
  static Palette light();
  // The colours in force: the `Theme` global's, or for System (and without one) the system
  // appearance's. Built afresh on every call, so a change shows on the next render.
  static Palette current(const gui::App& app);

  // Entry 1 to 63 in the fixed order the views refer to.
  const Rgba& entry(std::size_t number) const { return entries_[number - 1]; }

  // The first of foreground, then ten steps towards the primary text colour, that keeps a
  // contrast of 4.5 on the base and both diff backgrounds; the primary text colour when none
  // does. Always opaque.
  Rgba readable_on_diff(Rgba foreground) const;

 private:
  Entries entries_;

 public:
  Rgba sunken;
  Rgba surface;
  Rgba raised;
  Rgba surface_hover;
  Rgba surface_pressed;
  Rgba control;
  Rgba control_hover;
  Rgba inverse;
  Rgba control_disabled;
  Rgba text;
  Rgba text_muted;
  Rgba text_subtle;
  Rgba text_faint;
  Rgba text_disabled;
  Rgba text_inverse;
  Rgba brand;
  Rgba brand_strong;
  Rgba brand_text;
  Rgba on_brand;
  Rgba danger_text;
  Rgba critical;
  Rgba on_critical;
  Rgba accent_soft;
  Rgba accent_text;
  Rgba border;
  Rgba divider;
  Rgba focus_ring;
  Rgba accent;
  Rgba status_warning;
  Rgba status_danger;
  Rgba status_success;
  Rgba selection;
  Rgba scrim;
  // Older names of the same colours.
  Rgba hover_background;
  Rgba subtle_background;
  Rgba pressed_background;
  Rgba strong;
  Rgba on_strong;
  Rgba text_secondary;
  Rgba border_strong;
};

// The WCAG 2 contrast ratio of two colours (alpha ignored): 1 to 21.
float contrast_ratio(Rgba first, Rgba second);

}  // namespace tovrin_desktop::theme
