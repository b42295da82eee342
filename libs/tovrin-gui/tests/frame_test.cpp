/*
 * Checks how drawn frames behave: keyed state, hit testing, focus and key dispatch, scrolling,
 * text layout and redraws. Window tests share one shape: a render lambda builds the element tree
 * from locals captured by reference, the test changes those locals or sends input, and logs,
 * counters, scene quads or element bounds show the outcome. The window does not notice a changed
 * local, so refresh() and then draw() must run before the new tree can be checked. Focus moves
 * made in code are likewise followed by settle() before the focused element is read.
 */
#include "tovrin-gui/action.h"
#include "tovrin-gui/div.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/scroll.h"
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


// ---- keyed state ----

struct Press {
  int count = 0;
};

// Identity is judged by entity id. While show is true a frame adds two ids to seen, so indexes 0
// and 1 belong to the first frame, 2 and 3 to the second, and back() to the frame drawn after the
// gap.
TEST(KeyedState, LivesWhileDrawnAndIsSharedWithinAFrame) {
  test::TestApp cx;
  bool show = true;
  int released = 0;
  std::vector<EntityId> seen;
  auto win = open(cx, {200, 100}, [&](Window& w, Context<Scripted>& scx) {
    Div d = div();
    d.id("root").size_full();
    if (show) {
      for (int i = 0; i < 2; ++i) {
        // The lambda initializes a record that does not exist yet. Were it run on every call,
        // on_release would have been registered four times by the time released is checked, and
        // the count would not be 1.
        auto state = w.use_keyed_state<Press>("button", "press", scx, [&](Context<Press>& pcx) {
          pcx.on_release([&](Press&, App&) { ++released; });
          return Press{};
        });
        seen.push_back(state.id());
      }
    }
    return d.into_any();
  });
  // This stops the test on failure because the lines below index into seen. The size of 2 also
  // shows that opening the window drew exactly one frame.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);   // two users in one frame share one state
  win.window().refresh();
  win.draw();
  EXPECT_EQ(seen[2], seen[0]);   // kept across consecutive frames
  // With show off, the frame makes no use_keyed_state call at all; use during a frame is what
  // keeps the record alive.
  show = false;
  win.window().refresh();
  win.draw();                    // one undrawn frame drops it
  EXPECT_EQ(released, 1);
  show = true;
  win.window().refresh();
  win.draw();
  EXPECT_NE(seen.back(), seen[0]);   // a new, empty record
}

// ---- hit testing and hover ----

TEST(HitTest, HoverStyleCursorAndBlockMouse) {
  test::TestApp cx;
  std::vector<std::string> clicks;
  std::vector<bool> hovers;
  bool scrim = false;
  auto win = open(cx, {300, 200}, [&](Window&, Context<Scripted>&) {
    Div root = div();
    root.id("root").size_full().child(
        div()
            .id("row")
            .w(px(100))
            .h(px(40))
            .bg(rgb(0xFFFFFF))
            .hover([](StyleRefinement s) { return std::move(s).bg(rgb(0x00FF00)); })
            .cursor(Cursor::PointingHand)
            .on_hover([&](bool on, Window&, App&) { hovers.push_back(on); })
            .on_click([&](const ClickEvent&, Window&, App&) { clicks.push_back("row"); }));
    if (scrim) {
      // The scrim is a later sibling stretched over the whole root, so it lies above the row. Its
      // block_mouse() keeps the row from counting as hit.
      root.child(div().id("scrim").absolute().inset(px(0)).block_mouse().on_click([&](const ClickEvent&, Window&, App&) {
        clicks.push_back("scrim");
      }));
    }
    return root.into_any();
  });
  // Finds the row's paint as the first quad whose bounds equal the row's. Transparent means that
  // no such quad was drawn, and it differs from both colours expected below, so a missing quad
  // cannot pass as a match.
  auto background_of_row = [&]() -> Rgba {
    for (const auto& p : win.scene().primitives()) {
      if (auto* q = std::get_if<Quad>(&p.kind); q && q->bounds == win.bounds("row")) return q->background;
    }
    return Rgba::transparent();
  };
  EXPECT_EQ(background_of_row(), rgb(0xFFFFFF));
  win.hover("row");
  EXPECT_EQ(background_of_row(), rgb(0x00FF00));
  EXPECT_EQ(hovers, std::vector<bool>{true});
  // This point is outside the 100 by 40 row but inside the window, so the hover listener gets one
  // false to pair with the earlier true.
  win.move_mouse({250, 150});
  EXPECT_EQ(background_of_row(), rgb(0xFFFFFF));
  EXPECT_EQ(hovers, (std::vector<bool>{true, false}));

  win.click("row");
  scrim = true;
  win.window().refresh();
  win.draw();
  // Clicks by point, the row's centre at (50, 20), because the press has to land where the row is
  // drawn although another element now covers it.
  win.click_at(win.bounds("row").center());   // the scrim hides the row
  EXPECT_EQ(clicks, (std::vector<std::string>{"row", "scrim"}));
}

