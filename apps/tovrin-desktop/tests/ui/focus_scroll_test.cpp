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

}  // namespace
}  // namespace tovrin_desktop::ui
