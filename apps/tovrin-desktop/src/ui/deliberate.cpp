/*
 * Decides whether a click on a guarded button counts. paint records where the button stands and
 * since when, mouse_down copies that start time into armed once the wait is over, and take_click
 * compares the two. A move between press and release therefore voids the click.
 */
#include "ui/deliberate.h"

#include <cmath>

namespace tovrin_desktop::ui {

namespace {

bool stood_long_enough(const std::optional<Press::Drawn>& drawn, gui::Instant now) {
  return drawn && now >= drawn->since && now - drawn->since >= deliberate_wait;
}

}  // namespace

void Press::paint(const gui::SharedString& key, bool window_active, float x, float y, gui::Instant now) {
  if (!window_active) {
    drawn.reset();
    return;
  }
  // A NaN coordinate fails both comparisons and so counts as moved.
  if (drawn && drawn->key == key && std::fabs(x - drawn->x) <= 1.5f && std::fabs(y - drawn->y) <= 1.5f) return;
  // Small moves keep the old position, so drift adds up: 1 px twice makes 2 px and restarts the
  // wait.
  drawn = Drawn{key, x, y, now};
}

void Press::mouse_down(const gui::MouseDownEvent& event, gui::Instant now) {
  if (stood_long_enough(drawn, now) && event.click_count < 2 && !event.first_mouse) {
    armed = drawn->since;
  } else {
    armed.reset();
  }
}

bool Press::take_click(const gui::ClickEvent& event, gui::Instant now) {
  const std::optional<gui::Instant> taken = std::exchange(armed, std::nullopt);
  // Keyboard clicks need no wait, yet they still clear an armed press.
  if (event.is_keyboard()) return true;
  if (event.kind == gui::ClickEvent::Kind::Pointer) {
    return drawn && taken && *taken == drawn->since && event.click_count() < 2;
  }
  return event.click_count() < 2 && stood_long_enough(drawn, now);
}

}  // namespace tovrin_desktop::ui
