// What the application shell does at start-up, through the layer: bindings in order, an application
// handler deferred to the end of the update, the main window with a root view around a content view.
#include "tovrin-gui/action.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/platform.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace gui {
namespace {

namespace text_input {
GUI_UNIT_ACTIONS(text_input, Home, End)
}
namespace tovrin {
// An action spelled out by hand. It carries no data, so from_json ignores its argument and two
// values are always equal.
struct Quit : ActionBase<Quit> {
  static constexpr std::string_view name = "tovrin::Quit";
  static std::expected<Quit, std::string> from_json(const nlohmann::json&) { return Quit{}; }
  bool operator==(const Quit&) const { return true; }
};
}  // namespace tovrin

// The content view. Its key context is the one the "home" and "cmd-left" bindings name, so they
// apply while this element holds the focus.
struct Input {
  FocusHandle focus;
  std::vector<std::string> log;
  AnyElement render(Window&, Context<Input>& cx) {
    return div()
        .id("text-input")
        .key_context("TovrinTextInput")
        .track_focus(focus)
        .h(px(24))
        .on_action<text_input::Home>(cx.listener([](Input& self, const text_input::Home&, Window&, Context<Input>&) {
          self.log.push_back("home");
        }))
        .child(text("텍스트 입력"))
        .into_any();
  }
};

struct Tovrin {
  AnyView content;   // the root adds nothing around its content
  AnyElement render(Window&, Context<Tovrin>&) { return content.into_element(); }
};

TEST(Shell, OpensTheMainWindowAndDispatchesItsBindings) {
  test::TestApp cx;
  App& app = cx.app();
  ActionRegistry::global().add<text_input::Home, text_input::End, tovrin::Quit>();
  // value() throws when a binding could not be made, so a mistyped keystroke stops the test here.
  app.bind_keys({KeyBinding::make("home", text_input::Home{}, "TovrinTextInput").value(),
                 KeyBinding::make("cmd-left", text_input::Home{}, "TovrinTextInput").value()});
  std::vector<std::string> log;
  app.on_action<tovrin::Quit>([&](const tovrin::Quit&, App& a) {
    log.push_back("quit requested");
    // Deferred work waits for the running update to end, so this entry comes after "quit
    // requested" even though it is queued from inside the handler.
    a.defer([&](App&) { log.push_back("quit ran"); });
  });
  app.bind_keys({KeyBinding::make("cmd-q", tovrin::Quit{}).value()});
  // A second bind_keys adds to the first: two bindings plus one, with the newest at the back.
  EXPECT_EQ(app.key_bindings().size(), 3u);
  EXPECT_EQ(app.key_bindings().back().keystrokes_text(), "cmd-q");

  const Bounds windowed = app.centered_bounds({1440, 900});
  // The half pixel in y shows that centring does not round to whole pixels.
  EXPECT_EQ(windowed, (Bounds{{240, 102.5f}, {1440, 900}}));
  WindowOptions options{.title = "Tovrin",
                        .bounds = {WindowState::Maximized, windowed},
                        .min_size = {760, 420},
                        .titlebar = Titlebar::Transparent,
                        .traffic_light_position = Point{12, 9}};
  // Filled in while the window is being built and kept outside, because the window's handle only
  // leads to the root view and not to its content.
  std::optional<Entity<Input>> input;
  auto handle = app.open_window<Tovrin>(options, [&](Window& window, App& a) {
    input = a.new_entity<Input>([&](Context<Input>& icx) {
      Input i{icx.focus_handle(), {}};
      i.focus.set_tab_stop(true);
      // Focus is requested before the root view exists. The draw below is what gives the focused
      // element its id and its key context.
      i.focus.focus(window);
      return i;
    });
    return a.new_entity<Tovrin>([&] { return Tovrin{AnyView(*input)}; });
  });
  ASSERT_TRUE(handle.has_value()) << handle.error().message();
  Window* window = handle->window(app);
  ASSERT_NE(window, nullptr);
  // The window was opened through App and not through TestApp, so it is wrapped by hand to be
  // drawn and typed into.
  test::TestWindow win(app, window);
  win.draw();
  EXPECT_EQ(win.focused_id(), "text-input");
  EXPECT_EQ(win.text("text-input"), "텍스트 입력");
  win.press("home");
  win.press("cmd-left");
  EXPECT_EQ(input->read(app).log, (std::vector<std::string>{"home", "home"}));
  win.press("cmd-q");
  // Both entries are there as soon as press returns, so the deferred part has run by then as well.
  EXPECT_EQ(log, (std::vector<std::string>{"quit requested", "quit ran"}));

  // The delayed maximize: the window is looked up and its root type checked.
  auto zoomed = handle->update(app, [](Tovrin&, Window& w, Context<Tovrin>&) { return w.id(); });
  ASSERT_TRUE(zoomed.has_value());
  EXPECT_EQ(*zoomed, window->id());
  // The right window id with the wrong root type: Input is the content, while the root is Tovrin.
  // The update is refused with an error and its function is not run on the wrong view.
  WindowHandle<Input> wrong(app.weak_state(), window->id());
  auto refused = wrong.update(app, [](Input&, Window&, Context<Input>&) {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), Error::Kind::WrongRootView);

  // Closing the last window quits.
  window->remove();
  cx.run_until_parked();
  EXPECT_TRUE(app.windows().empty());
  EXPECT_TRUE(cx.quit_requested());
  // The handle may outlive its window and reports WindowGone, whereas the raw window pointer must
  // not be used after the removal.
  auto gone = handle->update(app, [](Tovrin&, Window&, Context<Tovrin>&) {});
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().kind(), Error::Kind::WindowGone);
  // A window refused once the app is quitting carries its cause.
  auto refused_open = app.open_window({}, [](Window&, App& a) { return a.new_entity<Tovrin>(); });   // V deduced
  ASSERT_FALSE(refused_open.has_value());
  EXPECT_EQ(refused_open.error().message(), "could not open a window: the application is quitting");
}

