/*
 * Turns a box description into layout, hit testing and drawing for one frame. Builder calls
 * collect styles, listeners and children; request_layout then resolves the style, prepaint places
 * hitboxes and settles scrolling, and paint draws and hands the callbacks to the window. The three
 * phases must run in that order, because each reads fields the earlier ones left, such as style_,
 * hitbox_ and scroll_offset_. Scroll positions and thumb drags live in the state behind
 * ScrollHandle, so they outlast the box itself. Box storage is recycled through a free list per
 * thread.
 */
#include "tovrin-gui/div.h"

#include "tovrin-gui/scroll.h"
#include "tovrin-gui/window.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace gui {

// Made on the first registration, so a box without listeners carries only a null pointer. Except
// for after_layout, which prepaint calls in place, and the drag source, paint moves the callbacks
// into the window and leaves empty shells here, so a box can be painted only once.
struct Div::Listeners {
  std::vector<std::pair<MouseButton, Window::MouseDownListener>> mouse_down;
  std::vector<std::pair<MouseButton, Window::MouseUpListener>> mouse_up;
  std::vector<Window::MouseMoveListener> mouse_move;
  std::vector<Window::WheelListener> wheel;
  std::vector<Window::MouseDownListener> capture_down;
  std::vector<Window::MouseUpListener> capture_up;
  std::vector<Window::MouseDownListener> down_out;
  std::vector<Window::MouseMoveListener> capture_move;
  std::vector<Window::WheelListener> capture_wheel;
  std::vector<Window::HoverListener> hover;
  std::vector<std::move_only_function<void(Bounds, Window&, App&)>> after_layout;
  std::vector<std::pair<DispatchPhase, Window::KeyDownListener>> key_down;
  std::vector<Window::KeyUpListener> key_up;
  // The type_index stands in for the static action type, which the erased registration no longer
  // has.
  std::vector<std::tuple<std::type_index, DispatchPhase, Window::ActionListener>> actions;
  std::optional<std::pair<std::type_index, std::shared_ptr<const void>>> drag_value;
  std::shared_ptr<Window::DragPreview> drag_preview;
  std::vector<std::tuple<std::type_index, bool, Window::DragTargetListener>> drag_targets;
};

// These are defaulted here rather than in the header because destroying or moving listeners_ needs
// the complete Listeners type.
Div::Div() = default;
Div::Div(Div&&) noexcept = default;
Div& Div::operator=(Div&&) noexcept = default;
Div::~Div() = default;

namespace {

// Address sanitizer builds keep plain allocation, so a box used after it is dropped is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool recycle_boxes = false;
#else
constexpr bool recycle_boxes = true;
#endif

// Enough for the boxes of a large frame; beyond it storage goes back to the allocator.
constexpr std::size_t kept_boxes = 16384;

// Set when the thread's storage is gone: boxes dropped later (by statics) use the allocator.
thread_local bool box_storage_gone = false;

// Holds raw blocks of exactly sizeof(Div) whose objects are already destroyed. The destructor
// therefore frees memory without running ~Div.
struct BoxStorage {
  std::vector<void*> free;
  BoxStorage() = default;
  // A copy would hold the same pointers and free each block twice.
  BoxStorage(const BoxStorage&) = delete;
  BoxStorage& operator=(const BoxStorage&) = delete;
  ~BoxStorage() {
    for (void* p : free) ::operator delete(p, sizeof(Div));
    box_storage_gone = true;
  }
};

// Returns null when recycling is off or this thread's list is already destroyed. The flag must be
// tested before the thread_local is named, since touching it after its destruction is undefined.
// No lock is needed: each thread has its own list, and a block freed on another thread simply
// joins that thread's list.
std::vector<void*>* free_boxes() {
  if (!recycle_boxes || box_storage_gone) return nullptr;
  thread_local BoxStorage storage;
  return &storage.free;
}

}  // namespace

// Only requests of exactly sizeof(Div) use the list, so a larger derived class falls through to
// the allocator. The block freed last is handed out first; its old bytes are still there until the
// constructor runs.
void* Div::operator new(std::size_t size) {
  if (size == sizeof(Div)) {
    if (auto* free = free_boxes(); free && !free->empty()) {
      void* p = free->back();
      free->pop_back();
      return p;
    }
  }
  return ::operator new(size);
}

