/*
 * Checks what the user would see, using offscreen test windows. The first case drives the demo
 * view with scrolls, clicks and hovers and compares shown text, bounds, state and cursor; the
 * second paints text and reads its pixels back.
 */
#include "../examples/demo_view.h"

#include "tovrin-gui/platform.h"
#include "tovrin-gui/testing/test_app.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace gui {
namespace {

TEST(Demo, ScrolledListSelectionAndShownText) {
  test::TestApp cx;
  auto win = cx.open_window({720, 460}, [](Window&, App& app) { return app.new_entity<demo::DemoView>(); });
  EXPECT_EQ(win.text("header"), "저장소 Repositories\n새 세션 New session");
  EXPECT_NE(win.text("branch-6").find("…\n19"), std::string::npos);   // the name gives way, the badge stays
  EXPECT_EQ(win.text("notice").find('\n') != std::string::npos, true);   // wrapped onto two lines
  const auto& root = win.root<demo::DemoView>();
  // Taken before the scroll, so the row's shift can be compared with the scroll offset whatever
  // amount was actually applied.
  const float top = win.bounds("branch-0").top();
  win.scroll("branches", {0, -30});
  EXPECT_FLOAT_EQ(win.bounds("branch-0").top(), top + root.list_scroll.offset().y);
  EXPECT_LT(root.list_scroll.offset().y, 0);
  win.click("branch-4");
  EXPECT_EQ(root.selected, 4);
  // 13 is the length of "release/0.1.6"; any text after the name is ignored.
  EXPECT_EQ(win.text("detail").substr(0, 13), "release/0.1.6");
  win.hover("branch-7");
  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
  win.hover("detail");
  EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);
}

// Highlight ranges count bytes: each block character takes three in UTF-8, so 0 to 12 covers the
// first four and leaves the second word in the default colour.
struct Runs {
  AnyElement render(Window&, Context<Runs>&) {
    return div()
        .id("root")
        .text_size(px(40))
        .child(div().id("styled").child(
            styled_text("████ ████").with_highlights({{{0, 12}, HighlightStyle{.color = rgb(0xFF0000)}}}).into_any()))
        .into_any();
  }
};

TEST(Text, StyledRunsColourTheirRange) {
  test::TestApp cx;
  auto win = cx.open_window({400, 100}, [](Window&, App& app) { return app.new_entity<Runs>(); });
  EXPECT_EQ(win.text("styled"), "████ ████");
  const Bounds b = win.bounds("styled");
  const QImage image = win.image();
  // Scans one pixel row from left to right and stops at the first match.
  auto has = [&](float from, float to, auto pred) {
    for (int x = static_cast<int>(from); x < static_cast<int>(to); ++x) {
      if (pred(image.pixelColor(x, static_cast<int>(b.top() + 25)))) return true;   // the middle of the first line
    }
    return false;
  };
  const float half = b.left() + b.size.width / 2;

  EXPECT_TRUE(has(b.left(), half, [](QColor c) { return c.red() > 200 && c.green() < 60; }));
  EXPECT_FALSE(has(half, b.right(), [](QColor c) { return c.red() > 200 && c.green() < 60; }));
  // Dark pixels must appear on the right, otherwise a blank second half would also pass the check
  // above.
  EXPECT_TRUE(has(half, b.right(), [](QColor c) { return c.red() < 60 && c.green() < 60; }));
}

}  // namespace
}  // namespace gui
