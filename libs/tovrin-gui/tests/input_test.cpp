// Input phases, focus order and observers, tooltips, overlays and animations.
#include "tovrin-gui/action.h"
#include "tovrin-gui/animation.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/overlay.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/window.h"

#include "support/scripted.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gui {
namespace {

using namespace std::chrono_literals;

using testing_support::Scripted;
using testing_support::open;


namespace input_test {
GUI_UNIT_ACTIONS(input_test, Go)
}

// ---- phases ----

TEST(Phases, CaptureRunsRootFirstThenBubbleAndStopEndsBoth) {
  test::TestApp cx;
  std::vector<std::string> log;
  std::string stop_at;
  FocusHandle inner = cx.app().focus_handle();
  // The listener named by stop_at still logs itself, so a stopped walk ends with that name. The
  // comparison must come before the move, which empties the string.
  auto note = [&](std::string what, Window& w) {
    if (what == stop_at) w.stop_propagation();
    log.push_back(std::move(what));
  };
  auto win = open(cx, {300, 200}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("outer")
        .size_full()
        .capture_any_mouse_down([&](const MouseDownEvent&, Window& w, App&) { note("mouse capture outer", w); })
        .on_mouse_down(MouseButton::Left, [&](const MouseDownEvent&, Window& w, App&) { note("mouse bubble outer", w); })
        .capture_key_down([&](const KeyDownEvent&, Window& w, App&) { note("key capture outer", w); })
        .on_key_down([&](const KeyDownEvent&, Window& w, App&) { note("key bubble outer", w); })
        .child(div()
                   .id("inner")
                   .track_focus(inner)
                   .size(px(50))
                   .capture_any_mouse_down([&](const MouseDownEvent&, Window& w, App&) { note("mouse capture inner", w); })
                   .on_mouse_down(MouseButton::Left,
                                  [&](const MouseDownEvent&, Window& w, App&) { note("mouse bubble inner", w); })
                   .capture_key_down([&](const KeyDownEvent&, Window& w, App&) { note("key capture inner", w); })
                   .on_key_down([&](const KeyDownEvent&, Window& w, App&) { note("key bubble inner", w); }))
        .into_any();
  });
  // This click also gives inner the focus, which the key press after it needs: the key walk
  // follows the path from the root to the focused element.
  win.click("inner");
  win.press("x");
  EXPECT_EQ(log, (std::vector<std::string>{"mouse capture outer", "mouse capture inner", "mouse bubble inner",
                                           "mouse bubble outer", "key capture outer", "key capture inner",
                                           "key bubble inner", "key bubble outer"}));
  const struct {
    const char* stop_at;
    // An empty list means that this kind of event is not stopped and the full walk of four entries
    // is expected; it does not mean an empty log.
    std::vector<std::string> mouse, key;
  } cases[] = {
      {"mouse capture outer", {"mouse capture outer"}, {}},
      {"mouse bubble inner", {"mouse capture outer", "mouse capture inner", "mouse bubble inner"}, {}},
      {"key capture outer", {}, {"key capture outer"}},
      {"key bubble inner", {}, {"key capture outer", "key capture inner", "key bubble inner"}},
  };
  for (const auto& c : cases) {
    stop_at = c.stop_at;
    log.clear();
    // Inner keeps the focus from the first click, so the key walk below starts from the same path
    // even in the cases where the press is stopped early.
    win.click("inner");
    std::vector<std::string> want = c.mouse.empty() ? std::vector<std::string>{"mouse capture outer", "mouse capture inner",
                                                                              "mouse bubble inner", "mouse bubble outer"}
                                                    : c.mouse;
    EXPECT_EQ(log, want) << c.stop_at;
    log.clear();
    win.press("x");
    // A stop made during the mouse event must not carry over to the key event, so the cases that
    // stop the mouse expect the complete key walk.
    want = c.key.empty() ? std::vector<std::string>{"key capture outer", "key capture inner", "key bubble inner",
                                                    "key bubble outer"}
                         : c.key;
    EXPECT_EQ(log, want) << c.stop_at;
  }
}