TEST(Shell, CentredBoundsFitTheVisibleArea) {
  test::TestApp cx;
  cx.set_displays({Display{1, {{0, 0}, {800, 400}}, {{0, 25}, {800, 375}}}});
  // Across, (800 - 760) / 2 = 20. Down, 420 does not fit into the visible 375, so the height is
  // cut to 375 and the top stays at 25, where the visible area starts.
  EXPECT_EQ(cx.app().centered_bounds({760, 420}), (Bounds{{20, 25}, {760, 375}}));
  cx.set_displays({});
  // With no display there is nothing to centre in or to fit: the size is kept and the origin is
  // zero.
  EXPECT_EQ(cx.app().centered_bounds({1440, 900}), (Bounds{{0, 0}, {1440, 900}}));
  EXPECT_FALSE(cx.app().primary_display().has_value());
}

TEST(Shell, KeystrokeInterceptorsRunFirst) {
  test::TestApp cx;
  int reached = 0;
  cx.app().bind_keys({KeyBinding::make("cmd-q", tovrin::Quit{}).value()});
  cx.app().on_action<tovrin::Quit>([&](const tovrin::Quit&, App&) { ++reached; });
  auto win = cx.open_window({100, 100}, [](Window&, App& app) {
    return app.new_entity<Input>([](Context<Input>& icx) { return Input{icx.focus_handle(), {}}; });
  });
  {
    // Returning true swallows the keystroke before any binding sees it. The interceptor lasts as
    // long as the returned object, so the end of this block removes it.
    auto intercept = cx.app().intercept_keystrokes([](const Keystroke& k, Window&, App&) { return k.key == "q"; });
    win.press("cmd-q");
    EXPECT_EQ(reached, 0);
  }
  win.press("cmd-q");
  // One and not two: the intercepted press was dropped, not kept for later.
  EXPECT_EQ(reached, 1);
}

}  // namespace
}  // namespace gui