// Listeners on one element run in the order they were added, then the click moves on to the
// parent. The stop comes from the last listener of inner, so the test shows that outer is cut off
// and says nothing about later listeners on the same element.
TEST(HitTest, ClicksBubbleFromTheInnermostAndStop) {
  test::TestApp cx;
  std::vector<std::string> log;
  bool stop = false;
  auto win = open(cx, {300, 200}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("outer")
        .size_full()
        .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("outer"); })
        .child(div()
                   .id("inner")
                   .size(px(50))
                   .on_click([&](const ClickEvent&, Window&, App&) { log.push_back("inner 1"); })
                   .on_click([&](const ClickEvent&, Window& w, App&) {
                     log.push_back("inner 2");
                     if (stop) w.stop_propagation();
                   }))
        .into_any();
  });
  win.click("inner");
  EXPECT_EQ(log, (std::vector<std::string>{"inner 1", "inner 2", "outer"}));
  log.clear();
  stop = true;
  win.click("inner");
  EXPECT_EQ(log, (std::vector<std::string>{"inner 1", "inner 2"}));
  // A press that leaves the element before release is no click.
  log.clear();
  const Point in = win.bounds("inner").center();
  // The press is at (25, 25) over inner, the release over outer alone. Outer contains both points
  // and so sees a complete click, while inner sees half of one. The stop flag is still set but has
  // no effect, as inner's listeners do not run.
  win.window().dispatch(MouseDownEvent{MouseButton::Left, in, {}, 1, false});
  win.window().dispatch(MouseUpEvent{MouseButton::Left, {200, 150}, {}, 1});
  EXPECT_EQ(log, std::vector<std::string>{"outer"});
}

// ---- focus and key dispatch ----

namespace frame_test {
// These actions are built with empty braces and told apart by type alone; a handler is picked by
// the type given to on_action or capture_action.
GUI_UNIT_ACTIONS(frame_test, Go, Save, Cut)
}

TEST(Focus, ActionsAndKeysTravelTheFocusPath) {
  test::TestApp cx;
  std::vector<std::string> log;
  FocusHandle outer = cx.app().focus_handle(), inner = cx.app().focus_handle();
  inner.set_tab_stop(true);
  outer.set_tab_stop(true);
  bool inner_declines = false;
  // The last argument ties the binding to a key context: cmd-g gives Go only while an element with
  // the context "Inner" is on the focus path. The last part of the test relies on this.
  cx.app().bind_keys({KeyBinding::make("cmd-g", frame_test::Go{}, "Inner").value()});
  auto win = open(cx, {300, 200}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("outer")
        .key_context("Outer")
        .track_focus(outer)
        .size_full()
        .capture_action<frame_test::Go>([&](const frame_test::Go&, Window& w, App&) {
          // An action handler consumes the action unless it calls propagate(), the reverse of
          // click and key listeners, which pass the event on unless they stop it. Without the call
          // here, the capture step would end the dispatch and inner would not hear Go.
          log.push_back("capture outer");
          w.propagate();
        })
        .on_action<frame_test::Go>([&](const frame_test::Go&, Window&, App&) { log.push_back("bubble outer"); })
        .on_key_down([&](const KeyDownEvent& e, Window&, App&) { log.push_back("key outer " + e.keystroke.text()); })
        .child(div()
                   .id("inner")
                   .key_context("Inner")
                   .track_focus(inner)
                   .size(px(40))
                   .on_action<frame_test::Go>([&](const frame_test::Go&, Window& w, App&) {
                     log.push_back("bubble inner");
                     // Declining hands the action to the next handler outwards, which is why
                     // "bubble outer" shows up in the second run and not in the first.
                     if (inner_declines) w.propagate();
                   })
                   .on_key_down([&](const KeyDownEvent& e, Window&, App&) { log.push_back("key inner " + e.keystroke.text()); }))
        .into_any();
  });
  win.click("inner");   // a press focuses the innermost focusable element
  EXPECT_EQ(win.focused_id(), "inner");
  win.press("cmd-g");
  EXPECT_EQ(log, (std::vector<std::string>{"capture outer", "bubble inner"}));   // bound: no key-down
  log.clear();
  inner_declines = true;
  win.press("cmd-g");
  EXPECT_EQ(log, (std::vector<std::string>{"capture outer", "bubble inner", "bubble outer"}));
  log.clear();
  // No binding matches x, so it arrives as a plain key-down, innermost element first, and both
  // listeners hear it.
  win.press("x");
  EXPECT_EQ(log, (std::vector<std::string>{"key inner x", "key outer x"}));
  // The binding's context is gone once focus moves out of Inner.
  log.clear();
  // There are just two tab stops, so a step in either direction lands on the other one. These
  // steps show that focus moves and wraps, not which of the two comes first.
  win.window().focus_prev();
  win.settle();
  EXPECT_EQ(win.focused_id(), "outer");
  // The same keystroke as before now has no matching binding, so it falls through to the key
  // listeners, and inner is no longer on the path to hear it.
  win.press("cmd-g");
  EXPECT_EQ(log, std::vector<std::string>{"key outer cmd-g"});
  win.window().focus_next();
  win.settle();
  EXPECT_EQ(win.focused_id(), "inner");
  win.window().focus_next();   // wraps
  win.settle();
  EXPECT_EQ(win.focused_id(), "outer");
}

