#include "ui/focus_scroll.h"
#include "ui/row.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::ui {
namespace {

using testing::KitTest;

// A 200 px area of twenty 40 px rows.
gui::AnyElement rows_view() {
  gui::Div list = gui::div();
  list.id("list").h(gui::px(200)).flex_col().overflow_y_scroll();
  for (int i = 0; i < 20; ++i) list.child(row(gui::ElementId("line", i), "줄").h(gui::px(40)));
  return gui::div().flex_col().child(ScrollArea(std::move(list))).into_any();
}

float visible_top(gui::test::TestWindow& w, const char* id) { return w.bounds(id).top() - w.bounds("list").top(); }

TEST(ScrollArea, KeepsTheFocusedRowInViewWithAMargin) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) { return rows_view(); });
  for (int i = 0; i < 6; ++i) {
    w.window().focus_next();
    w.press("f12");   // keyboard input, so the probe posts
    w.settle();
  }
  EXPECT_EQ(w.focused_id(), "line-5");
  // Its bottom sits 8 px above the area's bottom.
  EXPECT_EQ(visible_top(w, "line-5") + 40, 200 - 8);
  // Back to the first: its top 8 px below the area's top, or the area's own start.
  for (int i = 0; i < 5; ++i) {
    w.window().focus_prev();
    w.press("f12");
    w.settle();
  }
  EXPECT_EQ(w.focused_id(), "line-0");
  EXPECT_EQ(visible_top(w, "line-0"), 0);   // clamped at the start
}

TEST(ScrollArea, AFocusedRowScrolledAwayWithTheWheelStaysAway) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) { return rows_view(); });
  w.window().focus_next();
  w.press("f12");
  w.settle();
  EXPECT_EQ(w.focused_id(), "line-0");
  w.scroll("list", {0, -300});
  w.settle();
  EXPECT_LT(visible_top(w, "line-0"), -200);
}

TEST(ScrollArea, AClickedRowDoesNotScroll) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) { return rows_view(); });
  w.click("line-4");   // 160 to 200: flush with the bottom, inside the margin
  w.settle();
  EXPECT_EQ(w.focused_id(), "line-4");
  EXPECT_EQ(visible_top(w, "line-4"), 160);
}

// Moves the focus with Tab `times` times, as the keyboard does.
void tab(gui::test::TestWindow& w, int times = 1) {
  for (int i = 0; i < times; ++i) {
    w.window().focus_next();
    w.press("f12");   // keyboard input, so the probe posts
    w.settle();
  }
}

// A focusable block of the given size with a probe, as a kit control carries one.
gui::Div block(gui::ElementId id, const gui::FocusHandle& handle, float width, float height) {
  gui::Div d = gui::div();
  d.id(id).flex_none().w(gui::px(width)).h(gui::px(height)).track_focus(handle).child(FocusProbe{});
  return d;
}

gui::FocusHandle tab_stop(gui::App& app) {
  gui::FocusHandle handle = app.focus_handle();
  handle.set_tab_stop(true);
  return handle;
}

// The first frame makes the handles; later frames reuse them.
void keep_handles(std::vector<gui::FocusHandle>& handles, std::size_t count, gui::App& app) {
  while (handles.size() < count) handles.push_back(tab_stop(app));
}

// A vertically scrolling column `id`, `height` px high, of 40 px blocks {"item", i} for i in [first, last).
gui::Div items(const char* id, float height, const std::vector<gui::FocusHandle>& handles, std::size_t first,
               std::size_t last) {
  gui::Div column = gui::div();
  column.id(id).flex_none().h(gui::px(height)).flex_col().overflow_y_scroll();
  for (std::size_t i = first; i < last; ++i) {
    column.child(block(gui::ElementId("item", static_cast<std::int64_t>(i)), handles[i], 100, 40));
  }
  return column;
}

TEST(ScrollArea, AControlTallerThanTheAreaShowsItsTop) {
  KitTest kit;
  std::vector<gui::FocusHandle> handles;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    keep_handles(handles, 3, app);
    gui::Div list = gui::div();
    list.id("list").h(gui::px(200)).flex_col().overflow_y_scroll();
    list.child(block("short", handles[0], 100, 40)).child(block("spacer", handles[1], 100, 300))
        .child(block("tall", handles[2], 100, 300));
    return gui::div().flex_col().child(ScrollArea(std::move(list))).into_any();
  });
  tab(w);   // "short": already in view with room to spare, nothing moves
  EXPECT_EQ(w.focused_id(), "short");
  EXPECT_EQ(visible_top(w, "short"), 0);
  tab(w, 2);
  EXPECT_EQ(w.focused_id(), "tall");
  EXPECT_EQ(visible_top(w, "tall"), 8);   // never aligned at its bottom
}

