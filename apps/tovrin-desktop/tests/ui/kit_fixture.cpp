/*
 * Puts a test's build function on screen in an app window and offers helpers to drive and inspect
 * it. KitTest owns the app, open wraps the function in a Stage that calls it on each render, and
 * activate must run before input that depends on an active window. The helpers then send events or
 * read the last drawn scene.
 */
#include "kit_fixture.h"

#include <QApplication>
#include <QWidget>

namespace tovrin_desktop::ui::testing {

gui::AnyElement Stage::render(gui::Window& window, gui::Context<Stage>& cx) {
  return gui::div().id("stage").flex_col().size_full().p(gui::px(8)).child((*build)(window, cx)).into_any();
}

gui::AppOptions kit_options() {
  gui::AppOptions options;
  options.assets = std::make_shared<Assets>();
  return options;
}

KitTest::KitTest() : app_(std::make_unique<gui::test::TestApp>(kit_options())) {}

gui::test::TestWindow KitTest::open(Build build, gui::Size size) {
  // Shared, so the view keeps the function alive after open returns.
  auto shared = std::make_shared<Build>(std::move(build));
  // Shown and active, as the guarded buttons need an active window.
  gui::WindowOptions options;
  options.bounds.bounds = {{0, 0}, size};
  options.show = true;
  gui::App& app = app_->app();
  auto handle = app.open_window<Stage>(options, [&](gui::Window&, gui::App& a) {
    return a.new_entity<Stage>([&] { return Stage{shared}; });
  });
  gui::test::TestWindow window(app, handle->window(app));
  activate(window);
  return window;
}

void KitTest::activate(gui::test::TestWindow& window) {
  if (auto* widget = dynamic_cast<QWidget*>(window.window().host())) {
    widget->show();
    QApplication::setActiveWindow(widget);
  }
  // Activation arrives as Qt events, so they are delivered before the redraw; otherwise the frame
  // could still be drawn as inactive.
  QCoreApplication::processEvents();
  window.window().refresh();
  window.settle();
}

void KitTest::drag(gui::test::TestWindow& window, gui::Point from, gui::Point to) {
  // The pointer first moves to the start with no button held, so hover state is in place before
  // the press.
  window.window().dispatch(gui::MouseMoveEvent{from, std::nullopt, {}});
  window.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, from, {}, 1, false});
  window.window().dispatch(gui::MouseMoveEvent{to, gui::MouseButton::Left, {}});
  window.window().dispatch(gui::MouseUpEvent{gui::MouseButton::Left, to, {}, 1});
  window.settle();
}

std::string copied(KitTest& kit, gui::test::TestWindow& w) {
  // The marker tells a Cmd-C that copied nothing from one that copied earlier clipboard text.
  kit.app().app().write_to_clipboard(gui::ClipboardItem::text("(nothing)"));
  w.press("cmd-c");
  return kit.app().clipboard_text().value_or("");
}

std::optional<gui::Rgba> fill_at(const gui::test::TestWindow& w, gui::Bounds bounds) {
  std::optional<gui::Rgba> found;
  for (const gui::Primitive& p : w.scene().primitives()) {
    // Bounds must match exactly, and the last matching quad wins as later primitives are drawn
    // over earlier ones.
    if (const auto* quad = std::get_if<gui::Quad>(&p.kind); quad && quad->bounds == bounds) found = quad->background;
  }
  return found;
}

}  // namespace tovrin_desktop::ui::testing