// Up, move and wheel listeners follow the same phases as down; a capture-any listener hears the
// whole window, a bubble listener only what is over it, an outside listener only what misses it,
// and a stop in any of them ends the rest. Clicks are a phase of their own.
TEST(Phases, UpMoveWheelAndOutsideListenersShareThePhases) {
  test::TestApp cx;
  std::vector<std::string> log;
  std::string stop_at;
  // Builds a listener for any event type, as its first parameter is generic. The name is captured
  // by value because it has to outlive this call, while log and stop_at are captured by reference
  // so that each case can change them after the tree is built.
  auto note = [&](std::string what) {
    return [&log, &stop_at, what](const auto&, Window& w, App&) {
      if (what == stop_at) w.stop_propagation();
      log.push_back(what);
    };
  };
  auto win = open(cx, {300, 200}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("outer")
        .size_full()
        .capture_any_mouse_down(note("down capture outer"))
        .on_mouse_down(MouseButton::Left, note("down bubble outer"))
        .capture_any_mouse_up(note("up capture outer"))
        .on_mouse_up(MouseButton::Left, note("up bubble outer"))
        .capture_any_mouse_move(note("move capture outer"))
        .on_mouse_move(note("move bubble outer"))
        .capture_scroll_wheel(note("wheel capture outer"))
        .on_scroll_wheel(note("wheel bubble outer"))
        .child(div()
                   .id("inner")
                   .size(px(50))
                   .on_mouse_down_out(note("down outside inner"))
                   .capture_any_mouse_up(note("up capture inner"))
                   .on_mouse_up(MouseButton::Left, note("up bubble inner"))
                   .capture_any_mouse_move(note("move capture inner"))
                   .on_mouse_move(note("move bubble inner"))
                   .capture_scroll_wheel(note("wheel capture inner"))
                   .on_scroll_wheel(note("wheel bubble inner"))
                   .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("click inner"); }))
        .into_any();
  });
  // The first point is the centre of the 50 px inner element, the second lies over outer alone.
  const Point in{25, 25}, out{150, 100};
  // The press and release are sent apart. A release by itself logs no click, so "click inner" is
  // expected just in the case that sends both.
  const MouseDownEvent down_in{MouseButton::Left, in, {}, 1, false};
  const MouseUpEvent up_in{MouseButton::Left, in, {}, 1};
  const ScrollWheelEvent wheel_in{in, {ScrollDelta::Unit::Pixels, {0, -10}}, {}};
  const struct {
    const char* what;
    // Sent in order within one case. The stop applies to the event it is made in: with the release
    // stopped in its capture step, the click that the pair forms still reaches inner.
    std::vector<PlatformInput> events;
    const char* stop_at;
    // Inner's capture-any listeners are expected even for points outside it and for the right
    // button, while its bubble listeners need the pointer over it and the left button. The outside
    // listener comes between capture and bubble, so stopping there silences outer's bubble
    // listener.
    std::vector<std::string> log;
  } cases[] = {
      {"up over inner", {up_in}, "", {"up capture outer", "up capture inner", "up bubble inner", "up bubble outer"}},
      {"up outside inner", {MouseUpEvent{MouseButton::Left, out, {}, 1}}, "",
       {"up capture outer", "up capture inner", "up bubble outer"}},
      {"right up: only capture-any", {MouseUpEvent{MouseButton::Right, in, {}, 1}}, "",
       {"up capture outer", "up capture inner"}},
      {"up stopped in capture", {up_in}, "up capture inner", {"up capture outer", "up capture inner"}},
      {"a stopped up still clicks", {down_in, up_in}, "up capture outer",
       {"down capture outer", "down bubble outer", "up capture outer", "click inner"}},
      {"move over inner stopped in bubble", {MouseMoveEvent{in, std::nullopt, {}}}, "move bubble inner",
       {"move capture outer", "move capture inner", "move bubble inner"}},
      {"move outside inner", {MouseMoveEvent{out, std::nullopt, {}}}, "",
       {"move capture outer", "move capture inner", "move bubble outer"}},
      {"wheel over inner", {wheel_in}, "",
       {"wheel capture outer", "wheel capture inner", "wheel bubble inner", "wheel bubble outer"}},
      {"wheel stopped in capture", {wheel_in}, "wheel capture outer", {"wheel capture outer"}},
      {"down outside inner", {MouseDownEvent{MouseButton::Left, out, {}, 1, false}}, "",
       {"down capture outer", "down outside inner", "down bubble outer"}},
      {"down outside inner stopped there", {MouseDownEvent{MouseButton::Left, out, {}, 1, false}},
       "down outside inner", {"down capture outer", "down outside inner"}},
  };
  for (const auto& c : cases) {
    stop_at = c.stop_at;
    for (const PlatformInput& e : c.events) win.window().dispatch(e);
    EXPECT_EQ(log, c.log) << c.what;
    // The log is shared by the cases and has to be empty before the next one starts.
    log.clear();
  }
}

