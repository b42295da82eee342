/*
 * Runs one window: draw() builds a frame from the root view, and the dispatch functions answer
 * input from the frame finished last. Two buffers make this work: layout, hitboxes, listeners and
 * dispatch nodes are recorded into frame_, and a swap at the end of draw() turns it into
 * last_frame_, which hit tests, focus walks and most queries read. Listeners therefore last one
 * frame and are registered again by the next. The id, mask, opacity, text and dispatch stacks
 * carry the context of the element being drawn. Timers, subscriptions and the one active drag live
 * in AppState, so their callbacks find the window again by id.
 */
#include "tovrin-gui/window.h"

#include "app_state.h"
#include "frame_state.h"
#include "tovrin-gui/action.h"
#include "tovrin-gui/drag.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/overlay.h"
#include "tovrin-gui/platform.h"
#include "tovrin-gui/text_system.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace gui {

using namespace std::chrono_literals;

namespace {
// How long the start of a longer key binding is held back before its keystrokes are dispatched one
// by one.
constexpr auto pending_keystroke_timeout = 1s;
constexpr auto double_click_interval = 500ms;
// Measured in a straight line from the previous press: an offset of (3, 2) is about 3.6 and still
// counts, (3, 3) is about 4.2 and starts a new click.
constexpr float double_click_distance = 4;
constexpr auto tooltip_delay = 500ms;
constexpr float tooltip_margin = 8;
// About a sixtieth of a second.
constexpr auto animation_frame = std::chrono::microseconds(16667);
// A pressed pointer that has moved by (2, 2), about 2.8, is still a click; at (3, 0) it becomes a
// drag.
constexpr float drag_threshold = 3;

}  // namespace

// Both frames exist from the start, so queries and input that arrive before the first draw() read
// an empty last_frame_ instead of a null pointer.
Window::Window(AppState& app, WindowId id, WindowOptions options)
    : app_(&app), id_(id), options_(std::move(options)), frame_(std::make_unique<detail::FrameState>()),
      last_frame_(std::make_unique<detail::FrameState>()) {}

Window::~Window() {
  // A timer id of 0 means that no timer is armed. The timer callbacks set their id back to 0 when
  // they run, so what is cancelled here is still waiting.
  if (pending_timer_) app_->cancel_timer(pending_timer_);
  if (tooltip_.timer) app_->cancel_timer(tooltip_.timer);
  if (animation_timer_) app_->cancel_timer(animation_timer_);
  // A drag shown in this window ends with it.
  if (app_->drag_ && app_->drag_->window == id_) app_->drag_.reset();
}

// The window is built before its host, because the platform needs a Window to open one. Until this
// call host_ is null and the queries below fall back to plain defaults.
void Window::set_host(std::unique_ptr<WindowHost> host) { host_ = std::move(host); }

void Window::set_root(AnyView root) {
  root_ = std::move(root);
  refresh();
}

Size Window::viewport_size() const { return host_ ? host_->content_size() : Size{}; }
// The early return lets a view set the same size on every frame without causing a redraw each
// time. During drawing no refresh is asked for; the base text style is changed in place, while
// styles already pushed above it are copies and keep the size they had.
void Window::set_rem_size(float px) {
  if (px == rem_size_) return;
  rem_size_ = px;
  if (!drawing_) refresh();
  if (!text_style_stack_.empty()) text_style_stack_.front().font_size = px;
}
float Window::scale_factor() const { return host_ ? host_->scale_factor() : 1.0f; }

// The reference points into the stack, so pushing or popping a style can invalidate it;
// push_text_style() takes a copy before it pushes.
const TextStyle& Window::text_style() const {
  static const TextStyle fallback;
  return text_style_stack_.empty() ? fallback : text_style_stack_.back();
}
float Window::line_height() const { return text_style().line_height_px(rem_size_); }

// Answers from the finished frame, even while a new one is being drawn. An element that was not in
// that frame gives nullopt.
std::optional<Bounds> Window::element_bounds(GlobalElementId id) const {
  auto found = last_frame_->element_bounds.find(id);
  if (found == last_frame_->element_bounds.end()) return std::nullopt;
  return found->second;
}

bool Window::is_window_active() const { return host_ && host_->is_active(); }

// An override set for the whole application wins over what the platform reports. Without a host
// the answer is Light.
Appearance Window::appearance() const {
  if (app_->appearance_override_) return *app_->appearance_override_;
  return host_ && host_->dark_palette() ? Appearance::Dark : Appearance::Light;
}

// Fullscreen is tested first, so a window that is both fullscreen and maximized reports
// Fullscreen. Without a host the bounds are those asked for in the options.
WindowBounds Window::bounds() const {
  WindowBounds out;
  out.state = is_fullscreen() ? WindowState::Fullscreen : is_maximized() ? WindowState::Maximized : WindowState::Windowed;
  out.bounds = host_ ? host_->outer_bounds() : options_.bounds.bounds;
  return out;
}

// The event code ties an observer to its source: 0 is bounds, 1 appearance, 2 activation. The
// observe_ functions and the _changed functions below must use the same numbers, since
// window_event() compares nothing else to tell the events apart.
Subscription Window::add_window_observer(unsigned char event, App& app, std::move_only_function<void(Window&, App&)> f) {
  AppState::Listener listener;
  listener.kind = AppState::SubscriptionKind::WindowEvent;
  listener.window = id_;
  listener.window_event = event;
  listener.on_window = std::move(f);
  return Subscription(app.weak_state(), app_->add_listener(std::move(listener)));
}
Subscription Window::observe_bounds(App& app, std::move_only_function<void(Window&, App&)> f) {
  return add_window_observer(0, app, std::move(f));
}
Subscription Window::observe_appearance(App& app, std::move_only_function<void(Window&, App&)> f) {
  return add_window_observer(1, app, std::move(f));
}
Subscription Window::observe_activation(App& app, std::move_only_function<void(Window&, App&)> f) {
  return add_window_observer(2, app, std::move(f));
}

void Window::window_event(unsigned char event) {
  App app(*app_);
  App::ScopeGuard scope(app);
  for (auto& [id, l] : app_->listeners_) {
    if (l.kind != AppState::SubscriptionKind::WindowEvent || l.window != id_ || l.window_event != event) continue;
    // The callback is deferred instead of being run inside the loop, as it may add or drop
    // subscriptions and so change the map being walked. By the time it runs the listener or the
    // window may be gone, so both are looked up again by id.
    app.defer([state = app_, window = id_, id = id](App& app) {
      auto found = state->listeners_.find(id);
      Window* w = App(*state).window(window);
      if (found != state->listeners_.end() && w) found->second.on_window(*w, app);
    });
  }
}
void Window::bounds_changed() { window_event(0); }
void Window::appearance_changed() {
  refresh();
  window_event(1);
}
void Window::activation_changed() {
  if (!is_window_active()) hide_tooltip();
  refresh();
  window_event(2);
}
bool Window::is_maximized() const { return host_ && host_->is_maximized(); }
bool Window::is_fullscreen() const { return host_ && host_->is_fullscreen(); }
void Window::zoom() {
  if (host_) host_->zoom();
}
void Window::minimize() {
  if (host_) host_->minimize();
}
void Window::activate() {
  if (host_) host_->activate();
}
void Window::set_title(const std::string& title) {
  options_.title = title;
  if (host_) host_->set_title(title);
}
void Window::start_window_move() {
  if (host_) host_->start_window_move();
}
void Window::titlebar_double_click() { zoom(); }

// Folds many changes into one paint. Once dirty_ is set, further calls return at once until draw()
// clears it, so three calls between two frames request a single paint. During drawing the flag is
// set without asking the host; draw() looks at it at its end and requests the paint then.
void Window::refresh() {
  if (dirty_ && !drawing_) return;
  dirty_ = true;
  if (host_ && !drawing_) host_->request_paint();
}

// One timer serves all callers within a frame. An animation that is to go on has to call this
// again from the next frame, since the timer fires once.
void Window::request_animation_frame() {
  if (animation_timer_) return;
  animation_timer_ = app_->add_timer(app_->platform().now() + animation_frame, [state = app_, id = id_](App&) {
    if (Window* w = App(*state).window(id)) {
      // Cleared before refresh(), so the frame this leads to can arm the next timer.
      w->animation_timer_ = 0;
      w->refresh();
    }
  });
}

// Each function runs once, at the end of the next finished draw(). During drawing no refresh is
// needed, because the running draw() will reach it. A function that queues another from within its
// own call lands in the emptied list and brings on a further frame.
void Window::after_frame(std::move_only_function<void(Window&, App&)> f) {
  after_frame_.push_back(std::move(f));
  if (!drawing_) refresh();
}

// Without a handler the window may close.
bool Window::should_close(App& app) { return !should_close_ || should_close_(*this, app); }

