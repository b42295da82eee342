#pragma once

// div(): the flex container every layout is made of. With .id() it is stateful: listeners, hover and
// active styles, scrolling and keyed state follow the id across frames.

#include "tovrin-gui/a11y.h"
#include "tovrin-gui/drag.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/style.h"
#include "tovrin-gui/window.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <typeindex>
#include <vector>

namespace gui {

class ScrollHandle;

// Builder methods return Div&: chain them on div(), or keep a builder as `Div d = div();` and chain on d.
// child() and into_any() take what they are given (builders are moved from).
class Div : public Element, public Styled<Div> {
 public:
  Div();
  Div(Div&&) noexcept;
  Div& operator=(Div&&) noexcept;
  ~Div() override;
  // A frame makes and drops thousands of boxes, each larger than the allocator's per-thread cache
  // takes: their storage is recycled per thread instead.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  StyleOptions& refinement() { return base_; }

  Div& id(ElementId id) {
    id_ = std::move(id);
    return *this;
  }
  template <class C>
  Div& child(C&& c) {
    push_child(into_any_element(std::forward<C>(c)));
    return *this;
  }
  template <class C>
  Div& child(std::optional<C>&& c) {
    if (c) push_child(into_any_element(std::move(*c)));
    return *this;
  }
  template <class C>
  Div& child(std::optional<C>& c) {
    if (c) push_child(into_any_element(std::move(*c)));
    return *this;
  }
  template <class R>
    requires std::ranges::range<R>
  Div& children(R&& range) {
    if constexpr (std::ranges::sized_range<R>) {
      const std::size_t need = children_.size() + static_cast<std::size_t>(std::ranges::size(range));
      if (need > children_.capacity()) children_.reserve(std::max(need, 2 * children_.capacity()));
    }
    for (auto&& c : range) children_.push_back(into_any_element(std::move(c)));
    return *this;
  }

  // State refinements, each f(StyleRefinement) -> StyleRefinement, called at once.
  template <class F>
  Div& hover(F&& f) {
    hover_ = std::make_unique<StyleOptions>(f(StyleRefinement{}).values);
    return *this;
  }
  template <class F>
  Div& active(F&& f) {
    active_ = std::make_unique<StyleOptions>(f(StyleRefinement{}).values);
    return *this;
  }
  template <class F>
  Div& focus(F&& f) {
    focus_style_ = std::make_unique<StyleOptions>(f(StyleRefinement{}).values);
    return *this;
  }
  template <class F>
  Div& focus_visible(F&& f) {
    focus_visible_style_ = std::make_unique<StyleOptions>(f(StyleRefinement{}).values);
    return *this;
  }

  // Mouse (bubble, over the hitbox).
  Div& on_mouse_down(MouseButton button, Window::MouseDownListener f);
  Div& on_mouse_up(MouseButton button, Window::MouseUpListener f);
  Div& on_mouse_move(Window::MouseMoveListener f);
  Div& on_scroll_wheel(Window::WheelListener f);
  // Capture: anywhere in the window / outside the hitbox.
  Div& capture_any_mouse_down(Window::MouseDownListener f);
  Div& capture_any_mouse_up(Window::MouseUpListener f);
  Div& on_mouse_down_out(Window::MouseDownListener f);
  Div& capture_any_mouse_move(Window::MouseMoveListener f);
  Div& capture_scroll_wheel(Window::WheelListener f);
  // builder(Window&, App&) -> AnyView, called once when the pointer has rested 500 ms on the element.
  Div& tooltip(Window::TooltipBuilder builder) {
    tooltip_ = std::make_unique<Window::TooltipBuilder>(std::move(builder));
    return *this;
  }
  template <class F>
  Div& on_click(F&& f) {
    clicks_.push_back(std::make_shared<std::move_only_function<void(const ClickEvent&, Window&, App&)>>(std::forward<F>(f)));
    return *this;
  }
  Div& on_hover(Window::HoverListener f);
  Div& on_after_layout(std::move_only_function<void(Bounds, Window&, App&)> f);
  Div& block_mouse() {
    block_mouse_ = true;
    return *this;
  }

