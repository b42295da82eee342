#pragma once

// A window: its options, its root view and the frame pipeline.
//
// A frame (draw) renders the root view into a fresh element tree, lays it out against the viewport,
// prepaints (hitboxes, scroll) and paints it into a scene, then keeps it as the last completed frame,
// against which input is dispatched. UI thread only.

#include "tovrin-gui/a11y.h"
#include "tovrin-gui/app.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/layout/layout_tree.h"
#include "tovrin-gui/platform.h"
#include "tovrin-gui/scene.h"
#include "tovrin-gui/style.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gui {

class WindowHost;
class Action;
class ShapedLine;
class InputHandler;
struct ImeInput;

enum class WindowState : unsigned char { Windowed, Maximized, Fullscreen };
enum class Titlebar : unsigned char { System, Transparent };

struct WindowBounds {
  WindowState state = WindowState::Windowed;
  Bounds bounds{{0, 0}, {1024, 768}};   // the windowed bounds
};

struct WindowOptions {
  std::string title = {};
  WindowBounds bounds = {};
  Size min_size = {};   // zero: no minimum
  Titlebar titlebar = Titlebar::System;                           // accepted; Linux keeps the system frame
  std::optional<Point> traffic_light_position = std::nullopt;     // accepted, ignored on Linux
  bool focus = true;
  bool show = true;
};

using WindowId = std::uint64_t;
using HitboxId = std::uint32_t;

enum class DispatchPhase : unsigned char { Capture, Bubble };

namespace detail {
struct FrameState;
}