void Window::remove() {
  // The flag takes effect at once: draw() does nothing from here on, and a second call posts no
  // second removal. The posted function carries the id instead of a pointer, since the window may
  // no longer exist when it runs.
  if (removed_) return;
  removed_ = true;
  // Goes away on the next turn of the event loop, never under a running handler or its own event.
  app_->post([id = id_](App& app) {
    auto& windows = app.state().windows_;
    auto found = std::find_if(windows.begin(), windows.end(), [&](auto& w) { return w->id() == id; });
    if (found == windows.end()) return;
    // Taken out of the list before it is destroyed, so whatever runs during destruction no longer
    // finds this window there. The test for the last window comes after that.
    std::unique_ptr<Window> window = std::move(*found);
    windows.erase(found);
    window.reset();
    if (windows.empty() && app.state().options_.quit_on_last_window_closed) app.quit();
  });
}

// used_entities_ belongs to the finished frame and frame_entities_ to the one being drawn. A
// change to an entity in either set makes the picture stale. In the middle of a draw this marks
// the window dirty, and draw() requests another paint when it is done.
void Window::entity_changed(EntityId id) {
  if (used_entities_.contains(id) || (drawing_ && frame_entities_.contains(id))) {
    if (drawing_) {
      dirty_ = true;
    } else {
      refresh();
    }
  }
}

const Scene& Window::scene() const { return last_frame_->scene; }

// ---- the frame ----------------------------------------------------------------------------------------

void Window::draw() {
  // A nested draw would clear the frame that is still being built, and a removed window has
  // nothing left to show.
  if (drawing_ || removed_) return;
  App app(*app_);
  App::ScopeGuard scope(app);
  drawing_ = true;
  // Cleared before any view runs, not at the end, so that a change made while drawing sets it
  // again and is not lost.
  dirty_ = false;
  // frame_ still holds the frame before last up to this point. Together with the stacks it is
  // emptied here, so nothing recorded earlier leaks into the new frame.
  frame_->clear_for_next_frame();
  frame_entities_.clear();
  autoscroll_.reset();
  id_stack_.clear();
  origin_stack_.clear();
  mask_stack_.clear();
  opacity_stack_.clear();
  dispatch_stack_.clear();
  text_owner_stack_.clear();
  a11y_stack_.clear();
  TextStyle base;
  base.font_size = rem_size_;
  text_style_stack_.assign(1, base);
  const Size viewport = viewport_size();
  frame_->viewport = viewport;
  mask_stack_.push_back(Bounds{{0, 0}, viewport});
  // The window's own dispatch node: key dispatch without focus starts here.
  frame_->dispatch.push_back(detail::DispatchNode{});
  dispatch_stack_.push_back(0);

  // The previous value is kept and put back, so a draw started while another window is drawing
  // leaves that window as the current one afterwards.
  Window* previous_drawing = app_->drawing_window_;
  app_->drawing_window_ = this;
  if (root_) {
    // The order is fixed: sizes come from the computed layout, so prepaint and paint can run only
    // after compute(). The root is laid out in exactly the size of the viewport.
    AnyElement root = root_.into_element();
    const LayoutId root_id = root.request_layout(*this, app);
    frame_->layout.compute(root_id, {layout::AvailableSpace::definite(viewport.width),
                                     layout::AvailableSpace::definite(viewport.height)});
    push_parent_origin({0, 0});
    root.prepaint(*this, app);
    root.paint(*this, app);
    pop_parent_origin();
    // Overlays come after the tree, then the tooltip, then the drag preview, so each is pushed
    // later into the scene than what it should cover. This has to happen while root is alive,
    // since deferred_ holds plain pointers to elements.
    draw_deferred(app);
    draw_tooltip(app);
    draw_drag_preview(app);
  }
  deferred_.clear();
  app_->drawing_window_ = previous_drawing;

  // Keyed state not touched by this frame is dropped after the swap (its releases run as effects).
  auto dropped = std::move(last_frame_->keyed);
  // What is left in the old map are the slots that keyed_slot() did not carry over. They were
  // moved out above and the map is emptied, because this buffer becomes the next frame_.
  last_frame_->keyed.clear();
  // From here last_frame_ is the new frame, and frame_ holds the old one until the next draw()
  // clears it. The focus check below still uses it.
  std::swap(frame_, last_frame_);
  used_entities_ = frame_entities_;
  drawing_ = false;
  // Freed after the swap and with drawing_ off, so a destructor that calls back into the window
  // finds a finished frame and can request a paint in the normal way.
  dropped.clear();
  app_->text_system().finish_frame();

  // The focused element was not drawn this time, so focus is dropped. The old frame, now in
  // frame_, is passed along because only there can the ancestors of the lost element still be
  // found for the focus-out test.
  if (focused_ && !last_frame_->focus_nodes.contains(*focused_)) {
    const auto before = std::exchange(focused_, std::nullopt);
    focus_changed(before, *frame_, app);
    // Moved out while they run, since an observer may register another one and so grow the list
    // being walked. They are put back afterwards and stay registered, behind any that were added
    // meanwhile.
    auto observers = std::move(focus_lost_);
    for (auto& f : observers) f(*this, app);
    for (auto& f : observers) focus_lost_.push_back(std::move(f));
  }
  // The pointer may have stood still while elements moved beneath it, so hover, tooltip and cursor
  // are worked out again from the new hitboxes.
  hit_test_and_hover(app);

  update_input_method();
  if (host_ && is_building_accessibility_tree()) host_->accessibility_updated();

  auto callbacks = std::move(after_frame_);
  after_frame_.clear();
  for (auto& f : callbacks) f(*this, app);
  // Picks up changes made during the draw or by the callbacks above, for which refresh() or
  // entity_changed() may have set only the flag.
  if (dirty_ && host_) host_->request_paint();
}

// Rem lengths are resolved with the rem size of this moment, so a later change of it does not
// reach nodes already created.
LayoutId Window::request_layout(const Style& style, std::span<const LayoutId> children) {
  return frame_->layout.new_node(style.to_layout(rem_size_), children);
}

LayoutId Window::request_measured_layout(const Style& style, layout::MeasureFn measure) {
  return frame_->layout.new_measured(style.to_layout(rem_size_), std::move(measure));
}

const layout::Layout& Window::layout_of(LayoutId id) const { return frame_->layout.layout(id); }

void Window::compute_layout(LayoutId root, layout::Size<layout::AvailableSpace> available) {
  frame_->layout.compute(root, available);
}

// Queues an element to be drawn after the tree. The id stack is copied now, so the element keeps
// its global ids although it is drawn out of place. The dispatch parent starts as node 0, the
// window itself, until defer_paint_context() fills in the real one. The pointer is not owned; the
// element must live until draw_deferred() has run.
void Window::defer_draw(AnyElement* child, Point origin, int priority) {
  deferred_.push_back({child, origin, priority, id_stack_, 0, {}, {}});
}

// Adds to a queued element the context of the place where it was declared, matched by pointer.
// With it, keys pressed in an overlay travel up through the element that opened it, and its text
// and accessibility nodes belong to the same parents.
void Window::defer_paint_context(AnyElement* child) {
  for (auto& d : deferred_) {
    if (d.child != child) continue;
    d.dispatch_parent = dispatch_stack_.back();
    d.text_owners = text_owner_stack_;
    d.a11y_parents = a11y_stack_;
  }
}

bool Window::is_building_accessibility_tree() const { return app_->platform().accessibility_active(); }

void Window::begin_a11y_node(A11yNodeId id, const A11yProperties& properties, Bounds bounds, bool focused) {
  A11yNode node;
  node.id = id;
  node.properties = properties;
  node.bounds = bounds;
  node.focused = focused;
  const auto parent = a11y_stack_.empty() ? std::nullopt : std::optional<std::size_t>(a11y_stack_.back());
  a11y_stack_.push_back(frame_->a11y.push(std::move(node), parent));
}
void Window::end_a11y_node() { a11y_stack_.pop_back(); }
// Built from the current element's id and the number of nodes pushed so far, so two unnamed nodes
// in one frame get different inputs. The number shifts when a node is added earlier in the tree.
A11yNodeId Window::anonymous_a11y_id() const {
  return child_global_id(current_global_id(), ElementId("a11y", static_cast<std::int64_t>(frame_->a11y.nodes.size())));
}
A11yBuilder Window::a11y_builder() {
  return A11yBuilder(frame_->a11y, a11y_stack_.empty() ? std::nullopt : std::optional<std::size_t>(a11y_stack_.back()));
}
const A11yTree& Window::a11y_tree() const { return last_frame_->a11y; }
// A change of selection matters only for the focused handle; others are ignored.
void Window::notify_a11y_selection_changed(const FocusHandle& handle) {
  if (handle && focused_ == handle.id()) a11y_selection_changed_ = true;
}