// The size test must match the one in operator new, so that every block on the list fits a Div.
// When the list already holds kept_boxes blocks, the next one goes back to the allocator.
void Div::operator delete(void* p, std::size_t size) noexcept {
  if (size == sizeof(Div)) {
    if (auto* free = free_boxes(); free && free->size() < kept_boxes) {
      // Growing the vector can throw, and an exception leaving this noexcept function would
      // terminate the program.
      try {
        free->push_back(p);
        return;
      } catch (...) {
        // No room to keep it: give it back below.
      }
    }
  }
  ::operator delete(p, size);
}

Div div() { return Div(); }

// Because is_interactive tests listeners_, creating it for any kind of listener, even a key
// listener, also gives the box a hitbox.
#define GUI_DIV_LISTENERS() \
  if (!listeners_) listeners_ = std::make_unique<Listeners>()

Div& Div::on_mouse_down(MouseButton button, Window::MouseDownListener f) {
  GUI_DIV_LISTENERS();
  listeners_->mouse_down.emplace_back(button, std::move(f));
  return *this;
}
Div& Div::on_mouse_up(MouseButton button, Window::MouseUpListener f) {
  GUI_DIV_LISTENERS();
  listeners_->mouse_up.emplace_back(button, std::move(f));
  return *this;
}
Div& Div::on_mouse_move(Window::MouseMoveListener f) {
  GUI_DIV_LISTENERS();
  listeners_->mouse_move.push_back(std::move(f));
  return *this;
}
Div& Div::on_scroll_wheel(Window::WheelListener f) {
  GUI_DIV_LISTENERS();
  listeners_->wheel.push_back(std::move(f));
  return *this;
}
// Paint registers this with hitbox 0 and no button filter, so it is not tied to this box's area or
// to one button. It still needs the box to be displayed, as paint returns early otherwise.
Div& Div::capture_any_mouse_down(Window::MouseDownListener f) {
  GUI_DIV_LISTENERS();
  listeners_->capture_down.push_back(std::move(f));
  return *this;
}
Div& Div::capture_any_mouse_up(Window::MouseUpListener f) {
  GUI_DIV_LISTENERS();
  listeners_->capture_up.push_back(std::move(f));
  return *this;
}
Div& Div::on_mouse_down_out(Window::MouseDownListener f) {
  GUI_DIV_LISTENERS();
  listeners_->down_out.push_back(std::move(f));
  return *this;
}
Div& Div::capture_any_mouse_move(Window::MouseMoveListener f) {
  GUI_DIV_LISTENERS();
  listeners_->capture_move.push_back(std::move(f));
  return *this;
}
Div& Div::capture_scroll_wheel(Window::WheelListener f) {
  GUI_DIV_LISTENERS();
  listeners_->capture_wheel.push_back(std::move(f));
  return *this;
}
Div& Div::on_hover(Window::HoverListener f) {
  GUI_DIV_LISTENERS();
  listeners_->hover.push_back(std::move(f));
  return *this;
}
Div& Div::on_after_layout(std::move_only_function<void(Bounds, Window&, App&)> f) {
  GUI_DIV_LISTENERS();
  listeners_->after_layout.push_back(std::move(f));
  return *this;
}
Div& Div::key_context(std::string_view context) {
  key_context_ = KeyContext::parse(context);
  return *this;
}
Div& Div::track_focus(const FocusHandle& handle) {
  focus_handle_ = handle;
  return *this;
}
// Shares one list with capture_key_down; the stored phase tells the two apart when paint registers
// them.
Div& Div::on_key_down(Window::KeyDownListener f) {
  GUI_DIV_LISTENERS();
  listeners_->key_down.emplace_back(DispatchPhase::Bubble, std::move(f));
  return *this;
}
Div& Div::capture_key_down(Window::KeyDownListener f) {
  GUI_DIV_LISTENERS();
  listeners_->key_down.emplace_back(DispatchPhase::Capture, std::move(f));
  return *this;
}
Div& Div::on_key_up(Window::KeyUpListener f) {
  GUI_DIV_LISTENERS();
  listeners_->key_up.push_back(std::move(f));
  return *this;
}
Div& Div::on_action_erased(std::type_index type, DispatchPhase phase, Window::ActionListener f) {
  GUI_DIV_LISTENERS();
  listeners_->actions.emplace_back(type, phase, std::move(f));
  return *this;
}
// A box has one drag source: a second call replaces both the value and the preview. The two are
// set together, so paint can pass the preview on whenever a value exists.
Div& Div::on_drag_erased(std::type_index type, std::shared_ptr<const void> value, Window::DragPreview make_preview) {
  GUI_DIV_LISTENERS();
  listeners_->drag_value.emplace(type, std::move(value));
  listeners_->drag_preview = std::make_shared<Window::DragPreview>(std::move(make_preview));
  return *this;
}
Div& Div::on_drag_target_erased(std::type_index type, bool drop, Window::DragTargetListener f) {
  GUI_DIV_LISTENERS();
  listeners_->drag_targets.emplace_back(type, drop, std::move(f));
  return *this;
}
// A handle given here takes precedence over the one kept per element id, since prepaint fetches
// that one only when scroll_ is null. scroll_ must hold nothing but a ScrollHandle, because later
// code casts it back unchecked.
Div& Div::track_scroll(const ScrollHandle& handle) {
  scroll_ = std::make_shared<ScrollHandle>(handle);
  return *this;
}

