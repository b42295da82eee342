/*
 * Works out where floating panels go in the window and passes deferred children on for later
 * drawing. Placement is plain arithmetic: an origin from a point or a rectangle, perhaps the
 * opposite side, then a shift inside the margins. An anchored element lays out its children apart
 * from the parent's flow, and prepaint stores the origin that paint reuses. A deferred element
 * gives the window a pointer to its child, so the child must stay in place until it has been
 * drawn.
 */
#include "tovrin-gui/overlay.h"

#include "tovrin-gui/window.h"

#include <algorithm>

namespace gui {

namespace {

struct Axis {
  float start;
  float length;
};

// How far [start, start + length) reaches beyond the margins of [0, room).
float overflow(Axis a, float room, float margin) {
  // Both ends add up: start -5 and length 50 in a room of 100 with margin 8 give 13 + 0.
  return std::max(0.0f, margin - a.start) + std::max(0.0f, a.start + a.length - (room - margin));
}

// The least shift that keeps the axis inside the margins; a panel larger than the room keeps its start.
float shift_inside(Axis a, float room, float margin) {
  const float lo = margin, hi = room - margin;
  // This case must leave before the clamp, which needs its lower bound not to exceed the upper.
  // Otherwise, with room 100 and margin 8, a start of 80 and length 30 move to 62.
  if (a.length > hi - lo) return lo;
  return std::clamp(a.start, lo, hi - a.length);
}

Point attached_origin(const AnchorPlacement::Attached& at, Side side, Size size) {
  const Bounds& r = at.rect;
  const bool vertical = side == Side::Above || side == Side::Below;
  Point o;
  if (vertical) {
    // Start lines up the left edges and the other case the right edges, so the panel then grows
    // leftwards.
    o.x = at.align == Align::Start ? r.left() : r.right() - size.width;
    o.y = side == Side::Below ? r.bottom() + at.gap : r.top() - at.gap - size.height;
  } else {
    o.y = at.align == Align::Start ? r.top() : r.bottom() - size.height;
    o.x = side == Side::Right ? r.right() + at.gap : r.left() - at.gap - size.width;
  }
  return o;
}

Side mirrored(Side side) {
  switch (side) {
    case Side::Above: return Side::Below;
    case Side::Below: return Side::Above;
    case Side::Right: return Side::Left;
    case Side::Left: return Side::Right;
  }
  return side;
}

}  // namespace

Bounds fit_anchored(const AnchorPlacement& placement, Size size, Size window) {
  const float m = placement.window_margin;
  Point origin;
  if (const auto* at = std::get_if<AnchorPlacement::AtPoint>(&placement.where)) {
    origin = at->point;
    // The corner is the panel's own corner that sits on the point: BottomRight at (100, 50) with
    // size 30 by 20 gives the origin (70, 30).
    if (at->corner == Corner::TopRight || at->corner == Corner::BottomRight) origin.x -= size.width;
    if (at->corner == Corner::BottomLeft || at->corner == Corner::BottomRight) origin.y -= size.height;
  } else {
    const auto& attached = std::get<AnchorPlacement::Attached>(placement.where);
    origin = attached_origin(attached, attached.side, size);
    if (placement.flip) {
      const bool vertical = attached.side == Side::Above || attached.side == Side::Below;
      auto away = [&](Point o) {
        // Just the axis the side lies on is measured, since flipping cannot help the other one.
        return vertical ? overflow({o.y, size.height}, window.height, m) : overflow({o.x, size.width}, window.width, m);
      };
      const float here = away(origin);
      if (here > 0) {
        const Point other = attached_origin(attached, mirrored(attached.side), size);
        // The comparison is strict, so the requested side wins a tie.
        if (away(other) < here) origin = other;
      }
    }
  }
  // Shifting comes after the flip, because an origin already moved inside would hide the overflow
  // the flip decides on.
  origin.x = shift_inside({origin.x, size.width}, window.width, m);
  origin.y = shift_inside({origin.y, size.height}, window.height, m);
  return {origin, size};
}

// ---- anchored -----------------------------------------------------------------------------------------

LayoutId Anchored::request_layout(Window& window, App& app) {
  std::vector<LayoutId> ids;
  ids.reserve(children_.size());
  for (auto& child : children_) ids.push_back(child.request_layout(window, app));
  // The children form a detached subtree, laid out at max-content size in prepaint.
  Style content;
  content.flex_direction = layout::FlexDirection::Column;
  content_ = window.request_layout(content, ids);
  // The box given to the parent is absolute and has no size, so the panel takes no room among its
  // siblings.
  Style none;
  none.position = layout::Position::Absolute;
  none.width = px(0);
  none.height = px(0);
  return window.request_layout(none, {});
}

void Anchored::prepaint(Bounds, Window& window, App& app) {
  window.compute_layout(content_, {layout::AvailableSpace::max_content(), layout::AvailableSpace::max_content()});
  const auto& l = window.layout_of(content_);
  // The margin is resolved on a copy each time, so a changed rem size takes effect at the next
  // prepaint.
  AnchorPlacement placement = placement_;
  placement.window_margin = margin_.to_pixels(window.rem_size());
  placed_ = fit_anchored(placement, {l.size.width, l.size.height}, window.viewport_size());
  window.push_parent_origin(placed_.origin);
  for (auto& child : children_) child.prepaint(window, app);
  window.pop_parent_origin();
}

void Anchored::paint(Bounds, Window& window, App& app) {
  window.push_parent_origin(placed_.origin);
  for (auto& child : children_) child.paint(window, app);
  window.pop_parent_origin();
}

// ---- deferred -----------------------------------------------------------------------------------------

LayoutId Deferred::request_layout(Window& window, App& app) { return child_.request_layout(window, app); }

void Deferred::prepaint(Bounds, Window& window, App&) {
  // The child shares this element's box, so its layout origin is relative to our parent.
  const auto& l = window.layout_of(child_.layout_id());
  // The window gets the child's address, so this element must neither move nor go away before the
  // deferred draw.
  window.defer_draw(&child_, window.parent_origin() - Point{l.origin.x, l.origin.y}, priority_);
}

// Hands on the context for the child and does not paint it here.
void Deferred::paint(Bounds, Window& window, App&) { window.defer_paint_context(&child_); }

}  // namespace gui