void Window::draw_deferred(App& app) {
  const Bounds whole{{0, 0}, viewport_size()};
  while (!deferred_.empty()) {
    // Lowest priority first; ties in tree order. Drawing one may queue more (nested overlays).
    auto next = std::min_element(deferred_.begin(), deferred_.end(),
                                 [](const DeferredDraw& a, const DeferredDraw& b) { return a.priority < b.priority; });
    // Moved out and erased before it is drawn, because drawing may push onto deferred_ and
    // invalidate both the iterator and the entry. With priorities 1, 0, 1 the second is drawn
    // first, then the first, then the third; a nested one of priority 0 queued on the way goes
    // ahead of those still waiting at 1.
    DeferredDraw d = std::move(*next);
    deferred_.erase(next);
    id_stack_ = std::move(d.ids);
    origin_stack_.assign(1, d.origin);
    // The mask is the whole viewport and the opacity stack is empty, so an overlay is neither
    // clipped nor faded by the elements around its declaration.
    mask_stack_.assign(1, whole);
    opacity_stack_.clear();
    dispatch_stack_.assign(1, d.dispatch_parent);
    text_owner_stack_ = std::move(d.text_owners);
    a11y_stack_ = std::move(d.a11y_parents);
    d.child->prepaint(*this, app);
    d.child->paint(*this, app);
  }
}

void Window::set_tooltip(HitboxId hitbox, GlobalElementId owner, TooltipBuilder builder) {
  frame_->tooltips.push_back({hitbox, owner, std::move(builder)});
}

void Window::hide_tooltip() {
  if (tooltip_.timer) app_->cancel_timer(std::exchange(tooltip_.timer, 0));
  // Keeps the tooltip away while the pointer stays on the same owner, for example after a click or
  // a key press. update_tooltip() lifts this once the owner changes.
  if (tooltip_.owner) tooltip_.suppressed = true;
  if (tooltip_.shown) {
    tooltip_.shown = false;
    tooltip_.view = AnyView();
    refresh();
  }
}

// Picks the topmost hitbox that has a tooltip. Hitboxes without one are passed over, so a label
// inside a button shows the button's tooltip unless a blocking hitbox lies between.
void Window::update_tooltip(const std::vector<HitboxId>& under, App& app) {
  GlobalElementId candidate = 0;
  for (HitboxId h : under) {
    auto found = std::find_if(last_frame_->tooltips.begin(), last_frame_->tooltips.end(),
                              [&](const detail::TooltipRecord& t) { return t.hitbox == h; });
    if (found != last_frame_->tooltips.end()) {
      candidate = found->owner;
      break;
    }
  }
  // Compared by owner, because hitbox numbers are assigned anew in each frame. While the owner is
  // the same the timer is left alone, so moving about inside an element does not restart the
  // delay.
  if (candidate == tooltip_.owner) return;
  if (tooltip_.timer) app_->cancel_timer(std::exchange(tooltip_.timer, 0));
  if (tooltip_.shown) refresh();
  tooltip_.shown = false;
  tooltip_.suppressed = false;
  tooltip_.view = AnyView();
  tooltip_.owner = candidate;
  if (!candidate) return;
  tooltip_.timer = app_->add_timer(app.now() + tooltip_delay, [state = app_, id = id_, candidate](App&) {
    Window* w = App(*state).window(id);
    if (!w) return;
    w->tooltip_.timer = 0;
    // The pointer may have gone to another owner, or a key press may have hidden the tooltip,
    // since the timer was armed.
    if (w->tooltip_.owner != candidate || w->tooltip_.suppressed) return;
    w->tooltip_.shown = true;
    // The position is fixed when the tooltip appears, so it does not follow the pointer
    // afterwards.
    w->tooltip_.origin = w->mouse_position_;
    w->refresh();
  });
}

void Window::draw_tooltip(App& app) {
  if (!tooltip_.shown) return;
  // Searched in the frame being drawn: if the owner was not drawn again, there is no record and
  // the tooltip is left out.
  auto record = std::find_if(frame_->tooltips.begin(), frame_->tooltips.end(),
                             [&](const detail::TooltipRecord& t) { return t.owner == tooltip_.owner; });
  if (record == frame_->tooltips.end()) return;
  // The builder runs once per showing; later frames redraw the same view.
  if (!tooltip_.view) tooltip_.view = record->builder(*this, app);
  if (!tooltip_.view) return;
  const Size viewport = viewport_size();
  draw_floating(tooltip_.view, app, [&](Size size) {
    AnchorPlacement placement;
    placement.where = AnchorPlacement::AtPoint{tooltip_.origin};
    placement.window_margin = tooltip_margin;
    return fit_anchored(placement, size, viewport).origin;
  });
}

// Draws a view outside the tree at its natural size. The size has to be known before a place can
// be chosen, so layout runs first with max-content space and the result is handed to the place
// callback. Ids, mask, opacity and text owners start afresh, and the parent dispatch node is the
// window's own.
void Window::draw_floating(const AnyView& view, App& app, const std::function<Point(Size)>& place) {
  const std::size_t hitboxes_before = frame_->hitboxes.size();
  id_stack_.clear();
  mask_stack_.assign(1, Bounds{{0, 0}, viewport_size()});
  opacity_stack_.clear();
  dispatch_stack_.assign(1, 0);
  text_owner_stack_.clear();
  AnyElement element = view.into_element();
  const LayoutId id = element.request_layout(*this, app);
  frame_->layout.compute(id, {layout::AvailableSpace::max_content(), layout::AvailableSpace::max_content()});
  const auto& l = frame_->layout.layout(id);
  // The layout's own offset is subtracted so that the element's corner lands on the chosen point:
  // a place of (50, 20) with a layout origin of (5, 0) gives a parent origin of (45, 20).
  origin_stack_.assign(1, place(Size{l.size.width, l.size.height}) - Point{l.origin.x, l.origin.y});
  element.prepaint(*this, app);
  element.paint(*this, app);
  // Not hoverable: targets and elements beneath it stay hovered.
  frame_->hitboxes.resize(hitboxes_before);
}

// The id is chained to that of the parent, so the same local id under two different parents names
// two elements.
void Window::push_id(const ElementId& id) { id_stack_.push_back(child_global_id(current_global_id(), id)); }
void Window::pop_id() { id_stack_.pop_back(); }

void Window::push_text_style(const TextStyleRefinement& refinement) {
  TextStyle next = text_style();
  refinement.apply_to(next, rem_size_);
  text_style_stack_.push_back(next);
}
void Window::pop_text_style() { text_style_stack_.pop_back(); }

// Gives state that outlives a frame as long as every frame asks for it. During drawing a slot is
// moved from the last frame into the new one at its first use; draw() drops those that stay
// behind. A key seen for the first time yields an empty pointer for the caller to fill. The type
// is part of the key, so two types under one name do not share a slot.
std::shared_ptr<void>& Window::keyed_slot(GlobalElementId global_id, std::string_view key, std::type_index type) {
  detail::KeyedKey k{global_id, std::string(key), type};
  // Outside a draw the slot belongs to the finished frame, and the next draw has to ask for it or
  // it goes.
  if (!drawing_) return last_frame_->keyed[k];
  auto found = frame_->keyed.find(k);
  if (found != frame_->keyed.end()) return found->second;
  auto previous = last_frame_->keyed.find(k);
  if (previous != last_frame_->keyed.end()) {
    auto& slot = frame_->keyed[k];
    slot = std::move(previous->second);
    last_frame_->keyed.erase(previous);
    return slot;
  }
  return frame_->keyed[k];
}

// The id is the index in this frame's list and means nothing in another frame. The bounds are cut
// to the current mask, so the part of an element scrolled out of view cannot be hit.
HitboxId Window::insert_hitbox(Bounds bounds, bool block_mouse, GlobalElementId owner) {
  frame_->hitboxes.push_back({bounds.intersect(content_mask()), block_mouse, owner});
  return static_cast<HitboxId>(frame_->hitboxes.size() - 1);
}