TEST(Focus, LostWhenTheFocusedElementIsNotDrawn) {
  test::TestApp cx;
  // The handle is made outside the render lambda so that successive frames track the same one. A
  // handle made inside would be new in each frame, and the focus could not carry over.
  FocusHandle h = cx.app().focus_handle();
  bool show = true;
  int lost = 0;
  auto win = open(cx, {100, 100}, [&](Window&, Context<Scripted>&) {
    Div d = div();
    d.id("root").size_full();
    if (show) d.child(div().id("field").track_focus(h).size(px(10)));
    return d.into_any();
  });
  win.window().on_focus_lost([&](Window&, App&) { ++lost; });
  h.focus(win.window());
  win.settle();
  EXPECT_TRUE(h.is_focused(win.window()));
  // The handle itself stays alive here; the focus goes away because the new frame contains no
  // element that tracks it. The listener is expected to run once for that loss.
  show = false;
  win.window().refresh();
  win.draw();
  EXPECT_FALSE(h.is_focused(win.window()));
  EXPECT_EQ(lost, 1);
}

TEST(Keys, PendingMultiKeystrokeBindings) {
  test::TestApp cx;
  std::vector<std::string> log;
  // The keystroke ctrl-x is both a whole binding and the start of a longer one. It therefore has
  // to be held until a second keystroke or the timeout decides which action is meant.
  cx.app().bind_keys({KeyBinding::make("ctrl-x ctrl-s", frame_test::Save{}).value(),
                      KeyBinding::make("ctrl-x", frame_test::Cut{}).value()});
  // The handlers sit on the app, not on an element, so the actions are heard although no element
  // in this window tracks focus.
  cx.app().on_action<frame_test::Save>([&](const frame_test::Save&, App&) { log.push_back("save"); });
  cx.app().on_action<frame_test::Cut>([&](const frame_test::Cut&, App&) { log.push_back("cut"); });
  auto win = open(cx, {100, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .key_context("Root")
        .size_full()
        .on_key_down([&](const KeyDownEvent& e, Window&, App&) { log.push_back("key " + e.keystroke.text()); })
        .into_any();
  });
  win.press("ctrl-x ctrl-s");
  EXPECT_EQ(log, std::vector<std::string>{"save"});
  // The next keystroke completes nothing: the held one goes on its own, then the new one.
  log.clear();
  // Nothing starts with "ctrl-x a", so the held ctrl-x runs its own binding first and a follows as
  // a key-down. Typing order is kept.
  win.press("ctrl-x a");
  EXPECT_EQ(log, (std::vector<std::string>{"cut", "key a"}));
  // Nothing within a second: the held keystroke goes on its own.
  log.clear();
  win.press("ctrl-x");
  EXPECT_TRUE(log.empty());
  // The two steps bracket the timeout: at 999 ms the keystroke is still held, at 1000 ms it runs.
  // A change of the timeout has to move both values.
  cx.advance_clock(999ms);
  EXPECT_TRUE(log.empty());
  cx.advance_clock(1ms);
  EXPECT_EQ(log, std::vector<std::string>{"cut"});
}

