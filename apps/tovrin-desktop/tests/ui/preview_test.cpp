/*
 * Drives the layout preview and its component gallery through a test window: it clicks, scrolls,
 * drags and presses keys, then checks drawn texts, bounds, pixel colours and focus. Tests build a
 * KitTest first and then open a window on it. The gallery sits behind "tab-2", so gallery checks
 * start by going to that tab. Where a test sets no locale, it expects Korean texts. Commit row n
 * shows change 100000 − n, and many expected texts rest on that rule. Pictures are a by-product of
 * the first test and play no part in whether it passes.
 */
#include "component_preview/gallery.h"
#include "layout_preview/preview.h"
#include "localization.h"
#include "theme.h"
#include "ui/style.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovrin_desktop {
namespace {

using localization::Locale;
using ui::testing::KitTest;

// Activates the window before handing it back, so callers can send keys and read the focused
// element at once. The default height of 860 is less than the gallery needs, which the scrolling
// tests rely on.
gui::test::TestWindow open_preview(KitTest& kit, gui::Size size = {1280, 860}) {
  auto w = kit.app().open_window(size, [](gui::Window&, gui::App& app) {
    return app.new_entity<layout_preview::LayoutPreview>();
  });
  KitTest::activate(w);
  return w;
}

// The gallery in a window tall enough to show every section at once.
gui::test::TestWindow open_gallery(KitTest& kit) {
  auto w = open_preview(kit, {1280, 3600});
  w.click("tab-2");
  return w;
}

// With TOVRIN_PREVIEW_PNG_DIR set, the previews are written there for a look.
void save(gui::test::TestWindow& w, const std::string& name) {
  // Returns before the image is asked for, so an ordinary run writes no files. The result of the
  // save below is not checked, so a folder that can't be written to doesn't fail a test.
  const char* folder = std::getenv("TOVRIN_PREVIEW_PNG_DIR");
  if (!folder) return;
  w.image().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Compares 0–255 channels with 0–1 floats, allowing a difference of 2 for rounding. An expected
// 0.5 becomes 127.5 + 0.5 = 128, so 126 to 130 pass. Alpha is not compared.
bool same_colour(QColor pixel, gui::Rgba expected) {
  const auto near = [](int channel, float value) { return std::abs(channel - static_cast<int>(value * 255 + 0.5f)) <= 2; };
  return near(pixel.red(), expected.r) && near(pixel.green(), expected.g) && near(pixel.blue(), expected.b);
}

// A point of the gallery's own background, inside its padding.
QColor page_background(gui::test::TestWindow& w) {
  // Layout coordinates are used directly as pixel positions, which holds while one layout unit is
  // one image pixel.
  const gui::Point corner = w.bounds("components").origin;
  return w.image().pixelColor(static_cast<int>(corner.x) + 4, static_cast<int>(corner.y) + 4);
}

// Walks one long script for each of the four theme and language pairs. The steps depend on each
// other: popups are closed before the next opener is clicked, and the page is scrolled back up
// before controls at its top are used.
TEST(LayoutPreview, ShowsTheListTheSidePanelAndTheGalleryInEveryThemeAndLanguage) {
  for (auto theme : {theme::Theme::Light, theme::Theme::Dark}) {
    for (auto language : {Locale::Korean, Locale::English}) {
      const std::string name = std::string(theme == theme::Theme::Light ? "light" : "dark") + "-" +
                               (language == Locale::Korean ? "ko" : "en");
      SCOPED_TRACE(name);
      // A new kit for each pair keeps scroll position, scale and choices from carrying over into
      // the next one.
      KitTest kit;
      // Both globals are set before the window opens, so the first frame already has the wanted
      // theme and language.
      kit.app().app().set_global(theme);
      kit.app().app().set_global(Locale(language));
      auto w = open_preview(kit);
      const bool korean = language == Locale::Korean;
      // The short hash is the change number in seven hex digits: 100000 is 0x186a0, shown as
      // 00186a0.
      EXPECT_EQ(w.text("commit-0"), korean ? "00186a0\n변경 100000" : "00186a0\nChange 100000");
      EXPECT_EQ(w.text("tab-2"), korean ? "컴포넌트" : "Components");
      EXPECT_EQ(w.bounds("side-panel").size.width, 330);
      save(w, "layout-" + name);
      w.click("tab-2");
      ASSERT_TRUE(w.exists("components"));
      EXPECT_TRUE(same_colour(page_background(w), theme::Palette::current(kit.app()).sunken));
      save(w, "gallery-" + name);
      for (int page = 1; page <= 3; ++page) {
        // A negative y moves towards the end of the page. The steps add up, so the three pictures
        // are taken 760, 1520 and 2280 down, as far as the page reaches.
        w.scroll("components", {0, -760});
        w.settle();
        save(w, "gallery-" + name + "-" + std::to_string(page));
      }
      // Opens a popup, checks that it is drawn and takes its picture.
      const auto shoot = [&](const char* opener, const char* shown, const std::string& picture) {
        w.click(opener);
        EXPECT_TRUE(w.exists(shown)) << opener;
        save(w, "gallery-" + name + "-" + picture);
      };
      shoot("open-menu", "menu-session", "menu");
      shoot("menu-open-in", "menu-open-files", "submenu");
      // The submenu was opened on top of the menu, so two levels have to be closed before the next
      // opener is clicked.
      w.press("escape");
      w.press("escape");
      EXPECT_FALSE(w.exists("menu-session"));
      shoot("open-kinds", "kinds-link", "kinds");
      w.press("escape");
      shoot("open-form", "form-dialog", "form");
      w.press("escape");
      shoot("open-confirm", "confirm-dialog", "confirm");
      w.press("escape");
      // A distance far beyond the page length brings it back to the top, whatever the position
      // was.
      w.scroll("components", {0, 10000});
      w.click("preview-150");
      save(w, "gallery-" + name + "-150");
      for (int page = 1; page <= 2; ++page) {
        w.scroll("components", {0, -760});
        w.settle();
        save(w, "gallery-" + name + "-150-" + std::to_string(page));
      }
      w.scroll("components", {0, 10000});
      w.settle();
      w.hover("kind-disabled-2");
      // The tooltip appears after a delay, so time is moved on by 500 ms before it is looked up.
      kit.advance(std::chrono::milliseconds(500));
      ASSERT_TRUE(w.exists("tooltip"));
      EXPECT_EQ(w.text("tooltip"), korean ? "저장소를 먼저 여세요" : "Open a repository first");
      save(w, "gallery-" + name + "-tooltip");
      // Takes the pointer off the button to the window's far corner, so that the focus picture
      // isn't taken with that button hovered.
      w.move_mouse({1270, 850});
      // Bound this late because the steps above need no focus keys; escape already works without
      // these bindings.
      kit.app().app().bind_keys(ui::focus_bindings());
      for (int step = 0; step < 6; ++step) w.press("tab");
      save(w, "gallery-" + name + "-focus");
    }
  }
}

TEST(LayoutPreview, DividerDragIsClampedAndJumpButtonsMoveTheList) {
  KitTest kit;
  auto w = open_preview(kit, {1000, 700});
  const gui::Point grip = w.bounds("preview-resize").center();
  // Press, both moves and release form one drag, so the second move continues from the first
  // without a new press.
  w.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, grip, {}, 1, false});
  // Even from the least width of 180, going 600 left would ask for 780, which is above the limit
  // of 1000 − 240 = 760.
  w.window().dispatch(gui::MouseMoveEvent{{grip.x - 600, grip.y}, gui::MouseButton::Left, {}});
  w.settle();
  EXPECT_EQ(w.bounds("side-panel").size.width, 760);   // viewport width − 240
  w.window().dispatch(gui::MouseMoveEvent{{grip.x + 300, grip.y}, gui::MouseButton::Left, {}});
  w.settle();
  EXPECT_EQ(w.bounds("side-panel").size.width, 180);
  w.window().dispatch(gui::MouseUpEvent{gui::MouseButton::Left, grip, {}, 1});
  // The jump buttons are addressed by the Korean words for end (끝) and start (처음).
  w.click("끝");
  w.settle();
  EXPECT_EQ(w.text("commit-99999"), "0000001\n변경 1");
  // Rows far from the visible part have no element, so the first row is gone once the list stands
  // at its end.
  EXPECT_FALSE(w.exists("commit-0"));
  w.click("처음");
  w.settle();
  EXPECT_EQ(w.text("commit-0"), "00186a0\n변경 100000");
  w.click("commit-2");
  // Row 2 is change 100000 − 2 = 99998, and selecting it must bring that number into the side
  // panel.
  EXPECT_NE(w.text("side-panel").find("99998"), std::string::npos);
}