TEST(Phases, PreventDefaultKeepsFocusAndFirstMouseIsPassedOn) {
  test::TestApp cx;
  FocusHandle a = cx.app().focus_handle(), b = cx.app().focus_handle();
  std::vector<bool> first_mouse;
  std::vector<int> counts;
  auto win = open(cx, {300, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .size_full()
        .flex_row()
        .child(div().id("a").track_focus(a).size(px(40)).on_mouse_down(MouseButton::Left,
                                                                       [&](const MouseDownEvent& e, Window&, App&) {
                                                                         // Records what the listener is given, so the test
                                                                         // can compare it with what was put into the events.
                                                                         first_mouse.push_back(e.first_mouse);
                                                                         counts.push_back(e.click_count);
                                                                       }))
        .child(div().id("b").track_focus(b).size(px(40)).on_mouse_down(
            MouseButton::Left, [&](const MouseDownEvent&, Window& w, App&) { w.prevent_default(); }))
        .into_any();
  });
  win.click("a");
  EXPECT_EQ(win.focused_id(), "a");
  win.click("b");   // the press is default-prevented: the focus stays
  EXPECT_EQ(win.focused_id(), "a");
  const Point p = win.bounds("a").center();
  // The hand-made presses all carry a click count of 1, so the 2 in the result comes from the
  // window's own counting. This press starts at 1 again because the one before it was on b.
  win.window().dispatch(MouseDownEvent{MouseButton::Left, p, {}, 1, true});
  win.window().dispatch(MouseUpEvent{MouseButton::Left, p, {}, 1});
  // Same spot and no time passed on the test clock, so this counts as the second click.
  win.window().dispatch(MouseDownEvent{MouseButton::Left, p, {}, 1, false});
  win.window().dispatch(MouseUpEvent{MouseButton::Left, p, {}, 1});
  // 600 ms is longer than the gap allowed between clicks of one series, so the press after it is
  // expected to count as 1 again.
  cx.advance_clock(600ms);
  win.window().dispatch(MouseDownEvent{MouseButton::Left, p, {}, 1, false});
  EXPECT_EQ(first_mouse, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 1}));   // counted by the layer: a pause starts again
}