namespace {
// Hitboxes under p, topmost first; a block_mouse hitbox hides everything inserted before it.
std::vector<HitboxId> hits(const detail::FrameState& frame, Point p) {
  std::vector<HitboxId> out;
  // Stops before index 0, which is therefore not reported as a hit; that leaves 0 free to mean "no
  // hitbox" everywhere else. If 1, 2 and 3 all lie under p and 2 blocks the mouse, the result is
  // 3, 2.
  for (std::size_t i = frame.hitboxes.size(); i > 1; --i) {
    const auto& h = frame.hitboxes[i - 1];
    if (!h.bounds.contains(p)) continue;
    out.push_back(static_cast<HitboxId>(i - 1));
    if (h.block_mouse) break;
  }
  return out;
}
bool contains(const std::vector<HitboxId>& v, HitboxId h) { return std::find(v.begin(), v.end(), h) != v.end(); }

// Capture listeners in paint order, then bubble listeners in reverse paint order, until one stops
// propagation. A capture listener without a hitbox hears the whole window, an outside one only what
// misses its hitbox; a bubble listener hears only what is over its hitbox. `stopped` is the
// window's flag, which the listeners set.
template <class E, class L>
bool run_mouse_phases(std::vector<detail::MouseListener<L>>& listeners, const std::vector<HitboxId>& under,
                      const E& e, const bool& stopped, Window& window, App& app) {
  // Events without a button member, such as moves and wheel turns, match any listener. For the
  // others an empty button in the listener means any button.
  const auto button_matches = [&](const detail::MouseListener<L>& l) {
    if constexpr (requires { e.button; }) {
      return !l.button || *l.button == e.button;
    } else {
      return true;
    }
  };
  bool handled = false;
  for (auto& l : listeners) {
    if (stopped) break;
    if (l.phase != DispatchPhase::Capture) continue;
    if (l.outside) {
      // `under` ends at a hitbox that blocks the mouse, so a press on an overlay covering this
      // hitbox also counts as outside it.
      if (contains(under, l.hitbox)) continue;
    } else if (l.hitbox != 0 && !contains(under, l.hitbox)) {
      continue;
    }
    if (!button_matches(l)) continue;
    l.f(e, window, app);
    // True means that a listener ran, not that it stopped the event.
    handled = true;
  }
  for (auto it = listeners.rbegin(); it != listeners.rend() && !stopped; ++it) {
    if (it->phase != DispatchPhase::Bubble || !contains(under, it->hitbox) || !button_matches(*it)) continue;
    it->f(e, window, app);
    handled = true;
  }
  return handled;
}
}  // namespace

// During drawing this tests the hitboxes inserted so far, so the answer can still change when
// something is later inserted on top. was_hovered() instead uses the result of the last hit test,
// keyed by owner.
bool Window::is_hovered(HitboxId hitbox) const {
  if (!mouse_inside_ || hitbox == 0) return false;
  const auto& frame = drawing_ ? *frame_ : *last_frame_;
  return contains(hits(frame, mouse_position_), hitbox);
}

bool Window::was_hovered(GlobalElementId owner) const { return owner != 0 && hovered_.contains(owner); }

void Window::set_cursor(HitboxId hitbox, Cursor cursor) { frame_->cursors.emplace_back(hitbox, cursor); }

Bounds Window::content_mask() const {
  return mask_stack_.empty() ? Bounds{{0, 0}, viewport_size()} : mask_stack_.back();
}
// Intersected with the current mask, so a nested mask can shrink the visible area but not widen
// it.
void Window::push_content_mask(Bounds bounds) { mask_stack_.push_back(bounds.intersect(content_mask())); }
void Window::pop_content_mask() { mask_stack_.pop_back(); }

// Every item pushed to the scene takes the mask and opacity in force at this moment, so later
// changes to the stacks do not touch it. The other paint functions do the same.
void Window::paint_quad(const Quad& quad) { frame_->scene.push({quad, content_mask(), opacity()}); }
void Window::paint_shadows(Bounds bounds, Corners<float> radii, const std::vector<BoxShadow>& shadows) {
  frame_->scene.push({Shadows{bounds, radii, shadows}, content_mask(), opacity()});
}
void Window::paint_shaped_line(const ShapedLine& line, Point origin, float line_height, Rgba color, bool underline,
                               bool strikethrough) {
  frame_->scene.push({TextLine{line, origin, line_height, color, underline, strikethrough}, content_mask(), opacity()});
}
void Window::paint_path(PathPaint path) { frame_->scene.push({std::move(path), content_mask(), opacity()}); }
void Window::paint_image(ImagePaint image) { frame_->scene.push({std::move(image), content_mask(), opacity()}); }
void Window::paint_svg(SvgPaint svg) { frame_->scene.push({std::move(svg), content_mask(), opacity()}); }

// Recorded for the frame being built and effective once draw() has swapped it in. The order of
// calls matters: run_mouse_phases() walks the list forwards for capture and backwards for bubble,
// so a child registered after its parent bubbles first.
void Window::on_mouse_down(HitboxId hitbox, DispatchPhase phase, std::optional<MouseButton> button, MouseDownListener f) {
  frame_->mouse_down.push_back({hitbox, phase, button, std::move(f)});
}
void Window::on_mouse_up(HitboxId hitbox, DispatchPhase phase, std::optional<MouseButton> button, MouseUpListener f) {
  frame_->mouse_up.push_back({hitbox, phase, button, std::move(f)});
}
void Window::on_mouse_move(HitboxId hitbox, DispatchPhase phase, MouseMoveListener f) {
  frame_->mouse_move.push_back({hitbox, phase, std::nullopt, std::move(f)});
}
void Window::on_scroll_wheel(HitboxId hitbox, DispatchPhase phase, WheelListener f) {
  frame_->wheel.push_back({hitbox, phase, std::nullopt, std::move(f)});
}
void Window::on_mouse_down_out(HitboxId hitbox, MouseDownListener f) {
  // The last value marks the listener as an outside one. Being a capture listener, it runs before
  // any bubble listener can stop the event.
  frame_->mouse_down.push_back({hitbox, DispatchPhase::Capture, std::nullopt, std::move(f), true});
}
void Window::on_click(HitboxId hitbox, GlobalElementId owner, std::vector<ClickListener> listeners) {
  if (listeners.empty()) return;
  frame_->clicks.push_back({hitbox, owner, std::move(listeners)});
  auto& node = frame_->dispatch[dispatch_stack_.back()];
  // The flag is what lets Enter or Space click the element, so its dispatch node must be open,
  // with the same hitbox, when this is called.
  if (node.hitbox == hitbox) node.has_clicks = true;   // only the element's own clicks, not a child's
}
void Window::on_hover(HitboxId hitbox, GlobalElementId owner, HoverListener f) {
  frame_->hovers.push_back({hitbox, owner, std::move(f)});
}

// Opens a node in the tree that keys, actions and focus travel along. Nodes are kept by index,
// since the vector grows while parents are still open. A parent is pushed before its children, so
// its index is lower; the focus search on a mouse press relies on that. Each call needs a matching
// end_dispatch_node().
void Window::begin_dispatch_node(std::optional<FocusId> focus, const KeyContext* context, bool tab_stop,
                                 HitboxId hitbox) {
  detail::DispatchNode node;
  node.parent = dispatch_stack_.back();
  node.focus = focus;
  node.tab_stop = tab_stop;
  if (context) node.context = *context;
  node.owner = current_global_id();
  node.hitbox = hitbox;
  frame_->dispatch.push_back(std::move(node));
  const std::size_t index = frame_->dispatch.size() - 1;
  if (focus) {
    frame_->focus_nodes[*focus] = index;
    if (tab_stop) frame_->tab_order.push_back(*focus);
  }
  dispatch_stack_.push_back(index);
}
void Window::end_dispatch_node() { dispatch_stack_.pop_back(); }
void Window::on_key_down(DispatchPhase phase, KeyDownListener f) {
  frame_->dispatch[dispatch_stack_.back()].key_down.emplace_back(phase, std::move(f));
}
void Window::on_key_up(DispatchPhase phase, KeyUpListener f) {
  frame_->dispatch[dispatch_stack_.back()].key_up.emplace_back(phase, std::move(f));
}
void Window::on_action(std::type_index action, DispatchPhase phase, ActionListener f) {
  frame_->dispatch[dispatch_stack_.back()].actions.emplace_back(action, phase, std::move(f));
}

void Window::record_element(GlobalElementId global_id, const ElementId& id, Bounds bounds) {
  frame_->element_bounds[global_id] = bounds;
  // The element's own id is expected on top of the stack, so its parent is the one beneath. With a
  // single id on the stack the parent is 0, which ends the walk in id_path().
  const GlobalElementId parent = id_stack_.size() >= 2 ? id_stack_[id_stack_.size() - 2] : 0;
  frame_->element_index[global_id] = frame_->elements.size();
  frame_->elements.push_back({global_id, parent, id.text(), bounds, {}});
}
void Window::begin_element_text(GlobalElementId global_id) { text_owner_stack_.push_back(global_id); }
void Window::end_element_text(GlobalElementId) { text_owner_stack_.pop_back(); }
void Window::record_text(std::string shown) {
  // The text goes to every open owner, so an element's texts also include those of its
  // descendants.
  for (GlobalElementId owner : text_owner_stack_) frame_->texts[owner].push_back(shown);
}

// Fills shown_text into the finished frame's records although the function is const. The reference
// is good until a later draw replaces that frame.
const std::vector<Window::ElementRecord>& Window::element_records() const {
  // Shown texts are joined when asked for, so a frame pays nothing for them.
  for (auto& record : last_frame_->elements) {
    auto found = last_frame_->texts.find(record.global_id);
    if (found == last_frame_->texts.end()) continue;
    std::string joined;
    for (std::size_t i = 0; i < found->second.size(); ++i) {
      if (i) joined += '\n';
      joined += found->second[i];
    }
    record.shown_text = std::move(joined);
  }
  return last_frame_->elements;
}