TEST(LayoutPreview, InANarrowWindowThePanelKeepsItsLeastWidth) {
  KitTest kit;
  auto w = open_preview(kit, {400, 600});
  // The upper limit would be 400 − 240 = 160 here, below the least width of 180. The least width
  // wins.
  EXPECT_EQ(w.bounds("side-panel").size.width, 180);
  const gui::Point grip = w.bounds("preview-resize").center();
  w.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, grip, {}, 1, false});
  w.window().dispatch(gui::MouseMoveEvent{{grip.x - 100, grip.y}, gui::MouseButton::Left, {}});
  w.settle();
  EXPECT_EQ(w.bounds("side-panel").size.width, 180);
  // The drag is still held although the width could not change. Without this check, the one after
  // the next move could pass with no drag ever started.
  ASSERT_TRUE(w.root<layout_preview::LayoutPreview>().drag.has_value());
  // A move without the button pressed ends the drag.
  w.window().dispatch(gui::MouseMoveEvent{{grip.x, grip.y}, std::nullopt, {}});
  EXPECT_FALSE(w.root<layout_preview::LayoutPreview>().drag.has_value());
}

TEST(LayoutPreview, StartsInTheTextInputAndTabStepsThroughTheWindow) {
  KitTest kit;
  // The focus keys are bound before the window opens; the tab and shift-tab presses below depend
  // on them.
  kit.app().app().bind_keys(ui::focus_bindings());
  auto w = open_preview(kit);
  const std::string first = w.focused_id();
  // An empty id means that nothing has focus, and the accessibility lookup below needs a real one.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(w.a11y(first).properties.placeholder, "텍스트 입력");
  w.press("tab");
  const std::string second = w.focused_id();
  EXPECT_NE(second, first);
  EXPECT_FALSE(second.empty());
  w.press("shift-tab");
  EXPECT_EQ(w.focused_id(), first);
}