TEST(Keys, EnterClicksTheFocusedElement) {
  test::TestApp cx;
  int clicks = 0;
  bool keyboard = false;
  FocusHandle h = cx.app().focus_handle();
  auto win = open(cx, {100, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("button")
        .track_focus(h)
        .size(px(20))
        .on_click([&](const ClickEvent& e, Window&, App&) {
          ++clicks;
          keyboard = e.is_keyboard();
        })
        .into_any();
  });
  // Focus is set in code, because a mouse click would itself raise the counter and blur what Enter
  // did.
  h.focus(win.window());
  win.settle();
  win.press("enter");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(keyboard);
  // Enter with a modifier is not taken as a click, so the counter stays at 1.
  win.press("shift-enter");
  EXPECT_EQ(clicks, 1);
}

// ---- scrolling ----

TEST(Scroll, WheelMovesTheHoveredAreaAndPassesWhenExhausted) {
  test::TestApp cx;
  ScrollHandle inner_handle;
  ScrollHandle outer_handle;
  auto win = open(cx, {200, 200}, [&](Window&, Context<Scripted>&) {
    std::vector<AnyElement> rows;
    // Without flex_shrink_0 the column could squeeze the rows into the 100 px list, and there
    // would be nothing to scroll. The id pair {"row", i} can later be looked up as the text
    // "row-0".
    for (int i = 0; i < 10; ++i) rows.push_back(div().id({"row", i}).h(px(30)).flex_shrink_0().into_any());
    return div()
        .id("outer")
        .size_full()
        .flex_col()
        .overflow_y_scroll()
        .track_scroll(outer_handle)
        .child(div()
                   .id("list")
                   .flex_col()
                   .h(px(100))
                   .flex_shrink_0()
                   .overflow_y_scroll()
                   .track_scroll(inner_handle)
                   .children(std::move(rows)))
        .child(div().id("tail").h(px(300)).flex_shrink_0())
        .into_any();
  });
  // Ten rows of 30 px make 300 px of content in a 100 px area, which leaves 200 px to scroll.
  // Offsets run the other way, from 0 at the top down to -200 at the end.
  EXPECT_EQ(inner_handle.max_offset().y, 200);
  win.scroll("list", {0, -50});
  EXPECT_EQ(inner_handle.offset().y, -50);
  EXPECT_EQ(outer_handle.offset().y, 0);
  // Bounds are in window coordinates and include the scroll offset, so a row scrolled out of view
  // has a negative top.
  EXPECT_EQ(win.bounds("row-0").top(), -50);
  // The sum would be -550 and is held at -200. The surplus 350 px is not handed to the outer area:
  // its offset after the next event is exactly -40.
  win.scroll("list", {0, -500});
  EXPECT_EQ(inner_handle.offset().y, -200);
  win.scroll("list", {0, -40});   // exhausted: the outer area takes it
  EXPECT_EQ(outer_handle.offset().y, -40);
  // The request goes to the handle, and its effect is read after another drawn frame.
  inner_handle.scroll_to_item(0);
  win.window().refresh();
  win.draw();
  EXPECT_EQ(inner_handle.offset().y, 0);
}

// ---- text ----

float mono_advance(test::TestApp& cx) {
  // One character cell at 16 px, the font and size that the tests using this helper set on their
  // root. Box widths can then be given as a number of cells, with a fraction added so that
  // rounding does not decide the result.
  return cx.app().text_system().advance(Font{"DejaVu Sans Mono"}, 16, U'a');
}