TEST(Phases, ActionCaptureStopsBeforeTheFocusedHandler) {
  test::TestApp cx;
  std::vector<std::string> log;
  bool capture_takes = false;
  FocusHandle inner = cx.app().focus_handle();
  // No context is given, so the binding applies wherever the focus is.
  cx.app().bind_keys({KeyBinding::make("cmd-g", input_test::Go{}).value()});
  auto win = open(cx, {200, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("outer")
        .key_context("Outer")
        .size_full()
        .capture_action<input_test::Go>([&](const input_test::Go&, Window& w, App&) {
          log.push_back("capture");
          // Without this call the action counts as handled in the capture step and inner is not
          // asked. The second press takes that path.
          if (!capture_takes) w.propagate();
        })
        .child(div().id("inner").track_focus(inner).size(px(20)).on_action<input_test::Go>(
            [&](const input_test::Go&, Window&, App&) { log.push_back("inner"); }))
        .into_any();
  });
  inner.focus(win.window());
  win.settle();
  win.press("cmd-g");
  capture_takes = true;
  win.press("cmd-g");
  // The log is not cleared between the presses: the first gives "capture" and "inner", the second
  // just "capture".
  EXPECT_EQ(log, (std::vector<std::string>{"capture", "inner", "capture"}));
}

// ---- focus ----

TEST(Focus, TabOrderFocusVisibleAndObservers) {
  test::TestApp cx;
  FocusHandle group = cx.app().focus_handle();
  // The handles are kept outside the render lambda, so that each frame ties the same handle to the
  // same element and the focus survives a redraw.
  std::vector<FocusHandle> stops;
  for (int i = 0; i < 3; ++i) {
    stops.push_back(cx.app().focus_handle());
    stops.back().set_tab_stop(true);
  }
  // Not marked as a tab stop: it can take the focus from a press, but stepping passes over it
  // although it sits between stop-1 and stop-2 in the tree.
  FocusHandle not_a_stop = cx.app().focus_handle();
  auto win = open(cx, {400, 100}, [&](Window&, Context<Scripted>&) {
    Div row = div();
    row.id("root").size_full().flex_row();
    Div inside = div();
    inside.id("group").track_focus(group).flex_row();
    for (int i = 0; i < 2; ++i) {
      inside.child(div()
                       .id(ElementId("stop", i))
                       .track_focus(stops[i])
                       .size(px(30))
                       .focus_visible([](StyleRefinement s) { return std::move(s).bg(rgb(0xFF0000)); }));
    }
    row.child(std::move(inside));
    row.child(div().id("plain").track_focus(not_a_stop).size(px(30)));
    row.child(div().id(ElementId("stop", 2)).track_focus(stops[2]).size(px(30)));
    return row.into_any();
  });
  std::vector<std::string> log;
  // The group's handle covers what is inside it: the listener hears the focus enter from outside,
  // not move between the two stops within. The subscriptions are held in locals for the length of
  // the test.
  Subscription in = win.window().on_focus_in(group, cx, [&](Window&, App&) { log.push_back("in"); });
  Subscription out = win.window().on_focus_out(group, cx, [&](const FocusOutEvent& e, Window&, App&) {
    // The event names the element that lost the focus, not the group. Just stop-1 gets its own
    // text, so a plain "out" in the log means that another element was left.
    log.push_back(e.blurred == stops[1].id() ? "out from stop-1" : "out");
  });
  Subscription blur = win.window().on_blur(stops[0], cx, [&](Window&, App&) { log.push_back("blur stop-0"); });
  // Looks for the quad with the element's bounds and compares its colour. An element without such
  // a quad counts as not red.
  auto red = [&](const char* id) {
    for (const auto& p : win.scene().primitives()) {
      if (auto* q = std::get_if<Quad>(&p.kind); q && q->bounds == win.bounds(id)) return q->background == rgb(0xFF0000);
    }
    return false;
  };

  std::vector<std::string> order;
  // Four steps over three stops, so that the last one has to wrap.
  for (int i = 0; i < 4; ++i) {
    win.window().focus_next();   // nothing focused: the first stop; then document order, wrapping
    win.settle();
    order.push_back(win.focused_id());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"stop-0", "stop-1", "stop-2", "stop-0"}));
  win.window().focus_prev();
  win.settle();
  EXPECT_EQ(win.focused_id(), "stop-2");   // previous wraps backwards
  // In order: entering at stop-0, moving to stop-1 inside the group, leaving for stop-2, wrapping
  // back into stop-0, and stepping back out to stop-2. On that last step the group's "out" is
  // reported before the blur of stop-0.
  EXPECT_EQ(log, (std::vector<std::string>{"in", "blur stop-0", "out from stop-1", "in", "out", "blur stop-0"}));

  log.clear();
  // The key press does not move the focus here. The two steps back lead from stop-2 over stop-1 to
  // stop-0, so the group is entered once.
  win.press("tab");        // the last input is the keyboard: focus-visible applies
  win.window().focus_prev();
  win.window().focus_prev();
  win.settle();
  EXPECT_EQ(win.focused_id(), "stop-0");
  EXPECT_EQ(log, std::vector<std::string>{"in"});
  log.clear();
  EXPECT_TRUE(red("stop-0"));
  win.click("stop-1");     // a press focuses without the focus-visible style
  EXPECT_EQ(win.focused_id(), "stop-1");
  EXPECT_FALSE(red("stop-1"));
  // Stop-1 is in the same group as stop-0, so the move gives a blur but neither an "in" nor an
  // "out".
  EXPECT_EQ(log, std::vector<std::string>{"blur stop-0"});
  win.click("plain");      // focusable but no tab stop
  EXPECT_EQ(win.focused_id(), "plain");
  // The log still holds the earlier blur, so just its last entry is compared.
  EXPECT_EQ(log.back(), "out from stop-1");
}

