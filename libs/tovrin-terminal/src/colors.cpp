/*
 * Turns a cell's colour into RGB without keeping state: a table serves the low indices, arithmetic
 * the rest.
 */
#include "tovrin-terminal/colors.h"

#include <array>

namespace tovrin_terminal {

namespace {

// Position is the colour index, so reordering entries changes what children see.
constexpr std::array<Rgb, 16> named = {{
    {0x16, 0x20, 0x2a}, {0xfc, 0x6a, 0x66}, {0x10, 0xab, 0x7d}, {0xfb, 0xbf, 0x24},
    {0x6a, 0x9a, 0xeb}, {0xc0, 0x8b, 0xea}, {0x62, 0xc6, 0xd3}, {0xc6, 0xcd, 0xd6},
    {0x62, 0x74, 0x88}, {0xf2, 0x8f, 0x9b}, {0x8c, 0xe0, 0xad}, {0xfa, 0xd1, 0x8b},
    {0x92, 0xb8, 0xfe}, {0xd8, 0xb0, 0xfa}, {0x9f, 0xe7, 0xec}, {0xf5, 0xf8, 0xfc},
}};

constexpr std::array<std::uint8_t, 6> cube_levels = {0, 95, 135, 175, 215, 255};

}  // namespace

Rgb resolve(const Color& color, Rgb default_color) {
  switch (color.kind) {
    case Color::Kind::Default: return default_color;
    case Color::Kind::Rgb: return Rgb{color.red, color.green, color.blue};
    case Color::Kind::Indexed: break;
  }
  const int index = color.index;
  if (index < 16) return named[static_cast<std::size_t>(index)];
  if (index < 232) {
    // Base-6 digits, red most significant: index 208 gives n = 192, digits 5, 2, 0, hence 255,
    // 135, 0.
    const int n = index - 16;
    return Rgb{cube_levels[static_cast<std::size_t>(n / 36)], cube_levels[static_cast<std::size_t>((n / 6) % 6)],
               cube_levels[static_cast<std::size_t>(n % 6)]};
  }
  // Runs from 8 at 232 to 238 at 255, so the narrowing cast loses nothing.
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
  return Rgb{grey, grey, grey};
}

}  // namespace tovrin_terminal
