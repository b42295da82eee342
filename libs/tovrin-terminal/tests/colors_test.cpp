/*
 * Checks that resolve turns a Color of each kind into the right Rgb: a default colour becomes the
 * foreground passed in, an indexed one its palette value, and a direct one keeps its own
 * components.
 */
#include "tovrin-terminal/colors.h"

#include <gtest/gtest.h>

namespace tovrin_terminal {
namespace {

Color indexed(std::uint8_t index) { return Color{.kind = Color::Kind::Indexed, .index = index}; }

TEST(Colors, ResolveFollowsTheTable) {
  const Rgb foreground{0xd7, 0xda, 0xe0};
  // Indexes 16 to 231 form a 6x6x6 cube: 110 - 16 = 94 = 2*36 + 3*6 + 4, so steps 2, 3, 4 give
  // 135, 175, 215.
  const struct {
    const char* name;
    Color color;
    Rgb rgb;
  } cases[] = {
      {"Default", Color{}, foreground},
      {"Black", indexed(0), {0x16, 0x20, 0x2a}},
      {"Red", indexed(1), {0xfc, 0x6a, 0x66}},
      {"BrightWhite", indexed(15), {0xf5, 0xf8, 0xfc}},
      {"CubeFirst", indexed(16), {0, 0, 0}},
      {"CubeRed", indexed(196), {0xff, 0, 0}},
      {"CubeMixed", indexed(110), {135, 175, 215}},
      {"CubeLast", indexed(231), {255, 255, 255}},
      {"GreyFirst", indexed(232), {8, 8, 8}},
      {"GreyMiddle", indexed(244), {0x80, 0x80, 0x80}},
      {"GreyLast", indexed(255), {238, 238, 238}},
      {"Rgb", Color{.kind = Color::Kind::Rgb, .red = 1, .green = 2, .blue = 3}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolve(c.color, foreground), c.rgb);
  }
}

}  // namespace
}  // namespace tovrin_terminal
