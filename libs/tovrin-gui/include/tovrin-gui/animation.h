#pragma once

// with_animation(element, id, Animation, f(element, progress) -> element): progress runs from 0 to 1
// over the duration, from an instant kept in keyed state under `id`, read from App::now(); a frame is
// requested while it runs (frames are capped at 60 a second). The reduce-motion flag is the kit's to
// read: App::reduce_motion().

#include "tovrin-gui/element.h"
#include "tovrin-gui/executor.h"

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace gui {

using Easing = float (*)(float);
float linear(float t);
float ease_in_out(float t);
float ease_out(float t);

struct Animation {
  Duration duration{};
  bool repeat = false;
  Easing easing = linear;
};

namespace detail {

class AnimationElementBase : public Element {
 public:
  AnimationElementBase(ElementId id, Animation animation) : id_(std::move(id)), animation_(animation) {}
  std::optional<ElementId> id() const override { return id_; }
  LayoutId request_layout(Window& window, App& app) override;
  void prepaint(Bounds bounds, Window& window, App& app) override;
  void paint(Bounds bounds, Window& window, App& app) override;

 protected:
  virtual AnyElement make(float progress) = 0;
  ElementId id_;
  Animation animation_;
  AnyElement child_;
};

template <class E, class F>
class AnimationElement final : public AnimationElementBase {
 public:
  AnimationElement(E element, ElementId id, Animation animation, F f)
      : AnimationElementBase(std::move(id), animation), element_(std::move(element)), f_(std::move(f)) {}

 private:
  AnyElement make(float progress) override { return into_any_element(f_(std::move(*element_), progress)); }
  std::optional<E> element_;
  F f_;
};

}  // namespace detail

// Takes the element as child() does: a builder is moved from.
template <class E, class F>
AnyElement with_animation(E&& element, ElementId id, Animation animation, F f) {
  using D = std::remove_cvref_t<E>;
  return AnyElement(std::make_unique<detail::AnimationElement<D, F>>(D(std::move(element)), std::move(id), animation,
                                                                     std::move(f)));
}

}  // namespace gui
