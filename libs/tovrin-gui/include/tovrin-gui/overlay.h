#pragma once

// Overlays: deferred(child) draws its child after all normal content, in ascending priority, so its
// hitboxes lie above everything else; anchored() takes no space and places its children in window
// coordinates at their max-content size, fitted inside the window.

#include "tovrin-gui/element.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/style.h"

#include <optional>
#include <variant>
#include <vector>

namespace gui {

enum class Corner : unsigned char { TopLeft, TopRight, BottomLeft, BottomRight };
enum class Side : unsigned char { Above, Below, Right, Left };
enum class Align : unsigned char { Start, End };

// Where an anchored panel goes, before it is fitted.
struct AnchorPlacement {
  struct AtPoint {
    Point point;
    Corner corner = Corner::TopLeft;   // the panel's corner that lies on the point
  };
  struct Attached {
    Bounds rect;                 // the trigger, or the entry a submenu opens from
    Side side = Side::Below;
    Align align = Align::Start;  // which edges line up on the cross axis
    float gap = 0;
  };
  std::variant<AtPoint, Attached> where = AtPoint{};
  bool flip = false;
  float window_margin = 0;
};

// The panel's bounds for `size` in a window of `window` size. With flip, on the axis that points away
// from the rectangle, a placement that crosses the margin is mirrored when the mirror overflows the
// margins less (a point is never mirrored); then the panel is shifted by the least amount that keeps it
// inside the margins, and a panel larger than the room keeps its start edge inside.
Bounds fit_anchored(const AnchorPlacement& placement, Size size, Size window);

class Anchored : public Element {
 public:
  Anchored& position(Point p) {
    placement_.where = AnchorPlacement::AtPoint{p, corner_};
    return *this;
  }
  Anchored& corner(Corner c) {
    corner_ = c;
    if (auto* at = std::get_if<AnchorPlacement::AtPoint>(&placement_.where)) at->corner = c;
    return *this;
  }
  Anchored& attach(Bounds rect, Side side, Align align = Align::Start, float gap = 0) {
    placement_.where = AnchorPlacement::Attached{rect, side, align, gap};
    return *this;
  }
  Anchored& flip() {
    placement_.flip = true;
    return *this;
  }
  Anchored& window_margin(Length margin) {
    margin_ = margin;
    return *this;
  }
  template <class C>
  Anchored& child(C&& c) {
    children_.push_back(into_any_element(std::forward<C>(c)));
    return *this;
  }
  AnyElement into_any() { return AnyElement(std::make_unique<Anchored>(std::move(*this))); }
  // Where the children went in the last prepaint (window coordinates).
  Bounds placed() const { return placed_; }

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  AnchorPlacement placement_;
  Corner corner_ = Corner::TopLeft;
  Length margin_ = px(0);
  std::vector<AnyElement> children_;
  LayoutId content_ = 0;
  Bounds placed_;
};

inline Anchored anchored() { return Anchored(); }

class Deferred : public Element {
 public:
  explicit Deferred(AnyElement child) : child_(std::move(child)) {}
  Deferred& priority(int p) {
    priority_ = p;
    return *this;
  }
  AnyElement into_any() { return AnyElement(std::make_unique<Deferred>(std::move(*this))); }

  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  AnyElement child_;
  int priority_ = 0;
};

template <class C>
Deferred deferred(C&& child) {
  return Deferred(into_any_element(std::forward<C>(child)));
}

}  // namespace gui