// ---- tooltips ----

struct Tip {
  AnyElement render(Window&, Context<Tip>&) {
    return div().id("tip").p(px(4)).child(text("저장합니다")).into_any();
  }
};

TEST(Tooltip, ShownAfterTheDelayAndHiddenOnPress) {
  test::TestApp cx;
  // Counts calls of the tooltip builder, to show that the view is made once per showing and not
  // once per frame.
  int built = 0;
  auto win = open(cx, {400, 300}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .size_full()
        .child(div().id("save").absolute().left(px(340)).top(px(50)).size(px(40)).tooltip([&](Window&, App& app) -> AnyView {
          ++built;
          return app.new_entity<Tip>();
        }))
        .child(div().id("other").absolute().left(px(0)).top(px(0)).size(px(40)))
        .into_any();
  });
  win.hover("save");
  // The two steps bracket the delay: nothing at 499 ms, shown at 500 ms.
  cx.advance_clock(499ms);
  EXPECT_FALSE(win.exists("tip"));
  cx.advance_clock(1ms);
  ASSERT_TRUE(win.exists("tip"));
  EXPECT_EQ(win.text("tip"), "저장합니다");
  // At the pointer, kept 8 px inside the window.
  const Bounds tip = win.bounds("tip");
  // The button spans y 50 to 90, so the pointer and the top of the tip are at 70.
  EXPECT_FLOAT_EQ(tip.top(), win.bounds("save").center().y);
  // The pointer is at x = 360, which leaves 32 px up to the margin. The tip is wider than that and
  // is moved left until its right edge is at 392.
  EXPECT_FLOAT_EQ(tip.right(), 400 - 8);
  // Not hoverable: the pointer over the tooltip still hovers the button.
  cx.advance_clock(1s);
  EXPECT_TRUE(win.exists("tip"));
  EXPECT_EQ(built, 1);

  // The pointer does not leave the button after the press, so waiting past the delay must not
  // bring the tip back.
  win.click("save");   // a press hides it at once, and it stays hidden while the pointer stays
  EXPECT_FALSE(win.exists("tip"));
  cx.advance_clock(1s);
  EXPECT_FALSE(win.exists("tip"));

  // Going to another element ends the earlier hover, and with it the hiding caused by the press.
  win.hover("other");  // leaving and coming back shows it again after the delay
  win.hover("save");
  cx.advance_clock(500ms);
  EXPECT_TRUE(win.exists("tip"));
  win.hover("other");  // leaving hides it at once
  EXPECT_FALSE(win.exists("tip"));
}

