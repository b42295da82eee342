#pragma once

// A test app with the kit's assets and a view made of whatever a test builds each frame.

#include "ui/icons.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/testing/test_app.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tovrin_desktop::ui::testing {

using Build = std::function<gui::AnyElement(gui::Window&, gui::App&)>;

// The root view: renders `build` into a full-size column each frame.
struct Stage {
  std::shared_ptr<Build> build;
  gui::AnyElement render(gui::Window& window, gui::Context<Stage>& cx);
};

gui::AppOptions kit_options();

class KitTest {
 public:
  KitTest();
  gui::test::TestApp& app() { return *app_; }
  // Opens a window drawing `build` every frame.
  gui::test::TestWindow open(Build build, gui::Size size = {480, 360});
  void advance(std::chrono::milliseconds d) { app_->advance_clock(d); }
  // Shows and activates a test window, as guarded buttons need an active window.
  static void activate(gui::test::TestWindow& window);
  // Presses the left button at `from`, moves to `to` and releases there, then draws.
  static void drag(gui::test::TestWindow& window, gui::Point from, gui::Point to);

 private:
  std::unique_ptr<gui::test::TestApp> app_;
};

// What Cmd-C puts on the clipboard now; the clipboard is first set to "(nothing)".
std::string copied(KitTest& kit, gui::test::TestWindow& w);

// The background of the box drawn exactly over `bounds` in the last frame.
std::optional<gui::Rgba> fill_at(const gui::test::TestWindow& w, gui::Bounds bounds);

}  // namespace tovrin_desktop::ui::testing