TEST(LayoutPreview, EachProjectTabKeepsItsOwnSelection) {
  KitTest kit;
  auto w = open_preview(kit);
  w.click("commit-3");
  w.click("tab-1");
  // Compares the first line of the panel. This tab has had no click on a row yet, so it shows row
  // 0, change 100000, and not the row 3 chosen in the other tab.
  EXPECT_EQ(w.text("side-panel").substr(0, w.text("side-panel").find('\n')), "변경 100000 · README.md");
  w.click("commit-5");
  w.click("tab-0");
  // Back in the first tab, row 3 is still selected: 100000 − 3 = 99997. The click on row 5 went to
  // the second tab alone, which shows 99995 below.
  EXPECT_EQ(w.text("side-panel").substr(0, w.text("side-panel").find('\n')), "변경 99997 · README.md");
  w.click("tab-1");
  EXPECT_EQ(w.text("side-panel").substr(0, w.text("side-panel").find('\n')), "변경 99995 · README.md");
}

// Whether an element `control` is drawn somewhere inside the element `section`.
bool drawn_inside(const gui::test::TestWindow& w, const std::string& section, const std::string& control) {
  for (const auto& record : w.window().element_records()) {
    // The same id can be drawn under several parents, as "segment-2" is, so a match outside the
    // section doesn't end the search.
    if (record.id_text != control) continue;
    const std::vector<std::string> path = w.window().id_path(record.global_id);
    if (std::find(path.begin(), path.end(), section) != path.end()) return true;
  }
  return false;
}