// Climbs from the element through its parents and turns the result around, outermost first. A
// parent that was not recorded ends the climb, so the path then starts below it; an unknown id
// gives an empty path.
std::vector<std::string> Window::id_path(GlobalElementId global_id) const {
  std::vector<std::string> out;
  while (global_id != 0) {
    auto found = last_frame_->element_index.find(global_id);
    if (found == last_frame_->element_index.end()) break;
    const auto& record = last_frame_->elements[found->second];
    out.push_back(record.id_text);
    global_id = record.parent;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// ---- input --------------------------------------------------------------------------------------------

void Window::hit_test_and_hover(App& app) {
  std::unordered_set<GlobalElementId> hovered;
  std::vector<HitboxId> under;
  if (mouse_inside_) under = hits(*last_frame_, mouse_position_);
  for (HitboxId h : under) {
    if (auto owner = last_frame_->hitboxes[h].owner) hovered.insert(owner);
  }
  update_tooltip(under, app);
  if (hovered != hovered_) {
    for (auto& record : last_frame_->hovers) {
      const bool now = hovered.contains(record.owner) || contains(under, record.hitbox);
      const bool before = hovered_.contains(record.owner);
      // hovered_ is replaced after the loop, so was_hovered() still gives the old state inside
      // these listeners. When the pointer goes from one button to another, the first hears false
      // and the second true, in paint order.
      if (now != before) record.f(now, *this, app);
    }
    hovered_ = std::move(hovered);
    refresh();
  }
  Cursor cursor = Cursor::Arrow;
  // The topmost hitbox with a cursor decides; those above it without one are passed over.
  for (HitboxId h : under) {
    auto found = std::find_if(last_frame_->cursors.begin(), last_frame_->cursors.end(),
                              [&](const auto& c) { return c.first == h; });
    if (found != last_frame_->cursors.end()) {
      cursor = found->second;
      break;
    }
  }
  if (host_) host_->set_cursor(cursor);
}

bool Window::dispatch(const PlatformInput& input) {
  App app(*app_);
  App::ScopeGuard scope(app);
  // Both flags belong to a single event. Left set from the event before, they would silence the
  // listeners of this one.
  propagation_stopped_ = false;
  default_prevented_ = false;
  bool handled = std::visit(
      [&](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, MouseDownEvent>) return dispatch_mouse_down(e, app);
        if constexpr (std::is_same_v<E, MouseUpEvent>) return dispatch_mouse_up(e, app);
        if constexpr (std::is_same_v<E, MouseMoveEvent>) return dispatch_mouse_move(e, app);
        if constexpr (std::is_same_v<E, ScrollWheelEvent>) return dispatch_wheel(e, app);
        if constexpr (std::is_same_v<E, KeyDownEvent>) return dispatch_key_down(e, app);
        if constexpr (std::is_same_v<E, KeyUpEvent>) return dispatch_key_up(e, app);
        if constexpr (std::is_same_v<E, FileDropEvent>) return dispatch_file_drop(e, app);
        if constexpr (std::is_same_v<E, MouseExitEvent>) {
          // Set before the hit test, which then finds nothing and so ends hovering and hides the
          // tooltip.
          mouse_inside_ = false;
          hit_test_and_hover(app);
          return false;
        }
        return false;
      },
      input);
  if (handled) refresh();
  return handled;
}

bool Window::dispatch_mouse_down(const MouseDownEvent& event, App& app) {
  MouseDownEvent e = event;
  hide_tooltip();
  last_input_was_keyboard_ = false;
  mouse_position_ = e.position;
  mouse_inside_ = true;
  modifiers_ = e.modifiers;
  // Runs before the listeners so that hover matches the new position even if no move event came
  // first.
  hit_test_and_hover(app);
  // Click count from our own timing and distance.
  const Instant now = app.now();
  const Point d = e.position - last_click_position_;
  // Each press is measured against the one before it, not the first of the series: presses on one
  // spot at 0, 300 and 700 ms count 1, 2, 3. A press while another button is still down starts
  // again at 1.
  if (click_count_ > 0 && now - last_click_time_ <= double_click_interval &&
      std::hypot(d.x, d.y) <= double_click_distance && pressed_button_ == std::nullopt) {
    ++click_count_;
  } else {
    click_count_ = 1;
  }
  last_click_time_ = now;
  last_click_position_ = e.position;
  e.click_count = click_count_;

  const auto under = hits(*last_frame_, e.position);
  const bool handled = run_mouse_phases(last_frame_->mouse_down, under, e, propagation_stopped_, *this, app);
  pressed_button_ = e.button;
  click_down_ = e;
  click_candidates_.clear();
  drag_candidate_.reset();
  if (e.button == MouseButton::Left && !app_->drag_) {
    for (HitboxId h : under) {
      auto source = std::find_if(last_frame_->drag_sources.begin(), last_frame_->drag_sources.end(),
                                 [&](const detail::DragSourceRecord& d) { return d.hitbox == h; });
      if (source == last_frame_->drag_sources.end()) continue;
      // The value and the preview builder are copied from the record, since the frame that holds
      // it may be replaced before the pointer has moved far enough to start the drag.
      drag_candidate_ = DragCandidate{source->type, source->value, source->make_preview, e.position, source->bounds};
      break;
    }
  }
  if (e.button == MouseButton::Left) {
    // All click targets under the pointer are noted, ancestors included. dispatch_mouse_up() turns
    // them into clicks if the release is over them too.
    for (const auto& c : last_frame_->clicks) {
      if (contains(under, c.hitbox)) click_candidates_.push_back(c.hitbox);
    }
    for (HitboxId h : under) {
      if (auto owner = last_frame_->hitboxes[h].owner) {
        pressed_ = owner;
        refresh();
        break;
      }
    }
    // Focus the innermost focusable element under the pointer; nothing focusable leaves focus alone.
    if (!default_prevented_) {
      // Children have higher indices than their parents, so searching from the end meets the
      // innermost node first. A listener that prevented the default keeps focus where it is.
      for (std::size_t i = last_frame_->dispatch.size(); i > 0; --i) {
        const auto& node = last_frame_->dispatch[i - 1];
        if (!node.focus || node.hitbox == 0) continue;
        const bool under_pointer = contains(under, node.hitbox);
        if (under_pointer) {
          set_focus(node.focus, app);
          break;
        }
      }
    }
  }
  // A press that may become a click counts as handled even if no mouse-down listener ran.
  return handled || !click_candidates_.empty();
}

bool Window::dispatch_mouse_up(const MouseUpEvent& event, App& app) {
  MouseUpEvent e = event;
  e.click_count = click_count_;
  mouse_position_ = e.position;
  mouse_inside_ = true;
  modifiers_ = e.modifiers;
  last_input_was_keyboard_ = false;
  hit_test_and_hover(app);
  // Released before the threshold was reached, so no drag comes of this press.
  drag_candidate_.reset();
  if (drag_here() && e.button == MouseButton::Left) {
    // A drag ends with its drop; no click comes of it.
    drag_dropped(app);
    pressed_.reset();
    pressed_button_.reset();
    click_candidates_.clear();
    refresh();
    return true;
  }
  const auto under = hits(*last_frame_, e.position);
  bool handled = run_mouse_phases(last_frame_->mouse_up, under, e, propagation_stopped_, *this, app);
  if (e.button == MouseButton::Left && pressed_button_ == MouseButton::Left) {
    // A mouse-up listener that stopped propagation does not also stop the click.
    propagation_stopped_ = false;
    ClickEvent click{ClickEvent::Kind::Pointer, click_down_, e};
    // Innermost first. The flag is looked at between elements, so all listeners of one element run
    // even if the first of them stops propagation.
    for (auto it = last_frame_->clicks.rbegin(); it != last_frame_->clicks.rend() && !propagation_stopped_; ++it) {
      // A click needs press and release over the same hitbox; sliding off before letting go
      // cancels it.
      if (!contains(click_candidates_, it->hitbox) || !contains(under, it->hitbox)) continue;
      for (auto& listener : it->listeners) (*listener)(click, *this, app);
      handled = true;
    }
  }
  if (pressed_) refresh();
  pressed_.reset();
  pressed_button_.reset();
  click_candidates_.clear();
  return handled;
}

bool Window::dispatch_mouse_move(const MouseMoveEvent& e, App& app) {
  mouse_position_ = e.position;
  mouse_inside_ = true;
  modifiers_ = e.modifiers;
  hit_test_and_hover(app);
  if (drag_candidate_ && pressed_button_ == MouseButton::Left) {
    const Point d = e.position - drag_candidate_->press;
    if (std::hypot(d.x, d.y) >= drag_threshold) {
      DragCandidate c = std::move(*drag_candidate_);
      drag_candidate_.reset();
      // Where inside the source it was taken hold of: a press at (110, 55) on a source at (100,
      // 50) gives (10, 5). draw_drag_preview() uses it to keep the preview in place under the
      // pointer.
      const Point grab = c.press - c.source.origin;
      app_->drag_ = AppState::ActiveDrag{c.value, c.type, id_, AnyView(), grab};
      if (c.make_preview && *c.make_preview) app_->drag_->preview = (*c.make_preview)(c.value.get(), grab, *this, app);
      // With the candidates gone, letting go of the button ends as a drop and not as a click.
      click_candidates_.clear();
      pressed_.reset();
    }
  }
  // While a drag is shown here, moves go to the drag targets and the ordinary move listeners hear
  // nothing.
  if (drag_here()) {
    drag_moved(app);
    refresh();
    return true;
  }
  const auto under = hits(*last_frame_, e.position);
  return run_mouse_phases(last_frame_->mouse_move, under, e, propagation_stopped_, *this, app);
}

bool Window::dispatch_wheel(const ScrollWheelEvent& e, App& app) {
  hide_tooltip();
  mouse_position_ = e.position;
  mouse_inside_ = true;
  modifiers_ = e.modifiers;
  hit_test_and_hover(app);
  const auto under = hits(*last_frame_, e.position);
  return run_mouse_phases(last_frame_->wheel, under, e, propagation_stopped_, *this, app);
}

// Returns node indices from the root to the focused node, the order for capture; callers walk it
// backwards to bubble. A focused id without a node in the finished frame is treated like no focus.
std::vector<std::size_t> Window::focus_path() const {
  std::vector<std::size_t> path;
  const auto& nodes = last_frame_->dispatch;
  if (nodes.empty()) return path;
  std::optional<std::size_t> at;
  if (focused_) {
    auto found = last_frame_->focus_nodes.find(*focused_);
    if (found != last_frame_->focus_nodes.end()) at = found->second;
  }
  if (!at) {
    // Without focus: the root, down to the outermost element that declares a key context.
    at = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
      if (nodes[i].context) {
        at = i;
        break;
      }
    }
  }
  for (std::optional<std::size_t> i = at; i; i = nodes[*i].parent) path.push_back(*i);
  std::reverse(path.begin(), path.end());
  return path;
}

