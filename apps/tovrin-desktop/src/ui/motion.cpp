/*
 * Computes animation values from the app clock on each draw and requests another frame while there
 * is more to show. Start times and hover changes live in window state keyed by element id, so they
 * survive elements being rebuilt every frame. Spinner and ripple run from their first draw without
 * end, while a hover colour stops asking for frames once its fade has settled. With reduce motion
 * on, each drawing function returns its still form before any frame is requested.
 */
#include "ui/motion.h"

#include "ui/icons.h"
#include "ui/style.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/image.h"

#include <algorithm>
#include <chrono>
#include <numbers>

namespace tovrin_desktop::ui {

namespace {

// Kept per element id and key, so two animations on one element do not suppress each other's
// frames.
struct LastFrame {
  gui::Instant at{};
  bool seen = false;
};

// Asks for the next frame of a running animation. A frame drawn at the same instant as the last one
// asks for no other: the clock has stopped (a test's clock), and the animation would only repeat itself.
void next_frame(const gui::ElementId& id, std::string_view key, gui::Window& window, gui::App& app) {
  auto& last = window.element_state<LastFrame>(gui::child_global_id(window.current_global_id(), id), key);
  const gui::Instant now = app.now();
  if (last.seen && last.at == now) return;
  last = {now, true};
  window.request_animation_frame();
}

// Periods elapsed since `since`, not capped at 1: blend caps it, while spinner and ripple drop the
// whole part. A `now` before `since` counts as zero.
float fraction(gui::Instant now, gui::Instant since, std::chrono::milliseconds period) {
  const auto elapsed = std::max(now - since, gui::Instant::duration::zero());
  return static_cast<float>(std::chrono::duration<double>(elapsed).count() /
                            std::chrono::duration<double>(period).count());
}

}  // namespace

// 60 ms after a change done is 60 / 150 = 0.4, giving 0.4 when entering and 0.6 when leaving.
// Without any change yet, the colour is already at its end.
float Hover::blend(gui::Instant now) const {
  const float done = since ? std::min(1.0f, fraction(now, *since, hover_fade)) : 1.0f;
  return hovered ? done : 1 - done;
}

void Hover::set(bool on, gui::Instant now) {
  // Repeated reports of the same state must not restart the fade.
  if (on == hovered) return;
  hovered = on;
  since = now;
}

bool Hover::settled(gui::Instant now) const { return !since || now - *since >= hover_fade; }

gui::Entity<Hover> hover_state(const gui::ElementId& id, gui::Window& window, gui::App& app) {
  return window.use_keyed_state<Hover>(id, "hover", app, [] { return Hover{}; });
}

gui::Rgba hover_color(const gui::ElementId& id, gui::Rgba normal, gui::Rgba hovered, gui::Window& window,
                      gui::App& app) {
  const Hover& hover = hover_state(id, window, app).read(app);
  // One instant serves both the settled test and the blend, so the last requested frame draws the
  // end colour.
  const gui::Instant now = app.now();
  if (app.reduce_motion()) return hover.hovered ? hovered : normal;
  if (!hover.settled(now)) next_frame(id, "hover-frame", window, app);
  const float t = hover.blend(now);
  return mix(normal, hovered, t);
}

namespace {

struct Started {
  gui::Instant at{};
  bool set = false;
};

// The first call for an id and key stores the current time and later calls return it, so an
// animation begins at phase zero when first drawn.
gui::Instant started_at(const gui::ElementId& id, std::string_view key, gui::Window& window, gui::App& app) {
  auto state = window.use_keyed_state<Started>(id, key, app, [] { return Started{}; });
  if (!state.read(app).set) {
    state.update(app, [&](Started& s, gui::Context<Started>&) { s = {app.now(), true}; });
  }
  return state.read(app).at;
}

}  // namespace

gui::AnyElement spinner(const gui::ElementId& id, float size, gui::Rgba color, gui::Window& window, gui::App& app) {
  auto icon = gui::svg(gui::SharedString(icon_path(Icon::Spinner)));
  icon.size(gui::rem(size / 16)).flex_none().text_color(color);
  if (app.reduce_motion()) return icon.into_any();
  const float turn = fraction(app.now(), started_at(id, "spin", window, app), std::chrono::milliseconds(850));
  // Only the part of a turn matters: after 2125 ms turn is 2.5, which leaves 0.5 and rotates by
  // pi.
  icon.with_transform(gui::rotate((turn - static_cast<float>(static_cast<int>(turn))) * 2 * std::numbers::pi_v<float>));
  next_frame(id, "spin-frame", window, app);
  return icon.into_any();
}

RippleRing ripple_ring(float phase, float size) {
  const float scale = 1 + 1.5f * (1 - (1 - phase) * (1 - phase));
  return {-(scale - 1) * size / 2, scale * size, 0.5f * (1 - phase)};
}

gui::AnyElement rippling(const gui::ElementId& id, gui::AnyElement element, gui::Rgba color, float size,
                         gui::Window& window, gui::App& app) {
  gui::Div box = gui::div();
  box.relative_().flex().items_center().justify_center().size(gui::rem(size / 16)).flex_none();
  // The box has the same size either way, so switching reduce motion does not move the layout.
  if (!app.reduce_motion()) {
    const float progress = fraction(app.now(), started_at(id, "ripple", window, app), ripple_period);
    gui::Div layer = gui::div();
    layer.absolute().top(gui::px(0)).left(gui::px(0)).size_full();
    // Half a period apart: at 1350 ms progress is 0.75, and the rings are at phases 0.75 and 0.25.
    for (const float offset : {0.0f, 0.5f}) {
      float phase = progress + offset;
      phase -= static_cast<float>(static_cast<int>(phase));
      const RippleRing ring = ripple_ring(phase, size);
      layer.child(gui::div()
                      .absolute()
                      .top(gui::rem(ring.inset / 16))
                      .left(gui::rem(ring.inset / 16))
                      .size(gui::rem(ring.across / 16))
                      .rounded(gui::px(9999))
                      .bg(color.with_alpha(color.a * ring.alpha)));
    }
    // Added before the element so that the rings are painted behind it.
    box.child(std::move(layer));
    next_frame(id, "ripple-frame", window, app);
  }
  box.child(std::move(element));
  return box.into_any();
}

}  // namespace tovrin_desktop::ui