TEST(ScrollArea, AHorizontalAreaFollowsOnlyAcrossAndAVerticalOneOnlyDown) {
  KitTest kit;
  std::vector<gui::FocusHandle> handles;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    keep_handles(handles, 10, app);
    // Each block lies below the strip's visible part, but the strip scrolls only across.
    gui::Div strip = gui::div();
    strip.id("strip").w(gui::px(300)).h(gui::px(60)).flex_row().overflow_x_scroll();
    for (std::size_t i = 0; i < 5; ++i) {
      strip.child(block(gui::ElementId("wide", static_cast<std::int64_t>(i)), handles[i], 100, 40).mt(gui::px(100)));
    }
    // Each block lies right of the column's visible part, but the column scrolls only down.
    gui::Div column = gui::div();
    column.id("column").w(gui::px(200)).h(gui::px(100)).flex_col().overflow_y_scroll();
    for (std::size_t i = 5; i < 10; ++i) {
      column.child(block(gui::ElementId("long", static_cast<std::int64_t>(i)), handles[i], 100, 40).ml(gui::px(300)));
    }
    return gui::div().flex_col().gap(gui::px(10)).child(ScrollArea(std::move(strip))).child(ScrollArea(std::move(column))).into_any();
  });
  const gui::Bounds strip = w.bounds("strip"), column = w.bounds("column");
  tab(w, 4);
  EXPECT_EQ(w.focused_id(), "wide-3");
  EXPECT_EQ(w.bounds("wide-3").right(), strip.right() - 8);
  EXPECT_EQ(w.bounds("wide-3").top(), strip.top() + 100);
  tab(w, 5);
  EXPECT_EQ(w.focused_id(), "long-8");
  EXPECT_EQ(w.bounds("long-8").bottom(), column.bottom() - 8);
  EXPECT_EQ(w.bounds("long-8").left(), column.left() + 300);
  // At the end of the content the offset stops at its maximum: the last block ends flush.
  tab(w);
  EXPECT_EQ(w.focused_id(), "long-9");
  EXPECT_EQ(w.bounds("long-9").bottom(), column.bottom());
}

TEST(ScrollArea, NestedAreasEachBringTheControlIntoTheirView) {
  KitTest kit;
  std::vector<gui::FocusHandle> handles;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    keep_handles(handles, 10, app);
    gui::Div outer = gui::div();
    outer.id("outer").h(gui::px(200)).flex_col().overflow_y_scroll();
    outer.child(gui::div().flex_none().h(gui::px(150)))
        .child(ScrollArea(items("inner", 200, handles, 0, 10)))
        .child(gui::div().flex_none().h(gui::px(300)));
    return gui::div().flex_col().child(ScrollArea(std::move(outer))).into_any();
  });
  tab(w, 9);
  ASSERT_EQ(w.focused_id(), "item-8");
  // First inside the inner area, then the outer one scrolled to show where it moved.
  EXPECT_EQ(w.bounds("item-8").bottom() - w.bounds("inner").top(), 192);
  EXPECT_EQ(w.bounds("item-8").bottom() - w.bounds("outer").top(), 192);
}

TEST(ScrollArea, ARequestFromBeforeAnInnerAreaReachesTheOuterOne) {
  KitTest kit;
  std::vector<gui::FocusHandle> handles;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    keep_handles(handles, 4, app);
    gui::Div outer = gui::div();
    outer.id("outer").h(gui::px(200)).flex_col().overflow_y_scroll();
    outer.child(gui::div().flex_none().h(gui::px(250)))
        .child(block("before", handles[0], 100, 40))
        .child(ScrollArea(items("inner", 100, handles, 1, 4)))
        .child(gui::div().flex_none().h(gui::px(300)));
    return gui::div().flex_col().child(ScrollArea(std::move(outer))).into_any();
  });
  tab(w);
  ASSERT_EQ(w.focused_id(), "before");
  EXPECT_EQ(w.bounds("before").bottom() - w.bounds("outer").top(), 192);
}

TEST(ScrollArea, AClickThatMovesFocusElsewhereScrollsToIt) {
  KitTest kit;
  gui::FocusHandle target;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    if (!target) target = tab_stop(app);
    gui::Div list = gui::div();
    list.id("list").h(gui::px(200)).flex_col().overflow_y_scroll();
    for (int i = 0; i < 10; ++i) list.child(gui::div().flex_none().h(gui::px(40)));
    list.child(block("target", target, 100, 40)).child(gui::div().flex_none().h(gui::px(100)));
    return gui::div()
        .flex_col()
        .child(gui::div().id("jump").h(gui::px(30)).on_click([&target](const gui::ClickEvent&, gui::Window& win, gui::App&) {
          target.focus(win);
        }))
        .child(ScrollArea(std::move(list)))
        .into_any();
  });
  w.click("jump");
  w.settle();
  EXPECT_EQ(w.focused_id(), "target");
  EXPECT_EQ(visible_top(w, "target") + 40, 192);
}

TEST(ScrollArea, AFocusedPanelThatIsNoTabStopMovesNothing) {
  KitTest kit;
  gui::FocusHandle panel;
  std::vector<gui::FocusHandle> handles;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    if (!panel) panel = app.focus_handle();
    keep_handles(handles, 10, app);
    return gui::div().id("panel").flex_col().track_focus(panel).child(ScrollArea(items("list", 200, handles, 0, 10))).into_any();
  });
  panel.focus(w.window());
  w.press("f12");
  w.settle();
  EXPECT_EQ(w.focused_id(), "panel");
  EXPECT_EQ(w.bounds("item-0").top(), w.bounds("list").top());
}

TEST(ScrollArea, AContainerWithoutAnIdIsACallersMistake) {
  // Debug and test builds stop on it; a release build carries on without following focus by its id.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEBUG_DEATH({ ScrollArea area(gui::div()); }, "a scroll area's container has an id");
}

}  // namespace
}  // namespace tovrin_desktop::ui
