#pragma once

// Input events, keystrokes and modifiers.
//
// Modifier flags keep the macOS meaning key texts are written in, and map Qt's flags the same way on
// every platform: Qt's ControlModifier is `platform` ("cmd"; Command on macOS, Control on Linux), Qt's
// MetaModifier is `control` ("ctrl"; Control on macOS, Super on Linux).

#include "tovrin-gui/geometry.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gui {

struct Modifiers {
  bool control = false;   // "ctrl"
  bool alt = false;       // "alt" / "option"
  bool shift = false;     // "shift"
  bool platform = false;  // "cmd"
  bool function = false;  // "fn"
  bool any() const { return control || alt || shift || platform || function; }
  bool operator==(const Modifiers&) const = default;
};

struct Keystroke {
  Modifiers modifiers;
  std::string key;                       // "a", "enter", "left", ",", "f5"
  std::optional<std::string> key_char = std::nullopt;   // what a typed key would insert

  // One keystroke ("cmd-shift-left"). Fails on an unknown modifier or key, and on an empty key.
  [[nodiscard]] static std::expected<Keystroke, std::string> parse(std::string_view text);
  // Keystrokes separated by one space ("ctrl-x ctrl-s"); an empty text gives none.
  [[nodiscard]] static std::expected<std::vector<Keystroke>, std::string> parse_sequence(std::string_view text);
  bool matches(const Keystroke& other) const { return modifiers == other.modifiers && key == other.key; }
  std::string text() const;  // "cmd-shift-left", modifiers in a fixed order
};

enum class MouseButton : unsigned char { Left, Right, Middle, Back, Forward };

struct MouseDownEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
  bool first_mouse = false;
};
struct MouseUpEvent {
  MouseButton button = MouseButton::Left;
  Point position;
  Modifiers modifiers;
  int click_count = 1;
};
struct MouseMoveEvent {
  Point position;
  std::optional<MouseButton> pressed_button = std::nullopt;
  Modifiers modifiers;
};
struct ScrollDelta {
  enum class Unit : unsigned char { Pixels, Lines } unit = Unit::Pixels;
  Point delta;   // positive y pulls the content down, as Qt
  Point pixels(float line_height) const {
    return unit == Unit::Pixels ? delta : Point{delta.x * line_height, delta.y * line_height};
  }
};
struct ScrollWheelEvent {
  Point position;
  ScrollDelta delta;
  Modifiers modifiers;
};
struct KeyDownEvent {
  Keystroke keystroke;
  bool is_held = false;
};
struct KeyUpEvent {
  Keystroke keystroke;
};
struct ClickEvent {
  enum class Kind : unsigned char { Pointer, Keyboard } kind = Kind::Pointer;
  MouseDownEvent down;
  MouseUpEvent up;
  int click_count() const { return up.click_count; }
  Modifiers modifiers() const { return up.modifiers; }
  bool is_keyboard() const { return kind == Kind::Keyboard; }
};

// What the window host hands to Window::dispatch after translating the platform's events.
struct MouseExitEvent {};
// Files dragged in from another application.
struct FileDropEvent {
  enum class Phase : unsigned char { Entered, Moved, Submit, Exited } phase = Phase::Entered;
  Point position;
  std::vector<std::filesystem::path> paths = {};   // Entered only
};
using PlatformInput = std::variant<MouseDownEvent, MouseUpEvent, MouseMoveEvent, ScrollWheelEvent, KeyDownEvent,
                                   KeyUpEvent, MouseExitEvent, FileDropEvent>;

enum class Cursor : unsigned char { Arrow, PointingHand, IBeam, ResizeLeftRight, ResizeUpDown, Crosshair, OperationNotAllowed, Grab, Grabbing };

}  // namespace gui
