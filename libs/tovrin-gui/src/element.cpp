/*
 * Gives UI elements their identity and drives them through request_layout, prepaint and paint, in
 * that order. Each phase relies on what the earlier one stored: the id and layout id come from
 * request_layout, and the bounds from prepaint. Ids and parent origins are pushed on the window
 * around the nested call and popped after it, so children resolve their ids and positions against
 * the enclosing element. Views and components build their child during request_layout and reuse it
 * in the later phases. The style code at the end resolves lengths to pixels or layout dimensions.
 */
#include "tovrin-gui/element.h"

#include "tovrin-gui/style.h"
#include "tovrin-gui/window.h"

#include <string>
#include <vector>

namespace gui {

// The text does not identify the kind: the string "7" and the integer 7 both give "7". A name
// "row" with number 3 gives "row-3".
std::string ElementId::text() const {
  struct Visitor {
    std::string operator()(const SharedString& s) const { return s.str(); }
    std::string operator()(std::int64_t n) const { return std::to_string(n); }
    std::string operator()(const Named& n) const { return n.name.str() + "-" + std::to_string(n.number); }
    std::string operator()(const OfEntity& e) const { return "entity-" + std::to_string(e.id); }
  };
  return std::visit(Visitor{}, value_);
}

std::uint64_t ElementId::hash() const {
  // FNV-1a over a kind tag and the value, so "7" and 7 differ.
  std::uint64_t h = 1469598103934665603ull;
  // Captures h by reference, so each call continues from the previous state and the order of calls
  // affects the result.
  auto mix = [&](const void* data, std::size_t size) {
    auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
  };
  // The tag is the position of the alternative in the variant, so reordering the alternatives
  // changes the hashes.
  const unsigned char tag = static_cast<unsigned char>(value_.index());
  mix(&tag, 1);
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, SharedString>) {
          mix(v.view().data(), v.size());
        } else if constexpr (std::is_same_v<V, std::int64_t>) {
          mix(&v, sizeof v);
        } else if constexpr (std::is_same_v<V, Named>) {
          mix(v.name.view().data(), v.name.size());
          // The number has a fixed size and comes last, so the boundary between name and number
          // needs no separator.
          mix(&v.number, sizeof v.number);
        } else {
          mix(&v.id, sizeof v.id);
        }
      },
      value_);
  return h;
}

GlobalElementId child_global_id(GlobalElementId parent, const ElementId& id) {
  const std::uint64_t h = id.hash();
  // Parent and child enter differently, so swapping them gives another id, and the same ElementId
  // under two parents normally does too. With parent 0 the result is just h plus the constant.
  std::uint64_t combined = parent * 0x9E3779B97F4A7C15ull ^ (h + 0x7F4A7C159E3779B9ull + (parent << 6) + (parent >> 2));
  // Zero is kept free, because the frame records use 0 as the default owner.
  return combined == 0 ? 1 : combined;
}

// Caches the id for the later phases. It is on the window's stack only while the element lays
// itself out, so ids of nested elements are derived from it.
LayoutId AnyElement::request_layout(Window& window, App& app) {
  id_ = element_->id();
  if (id_) window.push_id(*id_);
  layout_id_ = element_->request_layout(window, app);
  if (id_) window.pop_id();
  return layout_id_;
}

void AnyElement::prepaint(Window& window, App& app) {
  const layout::Layout& l = window.layout_of(layout_id_);
  // Layout origins are relative to the parent. With a parent at (100, 50) and a layout origin of
  // (10, 5), the bounds start at (110, 55).
  bounds_ = Bounds{window.parent_origin() + Point{l.origin.x, l.origin.y}, {l.size.width, l.size.height}};
  const auto& id = id_;
  if (id) {
    window.push_id(*id);
    // Must follow push_id, so that current_global_id() already includes this element.
    window.record_element(window.current_global_id(), *id, bounds_);
  }
  // Nested elements add their own layout origin to this one, so it has to be popped before a
  // sibling is placed.
  window.push_parent_origin(bounds_.origin);
  element_->prepaint(bounds_, window, app);
  window.pop_parent_origin();
  if (id) window.pop_id();
}

void AnyElement::paint(Window& window, App& app) {
  const auto& id = id_;
  if (id) {
    window.push_id(*id);
    window.begin_element_text(window.current_global_id());
  }
  window.push_parent_origin(bounds_.origin);
  element_->paint(bounds_, window, app);
  window.pop_parent_origin();
  if (id) {
    // Ends before pop_id, while current_global_id() still gives the id that begin_element_text
    // received.
    window.end_element_text(window.current_global_id());
    window.pop_id();
  }
}

namespace {

// Views nest while a frame is built on the UI thread; the innermost is the last.
std::vector<EntityId>& view_stack() {
  static std::vector<EntityId> stack;
  return stack;
}

// Ties the stack entry to a scope, so it is removed on every way out. Copying is disabled because
// a second destructor would pop someone else's entry.
struct InView {
  explicit InView(EntityId id) { view_stack().push_back(id); }
  ~InView() { view_stack().pop_back(); }
  InView(const InView&) = delete;
  InView& operator=(const InView&) = delete;
};

}  // namespace