class Window {
 public:
  Window(AppState& app, WindowId id, WindowOptions options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  WindowId id() const { return id_; }
  void set_host(std::unique_ptr<WindowHost> host);
  WindowHost* host() const { return host_.get(); }
  void set_root(AnyView root);
  const AnyView& root() const { return root_; }

  // Sizes.
  Size viewport_size() const;
  float rem_size() const { return rem_size_; }
  void set_rem_size(float px);
  float scale_factor() const;
  const TextStyle& text_style() const;
  float line_height() const;
  // Bounds of an element with this global id in the last completed frame.
  std::optional<Bounds> element_bounds(GlobalElementId id) const;

  // State and actions.
  bool is_window_active() const;
  Appearance appearance() const;
  // The outer bounds with the state (the windowed bounds while windowed).
  WindowBounds bounds() const;
  // Observers, run as effects after the change.
  Subscription observe_bounds(App& app, std::move_only_function<void(Window&, App&)> f);
  Subscription observe_appearance(App& app, std::move_only_function<void(Window&, App&)> f);
  Subscription observe_activation(App& app, std::move_only_function<void(Window&, App&)> f);
  // From the host.
  void bounds_changed();
  void appearance_changed();
  void activation_changed();
  bool is_maximized() const;
  bool is_fullscreen() const;
  void zoom();
  void minimize();
  void activate();
  void set_title(const std::string& title);
  void start_window_move();
  void titlebar_double_click();
  Point mouse_position() const { return mouse_position_; }
  Modifiers modifiers() const { return modifiers_; }
  // Asks for another frame.
  void refresh();
  // Asks for a frame within 1/60 s (animations; the test clock steps it).
  void request_animation_frame();
  bool is_dirty() const { return dirty_; }
  // Runs f after the frame being drawn (or the next one) is painted.
  void after_frame(std::move_only_function<void(Window&, App&)> f);
  void on_should_close(std::function<bool(Window&, App&)> f) { should_close_ = std::move(f); }
  bool should_close(App& app);
  void remove();

  // Draws one frame now.
  void draw();
  const Scene& scene() const;

  // Input, from the host after translating platform events. Returns whether anything handled it.
  bool dispatch(const PlatformInput& input);
  // Dispatches an action along the focus path, then to the application handlers.
  bool dispatch_action(const Action& action);
  void stop_propagation() { propagation_stopped_ = true; }
  void prevent_default() { default_prevented_ = true; }
  // An action handler declines the action: dispatch continues.
  void propagate() { action_declined_ = true; }

  // Focus.
  std::optional<FocusId> focused() const { return focused_; }
  // The element carrying the focused handle in the last completed frame.
  std::optional<GlobalElementId> focused_element() const;
  void focus(FocusId id);
  void blur();
  void focus_next();
  void focus_prev();
  bool last_input_was_keyboard() const { return last_input_was_keyboard_; }
  bool is_focus_in(FocusId container) const;   // the focused element is container or inside it
  bool focus_contains(FocusId container, FocusId inner) const;
  // The handle's element was a tab stop in the last completed frame (window_queries.cpp).
  bool is_tab_stop(FocusId id) const;
  void on_focus_lost(std::move_only_function<void(Window&, App&)> f) { focus_lost_.push_back(std::move(f)); }
  // Observers of one handle, run as effects after each focus change (judged against the last frame):
  // focus-in when the focus enters the handle's element or its descendants, focus-out when it leaves
  // them, blur when the handle itself loses the focus.
  Subscription on_focus_in(const FocusHandle& handle, App& app, std::move_only_function<void(Window&, App&)> f);
  Subscription on_focus_out(const FocusHandle& handle, App& app,
                            std::move_only_function<void(const FocusOutEvent&, Window&, App&)> f);
  Subscription on_blur(const FocusHandle& handle, App& app, std::move_only_function<void(Window&, App&)> f);

  // Drag and drop, registered in paint. make_preview(value, grab offset, Window&, App&) -> AnyView.
  using DragPreview = std::move_only_function<AnyView(const void*, Point, Window&, App&)>;
  using DragTargetListener = std::move_only_function<void(const void* value, Point position, Bounds bounds, Window&, App&)>;
  void on_drag_source(HitboxId hitbox, Bounds bounds, std::type_index type, std::shared_ptr<const void> value,
                      std::shared_ptr<DragPreview> make_preview);
  void on_drag_target(HitboxId hitbox, Bounds bounds, std::type_index type, bool drop, DragTargetListener f);
  void cancel_drag();

  // Accessibility. Nodes nest as the elements that carry them; the tree of the last frame is read.
  bool is_building_accessibility_tree() const;
  void begin_a11y_node(A11yNodeId id, const A11yProperties& properties, Bounds bounds, bool focused);
  void end_a11y_node();
  // An id for a node whose element has no id of its own: its place in this frame's tree.
  A11yNodeId anonymous_a11y_id() const;
  // Adds synthetic nodes below the current one.
  A11yBuilder a11y_builder();
  const A11yTree& a11y_tree() const;
  // Queues a text-selection event for the node of the focused element carrying `handle`.
  void notify_a11y_selection_changed(const FocusHandle& handle);
  bool take_a11y_selection_changed() { return std::exchange(a11y_selection_changed_, false); }

  // Text input. During paint: `handler` counts when `focus` is the focused handle.
  void handle_input(const FocusHandle& focus, std::unique_ptr<InputHandler> handler, Bounds area);
  // The focused element's handler in the last completed frame.
  InputHandler* input_handler() const;
  // Input-method text (commit, replacement, preedit) for the focused handler.
  bool dispatch_ime(const ImeInput& input);
  // The caret moved without a new frame: tell the input method again.
  void invalidate_character_coordinates();

  // Scroll-into-view slot.
  void request_autoscroll(Bounds bounds) { autoscroll_ = bounds; }
  std::optional<Bounds> take_autoscroll() { return std::exchange(autoscroll_, std::nullopt); }

  // Keyed element state: an entity under (current id path + id, key), created on first use, kept while
  // an element with that path is drawn in consecutive frames.
  template <class T, class F>
  Entity<T> use_keyed_state(const ElementId& id, std::string_view key, App& app, F&& make) {
    auto& slot = keyed_slot(child_global_id(current_global_id(), id), key, typeid(Entity<T>));
    if (!slot) slot = std::make_shared<Entity<T>>(app.new_entity<T>(std::forward<F>(make)));
    return *std::static_pointer_cast<Entity<T>>(slot);
  }
  // Plain per-element state for custom elements, default-constructed on first use.
  template <class S>
  S& element_state(GlobalElementId global_id, std::string_view key) {
    auto& slot = keyed_slot(global_id, key, typeid(S));
    if (!slot) slot = std::make_shared<S>();
    return *std::static_pointer_cast<S>(slot);
  }

  // ---- element API (during a frame) ----
  LayoutId request_layout(const Style& style, std::span<const LayoutId> children);
  LayoutId request_measured_layout(const Style& style, layout::MeasureFn measure);
  const layout::Layout& layout_of(LayoutId id) const;
  // Lays out a detached subtree (list items, overlays, tooltips) in prepaint.
  void compute_layout(LayoutId root, layout::Size<layout::AvailableSpace> available);

  // Overlays: `child` (owned by a Deferred of this frame) is prepainted and painted after all normal
  // content, in ascending priority (ties in tree order), with `origin` as its parent's origin.
  void defer_draw(AnyElement* child, Point origin, int priority);
  // Called from the Deferred's paint: the dispatch node and text owners the child paints under.
  void defer_paint_context(AnyElement* child);

  // Tooltips: one builder per hitbox; shown after the pointer rested 500 ms on it.
  using TooltipBuilder = std::move_only_function<AnyView(Window&, App&)>;
  void set_tooltip(HitboxId hitbox, GlobalElementId owner, TooltipBuilder builder);
  bool is_tooltip_shown() const { return tooltip_.shown; }
  void hide_tooltip();

  GlobalElementId current_global_id() const { return id_stack_.empty() ? 0 : id_stack_.back(); }
  void push_id(const ElementId& id);
  void pop_id();
  void record_entity_use(EntityId id) { frame_entities_.insert(id); }
  void entity_changed(EntityId id);

  Point parent_origin() const { return origin_stack_.empty() ? Point{} : origin_stack_.back(); }
  void push_parent_origin(Point origin) { origin_stack_.push_back(origin); }
  void pop_parent_origin() { origin_stack_.pop_back(); }

  // Text style inherited down the tree.
  void push_text_style(const TextStyleRefinement& refinement);
  void pop_text_style();

  HitboxId insert_hitbox(Bounds bounds, bool block_mouse, GlobalElementId owner);
  bool is_hovered(HitboxId hitbox) const;               // against the hitboxes of this frame
  bool was_hovered(GlobalElementId owner) const;        // against the last completed frame
  bool is_pressed(GlobalElementId owner) const { return pressed_ && *pressed_ == owner; }
  void set_cursor(HitboxId hitbox, Cursor cursor);

  Bounds content_mask() const;
  void push_content_mask(Bounds bounds);
  void pop_content_mask();
  float opacity() const { return opacity_stack_.empty() ? 1.0f : opacity_stack_.back(); }
  void push_opacity(float a) { opacity_stack_.push_back(opacity() * a); }
  void pop_opacity() { opacity_stack_.pop_back(); }

  void paint_quad(const Quad& quad);
  void paint_shadows(Bounds bounds, Corners<float> radii, const std::vector<BoxShadow>& shadows);
  void paint_shaped_line(const ShapedLine& line, Point origin, float line_height, Rgba color, bool underline = false,
                         bool strikethrough = false);
  void paint_path(PathPaint path);
  void paint_image(ImagePaint image);
  void paint_svg(SvgPaint svg);

  // Listeners registered in paint order.
  using MouseDownListener = std::move_only_function<void(const MouseDownEvent&, Window&, App&)>;
  using MouseUpListener = std::move_only_function<void(const MouseUpEvent&, Window&, App&)>;
  using MouseMoveListener = std::move_only_function<void(const MouseMoveEvent&, Window&, App&)>;
  using WheelListener = std::move_only_function<void(const ScrollWheelEvent&, Window&, App&)>;
  using ClickListener = std::shared_ptr<std::move_only_function<void(const ClickEvent&, Window&, App&)>>;
  using KeyDownListener = std::move_only_function<void(const KeyDownEvent&, Window&, App&)>;
  using KeyUpListener = std::move_only_function<void(const KeyUpEvent&, Window&, App&)>;
  using ActionListener = std::move_only_function<void(const Action&, Window&, App&)>;
  using HoverListener = std::move_only_function<void(bool, Window&, App&)>;

  // hitbox 0 with Capture: anywhere in the window.
  void on_mouse_down(HitboxId hitbox, DispatchPhase phase, std::optional<MouseButton> button, MouseDownListener f);
  void on_mouse_up(HitboxId hitbox, DispatchPhase phase, std::optional<MouseButton> button, MouseUpListener f);
  void on_mouse_move(HitboxId hitbox, DispatchPhase phase, MouseMoveListener f);
  void on_scroll_wheel(HitboxId hitbox, DispatchPhase phase, WheelListener f);
  void on_mouse_down_out(HitboxId hitbox, MouseDownListener f);
  void on_click(HitboxId hitbox, GlobalElementId owner, std::vector<ClickListener> listeners);
  void on_hover(HitboxId hitbox, GlobalElementId owner, HoverListener f);

  // The dispatch tree (key contexts, focus, key and action listeners), built in paint.
  void begin_dispatch_node(std::optional<FocusId> focus, const KeyContext* context, bool tab_stop, HitboxId hitbox = 0);
  void end_dispatch_node();
  void on_key_down(DispatchPhase phase, KeyDownListener f);
  void on_key_up(DispatchPhase phase, KeyUpListener f);
  void on_action(std::type_index action, DispatchPhase phase, ActionListener f);

  // What tests ask about: stateful elements with their id path and the text they show.
  void record_element(GlobalElementId global_id, const ElementId& id, Bounds bounds);
  void begin_element_text(GlobalElementId global_id);
  void end_element_text(GlobalElementId global_id);
  void record_text(std::string shown);

  struct ElementRecord {
    GlobalElementId global_id;
    GlobalElementId parent;
    std::string id_text;   // last segment
    Bounds bounds;
    std::string shown_text;
  };
  const std::vector<ElementRecord>& element_records() const;
  std::vector<std::string> id_path(GlobalElementId global_id) const;

  App app() const { return App(*app_); }

 private:
  friend class FocusHandle;
  std::shared_ptr<void>& keyed_slot(GlobalElementId global_id, std::string_view key, std::type_index type);
  void hit_test_and_hover(App& app);
  bool dispatch_mouse_down(const MouseDownEvent& e, App& app);
  bool dispatch_mouse_up(const MouseUpEvent& e, App& app);
  bool dispatch_mouse_move(const MouseMoveEvent& e, App& app);
  bool dispatch_wheel(const ScrollWheelEvent& e, App& app);
  bool dispatch_key_down(const KeyDownEvent& e, App& app);
  bool dispatch_key_up(const KeyUpEvent& e, App& app);
  bool dispatch_keystroke(const KeyDownEvent& e, std::span<const Keystroke> sequence, App& app, bool allow_pending);
  bool dispatch_key_listeners(const KeyDownEvent& e, App& app);
  bool dispatch_action_on_path(const Action& action, App& app);
  std::vector<std::size_t> focus_path() const;   // dispatch node indices, root first
  std::vector<KeyContext> context_stack() const;
  void flush_pending_keystrokes(App& app);
  void set_focus(std::optional<FocusId> id, App& app);

  AppState* app_;
  WindowId id_;
  WindowOptions options_;
  std::unique_ptr<WindowHost> host_;
  AnyView root_;
  float rem_size_ = 16;
  bool dirty_ = true;
  bool drawing_ = false;
  bool removed_ = false;

  std::unique_ptr<detail::FrameState> frame_;        // being built
  std::unique_ptr<detail::FrameState> last_frame_;   // last completed
  std::unordered_set<EntityId> frame_entities_;
  std::unordered_set<EntityId> used_entities_;
  std::vector<GlobalElementId> id_stack_;
  std::vector<Point> origin_stack_;
  std::vector<TextStyle> text_style_stack_;
  std::vector<Bounds> mask_stack_;
  std::vector<float> opacity_stack_;
  std::vector<std::size_t> dispatch_stack_;
  std::vector<GlobalElementId> text_owner_stack_;
  std::vector<std::move_only_function<void(Window&, App&)>> after_frame_;
  std::optional<Bounds> autoscroll_ = std::nullopt;

  Point mouse_position_{-1, -1};
  bool mouse_inside_ = false;
  Modifiers modifiers_;
  std::unordered_set<GlobalElementId> hovered_;
  std::optional<GlobalElementId> pressed_ = std::nullopt;
  std::optional<MouseButton> pressed_button_ = std::nullopt;
  std::vector<HitboxId> click_candidates_;
  MouseDownEvent click_down_;
  Instant last_click_time_{};
  Point last_click_position_{};
  int click_count_ = 0;
  std::optional<FocusId> keyboard_click_target_ = std::nullopt;

  std::optional<FocusId> focused_ = std::nullopt;
  bool last_input_was_keyboard_ = false;
  std::vector<std::move_only_function<void(Window&, App&)>> focus_lost_;
  std::vector<Keystroke> pending_keystrokes_;
  std::uint64_t pending_timer_ = 0;
  std::function<bool(Window&, App&)> should_close_;   // std::function: move_only_function needs Window complete here

  bool propagation_stopped_ = false;
  bool default_prevented_ = false;
  bool action_declined_ = false;

  struct DeferredDraw {
    AnyElement* child;
    Point origin;
    int priority;
    std::vector<GlobalElementId> ids;
    std::size_t dispatch_parent = 0;
    std::vector<GlobalElementId> text_owners;
    std::vector<std::size_t> a11y_parents;
  };
  std::vector<std::size_t> a11y_stack_;
  bool a11y_selection_changed_ = false;
  std::vector<DeferredDraw> deferred_;
  void draw_deferred(App& app);
  // Draws a view over the frame at the top-left that `place` picks for its laid-out size; what it
  // draws takes no pointer.
  void draw_floating(const AnyView& view, App& app, const std::function<Point(Size)>& place);

  struct TooltipState {
    GlobalElementId owner = 0;   // the hovered element with a tooltip
    std::uint64_t timer = 0;
    bool shown = false;
    bool suppressed = false;     // hidden by a press, key or wheel until the pointer leaves
    Point origin;
    AnyView view;
  } tooltip_;
  void update_tooltip(const std::vector<HitboxId>& under, App& app);
  void draw_tooltip(App& app);
  std::uint64_t animation_timer_ = 0;
  std::optional<Bounds> ime_caret_;
  struct DragCandidate {
    std::type_index type;
    std::shared_ptr<const void> value;
    std::shared_ptr<DragPreview> make_preview;
    Point press;
    Bounds source;
  };
  std::optional<DragCandidate> drag_candidate_;
  bool drag_here() const;
  void drag_moved(App& app);
  bool drag_dropped(App& app);
  void draw_drag_preview(App& app);
  bool dispatch_file_drop(const FileDropEvent& e, App& app);
  bool had_input_handler_ = false;
  void update_input_method();
  void focus_changed(std::optional<FocusId> before, const detail::FrameState& before_frame, App& app);
  Subscription add_window_observer(unsigned char event, App& app, std::move_only_function<void(Window&, App&)> f);
  void window_event(unsigned char event);
  Subscription add_focus_observer(FocusId handle, unsigned char kind, App& app,
                                  std::move_only_function<void(std::optional<FocusId>, Window&, App&)> f);
};

// A window plus the type of its root view.
template <class V>
class WindowHandle {
 public:
  WindowHandle() = default;
  WindowHandle(std::weak_ptr<AppState> app, WindowId id) : app_(std::move(app)), id_(id) {}
  WindowId id() const { return id_; }
  Window* window(App& app) const;
  // f(V&, Window&, Context<V>&). Fails when the window is gone or its root is no longer a V.
  template <class F>
  auto update(App& app, F&& f) const -> std::expected<std::invoke_result_t<F, V&, Window&, Context<V>&>, Error>;

