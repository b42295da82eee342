/*
 * Keeps the keyboard-focused control visible inside nested scrolling regions, using one pending
 * rectangle held by the window. A probe posts its bounds during prepaint in the frame where focus
 * arrives. The scroll area around it takes that rectangle once its child's prepaint has finished,
 * moves its offset, and posts the shifted rectangle again for the next area out. Probe state and,
 * where the caller gave none, the scroll handle live in the window's element state, so both need
 * an element id to last between frames.
 */
#include "ui/focus_scroll.h"

#include "tovrin-gui/error.h"
#include "tovrin-gui/window.h"

#include <algorithm>
#include <cmath>

namespace tovrin_desktop::ui {

// Absolute and full size, so the probe covers its containing block without taking any space in the
// flow.
gui::LayoutId FocusProbe::request_layout(gui::Window& window, gui::App&) {
  gui::Style style;
  style.position = gui::layout::Position::Absolute;
  style.top = gui::px(0);
  style.left = gui::px(0);
  style.width = gui::relative(1);
  style.height = gui::relative(1);
  return window.request_layout(style, {});
}

void FocusProbe::prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
  const gui::GlobalElementId path = window.current_global_id();
  // Without an id path there is nowhere to keep state, so the handle stays empty and paint
  // registers nothing.
  if (path == 0) return;
  ProbeState& state = window.element_state<ProbeState>(path, "probe");
  if (!state.handle) state.handle = app.focus_handle();
  handle_ = state.handle;
  const auto focused = window.focused();
  // Only a tab stop counts: a container focused for its own sake (a dialog's panel) would otherwise
  // have every probe inside it report at once.
  const bool within = focused && *focused != handle_.id() && window.is_tab_stop(*focused) &&
                      window.focus_contains(*focused, handle_.id());
  // Only the change from outside to inside posts a request. Focus that stays put posts nothing
  // more, which leaves the user free to scroll away from the control.
  if (within && !state.within) {
    const gui::Point mouse = window.mouse_position();
    // A control focused by a mouse press under the pointer is left where it is, so it does not
    // move while being clicked.
    if (window.last_input_was_keyboard() || !bounds.contains(mouse)) window.request_autoscroll(bounds);
  }
  state.within = within;
}

void FocusProbe::paint(gui::Bounds, gui::Window& window, gui::App&) {
  if (!handle_) return;
  window.begin_dispatch_node(handle_.id(), nullptr, false);
  window.end_dispatch_node();
}

ScrollArea::ScrollArea(gui::Div container, std::optional<gui::ScrollHandle> handle)
    : content_(std::move(container)), handle_(std::move(handle)) {
  const auto container_id = content_->id();
  GUI_ASSERT(container_id.has_value(), "a scroll area's container has an id");
  if (container_id) id_ = container_id->with_suffix("-scroll-area");
  // The overflow settings are read here because request_layout turns the container into an element
  // and drops it.
  follow_x_ = content_->refinement().overflow_x == gui::layout::Overflow::Scroll;
  follow_y_ = content_->refinement().overflow_y == gui::layout::Overflow::Scroll;
}

gui::LayoutId ScrollArea::request_layout(gui::Window& window, gui::App& app) {
  GUI_ASSERT(content_.has_value(), "layout runs once per frame");
  if (handle_) {
    used_ = *handle_;
  } else {
    GUI_ASSERT(window.current_global_id() != 0, "a scroll area has an id");
    used_ = window.element_state<gui::ScrollHandle>(window.current_global_id(), "scroll-area");
  }
  if (content_) {
    content_->track_scroll(used_);
    child_ = content_->into_any();
    content_.reset();
  }
  // The area's layout is the container's own, so the container keeps its place in its parent's flow.
  return child_.request_layout(window, app);
}

namespace {

// The shift along one axis that brings [start, start + length) into [view, view + extent) with 8 px
// to spare; a rectangle longer than the view shows its start.
float shift(float start, float length, float view, float extent) {
  if (!std::isfinite(start) || !std::isfinite(length)) return 0;
  // Example: in a view from 0 to 100, an item at 120 of length 20 gives 92 - 140 = -48 and lands
  // at 72 to 92.
  if (start < view + 8 || length > extent - 16) return (view + 8) - start;
  if (start + length > view + extent - 8) return (view + extent - 8) - (start + length);
  return 0;
}

}  // namespace

void ScrollArea::prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) {
  // A request posted earlier by something outside this area is set aside, so whatever is found
  // after the child's prepaint came from inside. It is put back if the child posted none.
  const std::optional<gui::Bounds> saved = window.take_autoscroll();
  const auto& l = window.layout_of(child_.layout_id());
  window.push_parent_origin(bounds.origin - gui::Point{l.origin.x, l.origin.y});
  child_.prepaint(window, app);
  window.pop_parent_origin();
  const std::optional<gui::Bounds> request = window.take_autoscroll();
  if (!request) {
    if (saved) window.request_autoscroll(*saved);
    return;
  }
  const gui::Bounds view = used_.bounds();
  const gui::Point old = used_.offset();
  const gui::Point max = used_.max_offset();
  gui::Point next = old;
  if (follow_x_) {
    // Offsets run from -max to 0, so the clamp stops at the content's ends.
    next.x = std::clamp(old.x + shift(request->left(), request->size.width, view.left(), view.size.width), -max.x, 0.0f);
  }
  if (follow_y_) {
    next.y = std::clamp(old.y + shift(request->top(), request->size.height, view.top(), view.size.height), -max.y, 0.0f);
  }
  if (next.x != old.x || next.y != old.y) {
    used_.state().offset = next;
    // The child was already placed with the old offset, so another frame is needed to show the new
    // one.
    window.after_frame([](gui::Window& w, gui::App&) { w.refresh(); });
  }
  window.request_autoscroll(gui::Bounds{{request->left() + next.x - old.x, request->top() + next.y - old.y}, request->size});
}

void ScrollArea::paint(gui::Bounds, gui::Window& window, gui::App& app) {
  if (child_) child_.paint(window, app);
}

}  // namespace tovrin_desktop::ui
