#pragma once

// Badges (a short label on a tinted pill) and status dots (a small round mark with its meaning as
// tooltip).

#include "ui/icons.h"
#include "ui/style.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/style.h"

#include <cstdint>
#include <optional>

namespace tovrin_desktop::ui {

enum class BadgeTone : std::uint8_t { Solid, Amber, Blue, Green, Red, Orange, Neutral };
enum class Status : std::uint8_t { AmberDot, AmberRing, RedDot, GreenDot, GrayRing };

struct ToneColors {
  gui::Rgba background, text;
};
ToneColors badge_colors(BadgeTone tone, bool dark);
gui::Rgba status_color(Status status, bool dark);

class Badge : public gui::Styled<Badge> {
 public:
  Badge(gui::SharedString text, BadgeTone tone) : text_(std::move(text)), tone_(tone) {}
  Badge& size(std::uint8_t size) {
    size_ = size > 2 ? 2 : size;
    return *this;
  }
  Badge& icon(Icon icon) {
    icon_ = icon;
    return *this;
  }
  gui::StyleOptions& refinement() { return style_; }
  gui::AnyElement render(gui::Window& window, gui::App& app) &&;

 private:
  gui::SharedString text_;
  BadgeTone tone_;
  std::uint8_t size_ = 0;
  std::optional<Icon> icon_ = std::nullopt;
  gui::StyleOptions style_;
};

inline Badge badge(gui::SharedString text, BadgeTone tone) { return Badge(std::move(text), tone); }

// `size` px across; filled or a ring by status, in the colour the palette's theme gives it.
gui::AnyElement status_dot(gui::ElementId id, Status status, gui::SharedString label, const theme::Palette& palette,
                           float size);
gui::AnyElement status_dot(gui::ElementId id, Status status, gui::SharedString label, const theme::Palette& palette,
                           bool dark, float size);

// Whether the palette in force is the dark one.
bool is_dark(const theme::Palette& palette);

}  // namespace tovrin_desktop::ui