TEST(Text, EndEllipsisKeepsTheLongestPrefix) {
  test::TestApp cx;
  const float a = mono_advance(cx);
  // A zero advance would turn the box widths below into zero and make the cases meaningless.
  ASSERT_GT(a, 0);
  const struct {
    const char* text;
    // Width of the box in cells. At 10.5 the ten letters fit uncut. At 6.2 five letters and a
    // one-cell ellipsis take 6, and a sixth letter would need 7. At 0.5 not even the ellipsis
    // fits, yet it is still shown.
    float cells;
    const char* shown;
  } cases[] = {
      {"abcdefghij", 10.5f, "abcdefghij"},
      {"abcdefghij", 6.2f, "abcde…"},
      {"abc", 0.5f, "…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto win = open(cx, {400, 100}, [&](Window&, Context<Scripted>&) {
      return div()
          .id("root")
          .font_family("DejaVu Sans Mono")
          .text_size(px(16))
          .child(div().id("label").w(px(a * c.cells)).truncate().child(c.text))
          .into_any();
    });
    EXPECT_EQ(win.text("label"), c.shown);
  }
  // Hangul comes from the CJK fallback: widths are read from the text system, not assumed.
  TextSystem& ts = cx.app().text_system();
  const Font mono{"DejaVu Sans Mono"};
  // Measures the very pieces expected to remain, so the result does not depend on which fallback
  // face is present. The extra pixel absorbs rounding and is far too narrow for a third syllable.
  const float room = ts.shape_line("한국", mono, 16).width() + ts.shape_line("…", mono, 16).width() + 1;
  auto win = open(cx, {400, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .font_family("DejaVu Sans Mono")
        .text_size(px(16))
        .child(div().id("label").w(px(room)).truncate().child("한국어 텍스트입니다"))
        .into_any();
  });
  EXPECT_EQ(win.text("label"), "한국…");
}

TEST(Text, WrapsAtWordsAndSyllablesAndClamps) {
  test::TestApp cx;
  const float a = mono_advance(cx);
  const struct {
    const char* text;
    // With 7.5 cells, "aaa bbb" takes 7 and fits, and the space at the break is dropped from the
    // shown text. Two syllables per row in 3.5 cells means one syllable is between about 1.17 and
    // 1.75 cells wide.
    float cells;
    // Zero means that line_clamp() is not called. With a clamp of 1 the cut leaves six characters
    // and the ellipsis, 7 of the 7.5 cells.
    int clamp;
    const char* shown;
  } cases[] = {
      {"aaa bbb ccc", 7.5f, 0, "aaa bbb\nccc"},
      {"aaaaaaaaaa", 4.5f, 0, "aaaa\naaaa\naa"},       // a word longer than the row breaks inside
      {"aaa bbb ccc ddd", 7.5f, 1, "aaa bb…"},
      {"가나다라마바", 3.5f, 0, "가나\n다라\n마바"},   // Hangul wraps between syllables
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto win = open(cx, {400, 200}, [&](Window&, Context<Scripted>&) {
      Div label = div();
      label.id("label").flex_col().w(px(a * c.cells)).child(c.text);
      if (c.clamp) label.line_clamp(c.clamp);
      return div().id("root").flex_col().font_family("DejaVu Sans Mono").text_size(px(16)).child(std::move(label)).into_any();
    });
    EXPECT_EQ(win.text("label"), c.shown);
    const std::string shown = c.shown;
    // Rows are the line breaks in the expected text plus one. The label's height must be 20 px for
    // each, so "aaaa\naaaa\naa" gives three rows and 60 px.
    const int lines = static_cast<int>(std::count(shown.begin(), shown.end(), '\n')) + 1;
    EXPECT_FLOAT_EQ(win.bounds("label").size.height, 20.0f * static_cast<float>(lines));
  }
}

TEST(Text, MiddleEllipsisKeepsHeadAndTail) {
  test::TestApp cx;
  const float a = mono_advance(cx);
  auto win = open(cx, {400, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .font_family("DejaVu Sans Mono")
        .text_size(px(16))
        .child(div().id("tab").w(px(a * 7.5f)).whitespace_nowrap().text_ellipsis_middle().overflow_x_hidden().child(
            "feature/long-branch"))
        .into_any();
  });
  // Of the 19 characters, three at each end and a one-cell ellipsis make 7 cells, which fits in
  // 7.5; one more character would not.
  EXPECT_EQ(win.text("tab"), "fea…nch");
}

TEST(Text, TruncatingLabelGivesWayInARow) {
  test::TestApp cx;
  // The title may shrink below the width of its text because min_w is 0, and the badge may not
  // shrink at all. The title is thus left with 200 - 40 = 160 px, which is where the badge must
  // start.
  auto win = open(cx, {200, 50}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("row")
        .flex_row()
        .w(px(200))
        .child(div().id("title").flex_1().min_w(px(0)).truncate().child(
            "A title far too long to fit in the row beside its badge 아주 긴 제목"))
        .child(div().id("badge").w(px(40)).h(px(20)).flex_shrink_0())
        .into_any();
  });
  EXPECT_FLOAT_EQ(win.bounds("badge").left(), 160);
  EXPECT_TRUE(win.text("title").ends_with("…"));
}

