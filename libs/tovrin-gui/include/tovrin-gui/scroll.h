#pragma once

// Scroll handles: shared scroll state of one scrolling container. Offsets follow the negative
// convention: scrolled down by 40 px is an offset of (0, -40).

#include "tovrin-gui/geometry.h"

#include <memory>
#include <optional>
#include <vector>

namespace gui {

// The overlay thumb the layer paints on a vertically scrolling container while its content overflows
// and it is hovered or its thumb is dragged. Set once by the app as a global; these are the defaults.
struct ScrollbarColors {
  Rgba thumb = rgba(0x0000004D);
  Rgba thumb_active = rgba(0x00000080);
  float width = 6;
};

class ScrollHandle {
 public:
  struct State {
    Point offset;
    Point max_offset;              // positive extents: how far the content can move
    Bounds bounds;                 // viewport in window coordinates at the last prepaint
    std::vector<Bounds> children;  // child bounds at the last prepaint, unscrolled window coordinates
    std::optional<std::size_t> scroll_to_item = std::nullopt;
    std::optional<float> thumb_drag_from = std::nullopt;   // pointer y where a thumb drag started
    float thumb_drag_offset = 0;                           // the offset when it started
  };

  ScrollHandle() : state_(std::make_shared<State>()) {}
  Point offset() const { return state_->offset; }
  void set_offset(Point offset);
  Point max_offset() const { return state_->max_offset; }
  Bounds bounds() const { return state_->bounds; }
  std::optional<Bounds> child_bounds(std::size_t index) const;
  // Scrolls so that child `index` is visible, at the next prepaint.
  void scroll_to_item(std::size_t index) { state_->scroll_to_item = index; }
  void scroll_to_top() { state_->offset.y = 0; }
  void scroll_to_bottom() { state_->offset.y = -state_->max_offset.y; }
  // Moves by a wheel delta; returns whether the offset changed.
  bool scroll_by(Point delta);
  State& state() const { return *state_; }
  bool operator==(const ScrollHandle& o) const { return state_ == o.state_; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace gui
