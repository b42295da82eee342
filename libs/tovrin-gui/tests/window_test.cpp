/*
 * Drives whole windows from input to redrawn content. In the first test a click goes through a
 * listener that changes the root view and notifies it, and the new text is then read back from the
 * window. In the second, keystrokes become actions: one is handled by the focused view, the other
 * by the application. That test depends on order, as the view has to hold the focus and be drawn
 * before a key is pressed.
 */
#include "tovrin-gui/action.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

struct Counter {
  int clicks = 0;
  AnyElement render(Window&, Context<Counter>& cx) {
    return div()
        .id("root")
        .flex_col()
        .size_full()
        .p(px(10))
        .gap(px(4))
        .child(div()
                   .id("button")
                   .h(px(30))
                   .w(px(120))
                   .bg(rgb(0x3355FF))
                   .rounded(px(6))
                   .on_click(cx.listener([](Counter& self, const ClickEvent&, Window&, Context<Counter>& cx) {
                     ++self.clicks;
                     // Asks for a new render. Without it the count would change but the text on
                     // the button would stay the same.
                     cx.notify();
                   }))
                   .child(text("clicked " + std::to_string(clicks))))
        .into_any();
  }
};

TEST(Window, ClickUpdatesTheRootAndRedraws) {
  test::TestApp cx;
  auto win = cx.open_window({400, 300}, [](Window&, App& app) { return app.new_entity<Counter>(); });
  // The root's padding of 10 puts the button at (10, 10), and its own fixed size gives 120 by 30.
  EXPECT_EQ(win.bounds("button"), (Bounds{{10, 10}, {120, 30}}));
  EXPECT_EQ(win.text("button"), "clicked 0");
  win.click("button");
  EXPECT_EQ(win.root<Counter>().clicks, 1);
  EXPECT_EQ(win.text("button"), "clicked 1");
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

namespace test_window {
GUI_UNIT_ACTIONS(test_window, Bump, Quit)
}

// The key context and the tracked focus sit on the same element, so a binding limited to
// "TestKeyed" applies while that element is focused.
struct Keyed {
  FocusHandle focus;
  int bumps = 0;
  AnyElement render(Window&, Context<Keyed>& cx) {
    return div()
        .id("keyed")
        .key_context("TestKeyed")
        .track_focus(focus)
        .size_full()
        .on_action<test_window::Bump>(cx.listener(
            [](Keyed& self, const test_window::Bump&, Window&, Context<Keyed>& cx) {
              ++self.bumps;
              cx.notify();
            }))
        .child(text("bumps " + std::to_string(bumps)))
        .into_any();
  }
};

TEST(Window, KeyBindingReachesTheFocusedViewAndTheApplication) {
  test::TestApp cx;
  int quits = 0;
  // The first binding works only inside its key context. The second names none and is handled at
  // application level.
  cx.app().bind_keys({KeyBinding::make("cmd-b", test_window::Bump{}, "TestKeyed").value(),
                      KeyBinding::make("cmd-q", test_window::Quit{}).value()});
  cx.app().on_action<test_window::Quit>([&](const test_window::Quit&, App&) { ++quits; });
  auto win = cx.open_window({200, 100}, [](Window& w, App& app) {
    return app.new_entity<Keyed>([&](Context<Keyed>& cx) {
      Keyed k{cx.focus_handle()};
      // Focus is taken while the view is being built, so the first draw already has a focused
      // element.
      k.focus.focus(w);
      return k;
    });
  });
  win.draw();
  win.press("cmd-b");
  EXPECT_EQ(win.root<Keyed>().bumps, 1);
  EXPECT_EQ(win.text("keyed"), "bumps 1");
  win.press("cmd-q");
  EXPECT_EQ(quits, 1);
  // The application's handler has run and the focus is still on the view.
  EXPECT_EQ(win.focused_id(), "keyed");
}

}  // namespace
}  // namespace gui