// Decides whether prepaint inserts a hitbox. It reads base_, not the resolved style_, so the
// answer does not change with hover or focus refinements. A box with only a key context or
// accessibility data gets no hitbox.
bool Div::is_interactive() const {
  return id_ || listeners_ || !clicks_.empty() || hover_ || active_ || block_mouse_ || base_.cursor || focus_handle_ || tooltip_ ||
         drag_over_style_ ||
         (base_.overflow_y && *base_.overflow_y == layout::Overflow::Scroll) ||
         (base_.overflow_x && *base_.overflow_x == layout::Overflow::Scroll);
}

// Resolves the style first, then lays out the children, since the node can be made only once their
// ids are known.
LayoutId Div::request_layout(Window& window, App& app) {
  global_id_ = id_ ? window.current_global_id() : 0;
  // An element lives for one frame and is laid out once: style_ starts as the default.
  style_.refine(base_);
  // Later refinements are applied over earlier ones: base, hover, active, drag-over, focus, then
  // focus-visible. Hover, pressed and drag-over are looked up by id, so a box without an id does
  // not get those styles.
  if (global_id_) {
    if (hover_ && window.was_hovered(global_id_)) style_.refine(*hover_);
    if (active_ && window.is_pressed(global_id_)) style_.refine(*active_);
    // drag_over_type_ is dereferenced unchecked, so it must be set whenever drag_over_style_ is.
    if (drag_over_style_ && app.active_drag_value(*drag_over_type_) && window.was_hovered(global_id_)) {
      style_.refine(*drag_over_style_);
    }
  }
  if (focus_handle_ && focus_handle_.is_focused(window)) {
    if (focus_style_) style_.refine(*focus_style_);
    if (focus_visible_style_ && window.last_input_was_keyboard()) style_.refine(*focus_visible_style_);
  }
  const bool scrolls = style_.overflow_x == layout::Overflow::Scroll || style_.overflow_y == layout::Overflow::Scroll;
  // Without a tracked handle, prepaint finds the scroll position by id, so an area with neither
  // would have no key of its own.
  GUI_ASSERT(!scrolls || id_ || scroll_, "a scroll area has an id");
  // The ids live only until the node is made: a few fit on the stack.
  constexpr std::size_t inline_ids = 16;
  std::array<LayoutId, inline_ids> small_ids;
  std::vector<LayoutId> large_ids;
  // With 16 children the vector stays empty and the span uses the stack array; with 17 it is sized
  // and the span points there instead.
  if (children_.size() > inline_ids) large_ids.resize(children_.size());
  const std::span<LayoutId> child_ids = large_ids.empty() ? std::span<LayoutId>(small_ids.data(), children_.size())
                                                          : std::span<LayoutId>(large_ids);
  const bool text = !style_.text.empty();
  // Pushed around the children so that they are laid out with this box's text style in effect; the
  // pop must match it before the node is made.
  if (text) window.push_text_style(style_.text);
  for (std::size_t i = 0; i < children_.size(); ++i) child_ids[i] = children_[i].request_layout(window, app);
  if (text) window.pop_text_style();
  return window.request_layout(style_, child_ids);
}

