#pragma once

// The terminal's colours: how a cell's `Color` becomes a colour on screen.

#include "tovrin-terminal/terminal.h"

#include <cstdint>

namespace tovrin_terminal {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

// Default: `default_color`. Indices 0-15: the terminal's own sixteen colours (the same in every
// theme); 16-231: the 6×6×6 cube; 232-255: the grey ramp; RGB as given.
[[nodiscard]] Rgb resolve(const Color& color, Rgb default_color);

}  // namespace tovrin_terminal