TEST(Text, Utf16Offsets) {
  const std::string s = "a한😀b";   // 1 + 3 + 4 + 1 bytes; 1 + 1 + 2 + 1 units
  // The characters start at bytes 0, 1, 4 and 8 and at UTF-16 units 0, 1, 2 and 4, so byte 4 maps
  // to unit 2 and byte 8 to unit 4.
  EXPECT_EQ(byte_to_utf16(s, 0), 0u);
  EXPECT_EQ(byte_to_utf16(s, 4), 2u);
  EXPECT_EQ(byte_to_utf16(s, 8), 4u);
  EXPECT_EQ(utf16_to_byte(s, 3), 4u);    // inside the surrogate pair: the character's start
  EXPECT_EQ(utf16_to_byte(s, 4), 8u);
  // An offset past the end is clamped to the length, here 9 bytes.
  EXPECT_EQ(utf16_to_byte(s, 99), s.size());
}

// ---- redraws ----

struct Ticker {
  int renders = 0;
  AnyElement render(Window&, Context<Ticker>&) {
    ++renders;
    return div().size_full().into_any();
  }
};

TEST(Redraw, OnlyWindowsThatUsedAnEntityRedraw) {
  test::TestApp cx;
  auto model = cx.app().new_entity<Press>();
  auto win = cx.open_window({100, 100}, [&](Window&, App& app) { return app.new_entity<Ticker>(); });
  // The first frame is already drawn when the window is returned, which gives a clean state to
  // compare with.
  EXPECT_FALSE(win.window().is_dirty());
  // The root's render does not read this entity, so its notify must leave the window alone.
  model.update(cx.app(), [](Press&, Context<Press>& p) { p.notify(); });
  EXPECT_FALSE(win.window().is_dirty());
  auto root = win.window().root().downcast<Ticker>();
  root->update(cx.app(), [](Ticker&, Context<Ticker>& t) { t.notify(); });
  // The flag is still set right after the update, so notify marks the window and leaves the
  // drawing for later.
  EXPECT_TRUE(win.window().is_dirty());
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

struct RemView {
  float rem = 16;
  AnyElement render(Window& window, Context<RemView>&) {
    // The box is 2 rem wide: 32 px at 16, and 40 px once rem is 20. Were the size to apply from
    // the next frame on, the width after the change would lag one frame behind.
    window.set_rem_size(rem);   // takes effect in the frame being built
    return div().id("root").child(div().id("box").w(rem_(2)).h(px(10))).into_any();
  }
  // Inside the struct the field rem hides the function of that name, so the call needs the gui::
  // qualifier and render goes through this helper.
  static Length rem_(float v) { return gui::rem(v); }
};

TEST(Window, RemSizeSetDuringRenderAppliesToTheSameFrame) {
  test::TestApp cx;
  auto win = cx.open_window({300, 100}, [](Window&, App& app) { return app.new_entity<RemView>(); });
  EXPECT_FLOAT_EQ(win.bounds("box").size.width, 32);
  auto root = win.window().root().downcast<RemView>();
  root->update(cx.app(), [](RemView& v, Context<RemView>& rcx) {
    v.rem = 20;
    rcx.notify();
  });
  // The notify above only marks the window, and settle() lets the frame be drawn before the box is
  // measured.
  win.settle();
  EXPECT_FLOAT_EQ(win.bounds("box").size.width, 40);
  EXPECT_FLOAT_EQ(win.window().rem_size(), 20);
  EXPECT_EQ(win.window().viewport_size(), (Size{300, 100}));
}

struct Nested {
  int value = 0;
};

TEST(Misuse, UpdatingAnEntityInsideItsOwnUpdateStops) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds write the message and carry on";
#endif
  // In this style the child process starts the test program afresh and runs up to the death test,
  // instead of continuing from a fork of the current process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in a child process, so it builds its own TestApp. The inner update starts
  // while the outer one on the same entity is still running, and the child must die with a message
  // that matches the given pattern.
  EXPECT_DEATH(
      {
        test::TestApp cx;
        auto e = cx.app().new_entity<Nested>();
        e.update(cx.app(), [&](Nested&, Context<Nested>& ncx) { e.update(ncx, [](Nested&, Context<Nested>&) {}); });
      },
      "entity updated inside its own update");
  // The scroll area has no id. Opening the window is the only step in the statement, so the check
  // has to fire there, while the first frame is built.
  EXPECT_DEATH(
      {
        test::TestApp cx;
        (void)cx.open_window({100, 100}, [](Window&, App& app) {
          return app.new_entity<Scripted>([] {
            return Scripted{[](Window&, Context<Scripted>&) { return div().overflow_y_scroll().into_any(); }};
          });
        });
      },
      "a scroll area has an id");
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Mouse, DownListenersCaptureBubbleAndOutside) {
  test::TestApp cx;
  std::vector<std::string> log;
  auto win = open(cx, {200, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .size_full()
        .capture_any_mouse_down([&](const MouseDownEvent&, Window&, App&) { log.push_back("capture"); })
        .on_mouse_down(MouseButton::Left, [&](const MouseDownEvent&, Window&, App&) { log.push_back("root"); })
        .child(div()
                   .id("menu")
                   .size(px(40))
                   .on_mouse_down(MouseButton::Right, [&](const MouseDownEvent& e, Window&, App&) {
                     log.push_back("menu right at " + std::to_string(static_cast<int>(e.position.x)));
                   })
                   .on_mouse_down_out([&](const MouseDownEvent&, Window&, App&) { log.push_back("outside menu"); }))
        .into_any();
  });
  EXPECT_TRUE(win.exists("menu"));
  EXPECT_FALSE(win.exists("nothing"));
  // The press is at the menu's centre, x = 20. Root's own listener asks for the left button and
  // stays silent, and the outside listener does too, as the press is on the menu.
  win.right_click("menu");
  EXPECT_EQ(log, (std::vector<std::string>{"capture", "menu right at 20"}));
  log.clear();
  win.click_at({150, 50});
  // The outside listener runs after the capture step and before the bubble step, so a menu can
  // react before what was pressed does.
  EXPECT_EQ(log, (std::vector<std::string>{"capture", "outside menu", "root"}));
}