// Fixes the geometry that paint relies on. A box with display None stops here, so neither it nor
// its children get hitboxes.
void Div::prepaint(Bounds bounds, Window& window, App& app) {
  if (style_.display == layout::Display::None) return;
  const bool scroll_x = style_.overflow_x == layout::Overflow::Scroll;
  const bool scroll_y = style_.overflow_y == layout::Overflow::Scroll;
  // Inserted before the children's hitboxes, so that theirs come to lie above it.
  if (is_interactive()) hitbox_ = window.insert_hitbox(bounds, block_mouse_, global_id_);
  if (listeners_) {
    // Runs before the scroll state is updated below, with the full border box as its argument.
    for (auto& f : listeners_->after_layout) f(bounds, window, app);
  }
  const float r = window.rem_size();
  const Edges<float> border = style_.border_widths(r);
  // The area inside the border, padding included: a box 100 wide with borders of 1 gives 98. It
  // serves as the clip mask and as the scroll thumb's track.
  content_bounds_ = Bounds{{bounds.left() + border.left, bounds.top() + border.top},
                           {bounds.size.width - border.left - border.right, bounds.size.height - border.top - border.bottom}};
  scroll_offset_ = {};
  if (scroll_x || scroll_y) {
    if (!scroll_) scroll_ = std::make_shared<ScrollHandle>(window.element_state<ScrollHandle>(global_id_, "scroll"));
    auto& state = static_cast<ScrollHandle*>(scroll_.get())->state();
    // The extent is the union of the children's margin boxes, measured from the border box.
    float extent_w = 0, extent_h = 0;
    for (auto& child : children_) {
      // Child origins are relative to this box, so padding and border are added only at the far
      // side. With a child ending at 480, padding 10 and border 1, the extent is 491; in a box 300
      // high that gives a max_offset.y of 191.
      const auto& l = window.layout_of(child.layout_id());
      extent_w = std::max(extent_w, l.origin.x + l.size.width + style_.padding_right.to_pixels(r) + border.right);
      extent_h = std::max(extent_h, l.origin.y + l.size.height + style_.padding_bottom.to_pixels(r) + border.bottom);
    }
    state.max_offset = {scroll_x ? std::max(0.0f, extent_w - bounds.size.width) : 0,
                        scroll_y ? std::max(0.0f, extent_h - bounds.size.height) : 0};
    state.bounds = bounds;
    state.children.clear();
    // Rebuilt on each prepaint so that indices match children_. The bounds are in window
    // coordinates but without the scroll offset.
    for (auto& child : children_) {
      const auto& l = window.layout_of(child.layout_id());
      state.children.push_back({bounds.origin + Point{l.origin.x, l.origin.y}, {l.size.width, l.size.height}});
    }
    // Moves the offset just far enough to show the item. With a view 300 high, offset 0 and an
    // item from 320 to 360, the bottom edge gives 300 - 360 = -60. An index past the end leaves
    // the request pending for a later frame that has enough children.
    if (state.scroll_to_item && *state.scroll_to_item < state.children.size()) {
      const Bounds item = state.children[*state.scroll_to_item];
      const float top = item.top() - bounds.top(), bottom = item.bottom() - bounds.top();
      if (top + state.offset.y < 0) state.offset.y = -top;
      if (bottom + state.offset.y > bounds.size.height) state.offset.y = bounds.size.height - bottom;
      state.scroll_to_item.reset();
    }
    // Offsets run from -max_offset to 0. Clamping again here matters when content shrinks: an
    // offset of -120 becomes -50 once max_offset drops to 50. An axis that does not scroll has a
    // maximum of 0 and stays at 0.
    state.offset.x = std::clamp(state.offset.x, -state.max_offset.x, 0.0f);
    state.offset.y = std::clamp(state.offset.y, -state.max_offset.y, 0.0f);
    // Copied so that paint shifts the children by the same amount as prepaint, even if the shared
    // state changes in between.
    scroll_offset_ = state.offset;
  }
  const bool clips = style_.overflow_x != layout::Overflow::Visible || style_.overflow_y != layout::Overflow::Visible;
  if (clips) window.push_content_mask(content_bounds_);
  window.push_parent_origin(window.parent_origin() + scroll_offset_);
  for (auto& child : children_) child.prepaint(window, app);
  window.pop_parent_origin();
  if (clips) window.pop_content_mask();

  // The overlay thumb, above the children: its hitbox hides them from the pointer.
  thumb_hitbox_ = 0;
  if (scroll_y) {
    auto& state = static_cast<ScrollHandle*>(scroll_.get())->state();
    if (state.max_offset.y > 0) {
      const ScrollbarColors* colors = app.try_global<ScrollbarColors>();
      const float width = colors ? colors->width : ScrollbarColors{}.width;
      const float track = content_bounds_.size.height;
      const float content = track + state.max_offset.y;
      // With a track of 300 and max_offset.y of 300, the content is 600, the thumb 150 and the
      // travel 150; an offset of -100 puts the thumb 50 below the top. The minimum of 20 keeps
      // long content from shrinking it to a sliver.
      const float height = std::max(20.0f, track * track / content);
      const float travel = std::max(0.0f, track - height);
      const float y = content_bounds_.top() + (state.max_offset.y > 0 ? -state.offset.y / state.max_offset.y : 0) * travel;
      thumb_ = Bounds{{content_bounds_.right() - width - 2, y}, {width, height}};
      thumb_hitbox_ = window.insert_hitbox(thumb_, true, 0);
    }
  }
}

