#include "ui/motion.h"

#include "ui/icons.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/image.h"

#include <algorithm>
#include <chrono>
#include <numbers>

namespace tovrin_desktop::ui {

namespace {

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

float fraction(gui::Instant now, gui::Instant since, std::chrono::milliseconds period) {
  const auto elapsed = std::max(now - since, gui::Instant::duration::zero());
  return static_cast<float>(std::chrono::duration<double>(elapsed).count() /
                            std::chrono::duration<double>(period).count());
}

}  // namespace

float Hover::blend(gui::Instant now) const {
  const float done = std::min(1.0f, fraction(now, since, hover_fade));
  const float target = hovered ? 1.0f : 0.0f;
  return from + (target - from) * done;
}

void Hover::set(bool on, gui::Instant now) {
  if (on == hovered) return;
  // Leaving within the fade restarts from the far end.
  from = on ? 0.0f : 1.0f;
  hovered = on;
  since = now;
}

gui::Entity<Hover> hover_state(const gui::ElementId& id, gui::Window& window, gui::App& app) {
  return window.use_keyed_state<Hover>(id, "hover", app, [] { return Hover{}; });
}

gui::Rgba hover_color(const gui::ElementId& id, gui::Rgba normal, gui::Rgba hovered, gui::Window& window,
                      gui::App& app) {
  const Hover& hover = hover_state(id, window, app).read(app);
  const gui::Instant now = app.now();
  if (app.reduce_motion()) return hover.hovered ? hovered : normal;
  if (!hover.settled(now)) next_frame(id, "hover-frame", window, app);
  const float t = hover.blend(now);
  return {normal.r + (hovered.r - normal.r) * t, normal.g + (hovered.g - normal.g) * t,
          normal.b + (hovered.b - normal.b) * t, normal.a + (hovered.a - normal.a) * t};
}

namespace {

struct Started {
  gui::Instant at{};
  bool set = false;
};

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
  icon.with_transform(gui::rotate((turn - static_cast<float>(static_cast<int>(turn))) * 2 * std::numbers::pi_v<float>));
  next_frame(id, "spin-frame", window, app);
  return icon.into_any();
}

gui::AnyElement rippling(const gui::ElementId& id, gui::AnyElement element, gui::Rgba color, float size,
                         gui::Window& window, gui::App& app) {
  gui::Div box = gui::div();
  box.relative_().flex().items_center().justify_center().size(gui::rem(size / 16)).flex_none();
  if (!app.reduce_motion()) {
    // Two rings, half a period apart, each growing from the element's size and fading out.
    const float phase = fraction(app.now(), started_at(id, "ripple", window, app), std::chrono::milliseconds(1600));
    for (int ring = 0; ring < 2; ++ring) {
      float p = phase + ring * 0.5f;
      p -= static_cast<float>(static_cast<int>(p));
      const float across = size * (0.5f + 0.5f * p);
      box.child(gui::div()
                    .absolute()
                    .left(gui::rem((size - across) / 32))
                    .top(gui::rem((size - across) / 32))
                    .size(gui::rem(across / 16))
                    .rounded(gui::px(9999))
                    .bg(color.with_alpha(color.a * (1 - p) * 0.5f)));
    }
    next_frame(id, "ripple-frame", window, app);
  }
  box.child(std::move(element));
  return box.into_any();
}

}  // namespace tovrin_desktop::ui