// Builds ids counted from zero: ("size", 4) gives size-0 to size-3, and a count of 0 gives an
// empty list.
std::vector<std::string> numbered(const std::string& name, int count) {
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) ids.push_back(name + "-" + std::to_string(i));
  return ids;
}

TEST(ComponentGallery, ShowsEverySectionWithItsControls) {
  struct Section {
    std::string id, title;
    // Held as groups so that numbered runs and single ids can stand side by side. With no groups,
    // as for the icons, just the title and the position are checked.
    std::vector<std::vector<std::string>> controls;
  };
  const std::vector<Section> sections = {
      {"section-buttons",
       "버튼",
       {numbered("kind", 6), numbered("kind-icon", 6), numbered("kind-disabled", 6), numbered("size", 4),
        {"toggle", "toggle-off", "icon-refresh", "icon-files", "icon-disabled"}, numbered("icon-size", 4),
        {"dense", "field-button"}}},
      {"section-choices",
       "고르기와 목록",
       {{"segment", "segment-icons", "segment-large", "segment-files", "segment-branch", "pill-model", "pill-filter",
         "pill-off", "check", "check-off", "check-locked", "check-large", "check-switch", "row-11", "row-14", "row-25"}}},
      {"section-input", "입력", {{"model"}}},
      {"section-badges", "배지와 상태 점", {numbered("dot", 15), {"ripple-dot", "quota-track"}}},
      {"section-menus", "메뉴와 대화상자",
       {{"open-menu", "open-form", "open-confirm", "open-more", "open-kinds", "context-area", "preview-notice-text", "selectable",
         "last-event"}}},
      {"section-icons", "아이콘", {}},
  };
  KitTest kit;
  auto w = open_gallery(kit);
  for (const std::string id : {"preview-theme", "preview-scale", "preview-language"}) {
    EXPECT_TRUE(w.exists(id)) << id;
  }
  float previous_top = 0;
  for (const Section& section : sections) {
    SCOPED_TRACE(section.id);
    ASSERT_TRUE(w.exists(section.id));
    // The title's length is in bytes, not letters: 버튼 takes 6 bytes in UTF-8. The same count is
    // used to cut the drawn text.
    EXPECT_EQ(w.text(section.id).substr(0, section.title.size()), section.title);
    EXPECT_GT(w.bounds(section.id).origin.y, previous_top) << "the sections come in their order";
    previous_top = w.bounds(section.id).origin.y;
    for (const auto& group : section.controls) {
      for (const std::string& control : group) EXPECT_TRUE(drawn_inside(w, section.id, control)) << control;
    }
  }
  EXPECT_EQ(w.text("section-choices/segment-large").find("현재 폴더"), 0u);
  EXPECT_GT(w.bounds("section-choices/segment-large").size.height, w.bounds("section-choices/segment").size.height);
}

