/*
 * Checks the main window's placement and the split of its content into a centre and two sides.
 * Made-up displays and saved window states go through `window_bounds`, `restore` and
 * `main_window_options`, so no real screen is needed. `Frame::layout` is tested apart, with window
 * sizes, text sizes and optional dragged widths.
 */
#include "frame.h"

#include "startup.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovrin_desktop::frame {
namespace {

using gui::Bounds;
using gui::Display;
using session_state::WindowMode;
using session_state::WindowState;

// The menu bar is cut from the top, so the visible area starts lower and is shorter by the same
// amount.
Display display(float x, float y, float width, float height, float menu_bar = 25) {
  return Display{.id = 0, .bounds = {{x, y}, {width, height}}, .visible_bounds = {{x, y + menu_bar}, {width, height - menu_bar}}};
}

Displays one(float width, float height) {
  return Displays{.all = {display(0, 0, width, height)}, .primary = display(0, 0, width, height)};
}

WindowState saved(float x, float y, float width, float height, WindowMode mode = WindowMode::Windowed) {
  return WindowState{.x = x, .y = y, .width = width, .height = height, .mode = mode};
}

// The window is centred in the visible area: on 2560 x 1440 that is 1415 high from y = 25, so y =
// 25 + (1415 - 900) / 2 = 282.5. On the laptop the size is 90% of 1280 by 85% of 800.
TEST(WindowBounds, FirstStartTakesTheDefaultSizeCentred) {
  const struct {
    const char* name;
    Displays displays;
    Bounds expected;
  } cases[] = {
      {"LargeDisplay", one(2560, 1440), {{560, 282.5f}, {1440, 900}}},
      {"LaptopDisplay", one(1280, 800), {{64, 72.5f}, {1152, 680}}},
      {"TinyDisplayIsCutToTheVisibleArea", one(800, 400), {{20, 25}, {760, 375}}},
      {"NoDisplay", Displays{}, {{0, 0}, {1440, 900}}},
      {"SecondDisplayIsPrimary",
       Displays{.all = {display(0, 0, 1280, 800), display(1280, 0, 2560, 1440)}, .primary = display(1280, 0, 2560, 1440)},
       {{1840, 282.5f}, {1440, 900}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(window_bounds(std::nullopt, c.displays), c.expected);
  }
  // The default size keeps the 420 minimum height; only `window_bounds` cuts it to the 375 that
  // are visible.
  EXPECT_EQ(default_size(one(800, 400)), (gui::Size{760, 420}));
}

// Bounds that overlap a display are pushed inside it: 2000 + 1200 passes 2560, so x becomes 1360.
// Bounds that overlap none are centred on the primary display's full area, (2560 - 1200) / 2 = 680
// and (1440 - 800) / 2 = 320, without the menu bar offset used for the first start. Sizes are
// raised to 760 x 420 and cut to the display. Infinite or NaN values, or no displays, give
// nothing.
TEST(WindowBounds, RestoreFitsTheSavedBoundsToTodaysDisplays) {
  const Displays two{.all = {display(0, 0, 2560, 1440), display(2560, 0, 1920, 1080)}, .primary = display(0, 0, 2560, 1440)};
  const Displays primary_only = one(2560, 1440);
  constexpr float infinite = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    WindowState state;
    Displays displays;
    std::optional<Bounds> expected;
  } cases[] = {
      {"Unchanged", saved(100, 50, 1200, 800), two, Bounds{{100, 50}, {1200, 800}}},
      {"OnTheSecondDisplay", saved(3000, 100, 1200, 800), two, Bounds{{3000, 100}, {1200, 800}}},
      {"SecondDisplayUnplugged", saved(3000, 100, 1200, 800), primary_only, Bounds{{680, 320}, {1200, 800}}},
      {"UnpluggedAndTooLarge", saved(3000, 100, 3000, 2000), primary_only, Bounds{{0, 0}, {2560, 1440}}},
      {"HangingOverTheRightEdge", saved(2000, 100, 1200, 800), primary_only, Bounds{{1360, 100}, {1200, 800}}},
      {"OriginOutsideButOverlapping", saved(-300, 100, 1200, 800), primary_only, Bounds{{0, 100}, {1200, 800}}},
      {"TooSmallIsRaised", saved(10, 10, 100, 100), primary_only, Bounds{{10, 10}, {760, 420}}},
      {"TouchingAnEdgeIsNoOverlap", saved(-1200, 0, 1200, 800), primary_only, Bounds{{680, 320}, {1200, 800}}},
      {"InfiniteWidth", saved(0, 0, infinite, 800), primary_only, std::nullopt},
      {"NotANumber", saved(std::numeric_limits<float>::quiet_NaN(), 0, 800, 800), primary_only, std::nullopt},
      {"NoDisplay", saved(0, 0, 800, 600), Displays{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.state.restore(c.displays), c.expected);
  }
  // Saved bounds that cannot be used give the default ones.
  EXPECT_EQ(window_bounds(saved(0, 0, infinite, 800), primary_only), window_bounds(std::nullopt, primary_only));
}

// The saved mode is fullscreen, yet the options ask for maximized. The saved bounds are still
// passed along with that state.
TEST(WindowBounds, TheWindowAlwaysOpensMaximized) {
  session_state::SessionState state;
  state.window = saved(100, 50, 1200, 800, WindowMode::Fullscreen);
  const gui::WindowOptions options = startup::main_window_options(state, one(2560, 1440));
  EXPECT_EQ(options.title, "Tovrin");
  EXPECT_EQ(options.bounds.state, gui::WindowState::Maximized);
  EXPECT_EQ(options.bounds.bounds, (Bounds{{100, 50}, {1200, 800}}));
  EXPECT_EQ(options.min_size, (gui::Size{760, 420}));
  EXPECT_EQ(options.titlebar, gui::Titlebar::Transparent);
  EXPECT_EQ(options.traffic_light_position, (gui::Point{12, 9}));
}

// Sizes are scaled to a 16-pixel rem, so 1400 at rem 20 counts as 1120. At 1400 each side is
// capped at 456, which cuts the dragged 500; at 800 the cap is 264, which cuts 300 but leaves 200,
// so it is no lower limit. NaN has to be caught explicitly, as ordinary comparisons with it are
// false.
TEST(FrameLayout, CountsInReferencePixelsAndCapsTheSides) {
  const struct {
    const char* name;
    float width;
    float rem;
    std::optional<Widths> widths;
    float expected_width;
    std::pair<float, float> sides;
  } cases[] = {
      {"NoWidths", 1400, 16, std::nullopt, 1400, {264, 264}},
      {"DraggedWidths", 1400, 16, Widths{400, 500}, 1400, {400, 456}},
      {"LargerText", 1400, 20, std::nullopt, 1120, {264, 264}},
      {"NarrowWindowKeepsTheMinimumCap", 800, 16, Widths{300, 200}, 800, {264, 200}},
      {"NotANumberBecomesTheCap", 1400, 16, Widths{std::numeric_limits<float>::quiet_NaN(), 300}, 1400, {456, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null pointer stands for sides that were never dragged and gives 264 each. Otherwise the
    // pointer refers to the table row, which outlives the call.
    const Frame frame = Frame::layout({c.width, 900}, c.rem, c.widths ? &*c.widths : nullptr);
    EXPECT_EQ(frame.size.width, c.expected_width);
    EXPECT_EQ(frame.size.height, 900 * 16 / c.rem);
    EXPECT_EQ(frame.sides, c.sides);
    EXPECT_TRUE(frame.side_panel_allowed);
  }
}

}  // namespace
}  // namespace tovrin_desktop::frame