  // Drag and drop. make_preview(const T&, Point grab_offset, Window&, App&) -> AnyView.
  template <class T, class F>
  Div& on_drag(T value, F make_preview) {
    return on_drag_erased(typeid(T), std::make_shared<const T>(std::move(value)),
                          [f = std::move(make_preview)](const void* v, Point grab, Window& w, App& app) mutable {
                            return AnyView(f(*static_cast<const T*>(v), grab, w, app));
                          });
  }
  // While a drag carrying T is over the element.
  template <class T, class F>
  Div& drag_over(F&& f) {
    drag_over_style_ = std::make_unique<StyleOptions>(f(StyleRefinement{}).values);
    drag_over_type_ = typeid(T);
    return *this;
  }
  // f(const DragMoveEvent<T>&, Window&, App&), only while the pointer is inside.
  template <class T, class F>
  Div& on_drag_move(F f) {
    return on_drag_target_erased(typeid(T), false,
                                 [f = std::move(f)](const void* v, Point p, Bounds b, Window& w, App& app) mutable {
                                   f(DragMoveEvent<T>{p, b, *static_cast<const T*>(v)}, w, app);
                                 });
  }
  // f(const T&, Window&, App&); bubbles from the innermost target unless one stops propagation.
  template <class T, class F>
  Div& on_drop(F f) {
    return on_drag_target_erased(typeid(T), true,
                                 [f = std::move(f)](const void* v, Point, Bounds, Window& w, App& app) mutable {
                                   f(*static_cast<const T*>(v), w, app);
                                 });
  }
  Div& on_drag_erased(std::type_index type, std::shared_ptr<const void> value, Window::DragPreview make_preview);
  Div& on_drag_target_erased(std::type_index type, bool drop, Window::DragTargetListener f);

  // Accessibility: a role or a label puts the element in the accessibility tree.
  Div& role(Role r);
  Div& aria_label(std::string text);
  Div& aria_value(std::string text);
  Div& aria_description(std::string text);
  Div& aria_placeholder(std::string text);
  Div& aria_keyshortcuts(std::string text);
  Div& aria_expanded(bool on);
  Div& aria_toggled(bool on);
  Div& aria_selected(bool on);
  Div& aria_disabled(bool on = true);
  Div& aria_modal(bool on = true);
  Div& aria_has_popup(bool on = true);
  Div& aria_position_in_set(std::size_t n);
  Div& aria_size_of_set(std::size_t n);
  Div& aria_level(std::size_t n);
  Div& aria_active_descendant();
  // The text selection of an input, between positions of its text-run nodes.
  Div& aria_text_selection(A11yTextSelection selection);
  Div& a11y_synthetic_children(std::move_only_function<void(A11yBuilder&)> f);

  // Keys and actions (along the focus path).
  Div& key_context(std::string_view context);
  Div& track_focus(const FocusHandle& handle);
  Div& on_key_down(Window::KeyDownListener f);
  Div& capture_key_down(Window::KeyDownListener f);
  Div& on_key_up(Window::KeyUpListener f);
  // f(const A&, Window&, App&).
  template <class A, class F>
  Div& on_action(F&& f) {
    return on_action_erased(typeid(A), DispatchPhase::Bubble,
                            [f = std::forward<F>(f)](const Action& a, Window& w, App& app) mutable {
                              f(static_cast<const A&>(a), w, app);
                            });
  }
  template <class A, class F>
  Div& capture_action(F&& f) {
    return on_action_erased(typeid(A), DispatchPhase::Capture,
                            [f = std::forward<F>(f)](const Action& a, Window& w, App& app) mutable {
                              f(static_cast<const A&>(a), w, app);
                            });
  }
  Div& on_action_erased(std::type_index type, DispatchPhase phase, Window::ActionListener f);

  // Scrolling: children move by the handle's offset; wheel events scroll while hovered.
  Div& track_scroll(const ScrollHandle& handle);

  AnyElement into_any() { return AnyElement(std::make_unique<Div>(std::move(*this))); }

  // Element:
  std::optional<ElementId> id() const override { return id_; }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 private:
  struct Listeners;
  bool is_interactive() const;
  // Most boxes hold a handful of children: room for a few at the first saves the growth steps.
  void push_child(AnyElement child) {
    if (children_.capacity() == 0) children_.reserve(4);
    children_.push_back(std::move(child));
  }
  void paint_scroll_thumb(Window& window, App& app);

  std::optional<ElementId> id_ = std::nullopt;
  StyleOptions base_;
  std::unique_ptr<StyleOptions> hover_, active_, focus_style_, focus_visible_style_;
  std::vector<AnyElement> children_;
  std::vector<Window::ClickListener> clicks_;
  std::unique_ptr<Listeners> listeners_;
  std::optional<KeyContext> key_context_ = std::nullopt;
  FocusHandle focus_handle_;
  std::shared_ptr<void> scroll_;   // ScrollHandle state
  bool block_mouse_ = false;
  std::unique_ptr<Window::TooltipBuilder> tooltip_;
  std::unique_ptr<StyleOptions> drag_over_style_;
  std::unique_ptr<A11yProperties> a11y_;
  std::unique_ptr<std::move_only_function<void(A11yBuilder&)>> a11y_children_;
  A11yProperties& a11y();
  std::optional<std::type_index> drag_over_type_ = std::nullopt;

  // Per frame.
  Style style_;
  GlobalElementId global_id_ = 0;
  HitboxId hitbox_ = 0;
  Point scroll_offset_;
  Bounds content_bounds_;
  Bounds thumb_;
  HitboxId thumb_hitbox_ = 0;
};

Div div();

}  // namespace gui
