/*
 * Animates by building a new child element on each layout from the eased progress. Layout must
 * come first, since prepaint and paint work on the child it made.
 */
#include "tovrin-gui/animation.h"

#include "tovrin-gui/window.h"

#include <algorithm>
#include <cmath>

namespace gui {

float linear(float t) { return t; }
// The halves meet at t = 0.5, where both formulas give 0.5.
float ease_in_out(float t) { return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2; }
float ease_out(float t) { return 1 - (1 - t) * (1 - t); }

namespace detail {

namespace {
struct AnimationStart {
  std::optional<Instant> start;
};
}  // namespace

LayoutId AnimationElementBase::request_layout(Window& window, App& app) {
  auto& state = window.element_state<AnimationStart>(window.current_global_id(), "animation");
  const Instant now = app.now();
  if (!state.start) state.start = now;
  const auto total = std::chrono::duration<float>(animation_.duration).count();
  const float elapsed = std::chrono::duration<float>(now - *state.start).count();
  // A zero duration counts as finished, which avoids dividing by zero.
  float t = total <= 0 ? 1 : elapsed / total;
  bool running = true;
  if (animation_.repeat) {
    // Keeps the fraction of the current round: 2.25 durations gives 0.25.
    t = t - std::floor(t);
  } else if (t >= 1) {
    t = 1;
    running = false;
  }
  if (running) window.request_animation_frame();
  child_ = make(animation_.easing ? animation_.easing(t) : t);
  return child_.request_layout(window, app);
}

void AnimationElementBase::prepaint(Bounds, Window& window, App& app) {
  const auto& l = window.layout_of(child_.layout_id());
  // This element returned the child's layout id as its own, so the shared box's origin is taken
  // off here.
  window.push_parent_origin(window.parent_origin() - Point{l.origin.x, l.origin.y});
  child_.prepaint(window, app);
  window.pop_parent_origin();
}

void AnimationElementBase::paint(Bounds, Window& window, App& app) { child_.paint(window, app); }

}  // namespace detail

}  // namespace gui