TEST(Scroll, AutoscrollSlotIsClearedEachFrame) {
  test::TestApp cx;
  bool request = true;
  std::optional<Bounds> seen_in_prepaint;
  auto win = open(cx, {200, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .id("root")
        .size_full()
        .on_after_layout([&](Bounds b, Window& w, App&) {
          // The parent's callback runs before the child's, which is why the bounds stored here can
          // be taken by the probe in the same frame.
          if (request) w.request_autoscroll(b);
        })
        .child(div().id("probe").size(px(10)).on_after_layout([&](Bounds, Window& w, App&) {
          // Overwritten in every frame, also with an empty result, so the last check sees the
          // second frame and not a leftover of the first.
          seen_in_prepaint = w.take_autoscroll();
        }))
        .into_any();
  });
  ASSERT_TRUE(seen_in_prepaint.has_value());
  EXPECT_EQ(*seen_in_prepaint, (Bounds{{0, 0}, {200, 100}}));
  request = false;
  win.window().refresh();
  win.draw();
  EXPECT_FALSE(seen_in_prepaint.has_value());
}

TEST(Keys, ClearedBindingsNoLongerDispatch) {
  test::TestApp cx;
  int saves = 0;
  cx.app().bind_keys({KeyBinding::make("cmd-s", frame_test::Save{}).value()});
  // This handler stays registered throughout. Clearing the bindings removes the way from keystroke
  // to action, not the action's handler.
  cx.app().on_action<frame_test::Save>([&](const frame_test::Save&, App&) { ++saves; });
  auto win = open(cx, {100, 100}, [](Window&, Context<Scripted>&) { return div().id("root").size_full().into_any(); });
  win.press("cmd-s");
  EXPECT_EQ(saves, 1);
  // Rebuild as a settings change does: keep what stays, add the new, tell the windows.
  std::vector<KeyBinding> kept(cx.app().key_bindings().begin(), cx.app().key_bindings().end());
  // The copy has to be made before this call, since the app's own list is empty afterwards.
  cx.app().clear_key_bindings();
  EXPECT_TRUE(cx.app().key_bindings().empty());
  win.press("cmd-s");
  EXPECT_EQ(saves, 1);
  kept.push_back(KeyBinding::make("cmd-shift-s", frame_test::Save{}).value());
  cx.app().bind_keys(std::move(kept));
  cx.app().notify_keymap_changed();
  win.press("cmd-shift-s");
  win.press("cmd-s");
  // One save from before the clearing, none from the press without bindings, and one from each of
  // the two presses after the rebuild.
  EXPECT_EQ(saves, 3);
}