std::vector<KeyContext> Window::context_stack() const {
  std::vector<KeyContext> stack;
  for (std::size_t i : focus_path()) {
    if (last_frame_->dispatch[i].context) stack.push_back(*last_frame_->dispatch[i].context);
  }
  return stack;
}

// Offers an action along the focus path, capture first, then bubble, and to the application's
// handlers if nobody took it. A handler counts as taking the action unless it sets
// action_declined_, which is why the flag is cleared before each call. The application's handlers
// all run and cannot decline.
bool Window::dispatch_action_on_path(const Action& action, App& app) {
  const auto path = focus_path();
  const std::type_index type = action.type();
  auto run = [&](detail::DispatchNode& node, DispatchPhase phase) {
    for (auto& [t, p, f] : node.actions) {
      if (t != type || p != phase) continue;
      action_declined_ = false;
      f(action, *this, app);
      if (!action_declined_) return true;
    }
    return false;
  };
  for (std::size_t i : path) {
    if (run(last_frame_->dispatch[i], DispatchPhase::Capture)) return true;
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (run(last_frame_->dispatch[*it], DispatchPhase::Bubble)) return true;
  }
  auto found = app_->action_handlers_.find(type);
  if (found != app_->action_handlers_.end() && !found->second.empty()) {
    for (auto& handler : found->second) handler(action, app);
    return true;
  }
  return false;
}

bool Window::dispatch_action(const Action& action) {
  App app(*app_);
  App::ScopeGuard scope(app);
  const bool handled = dispatch_action_on_path(action, app);
  if (handled) refresh();
  return handled;
}

// The result says whether a listener ran. Whether one took the key is read from
// propagation_stopped_ by dispatch_keystroke(), so the flag is cleared here first; this may be a
// replayed key and not a new event.
bool Window::dispatch_key_listeners(const KeyDownEvent& e, App& app) {
  const auto path = focus_path();
  bool handled = false;
  propagation_stopped_ = false;
  for (std::size_t i : path) {
    for (auto& [phase, f] : last_frame_->dispatch[i].key_down) {
      if (phase != DispatchPhase::Capture || propagation_stopped_) continue;
      f(e, *this, app);
      handled = true;
    }
  }
  for (auto it = path.rbegin(); it != path.rend() && !propagation_stopped_; ++it) {
    for (auto& [phase, f] : last_frame_->dispatch[*it].key_down) {
      if (phase != DispatchPhase::Bubble || propagation_stopped_) continue;
      f(e, *this, app);
      handled = true;
    }
  }
  return handled && propagation_stopped_ ? true : handled;
}

// Tries a key in a fixed order: wait for a longer binding, run a matching one, then listeners,
// text input and keyboard click. `sequence` ends with the key in `e`. Text input precedes the
// click, so Space in a focused text field types a space.
bool Window::dispatch_keystroke(const KeyDownEvent& e, std::span<const Keystroke> sequence, App& app,
                                bool allow_pending) {
  const auto stack = context_stack();
  const Keymap::Match match = app_->keymap_.match(sequence, stack);
  // A longer binding goes ahead of one that is already complete. With "ctrl-k" and "ctrl-k ctrl-s"
  // both bound, ctrl-k is held; if nothing follows within the timeout, it is replayed alone and
  // its own binding runs.
  if (allow_pending && match.pending) {
    pending_keystrokes_.assign(sequence.begin(), sequence.end());
    if (pending_timer_) app_->cancel_timer(pending_timer_);
    pending_timer_ = app_->add_timer(app.now() + pending_keystroke_timeout, [state = app_, id = id_](App& app) {
      for (auto& w : state->windows_) {
        if (w->id() != id) continue;
        w->pending_timer_ = 0;
        w->flush_pending_keystrokes(app);
      }
    });
    return true;
  }
  // The bindings are tried in turn until one action is taken, so a binding whose action has no
  // handler on the path falls through to the next.
  for (const KeyBinding* binding : match.bindings) {
    if (dispatch_action_on_path(binding->action(), app)) return true;
  }
  // The later keys of a sequence are not also offered to listeners or typed as text.
  if (sequence.size() > 1) return false;
  // Listeners that ran but let the key go on leave it to the input and the keyboard click.
  const bool listened = dispatch_key_listeners(e, app);
  if (propagation_stopped_) return true;
  // A printable key nothing took types into the focused input.
  const Keystroke& typed = e.keystroke;
  if (typed.key_char && !typed.modifiers.platform && !typed.modifiers.control) {
    if (InputHandler* handler = input_handler(); handler && handler->accepts_text_input()) {
      handler->replace_text_in_range(std::nullopt, *typed.key_char);
      return true;
    }
  }
  // Enter or Space on a focused element with click listeners arms a keyboard click.
  const Keystroke& k = e.keystroke;
  if ((k.key == "enter" || k.key == "space") && !k.modifiers.any() && focused_) {
    auto found = last_frame_->focus_nodes.find(*focused_);
    if (found != last_frame_->focus_nodes.end() && last_frame_->dispatch[found->second].has_clicks) {
      // The click itself comes with the release of the key, in dispatch_key_up().
      keyboard_click_target_ = *focused_;
      return true;
    }
  }
  return listened;
}

void Window::flush_pending_keystrokes(App& app) {
  // Emptied before anything is dispatched, so keys that arrive from the handlers do not see the
  // old sequence as still waiting.
  auto pending = std::move(pending_keystrokes_);
  pending_keystrokes_.clear();
  App::ScopeGuard scope(app);
  for (const Keystroke& k : pending) {
    KeyDownEvent e{k, false};
    // Each key goes alone and without waiting; otherwise the first key of the sequence would be
    // held again at once.
    dispatch_keystroke(e, std::span<const Keystroke>(&k, 1), app, false);
  }
  refresh();
}

bool Window::dispatch_key_down(const KeyDownEvent& e, App& app) {
  hide_tooltip();
  // Escape ends a drag, whichever window shows it, and goes no further, so no binding for it runs.
  if (app_->drag_ && e.keystroke.key == "escape" && !e.keystroke.modifiers.any()) {
    cancel_drag();
    return true;
  }
  last_input_was_keyboard_ = true;
  modifiers_ = e.keystroke.modifiers;
  {
    // The ids are collected first, because an interceptor may add or drop listeners, and each is
    // looked up again before its call. One that returns true keeps the key from bindings,
    // listeners and text input.
    std::vector<std::uint64_t> ids;
    for (auto& [id, l] : app_->listeners_) {
      if (l.kind == AppState::SubscriptionKind::Interceptor) ids.push_back(id);
    }
    for (auto id : ids) {
      auto found = app_->listeners_.find(id);
      if (found != app_->listeners_.end() && found->second.interceptor(e.keystroke, *this, app)) return true;
    }
  }
  if (!pending_keystrokes_.empty()) {
    std::vector<Keystroke> sequence = pending_keystrokes_;
    sequence.push_back(e.keystroke);
    const Keymap::Match match = app_->keymap_.match(sequence, context_stack());
    // The held keys and the new one make up a binding or the start of one. The sequence is passed
    // on whole and may be held again to wait for a third key.
    if (match.pending || !match.bindings.empty()) {
      if (pending_timer_) app_->cancel_timer(std::exchange(pending_timer_, 0));
      pending_keystrokes_.clear();
      return dispatch_keystroke(e, sequence, app, true);
    }
    // Nothing completes: the held keystrokes go on their own, then this one.
    if (pending_timer_) app_->cancel_timer(std::exchange(pending_timer_, 0));
    // With ctrl-k held and no binding for "ctrl-k x", ctrl-k is dispatched alone here and x on its
    // own below.
    flush_pending_keystrokes(app);
  }
  return dispatch_keystroke(e, std::span<const Keystroke>(&e.keystroke, 1), app, true);
}