 private:
  std::weak_ptr<AppState> app_;
  WindowId id_ = 0;
};

namespace detail {
std::expected<Window*, Error> open_window_erased(App& app, const WindowOptions& options);
Window* find_window(App& app, WindowId id);
}  // namespace detail

template <class V>
Window* WindowHandle<V>::window(App& app) const {
  return detail::find_window(app, id_);
}

template <class V>
template <class F>
auto WindowHandle<V>::update(App& app, F&& f) const
    -> std::expected<std::invoke_result_t<F, V&, Window&, Context<V>&>, Error> {
  using R = std::invoke_result_t<F, V&, Window&, Context<V>&>;
  Window* window = detail::find_window(app, id_);
  if (!window) return std::unexpected(Error(Error::Kind::WindowGone, "the window is gone"));
  auto root = window->root().template downcast<V>();
  if (!root) return std::unexpected(Error(Error::Kind::WrongRootView, "the window's root view has another type"));
  if constexpr (std::is_void_v<R>) {
    root->update(app, [&](V& view, Context<V>& cx) { f(view, *window, cx); });
    return {};
  } else {
    return root->update(app, [&](V& view, Context<V>& cx) { return f(view, *window, cx); });
  }
}

// build(Window&, App&) -> Entity<V>: the root view. Opening is synchronous.
template <class Given, class F>
auto App::open_window(const WindowOptions& options, F&& build) {
  using V = std::conditional_t<std::is_void_v<Given>, typename std::invoke_result_t<F, Window&, App&>::value_type, Given>;
  std::expected<WindowHandle<V>, Error> result = std::unexpected(Error(Error::Kind::WindowRefused, ""));
  ScopeGuard scope(*this);
  auto window = detail::open_window_erased(*this, options);
  if (!window) {
    result = std::unexpected(window.error());
    return result;
  }
  Entity<V> root = build(**window, *this);
  (*window)->set_root(AnyView(root));
  result = WindowHandle<V>(weak_state(), (*window)->id());
  return result;
}

}  // namespace gui