TEST(Text, MenloResolvesToAMonospaceFace) {
  test::TestApp cx;
  TextSystem& ts = cx.app().text_system();
  // In a proportional face four i would be narrower than four m, so equal widths show a monospace
  // face. The comparison with DejaVu Sans Mono then pins its metrics.
  const float menlo_i = ts.shape_line("iiii", Font{"Menlo"}, 16).width();
  const float menlo_m = ts.shape_line("mmmm", Font{"Menlo"}, 16).width();
  EXPECT_FLOAT_EQ(menlo_i, menlo_m);
  EXPECT_FLOAT_EQ(menlo_i, ts.shape_line("iiii", Font{"DejaVu Sans Mono"}, 16).width());
  // Hangul is shaped (through the CJK fallback), not dropped.
  EXPECT_GT(ts.shape_line("한글", Font{"DejaVu Sans"}, 16).width(), 16.0f);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Scroll, ThumbShowsOnHoverAndDrags) {
  test::TestApp cx;
  ScrollHandle handle;
  int row_clicks = 0;
  auto win = open(cx, {200, 100}, [&](Window&, Context<Scripted>&) {
    std::vector<AnyElement> rows;
    for (int i = 0; i < 10; ++i) {
      rows.push_back(div().id({"row", i}).h(px(50)).flex_shrink_0().on_click([&](const ClickEvent&, Window&, App&) {
        ++row_clicks;
      }).into_any());
    }
    return div().id("list").flex_col().size_full().overflow_y_scroll().track_scroll(handle).children(std::move(rows)).into_any();
  });
  // Neither the list nor its rows have a background, so a quad in the scene can only be the scroll
  // thumb.
  auto quads = [&] {
    int n = 0;
    for (const auto& p : win.scene().primitives()) n += std::holds_alternative<Quad>(p.kind);
    return n;
  };
  EXPECT_EQ(quads(), 0);          // not hovered: no thumb
  win.move_mouse({50, 50});
  EXPECT_EQ(quads(), 1);          // 100 of 500 px visible: a 20 px thumb at the top
  // Drag the thumb down by its whole travel (80 px): the list reaches its end.
  const Point thumb{200 - 2 - 3, 10};
  // A plain move with no button held comes first, so that the pointer is already over the thumb
  // when the press arrives. At y = 10 it is at the middle of the 20 px thumb.
  win.window().dispatch(MouseMoveEvent{thumb, std::nullopt, {}});
  win.window().dispatch(MouseDownEvent{MouseButton::Left, thumb, {}, 1, false});
  win.settle();
  // The move names the left button as held, which makes it a drag. The thumb's 80 px of travel
  // stand for 400 px of hidden content, so 1 px of drag scrolls 5 px.
  win.window().dispatch(MouseMoveEvent{{thumb.x, thumb.y + 80}, MouseButton::Left, {}});
  win.settle();
  EXPECT_FLOAT_EQ(handle.offset().y, -400);
  win.window().dispatch(MouseUpEvent{MouseButton::Left, {thumb.x, thumb.y + 80}, {}, 1});
  win.settle();
  EXPECT_EQ(row_clicks, 0);       // the thumb hides the rows beneath it
  // Row 9 spans 450 to 500 px in the content, and the offset of -400 brings it to 50 to 100 in the
  // window, where it can be clicked.
  win.click({"row", 9});   // an id value works as well as its text "row-9"
  EXPECT_EQ(row_clicks, 1);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Focus, PressFocusesAnElementWithoutIdAndEnterSkipsAChildsClick) {
  test::TestApp cx;
  FocusHandle h = cx.app().focus_handle();
  int child_clicks = 0;
  bool enter_reached_key_down = false;
  auto win = open(cx, {100, 100}, [&](Window&, Context<Scripted>&) {
    return div()
        .size_full()
        .track_focus(h)
        .on_key_down([&](const KeyDownEvent& e, Window&, App&) { enter_reached_key_down = e.keystroke.key == "enter"; })
        .child(div().id("child").size(px(20)).on_click([&](const ClickEvent&, Window&, App&) { ++child_clicks; }))
        .into_any();
  });
  // The point is outside the 20 px child, so the press goes to the outer element. That element has
  // no id, so the focus is checked through its handle.
  win.click_at({80, 80});
  EXPECT_TRUE(h.is_focused(win.window()));
  win.press("enter");   // the focused element has no click of its own: Enter is a plain key
  EXPECT_EQ(child_clicks, 0);
  EXPECT_TRUE(enter_reached_key_down);
}

}  // namespace
}  // namespace gui