bool Window::dispatch_key_up(const KeyUpEvent& e, App& app) {
  modifiers_ = e.keystroke.modifiers;
  const auto path = focus_path();
  bool handled = false;
  for (auto it = path.rbegin(); it != path.rend() && !propagation_stopped_; ++it) {
    // The phase is not looked at for key-up: all listeners of a node run, innermost node first,
    // and propagation is tested between nodes.
    for (auto& [phase, f] : last_frame_->dispatch[*it].key_up) {
      f(e, *this, app);
      handled = true;
    }
  }
  const Keystroke& k = e.keystroke;
  if (keyboard_click_target_ && (k.key == "enter" || k.key == "space")) {
    // Disarmed whether or not a click follows. If focus has moved between press and release,
    // nothing is clicked.
    const FocusId target = *std::exchange(keyboard_click_target_, std::nullopt);
    if (focused_ == target) {
      auto found = last_frame_->focus_nodes.find(target);
      if (found != last_frame_->focus_nodes.end()) {
        const HitboxId hitbox = last_frame_->dispatch[found->second].hitbox;
        ClickEvent click{ClickEvent::Kind::Keyboard, {}, {}};
        for (auto& record : last_frame_->clicks) {
          // A node without a hitbox has 0 and must not match records that carry 0 as well.
          if (hitbox == 0 || record.hitbox != hitbox) continue;
          for (auto& listener : record.listeners) (*listener)(click, *this, app);
          handled = true;
        }
      }
    }
  }
  return handled;
}

// ---- drag and drop ------------------------------------------------------------------------------------

void Window::on_drag_source(HitboxId hitbox, Bounds bounds, std::type_index type, std::shared_ptr<const void> value,
                            std::shared_ptr<DragPreview> make_preview) {
  frame_->drag_sources.push_back({hitbox, type, std::move(value), std::move(make_preview), bounds});
}

// `drop` tells two kinds of target apart: false hears the pointer moving over it during a drag,
// true receives the released value.
void Window::on_drag_target(HitboxId hitbox, Bounds bounds, std::type_index type, bool drop, DragTargetListener f) {
  frame_->drag_targets.push_back({hitbox, type, drop, std::move(f), bounds});
}

// The application has at most one drag at a time, and it belongs to the window whose id it
// carries.
bool Window::drag_here() const { return app_->drag_ && app_->drag_->window == id_; }

void Window::cancel_drag() {
  if (!app_->drag_) return;
  // Read before the drag is reset, as its window may be another than this one; both need a redraw
  // to remove the preview.
  const WindowId window = app_->drag_->window;
  app_->drag_.reset();
  drag_candidate_.reset();
  for (auto& w : app_->windows_) {
    if (w->id() == window || w.get() == this) w->refresh();
  }
}

void Window::drag_moved(App& app) {
  const auto under = hits(*last_frame_, mouse_position_);
  // A copy, so the dragged value stays alive even if a target cancels the drag while it is being
  // called.
  const auto drag = *app_->drag_;
  for (auto& t : last_frame_->drag_targets) {
    if (t.drop || t.type != drag.type || !contains(under, t.hitbox)) continue;
    t.f(drag.value.get(), mouse_position_, t.bounds, *this, app);
  }
}

bool Window::drag_dropped(App& app) {
  const auto under = hits(*last_frame_, mouse_position_);
  const auto drag = *app_->drag_;
  // Ended before the targets are called, so a target sees no drag in progress and can start a new
  // one. The copy above keeps the value.
  app_->drag_.reset();
  propagation_stopped_ = false;
  bool taken = false;
  // Bubble: the innermost target first; one may keep the drop from its ancestors.
  for (auto it = last_frame_->drag_targets.rbegin(); it != last_frame_->drag_targets.rend() && !propagation_stopped_;
       ++it) {
    if (!it->drop || it->type != drag.type || !contains(under, it->hitbox)) continue;
    it->f(drag.value.get(), mouse_position_, it->bounds, *this, app);
    taken = true;
  }
  return taken;
}

void Window::draw_drag_preview(App& app) {
  if (!drag_here() || !app_->drag_->preview) return;
  // A preview may be smaller than its source. With a grab offset of (150, 10) and a preview of 100
  // by 40, the offset becomes (100, 10), which puts the pointer on its right edge.
  draw_floating(app_->drag_->preview, app, [&](Size size) {
    // The grab offset, clamped so the pointer stays over the preview.
    const Point grab{std::clamp(app_->drag_->grab_offset.x, 0.0f, size.width),
                     std::clamp(app_->drag_->grab_offset.y, 0.0f, size.height)};
    return mouse_position_ - grab;
  });
}

bool Window::dispatch_file_drop(const FileDropEvent& e, App& app) {
  mouse_position_ = e.position;
  mouse_inside_ = true;
  switch (e.phase) {
    case FileDropEvent::Phase::Entered:
      // Files dragged in from outside become an ordinary drag with an ExternalPaths value, so the
      // same targets serve them by type. There is no preview.
      app_->drag_ = AppState::ActiveDrag{std::make_shared<const ExternalPaths>(ExternalPaths{e.paths}),
                                         typeid(ExternalPaths), id_, AnyView(), {}};
      // The position on entering counts as the first move, so a target under the pointer hears of
      // it at once.
      [[fallthrough]];
    case FileDropEvent::Phase::Moved:
      hit_test_and_hover(app);
      if (!drag_here()) return false;
      drag_moved(app);
      refresh();
      return true;
    case FileDropEvent::Phase::Submit: {
      hit_test_and_hover(app);
      if (!drag_here()) return false;
      const bool taken = drag_dropped(app);
      refresh();
      return taken;
    }
    case FileDropEvent::Phase::Exited:
      // Leaving ends the drag, so files that come back need a new Entered before a target sees
      // them.
      if (drag_here()) cancel_drag();
      mouse_inside_ = false;
      hit_test_and_hover(app);
      return false;
  }
  return false;
}

// ---- text input ---------------------------------------------------------------------------------------

void Window::handle_input(const FocusHandle& focus, std::unique_ptr<InputHandler> handler, Bounds area) {
  // A handler is accepted only from the focused element; it is stored in the frame being drawn and
  // becomes current with the swap. The frame owns it, so the pointer input_handler() returns is
  // good only as long as that frame.
  if (!focus || focused_ != focus.id()) return;
  frame_->input_handler = std::move(handler);
  frame_->input_area = area;
}

InputHandler* Window::input_handler() const { return last_frame_->input_handler.get(); }

void Window::invalidate_character_coordinates() {
  // Forgetting the caret makes the comparison in update_input_method() fail, so the host is told
  // even if the caret comes out where it was.
  ime_caret_.reset();
  update_input_method();
}

void Window::update_input_method() {
  InputHandler* handler = input_handler();
  if (!handler) {
    // Told once when the last handler goes away, then not again until there has been another.
    if (had_input_handler_ && host_) host_->update_input_method(true);
    had_input_handler_ = false;
    ime_caret_.reset();
    return;
  }
  had_input_handler_ = true;
  App app(*app_);
  App::ScopeGuard scope(app);
  std::optional<Bounds> caret;
  if (auto selection = handler->selected_text_range()) {
    // An empty range at the caret asks for the place of the caret itself.
    caret = handler->bounds_for_range({selection->caret(), selection->caret()});
  }
  // An unchanged caret is not reported again. Without known bounds there is nothing to compare, so
  // the host is told on every call.
  if (caret != ime_caret_ || !caret) {
    ime_caret_ = caret;
    if (host_) host_->update_input_method(false);
  }
}