// Draws from back to front and registers input as it goes. Opacity, dispatch node, accessibility
// node, mask and origin are stacks on the window, so each one opened here must be closed in
// reverse order around the children.
void Div::paint(Bounds bounds, Window& window, App& app) {
  if (style_.display == layout::Display::None) return;
  const float r = window.rem_size();
  const bool fades = style_.opacity < 1;
  if (fades) window.push_opacity(style_.opacity);
  const Corners<float> radii = style_.corner_radii(r);
  if (!style_.box_shadow.empty()) window.paint_shadows(bounds, radii, style_.box_shadow);
  const Edges<float> border = style_.border_widths(r);
  // An invisible border is passed to the quad as zero widths, though its space stays reserved in
  // content_bounds_.
  const bool has_border = !style_.border_color.is_transparent() &&
                          (border.top > 0 || border.right > 0 || border.bottom > 0 || border.left > 0);
  if (!style_.background.is_transparent() || has_border) {
    window.paint_quad({bounds, radii, style_.background, has_border ? border : Edges<float>{}, style_.border_color});
  }

  if (hitbox_) {
    if (style_.cursor) window.set_cursor(hitbox_, *style_.cursor);
    if (listeners_) {
      // The callbacks are moved into the window because input arrives after painting, when this
      // box may be gone.
      for (auto& [button, f] : listeners_->mouse_down) window.on_mouse_down(hitbox_, DispatchPhase::Bubble, button, std::move(f));
      for (auto& [button, f] : listeners_->mouse_up) window.on_mouse_up(hitbox_, DispatchPhase::Bubble, button, std::move(f));
      for (auto& f : listeners_->mouse_move) window.on_mouse_move(hitbox_, DispatchPhase::Bubble, std::move(f));
      for (auto& f : listeners_->wheel) window.on_scroll_wheel(hitbox_, DispatchPhase::Bubble, std::move(f));
      for (auto& f : listeners_->capture_down) window.on_mouse_down(0, DispatchPhase::Capture, std::nullopt, std::move(f));
      for (auto& f : listeners_->capture_up) window.on_mouse_up(0, DispatchPhase::Capture, std::nullopt, std::move(f));
      for (auto& f : listeners_->down_out) window.on_mouse_down_out(hitbox_, std::move(f));
      for (auto& f : listeners_->capture_move) window.on_mouse_move(0, DispatchPhase::Capture, std::move(f));
      for (auto& f : listeners_->capture_wheel) window.on_scroll_wheel(0, DispatchPhase::Capture, std::move(f));
      for (auto& f : listeners_->hover) window.on_hover(hitbox_, global_id_, std::move(f));
      if (listeners_->drag_value) {
        window.on_drag_source(hitbox_, bounds, listeners_->drag_value->first, listeners_->drag_value->second,
                              listeners_->drag_preview);
      }
      for (auto& [type, drop, f] : listeners_->drag_targets) window.on_drag_target(hitbox_, bounds, type, drop, std::move(f));
    }
    // The lambda captures a copy of the handle, not this box, so it can still reach the scroll
    // state when a wheel event comes later.
    if (scroll_) {
      // Scroll while hovered; stop the wheel only when the offset moved, so an exhausted inner area
      // passes it to the outer one.
      window.on_scroll_wheel(hitbox_, DispatchPhase::Bubble,
                             [scroll = *static_cast<ScrollHandle*>(scroll_.get())](const ScrollWheelEvent& e, Window& w,
                                                                                  App&) mutable {
                               if (scroll.scroll_by(e.delta.pixels(w.line_height()))) {
                                 w.refresh();
                                 w.stop_propagation();
                               }
                             });
    }
  }

  const bool dispatch_node = key_context_ || focus_handle_ || (listeners_ && (!listeners_->key_down.empty() ||
                                                                              !listeners_->key_up.empty() ||
                                                                              !listeners_->actions.empty()));
  // The node stays open until the children are painted, so their nodes nest inside it and key
  // dispatch can follow the tree.
  if (dispatch_node) {
    window.begin_dispatch_node(focus_handle_ ? std::optional<FocusId>(focus_handle_.id()) : std::nullopt,
                               key_context_ ? &*key_context_ : nullptr, focus_handle_.is_tab_stop(), hitbox_);
    if (listeners_) {
      for (auto& [phase, f] : listeners_->key_down) window.on_key_down(phase, std::move(f));
      for (auto& f : listeners_->key_up) window.on_key_up(DispatchPhase::Bubble, std::move(f));
      for (auto& [type, phase, f] : listeners_->actions) window.on_action(type, phase, std::move(f));
    }
  }
  const bool a11y_node = a11y_ && (a11y_->role != Role::None || a11y_->label) && window.is_building_accessibility_tree();
  if (a11y_node) {
    // A box without an id still needs a node id, so the window supplies an anonymous one.
    const A11yNodeId node_id = global_id_ ? global_id_ : window.anonymous_a11y_id();
    window.begin_a11y_node(node_id, *a11y_, bounds, focus_handle_ && focus_handle_.is_focused(window));
    if (a11y_children_) {
      A11yBuilder builder = window.a11y_builder();
      (*a11y_children_)(builder);
    }
  }
  if (hitbox_) window.on_click(hitbox_, global_id_, std::move(clicks_));
  if (hitbox_ && tooltip_) window.set_tooltip(hitbox_, global_id_, std::move(*tooltip_));

  // Must repeat the mask and origin used in prepaint, or the children would be drawn away from
  // their hitboxes.
  const bool clips = style_.overflow_x != layout::Overflow::Visible || style_.overflow_y != layout::Overflow::Visible;
  if (clips) window.push_content_mask(content_bounds_);
  window.push_parent_origin(window.parent_origin() + scroll_offset_);
  for (auto& child : children_) child.paint(window, app);
  window.pop_parent_origin();
  if (clips) window.pop_content_mask();
  // Drawn after the mask and scrolled origin are popped, so the thumb lies over the children and
  // does not move with them.
  if (thumb_hitbox_) paint_scroll_thumb(window, app);
  if (a11y_node) window.end_a11y_node();
  if (dispatch_node) window.end_dispatch_node();
  if (fades) window.pop_opacity();
}

