#include "ui/dialog.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::ui {
namespace {

using testing::KitTest;

struct Page {
  bool open = false;
  int deleted = 0;
  int closed = 0;
};

gui::AnyElement page(Page& p, gui::Window& window, gui::App& app) {
  gui::Div root = gui::div();
  root.flex_col().size_full().child(Button("open", "열기").on_click([&p](const gui::ClickEvent&, gui::Window& w, gui::App&) {
    p.open = true;
    w.refresh();
  }));
  if (p.open) {
    root.child(Dialog::confirm("confirm-dialog", "워크트리를 삭제할까요?", "되돌릴 수 없습니다.")
                   .cancel("confirm-cancel")
                   .action(Button("confirm-delete", "삭제").kind(ButtonKind::Critical).size(ButtonSize::Small).on_click(
                       [&p](const gui::ClickEvent&, gui::Window& w, gui::App&) {
                         ++p.deleted;
                         p.open = false;
                         w.refresh();
                       }))
                   .on_close([&p](gui::Window& w, gui::App&) {
                     ++p.closed;
                     p.open = false;
                     w.refresh();
                   }));
  }
  (void)window;
  (void)app;
  return root.into_any();
}

TEST(Dialog, ClosesByButtonCancelAndEscapeAndCountsAsOpen) {
  KitTest kit;
  Page p;
  auto w = kit.open([&](gui::Window& window, gui::App& app) { return page(p, window, app); }, {800, 600});
  const auto open = [&] {
    w.click("open");
    w.settle();
    ASSERT_TRUE(w.exists("confirm-dialog"));
    EXPECT_TRUE(has_open_dialog(w.window().id(), kit.app()));
  };
  open();
  EXPECT_EQ(w.bounds("confirm-delete").size.height, 36);   // actions are drawn large
  EXPECT_EQ(w.bounds("confirm-dialog").size.width, 440);
  w.click("confirm-dialog/close");
  EXPECT_EQ(p.closed, 1);
  w.settle();
  EXPECT_FALSE(w.exists("confirm-dialog"));
  EXPECT_FALSE(has_open_dialog(w.window().id(), kit.app()));

  open();
  w.click("confirm-cancel");
  EXPECT_EQ(p.closed, 2);

  open();
  w.press("escape");
  EXPECT_EQ(p.closed, 3);
  w.settle();
  // Escape gives the focus back to what had it before.
  EXPECT_EQ(w.focused_id(), "open");

  open();
  w.click("confirm-delete");
  EXPECT_EQ(p.deleted, 1);
  EXPECT_EQ(p.closed, 3);
}

TEST(Dialog, TabStaysInsideThePanel) {
  KitTest kit;
  Page p;
  auto w = kit.open([&](gui::Window& window, gui::App& app) { return page(p, window, app); }, {800, 600});
  w.click("open");
  w.settle();
  for (int i = 0; i < 5; ++i) {
    w.window().dispatch_action(FocusNext{});
    w.settle();
    const std::string focused = w.focused_id();
    EXPECT_TRUE(focused == "close" || focused == "confirm-cancel" || focused == "confirm-delete") << focused;
  }
  w.window().dispatch_action(FocusPrevious{});
  w.settle();
  EXPECT_NE(w.focused_id(), "open");
}

TEST(Dialog, PanelFitsAShortWindow) {
  KitTest kit;
  auto w = kit.open(
      [](gui::Window&, gui::App&) {
        return gui::div()
            .size_full()
            .child(Dialog("tall", "긴 창").top(24).min_height(652).child(gui::div().h(gui::px(2000))))
            .into_any();
      },
      {800, 500});
  EXPECT_EQ(w.bounds("tall").size.height, 468);
  EXPECT_FALSE(w.exists("dialog-buttons"));
}

}  // namespace
}  // namespace tovrin_desktop::ui