// ---- overlays ----

TEST(Anchored, FittingRule) {
  // With an 8 px margin, the 100 by 80 panel can have its origin from 8 to 292 across and from 8
  // to 212 down. The cases that shift end on these limits.
  const Size window{400, 300};
  const Size panel{100, 80};
  using P = AnchorPlacement;
  const Bounds trigger{{50, 100}, {60, 20}};
  const struct {
    const char* name;
    // Reads as the attachment, then whether the panel may flip to the other side, then the window
    // margin.
    AnchorPlacement placement;
    // Below is 100 + 20 + 4 = 124. From a trigger at 240 it would be 264, ending at 344, so it
    // flips to 240 - 4 - 80 = 156. The tall trigger stays below: there the panel passes the limit
    // by 28 px, above it would by 48, so it is shifted to 212. The submenu would start at 378 and
    // opens at 250 - 8 - 100 = 142.
    Point expected;
  } cases[] = {
      {"below, room", {P::Attached{trigger, Side::Below, Align::Start, 4}, true, 8}, {50, 124}},
      {"below, end aligned", {P::Attached{trigger, Side::Below, Align::End, 4}, true, 8}, {10, 124}},
      {"below at the bottom flips above",
       {P::Attached{{{50, 240}, {60, 20}}, Side::Below, Align::Start, 4}, true, 8}, {50, 156}},
      {"below at the bottom without flip shifts up",
       {P::Attached{{{50, 240}, {60, 20}}, Side::Below, Align::Start, 4}, false, 8}, {50, 212}},
      {"above near the top flips below",
       {P::Attached{{{50, 30}, {60, 20}}, Side::Above, Align::Start, 8}, true, 8}, {50, 58}},
      {"submenu at the right edge opens left",
       {P::Attached{{{250, 100}, {120, 24}}, Side::Right, Align::Start, 8}, true, 8}, {142, 100}},
      {"mirror that overflows more is not taken",
       {P::Attached{{{50, 40}, {60, 200}}, Side::Below, Align::Start, 0}, true, 8}, {50, 212}},
      {"point never mirrors, shifts inside", {P::AtPoint{{380, 290}, Corner::TopLeft}, true, 8}, {292, 212}},
      {"point with bottom-right corner", {P::AtPoint{{200, 200}, Corner::BottomRight}, false, 0}, {100, 120}},
  };
  for (const auto& c : cases) {
    const Bounds b = fit_anchored(c.placement, panel, window);
    EXPECT_EQ(b.origin, c.expected) << c.name;
    // Fitting moves the panel and leaves its size alone.
    EXPECT_EQ(b.size, panel) << c.name;
  }
  // Larger than the room: the start edge stays inside.
  const Bounds big = fit_anchored({P::AtPoint{{100, 100}, Corner::TopLeft}, false, 8}, {500, 50}, window);
  // The margins leave 384 px for a 500 px panel, so both edges cannot be kept. The left edge wins
  // and the overflow goes to the right.
  EXPECT_FLOAT_EQ(big.left(), 8);
}