// Shows the thumb only while the area or thumb is hovered or a drag is under way. The drag is
// remembered in the scroll state, so it carries on across the frames that rebuild this box.
void Div::paint_scroll_thumb(Window& window, App& app) {
  ScrollHandle handle = *static_cast<ScrollHandle*>(scroll_.get());
  auto& state = handle.state();
  const bool dragging = state.thumb_drag_from.has_value();
  if (!dragging && !window.is_hovered(hitbox_) && !window.is_hovered(thumb_hitbox_)) return;
  const ScrollbarColors colors = app.try_global<ScrollbarColors>() ? *app.try_global<ScrollbarColors>() : ScrollbarColors{};
  const bool active = dragging || window.is_hovered(thumb_hitbox_);
  window.paint_quad({thumb_, Corners<float>::all(thumb_.size.width / 2), active ? colors.thumb_active : colors.thumb, {},
                     Rgba::transparent()});
  // The move handler divides by this, so it is kept at 1 or more even when the thumb fills its
  // track.
  const float travel = std::max(1.0f, content_bounds_.size.height - thumb_.size.height);
  // The thumb hides the area from the pointer, so it takes the wheel for it.
  window.on_scroll_wheel(thumb_hitbox_, DispatchPhase::Bubble, [handle](const ScrollWheelEvent& e, Window& w, App&) mutable {
    if (handle.scroll_by(e.delta.pixels(w.line_height()))) {
      w.refresh();
      w.stop_propagation();
    }
  });
  window.on_mouse_down(thumb_hitbox_, DispatchPhase::Bubble, MouseButton::Left,
                       [handle](const MouseDownEvent& e, Window& w, App&) mutable {
                         // Records where the pointer and the offset were at the start. The refresh
                         // leads to a new paint, which sees the drag and registers the move and
                         // release listeners below.
                         handle.state().thumb_drag_from = e.position.y;
                         handle.state().thumb_drag_offset = handle.offset().y;
                         w.prevent_default();
                         w.stop_propagation();
                         w.refresh();
                       });
  // From here on the listeners use hitbox 0, so the drag goes on when the pointer leaves the
  // thumb, and the release of any button ends it.
  if (!dragging) return;
  window.on_mouse_move(0, DispatchPhase::Capture, [handle, travel](const MouseMoveEvent& e, Window& w, App&) mutable {
    auto& s = handle.state();
    // The release may already have ended the drag while this frame's move listener is still
    // registered.
    if (!s.thumb_drag_from) return;
    const float moved = e.position.y - *s.thumb_drag_from;
    // Scales thumb movement to content movement: with travel 150 and max_offset.y 300, moving down
    // 10 from a start offset of -100 gives -120. Working from the start values rather than adding
    // steps keeps the thumb in line with the pointer after it overshoots an end.
    handle.set_offset({s.offset.x, s.thumb_drag_offset - moved * s.max_offset.y / travel});
    w.refresh();
  });
  window.on_mouse_up(0, DispatchPhase::Capture, std::nullopt, [handle](const MouseUpEvent&, Window& w, App&) mutable {
    handle.state().thumb_drag_from.reset();
    w.refresh();
  });
}

// ---- scroll handles -----------------------------------------------------------------------------------

void ScrollHandle::set_offset(Point offset) {
  // Relies on max_offset not being negative, since clamp needs its low bound no greater than its
  // high one; prepaint ensures this when it measures the content.
  state_->offset = {std::clamp(offset.x, -state_->max_offset.x, 0.0f), std::clamp(offset.y, -state_->max_offset.y, 0.0f)};
}

// Gives the bounds recorded by the last prepaint that scrolled, without the offset; add offset()
// for the place on screen. An index past the end gives nullopt.
std::optional<Bounds> ScrollHandle::child_bounds(std::size_t index) const {
  if (index >= state_->children.size()) return std::nullopt;
  return state_->children[index];
}

// Compares after clamping, so the result says whether anything moved. At offset -50 with a maximum
// of 50, a delta of -10 changes nothing and returns false, which lets the wheel handlers pass the
// event on.
bool ScrollHandle::scroll_by(Point delta) {
  const Point before = state_->offset;
  set_offset(before + delta);
  return state_->offset != before;
}

}  // namespace gui