bool Window::dispatch_ime(const ImeInput& input) {
  InputHandler* handler = input_handler();
  if (!handler || !handler->accepts_text_input()) return false;
  App app(*app_);
  App::ScopeGuard scope(app);
  hide_tooltip();
  // Committed text goes in before the new preedit text, since one event may carry both: the end of
  // one composition and the start of the next.
  if (!input.commit.empty() || input.replacement_length > 0) {
    std::optional<Range16> range;
    if (input.replacement_length > 0 || input.replacement_start != 0) {
      // Qt speaks of the replacement relative to the caret.
      std::size_t caret = 0;
      if (auto selection = handler->selected_text_range()) caret = selection->caret();
      // With the caret at 10, a start of -3 and a length of 3, the range is 7 to 10. A start
      // before the text is moved up to 0.
      const long start = std::max(0L, static_cast<long>(caret) + input.replacement_start);
      range = Range16{static_cast<std::size_t>(start), static_cast<std::size_t>(start) + input.replacement_length};
    }
    handler->replace_text_in_range(range, input.commit);
  }
  if (!input.preedit.empty()) {
    handler->replace_and_mark_text_in_range(std::nullopt, input.preedit, input.preedit_selection);
  } else if (input.commit.empty() && handler->marked_text_range()) {
    handler->replace_and_mark_text_in_range(std::nullopt, "", std::nullopt);   // the composition ended
  }
  refresh();
  return true;
}

// ---- focus --------------------------------------------------------------------------------------------

void Window::set_focus(std::optional<FocusId> id, App& app) {
  if (focused_ == id) return;
  const auto before = std::exchange(focused_, id);
  refresh();
  focus_changed(before, *last_frame_, app);
}

namespace {
bool frame_contains(const detail::FrameState& frame, FocusId container, std::optional<FocusId> inner) {
  if (!inner) return false;
  auto found = frame.focus_nodes.find(*inner);
  if (found == frame.focus_nodes.end()) return false;
  // The walk starts at the inner node itself, so a handle contains itself.
  for (std::optional<std::size_t> i = found->second; i; i = frame.dispatch[*i].parent) {
    if (frame.dispatch[*i].focus == container) return true;
  }
  return false;
}
}  // namespace

// Decides which focus subscriptions fire. `before` is judged in the frame passed in, the current
// focus in last_frame_; the two differ when draw() drops the focus of a vanished element.
void Window::focus_changed(std::optional<FocusId> before, const detail::FrameState& before_frame, App& app) {
  std::vector<std::uint64_t> due;
  for (auto& [id, l] : app_->listeners_) {
    if (l.kind != AppState::SubscriptionKind::Focus || l.window != id_) continue;
    const bool was_in = frame_contains(before_frame, l.focus_handle, before);
    const bool is_in = frame_contains(*last_frame_, l.focus_handle, focused_);
    bool fire = false;
    // Kind 0 is focus entering a handle's subtree, 1 is leaving it, and the default is blur of
    // exactly that handle. When focus goes from one field to another in the same panel, the first
    // field is blurred, but the panel sees neither an in nor an out.
    switch (l.focus_kind) {
      case 0: fire = !was_in && is_in; break;
      case 1: fire = was_in && !is_in; break;
      default: fire = before == l.focus_handle && focused_ != l.focus_handle; break;
    }
    if (fire) due.push_back(id);
  }
  // Deferred and looked up again by id, as in window_event(): a callback may change subscriptions
  // or move the focus itself.
  for (std::uint64_t id : due) {
    app.defer([state = app_, window = id_, id, before](App& app) {
      auto found = state->listeners_.find(id);
      Window* w = App(*state).window(window);
      if (found == state->listeners_.end() || !w) return;
      found->second.focus(before, *w, app);
    });
  }
}

Subscription Window::add_focus_observer(FocusId handle, unsigned char kind, App& app,
                                        std::move_only_function<void(std::optional<FocusId>, Window&, App&)> f) {
  AppState::Listener listener;
  listener.kind = AppState::SubscriptionKind::Focus;
  listener.window = id_;
  listener.focus_handle = handle;
  listener.focus_kind = kind;
  listener.focus = std::move(f);
  return Subscription(app.weak_state(), app_->add_listener(std::move(listener)));
}

Subscription Window::on_focus_in(const FocusHandle& handle, App& app, std::move_only_function<void(Window&, App&)> f) {
  return add_focus_observer(handle.id(), 0, app,
                            [f = std::move(f)](std::optional<FocusId>, Window& w, App& a) mutable { f(w, a); });
}
Subscription Window::on_focus_out(const FocusHandle& handle, App& app,
                                  std::move_only_function<void(const FocusOutEvent&, Window&, App&)> f) {
  return add_focus_observer(handle.id(), 1, app, [f = std::move(f)](std::optional<FocusId> before, Window& w, App& a) mutable {
    f(FocusOutEvent{before.value_or(0)}, w, a);
  });
}
Subscription Window::on_blur(const FocusHandle& handle, App& app, std::move_only_function<void(Window&, App&)> f) {
  return add_focus_observer(handle.id(), 2, app,
                            [f = std::move(f)](std::optional<FocusId>, Window& w, App& a) mutable { f(w, a); });
}

void Window::focus(FocusId id) {
  App app(*app_);
  App::ScopeGuard scope(app);
  set_focus(id, app);
}

// Unlike a move of focus to another element, this leaves nothing focused, so the focus-lost
// observers run as well, just as when draw() drops the focus.
void Window::blur() {
  App app(*app_);
  App::ScopeGuard scope(app);
  if (!focused_) return;
  set_focus(std::nullopt, app);
  // Moved out for the length of the calls so that an observer can register another one safely for
  // the loop.
  auto observers = std::move(focus_lost_);
  for (auto& f : observers) f(*this, app);
  for (auto& f : observers) focus_lost_.push_back(std::move(f));
}

void Window::focus_next() {
  const auto& order = last_frame_->tab_order;
  if (order.empty()) return;
  auto at = focused_ ? std::find(order.begin(), order.end(), *focused_) : order.end();
  // Past the last element it wraps to the first. It also starts at the first if nothing is focused
  // or the focused element is not a tab stop. focus_prev() mirrors this and starts from the last.
  focus(at == order.end() || at + 1 == order.end() ? order.front() : *(at + 1));
}

void Window::focus_prev() {
  const auto& order = last_frame_->tab_order;
  if (order.empty()) return;
  auto at = focused_ ? std::find(order.begin(), order.end(), *focused_) : order.end();
  focus(at == order.end() || at == order.begin() ? order.back() : *(at - 1));
}

bool Window::focus_contains(FocusId container, FocusId inner) const {
  auto found = last_frame_->focus_nodes.find(inner);
  if (found == last_frame_->focus_nodes.end()) return false;
  for (std::optional<std::size_t> i = found->second; i; i = last_frame_->dispatch[*i].parent) {
    if (last_frame_->dispatch[*i].focus == container) return true;
  }
  return false;
}

// The owner is the id that was current when the dispatch node was opened. An element focused but
// absent from the finished frame gives nullopt.
std::optional<GlobalElementId> Window::focused_element() const {
  if (!focused_) return std::nullopt;
  auto found = last_frame_->focus_nodes.find(*focused_);
  if (found == last_frame_->focus_nodes.end()) return std::nullopt;
  return last_frame_->dispatch[found->second].owner;
}

bool Window::is_focus_in(FocusId container) const { return focused_ && focus_contains(container, *focused_); }

void FocusHandle::focus(Window& window) const { window.focus(id()); }
// An empty handle has no state and is not focused, even when the window has no focus either.
bool FocusHandle::is_focused(const Window& window) const { return state_ && window.focused() == id(); }
bool FocusHandle::contains_focused(const Window& window, const App&) const { return window.is_focus_in(id()); }
bool FocusHandle::contains(const FocusHandle& other, const Window& window) const {
  return window.focus_contains(id(), other.id());
}

// ---- opening ------------------------------------------------------------------------------------------

namespace detail {

std::expected<Window*, Error> open_window_erased(App& app, const WindowOptions& options) {
  AppState& state = app.state();
  if (state.quitting_) {
    return std::unexpected(Error(Error::Kind::WindowRefused, "could not open a window")
                               .with_cause(Error(Error::Kind::WindowRefused, "the application is quitting")));
  }
  // Built before the host because the platform is given a reference to it. It is allocated on the
  // heap, so the address stays the same when it moves into windows_. If the platform refuses, the
  // window is destroyed unlisted and its id is not used again.
  auto window = std::make_unique<Window>(state, state.next_window_id_++, options);
  auto host = state.platform().open_window(options, *window);
  if (!host) {
    return std::unexpected(Error(Error::Kind::WindowRefused, "could not open a window").with_cause(host.error()));
  }
  window->set_host(std::move(*host));
  Window* raw = window.get();
  state.windows_.push_back(std::move(window));
  // windows_ owns the window, so this pointer is good only until the window is removed; code that
  // waits should keep the id.
  return raw;
}

// Returns null for a window that is no longer listed, which callbacks holding an id have to
// expect.
Window* find_window(App& app, WindowId id) {
  for (auto& w : app.state().windows_) {
    if (w->id() == id) return w.get();
  }
  return nullptr;
}

}  // namespace detail

}  // namespace gui
