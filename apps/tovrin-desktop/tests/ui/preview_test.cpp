#include "component_preview/gallery.h"
#include "layout_preview/preview.h"
#include "localization.h"
#include "theme.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tovrin_desktop {
namespace {

using ui::testing::KitTest;

gui::test::TestWindow open_preview(KitTest& kit, gui::Size size = {1280, 860}) {
  auto w = kit.app().open_window(size, [](gui::Window&, gui::App& app) {
    return app.new_entity<layout_preview::LayoutPreview>();
  });
  KitTest::activate(w);
  return w;
}

// With TOVRIN_PREVIEW_PNG_DIR set, the previews are written there for a look.
void save(gui::test::TestWindow& w, const std::string& name) {
  const char* folder = std::getenv("TOVRIN_PREVIEW_PNG_DIR");
  if (!folder) return;
  w.image().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

TEST(LayoutPreview, ShowsTheListTheSidePanelAndTheGalleryInEveryThemeAndLanguage) {
  for (auto theme : {theme::Theme::Light, theme::Theme::Dark}) {
    for (auto language : {localization::Locale::Korean, localization::Locale::English}) {
      const std::string name = std::string(theme == theme::Theme::Light ? "light" : "dark") + "-" +
                               (language == localization::Locale::Korean ? "ko" : "en");
      SCOPED_TRACE(name);
      KitTest kit;
      kit.app().app().set_global(theme);
      kit.app().app().set_global(localization::Locale(language));
      auto w = open_preview(kit);
      EXPECT_EQ(w.text("commit-0"), language == localization::Locale::Korean ? "00186a0\n변경 100000" : "00186a0\nChange 100000");
      EXPECT_EQ(w.bounds("side-panel").size.width, 330);
      save(w, "layout-" + name);
      w.click("tab-2");
      ASSERT_TRUE(w.exists("components"));
      EXPECT_TRUE(w.exists("kind-5"));
      EXPECT_TRUE(w.exists("preview-theme"));
      save(w, "gallery-" + name);
      w.scroll("components", {0, -1400});
      save(w, "gallery-lower-" + name);
    }
  }
}

TEST(LayoutPreview, DividerDragIsClampedAndJumpButtonsMoveTheList) {
  KitTest kit;
  auto w = open_preview(kit, {1000, 700});
  const gui::Point grip = w.bounds("preview-resize").center();
  w.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, grip, {}, 1, false});
  w.window().dispatch(gui::MouseMoveEvent{{grip.x - 600, grip.y}, gui::MouseButton::Left, {}});
  w.settle();
  EXPECT_EQ(w.bounds("side-panel").size.width, 760);   // viewport width − 240
  w.window().dispatch(gui::MouseMoveEvent{{grip.x + 300, grip.y}, gui::MouseButton::Left, {}});
  w.settle();
  EXPECT_EQ(w.bounds("side-panel").size.width, 180);
  w.window().dispatch(gui::MouseUpEvent{gui::MouseButton::Left, grip, {}, 1});
  w.click("끝");
  w.settle();
  EXPECT_TRUE(w.exists("commit-99999"));
  w.click("처음");
  w.settle();
  EXPECT_TRUE(w.exists("commit-0"));
  w.click("commit-2");
  EXPECT_NE(w.text("side-panel").find("99998"), std::string::npos);
}

TEST(ComponentGallery, ReportsPressesAndKeepsDisabledControlsQuiet) {
  KitTest kit;
  auto w = open_preview(kit, {1280, 3200});   // the whole gallery in view
  w.click("tab-2");
  EXPECT_EQ(w.text("last-event"), "아직 누른 항목이 없습니다");
  w.click("kind-disabled-2");
  EXPECT_EQ(w.text("last-event"), "아직 누른 항목이 없습니다");
  w.click("kind-2");
  EXPECT_EQ(w.text("last-event"), "Critical 버튼을 눌렀습니다");
  w.click("open-form");
  ASSERT_TRUE(w.exists("form-dialog"));
  w.click("form-submit");
  EXPECT_EQ(w.text("last-event"), "세션을 시작했습니다");
  EXPECT_FALSE(w.exists("form-dialog"));
  w.right_click("context-area");
  ASSERT_TRUE(w.exists("menu-session"));
  w.click("menu-bot");   // disabled: nothing, the menu stays
  EXPECT_EQ(w.text("last-event"), "세션을 시작했습니다");
  w.click("menu-session");
  EXPECT_EQ(w.text("last-event"), "메뉴에서 새 세션");
  EXPECT_FALSE(w.exists("menu-session"));
  w.click("row-14");
  EXPECT_TRUE(w.exists("row-14"));
  w.click("preview-150");
  EXPECT_EQ(w.window().rem_size(), 24);
  w.click("tab-0");
  EXPECT_EQ(w.window().rem_size(), 16);
}

}  // namespace
}  // namespace tovrin_desktop