// Returns 0 when no view is being laid out, prepainted or painted.
EntityId current_view() { return view_stack().empty() ? 0 : view_stack().back(); }

namespace detail {

LayoutId ViewElementBase::request_layout(Window& window, App& app) {
  const InView in(entity_);
  window.record_entity_use(entity_);
  // The view is rendered here and the result is kept, so prepaint and paint work on the same child
  // whose layout was requested.
  child_ = render_view(window, app);
  return child_.request_layout(window, app);
}
void ViewElementBase::prepaint(Bounds, Window& window, App& app) {
  const InView in(entity_);
  // The child's layout origin is relative to the view's parent: the view adds no box of its own.
  window.push_parent_origin(window.parent_origin() - Point{window.layout_of(child_.layout_id()).origin.x,
                                                           window.layout_of(child_.layout_id()).origin.y});
  // The view returns its child's layout id as its own, so an AnyElement around it has already
  // added that origin. With a parent at (100, 50) and a child at (10, 5), the pushed origin is
  // (110, 55); subtracting gives (100, 50), and the child lands at (110, 55) instead of (120, 60).
  child_.prepaint(window, app);
  window.pop_parent_origin();
}
void ViewElementBase::paint(Bounds, Window& window, App& app) {
  const InView in(entity_);
  child_.paint(window, app);
}

// Works like a view but adds no entry to the view stack, so current_view() stays the enclosing
// view while the component renders.
LayoutId ComponentElementBase::request_layout(Window& window, App& app) {
  child_ = render_component(window, app);
  return child_.request_layout(window, app);
}
void ComponentElementBase::prepaint(Bounds, Window& window, App& app) {
  // Takes back the child's origin for the same reason as in ViewElementBase::prepaint, since a
  // component also shares its child's layout id.
  window.push_parent_origin(window.parent_origin() - Point{window.layout_of(child_.layout_id()).origin.x,
                                                           window.layout_of(child_.layout_id()).origin.y});
  child_.prepaint(window, app);
  window.pop_parent_origin();
}
void ComponentElementBase::paint(Bounds, Window& window, App& app) { child_.paint(window, app); }

}  // namespace detail

// ---- style --------------------------------------------------------------------------------------------

void TextStyleRefinement::apply_to(TextStyle& style, float rem_size) const {
  // Unset fields leave the incoming style as it is, so refinements can be layered and the last one
  // to set a field wins.
  if (font_family) style.font_family = *font_family;
  // The old font size is passed in before it is overwritten, so the conversion can depend on the
  // inherited size.
  if (text_size) style.font_size = text_size->to_pixels(rem_size, style.font_size);
  if (line_height) style.line_height = *line_height;
  if (font_weight) style.font_weight = *font_weight;
  if (italic) style.italic = *italic;
  if (color) style.color = *color;
  if (align) style.align = *align;
  if (nowrap) style.nowrap = *nowrap;
  if (overflow) style.overflow = *overflow;
  if (line_clamp) style.line_clamp = *line_clamp;
  if (underline) style.underline = *underline;
  if (strikethrough) style.strikethrough = *strikethrough;
}

layout::Style Style::to_layout(float r) const {
  layout::Style s;
  s.display = display;
  s.position = position;
  s.flex_direction = flex_direction;
  s.flex_wrap = flex_wrap;
  s.justify_content = justify_content;
  s.align_items = align_items;
  s.align_self = align_self;
  s.align_content = align_content;
  // Horizontal comes first: the gap between columns, then the gap between rows, matching the width
  // and height order below.
  s.gap = {column_gap.to_pixels(r), row_gap.to_pixels(r)};
  s.flex_grow = flex_grow;
  s.flex_shrink = flex_shrink;
  s.flex_basis = flex_basis.to_dimension(r);
  s.size = {width.to_dimension(r), height.to_dimension(r)};
  s.min_size = {min_width.to_dimension(r), min_height.to_dimension(r)};
  s.max_size = {max_width.to_dimension(r), max_height.to_dimension(r)};
  // Edges are positional, in the order top, right, bottom, left, here and for padding, border and
  // inset. Swapping two would still compile.
  s.margin = {margin_top.to_pixels(r), margin_right.to_pixels(r), margin_bottom.to_pixels(r), margin_left.to_pixels(r)};
  s.padding = {padding_top.to_pixels(r), padding_right.to_pixels(r), padding_bottom.to_pixels(r),
               padding_left.to_pixels(r)};
  s.border = {border_top.to_pixels(r), border_right.to_pixels(r), border_bottom.to_pixels(r), border_left.to_pixels(r)};
  s.inset = {top.to_dimension(r), right.to_dimension(r), bottom.to_dimension(r), left.to_dimension(r)};
  s.overflow = {overflow_x, overflow_y};
  return s;
}

}  // namespace gui