TEST(Anchored, MenuIsPlacedFlippedAndDrawnAboveByPriority) {
  test::TestApp cx;
  std::vector<std::string> clicks;
  float trigger_top = 20;
  auto win = open(cx, {400, 300}, [&](Window&, Context<Scripted>&) {
    Div root = div();
    root.id("root").size_full().child(div().id("trigger").absolute().top(px(trigger_top)).left(px(20)).w(px(80)).h(px(24)));
    // Repeats the trigger element's position by hand, because the anchored panel is given bounds
    // and not an id. The two must be changed together.
    const Bounds trigger{{20, trigger_top}, {80, 24}};
    root.child(deferred(anchored()
                            .attach(trigger, Side::Below, Align::Start, 4)
                            .flip()
                            .window_margin(px(8))
                            .child(div().id("menu").w(px(120)).h(px(100)).on_click([&](const ClickEvent&, Window&, App&) {
                              clicks.push_back("menu");
                            })))
                   .priority(20));
    // Drawn in tree order after the menu, but a lower priority puts it beneath.
    root.child(deferred(div().id("dialog").absolute().inset(px(0)).on_click([&](const ClickEvent&, Window&, App&) {
                 clicks.push_back("dialog");
               })).priority(10));
    return root.into_any();
  });
  // The menu's top is 20 + 24 + 4 = 48, and its left edge follows the trigger's.
  EXPECT_EQ(win.bounds("menu"), (Bounds{{20, 48}, {120, 100}}));
  // Neither overlay blocks the mouse, so the click reaches both, the topmost first. That makes the
  // order of the log a check of the stacking.
  win.click("menu");
  EXPECT_EQ(clicks, (std::vector<std::string>{"menu", "dialog"}));   // the menu's hitbox lies above the dialog's
  trigger_top = 250;
  win.window().refresh();
  win.draw();
  // Below, the menu would run from 278 to 378 in a 300 px window, so it goes above: 250 - 4 - 100
  // = 146.
  EXPECT_EQ(win.bounds("menu"), (Bounds{{20, 146}, {120, 100}}));   // flipped above the trigger
}

TEST(Overlay, BlockMouseHidesWhatLiesBeneath) {
  test::TestApp cx;
  std::vector<std::string> log;
  auto win = open(cx, {200, 200}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .size_full()
        .child(div().id("below").size(px(100)).on_hover([&](bool on, Window&, App&) {
          log.push_back(on ? "hover below" : "leave below");
        }))
        .child(deferred(div().id("scrim").absolute().top(px(0)).left(px(0)).size(px(60)).block_mouse()))
        .into_any();
  });
  // The first point is inside the 100 px element but outside the 60 px scrim; the second is inside
  // both. The element must report a leave although the pointer is still within its bounds.
  win.move_mouse({80, 80});
  win.move_mouse({30, 30});
  EXPECT_EQ(log, (std::vector<std::string>{"hover below", "leave below"}));
}

// ---- animations ----

TEST(Animation, ProgressFollowsTheClockAndFramesStopAtTheEnd) {
  test::TestApp cx;
  std::vector<float> seen;
  bool repeat = false;
  auto win = open(cx, {100, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .child(with_animation(div().id("dot").size(px(10)), "fade", Animation{100ms, repeat, linear},
                              [&](Div d, float t) {
                                // Runs once per drawn frame, so the length of seen is the number
                                // of frames and its last value the current progress.
                                seen.push_back(t);
                                return std::move(d.opacity(t));
                              }))
        .into_any();
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FLOAT_EQ(seen[0], 0);
  // Half of the 100 ms have passed, so progress can be at most 0.5. It may be lower, as the last
  // frame may have been drawn a little earlier.
  cx.advance_clock(50ms);
  EXPECT_GT(seen.back(), 0.3f);
  EXPECT_LE(seen.back(), 0.5f);
  const std::size_t frames_by_half = seen.size();
  // At 60 frames a second, 50 ms hold three frames. With the one drawn on opening that makes four,
  // and the limit leaves one to spare.
  EXPECT_LE(frames_by_half, 5u);   // at most 60 frames a second
  cx.advance_clock(100ms);
  // 150 ms have passed by now, and progress ends at 1 instead of running on to 1.5.
  EXPECT_FLOAT_EQ(seen.back(), 1);
  const std::size_t done = seen.size();
  cx.advance_clock(1s);
  EXPECT_EQ(seen.size(), done);    // finished: no more frames
  // No redraw is left pending either, so a finished animation does not keep the window busy.
  EXPECT_FALSE(win.window().is_dirty());
}

}  // namespace
}  // namespace gui
