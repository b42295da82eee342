#pragma once

// The deliberate-press guard's memory for one button: where and under which key it was last drawn,
// since when it has stood there, and the press that qualified.

#include "tovrin-gui/executor.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/shared_string.h"

#include <chrono>
#include <optional>

namespace tovrin_desktop::ui {

// How long a guarded button must stand still before a pointer press counts.
inline constexpr auto deliberate_wait = std::chrono::milliseconds(500);

struct Press {
  struct Drawn {
    gui::SharedString key;
    float x = 0, y = 0;
    gui::Instant since{};
  };
  std::optional<Drawn> drawn = std::nullopt;
  std::optional<gui::Instant> armed = std::nullopt;

  // Every paint: an inactive window forgets; a move beyond 1.5 px or a new key restarts the wait.
  void paint(const gui::SharedString& key, bool window_active, float x, float y, gui::Instant now);
  // A left press over the button.
  void mouse_down(const gui::MouseDownEvent& event, gui::Instant now);
  // Whether a click counts; consumes the armed press.
  [[nodiscard]] bool take_click(const gui::ClickEvent& event, gui::Instant now);
};

}  // namespace tovrin_desktop::ui