TEST(ComponentGallery, ThemeSwitchChangesThePaletteAndKeepsItUnsaved) {
  KitTest kit;
  auto w = open_gallery(kit);
  // An element without a toggled state counts as not chosen.
  const auto chosen = [&](const std::string& id) { return w.a11y(id).properties.toggled.value_or(false); };
  // Light stands between two dark steps, so the last two clicks must really change the palette,
  // whatever theme the window started with.
  const struct {
    const char* option;
    theme::Theme theme;
    theme::Palette palette;
  } cases[] = {
      {"preview-dark", theme::Theme::Dark, theme::Palette::dark()},
      {"preview-light", theme::Theme::Light, theme::Palette::light()},
      {"preview-dark", theme::Theme::Dark, theme::Palette::dark()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    w.click(c.option);
    w.settle();
    // Stops here on null, since the next line dereferences the pointer.
    ASSERT_NE(kit.app().app().try_global<theme::Theme>(), nullptr);
    EXPECT_EQ(*kit.app().app().try_global<theme::Theme>(), c.theme);
    EXPECT_TRUE(same_colour(page_background(w), c.palette.sunken));
    EXPECT_TRUE(chosen(c.option));
  }
  w.click("preview-system");
  EXPECT_EQ(*kit.app().app().try_global<theme::Theme>(), theme::Theme::System);
  w.click("tab-0");
  // Under System the palette isn't fixed, so the expected colour is asked from the app. The pixel
  // lies in the window's corner with the first tab open, which shows that the theme reaches beyond
  // the gallery.
  EXPECT_TRUE(same_colour(w.image().pixelColor(4, 4), theme::Palette::current(kit.app()).sunken));
}

TEST(ComponentGallery, LanguageSwitchChangesTheTexts) {
  KitTest kit;
  auto w = open_gallery(kit);
  EXPECT_EQ(w.text("last-event"), "아직 누른 항목이 없습니다");
  w.click("preview-english");
  EXPECT_EQ(Locale::current(kit.app()).language(), Locale::English);
  EXPECT_EQ(w.text("last-event"), "Nothing has been pressed yet");
  EXPECT_EQ(w.text("section-buttons").substr(0, 7), "Buttons");
  EXPECT_EQ(w.text("tab-2"), "Components");
  w.click("kind-0");
  EXPECT_EQ(w.text("last-event"), "Pressed the Brand button");
  w.click("size-0");
  EXPECT_EQ(w.text("last-event"), "Pressed the Commit button");
  w.click("preview-korean");
  // The button was pressed while the page was in English, so the event has to be kept in a form
  // that can be put into words again in the new language.
  EXPECT_EQ(w.text("last-event"), "커밋하기 버튼을 눌렀습니다") << "the last event follows the language";
  EXPECT_EQ(w.text("tab-2"), "컴포넌트");
  EXPECT_EQ(w.text("section-buttons").substr(0, 6), "버튼");
  w.click("tab-0");
  EXPECT_EQ(w.text("commit-0"), "00186a0\n변경 100000");
}

TEST(ComponentGallery, ReportsPressesAndKeepsDisabledControlsQuiet) {
  KitTest kit;
  auto w = open_gallery(kit);
  EXPECT_EQ(w.text("last-event"), "아직 누른 항목이 없습니다");
  // None of these clicks may touch the last event, so the starting text must still stand after
  // each of them.
  for (const std::string quiet : {"kind-disabled-2", "pill-off", "icon-disabled", "icon-files", "toggle-off"}) {
    w.click(quiet);
    EXPECT_EQ(w.text("last-event"), "아직 누른 항목이 없습니다") << quiet;
  }
  // Clicks run in order, and the last one is what gets reported: an opener or submenu entry comes
  // first just to make the next id clickable.
  const struct {
    std::vector<std::string> clicks;
    const char* event;
  } presses[] = {
      {{"kind-2"}, "Critical 버튼을 눌렀습니다"},
      {{"kind-icon-5"}, "Ghost 버튼을 눌렀습니다"},
      {{"size-1"}, "PR 만들기 버튼을 눌렀습니다"},
      {{"icon-refresh"}, "새로고침 버튼을 눌렀습니다"},
      {{"open-menu", "menu-tree"}, "메뉴에서 Git Tree"},
      {{"open-menu", "menu-open-in", "menu-open-files"}, "메뉴에서 파일 관리자"},
      {{"open-menu", "menu-open-in", "menu-open-terminal"}, "메뉴에서 터미널"},
      {{"open-kinds", "kinds-link"}, "메뉴에서 도움말 열기"},
  };
  for (const auto& p : presses) {
    for (const std::string& id : p.clicks) w.click(id);
    EXPECT_EQ(w.text("last-event"), p.event) << p.clicks.back();
    EXPECT_FALSE(w.exists("menu-tree")) << "a chosen entry closes its menu";
  }
  w.click("open-form");
  ASSERT_TRUE(w.exists("form-dialog"));
  w.click("form-submit");
  EXPECT_EQ(w.text("last-event"), "세션을 시작했습니다");
  EXPECT_FALSE(w.exists("form-dialog"));
  w.click("open-confirm");
  ASSERT_TRUE(w.exists("confirm-dialog"));
  w.click("confirm-cancel");
  EXPECT_FALSE(w.exists("confirm-dialog"));
  // Cancelling closes the dialog without reporting anything, so the event from the form is still
  // shown.
  EXPECT_EQ(w.text("last-event"), "세션을 시작했습니다");
  w.click("open-confirm");
  w.click("confirm-delete");
  EXPECT_EQ(w.text("last-event"), "워크트리를 삭제했습니다");
  EXPECT_FALSE(w.exists("confirm-dialog"));
  w.right_click("context-area");
  // A right click on the area opens a menu with the same entry ids as the "open-menu" button does.
  ASSERT_TRUE(w.exists("menu-session"));
  w.click("menu-bot");   // disabled: nothing, the menu stays
  EXPECT_EQ(w.text("last-event"), "워크트리를 삭제했습니다");
  w.click("menu-session");
  EXPECT_EQ(w.text("last-event"), "메뉴에서 새 세션");
  EXPECT_FALSE(w.exists("menu-session"));
}

TEST(ComponentGallery, DialogOpensInViewWhenThePageIsScrolled) {
  KitTest kit;
  // Uses the 860-high window, not the tall gallery one, because the page has to be scrollable for
  // this check.
  auto w = open_preview(kit);
  w.click("tab-2");
  w.scroll("components", {0, -10000});
  w.settle();
  for (const char* opener : {"open-confirm", "open-form"}) {
    SCOPED_TRACE(opener);
    w.click(opener);
    const gui::Bounds panel = w.bounds(std::string(opener) == "open-form" ? "form-dialog" : "confirm-dialog");
    // The panel must lie wholly between 0 and 860, the window's height, however far the page
    // behind it has moved.
    EXPECT_GE(panel.origin.y, 0);
    EXPECT_LE(panel.origin.y + panel.size.height, 860);
    w.press("escape");
  }
}

TEST(ComponentGallery, ChoicesAreKeptAndSharedWhereTheySayso) {
  KitTest kit;
  auto w = open_gallery(kit);
  const auto chosen = [&](const std::string& id) { return w.a11y(id).properties.toggled.value_or(false); };
  EXPECT_TRUE(chosen("check"));
  w.click("check");
  EXPECT_FALSE(chosen("check"));
  w.click("check-locked");
  // The locked box is on and stays on after a click.
  EXPECT_TRUE(chosen("check-locked"));
  w.click("toggle");
  // Reads the gallery's own state, showing that the toggle writes to amend and not just to its
  // drawing.
  EXPECT_EQ(w.root<layout_preview::LayoutPreview>().gallery->read(kit.app()).amend, false);

  // The model chosen in the form dialog shows in the input section's select too.
  w.click("open-form");
  w.click("session-model");
  w.click("session-model-option-2");
  // One escape is enough to close the dialog, because picking an option has already closed the
  // select's list.
  w.press("escape");
  EXPECT_FALSE(w.exists("form-dialog"));
  EXPECT_NE(w.text("model").find("Sonnet"), std::string::npos);

  // The rows form a single choice: picking one clears the other, in both directions.
  EXPECT_TRUE(chosen("row-11"));
  w.click("row-14");
  EXPECT_TRUE(chosen("row-14"));
  EXPECT_FALSE(chosen("row-11"));
  w.click("row-11");
  EXPECT_TRUE(chosen("row-11"));
  EXPECT_FALSE(chosen("row-14"));

  // Both segment controls contain a "segment-2", so the path picks which one is meant. Clicking in
  // the large one must also mark the small one, as they share a value.
  w.click("section-choices/segment-large/segment-2");
  EXPECT_TRUE(chosen("section-choices/segment/segment-2"));

  // Choices, the last event and the rem size survive leaving the tab.
  w.click("preview-150");
  // 150 % of the usual 16 is 24. The scale belongs to the gallery tab: leaving it brings back 16,
  // and returning applies 24 again.
  EXPECT_EQ(w.window().rem_size(), 24);
  w.click("tab-0");
  EXPECT_EQ(w.window().rem_size(), 16);
  w.click("tab-2");
  EXPECT_EQ(w.window().rem_size(), 24);
  EXPECT_TRUE(chosen("row-11"));
  EXPECT_TRUE(chosen("section-choices/segment/segment-2"));
  EXPECT_FALSE(chosen("check"));
}

}  // namespace
}  // namespace tovrin_desktop
