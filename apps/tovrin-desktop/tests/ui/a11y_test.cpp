/*
 * Renders the kit's controls in a test window and checks what assistive software would be told
 * about them. A view function builds the elements, kit.open() shows them, and the window is then
 * queried by element id. The role and state tests compare complete property sets through node()
 * and expect_nodes(), so an unexpected extra property fails as well as a missing one. The language
 * test reads single labels, values, descriptions and tooltips instead, once per interface
 * language.
 */
#include "ui/badge.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/field.h"
#include "ui/notice.h"
#include "ui/row.h"
#include "ui/segmented.h"

#include "kit_fixture.h"

#include "localization.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovrin_desktop::ui {
namespace {

using testing::KitTest;

// Starting point for an expected node: role and label are set and the other properties keep their
// defaults. Tests then fill in just the state a control should report. Pass nullopt for a node
// that must have no label.
gui::A11yProperties node(gui::Role role, std::optional<std::string> label) {
  gui::A11yProperties p;
  p.role = role;
  p.label = std::move(label);
  return p;
}

struct Expect {
  const char* id;
  gui::A11yProperties properties;
};

// Compares the whole property struct for each id, so a control that reports, say, a toggled state
// it should not have fails here too. The trace names the id in the failure message.
void expect_nodes(const gui::test::TestWindow& w, std::initializer_list<Expect> expected) {
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(w.a11y(gui::ElementId(e.id)).properties, e.properties);
  }
}

// Gives controls a click handler where the test needs one present but does not care what it does.
void noop(const gui::ClickEvent&, gui::Window&, gui::App&) {}

// One window with many variants, so a single render covers them all. The ids given here are the
// keys used by the expectations below. The notice derives its ids from its own: "warn" yields
// "warn-text" and "close-warn".
gui::AnyElement buttons_and_rows(gui::Window&, gui::App& app) {
  const theme::Palette palette = theme::Palette::current(app);
  return gui::div()
      .flex_col()
      .child(Button("plain", "저장").on_click(noop))
      .child(Button::icon_only("search", Icon::Search, "검색"))
      .child(Button::field("model", "모델", "Opus"))
      .child(Button("open", "열기").open())
      .child(Button("picked", "고르기").selected())
      .child(Button("toggle-off", "보기").selected().toggled(false))
      .child(Button("off", "끄기").disabled().tip("먼저 저장하세요").on_click(noop))
      .child(Button("extra", "더보기")
                 .aria_label("더 많은 동작")
                 .aria_description("메뉴를 엽니다")
                 .aria_keyshortcuts("cmd-k")
                 .aria_expanded(false))
      .child(row("row-plain", "첫 줄").on_click(noop))
      .child(row("row-current", "둘째 줄").selected(true).aria_description("현재").aria_expanded(true))
      .child(row("row-other", "셋째 줄").selected(false).disabled())
      .child(checkbox("agree", "동의", true))
      .child(checkbox("locked", "잠김", false).disabled("관리자가 잠갔습니다"))
      .child(checkbox("wifi", "무선", false).as_switch())
      .child(status_dot("dot", Status::GreenDot, "실행 중", palette, false, 8))
      .child(Notice("warn", "첫 줄\n둘째 줄", noop))
      .into_any();
}

TEST(KitAccessibility, ControlsReportRoleLabelAndState) {
  KitTest kit;
  auto w = kit.open(buttons_and_rows, {480, 1400});

  // A field button splits its two texts: the caption becomes the label and the current choice
  // becomes the value.
  gui::A11yProperties field = node(gui::Role::Button, "모델");
  field.value = "Opus";
  gui::A11yProperties open = node(gui::Role::Button, "열기");
  open.expanded = true;
  // selected() on its own is reported as toggled = true.
  gui::A11yProperties picked = node(gui::Role::Button, "고르기");
  picked.toggled = true;
  // The view calls both selected() and toggled(false) on this button. The explicit toggled value
  // is the one that must be reported.
  gui::A11yProperties toggle_off = node(gui::Role::Button, "보기");
  toggle_off.toggled = false;
  // The tip of a disabled button doubles as its description, so the reason it is off can be read
  // without hovering.
  gui::A11yProperties off = node(gui::Role::Button, "끄기");
  off.disabled = true;
  off.description = "먼저 저장하세요";
  // The aria label replaces the visible caption "더보기" as the reported name.
  gui::A11yProperties extra = node(gui::Role::Button, "더 많은 동작");
  extra.description = "메뉴를 엽니다";
  extra.keyshortcuts = "cmd-k";
  extra.expanded = false;
  // Rows report selection as a toggled state. "row-plain" never calls selected(), so its expected
  // node leaves toggled unset, while "row-other" passes false and must report false. Unset and
  // false are different answers here.
  gui::A11yProperties current = node(gui::Role::Button, "둘째 줄");
  current.toggled = true;
  current.description = "현재";
  current.expanded = true;
  gui::A11yProperties other = node(gui::Role::Button, "셋째 줄");
  other.toggled = false;
  other.disabled = true;
  gui::A11yProperties agree = node(gui::Role::CheckBox, "동의");
  agree.toggled = true;
  gui::A11yProperties locked = node(gui::Role::CheckBox, "잠김");
  locked.toggled = false;
  locked.disabled = true;
  locked.description = "관리자가 잠갔습니다";
  // as_switch() does not change the reported role: it is still a check box with a toggled state.
  gui::A11yProperties wifi = node(gui::Role::CheckBox, "무선");
  wifi.toggled = false;
  // The notice body is a label node whose text sits in value, with both lines kept. Its close
  // button, listed last below, takes just the first line into its name: "닫기 · 첫 줄".
  gui::A11yProperties text = node(gui::Role::Label, std::nullopt);
  text.value = "첫 줄\n둘째 줄";

  expect_nodes(w, {
                      {"plain", node(gui::Role::Button, "저장")},
                      {"search", node(gui::Role::Button, "검색")},
                      {"model", field},
                      {"open", open},
                      {"picked", picked},
                      {"toggle-off", toggle_off},
                      {"off", off},
                      {"extra", extra},
                      {"row-plain", node(gui::Role::Button, "첫 줄")},
                      {"row-current", current},
                      {"row-other", other},
                      {"agree", agree},
                      {"locked", locked},
                      {"wifi", wifi},
                      {"dot", node(gui::Role::Image, "실행 중")},
                      {"warn-text", text},
                      {"close-warn", node(gui::Role::Button, "닫기 · 첫 줄")},
                  });
}

// Selection shared by the view and the test body. It starts at index 1, the "light" option, so the
// first check has a chosen option that is not the first.
struct Choice {
  std::optional<std::size_t> selected = 1;
};

TEST(KitAccessibility, SegmentedIsARadioGroupWithPositionsInSet) {
  KitTest kit;
  Choice c;
  // The view captures c by reference and reads it again on each build, while on_select writes the
  // new index back. That makes c the single source of the selection, and it has to outlive the
  // rendering that uses it.
  auto w = kit.open([&c](gui::Window&, gui::App&) {
    Segmented control("theme", "테마");
    control.option("system", "시스템").option("light", "밝게").icon_option("dark", "어둡게", Icon::Eye).selected(c.selected);
    control.on_select([&c](std::size_t index, gui::Window&, gui::App&) { c.selected = index; });
    return gui::div().flex_col().child(std::move(control)).into_any();
  });

  // Positions count from 1, unlike the indices in Choice: index 1 is position 2 of 3. chosen
  // follows the selection, whereas active is expected to be true only for the chosen option while
  // the track has focus.
  const auto option = [](const char* label, std::size_t position, bool chosen, bool active) {
    gui::A11yProperties p = node(gui::Role::RadioButton, label);
    p.toggled = chosen;
    p.position_in_set = position;
    p.size_of_set = 3;
    p.active_descendant = active;
    return p;
  };
  // Nothing has focus yet, so no option is the active descendant, not even the chosen one.
  expect_nodes(w, {
                      {"theme", node(gui::Role::RadioGroup, "테마")},
                      {"system", option("시스템", 1, false, false)},
                      {"light", option("밝게", 2, true, false)},
                      {"dark", option("어둡게", 3, false, false)},
                  });

  // With the track focused, the chosen option is what assistive software announces.
  w.window().focus_next();
  w.settle();
  // Focus must land on the group, not on an option. The assertion stops the test here because the
  // key press below would otherwise go to some other element.
  ASSERT_EQ(w.focused_id(), "theme");
  w.press("right");
  // c is a plain struct, so the test asks for a redraw itself before checking that the view shows
  // the new index. The right arrow moved it from 1 to 2.
  w.window().refresh();
  w.settle();
  EXPECT_EQ(c.selected, 2u);
  expect_nodes(w, {
                      {"light", option("밝게", 2, false, false)},
                      {"dark", option("어둡게", 3, true, true)},
                  });
}

// Texts written in Korean reach the screen and assistive software in the interface language, whether
// or not the caller translated them first; values are data and stay as given.
TEST(KitAccessibility, KitTextsFollowTheInterfaceLanguage) {
  using localization::Locale;
  // Holds the expected strings for one language. The close text shows the mix of both rules: "닫기"
  // becomes "Close", while the notice's own first line stays "첫 줄" in English too.
  struct Case {
    Locale::Language language;
    const char* refresh;
    const char* settings;
    const char* theme;
    const char* system;
    const char* close;
    const char* reason;
  };
  const Case cases[] = {
      {Locale::Korean, "새로고침", "설정", "테마", "시스템", "닫기 · 첫 줄", "저장소를 먼저 여세요"},
      {Locale::English, "Refresh", "Settings", "Theme", "System", "Close · 첫 줄", "Open a repository first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh);
    KitTest kit;
    // Set before the window opens, because the view below already translates a text while it is
    // being built. Each language gets a fresh kit, so the locale of one case does not carry into
    // the next.
    kit.app().app().set_global(Locale(c.language));
    auto w = kit.open(
        [](gui::Window&, gui::App& app) {
          // The view mixes Korean literals with one caption already passed through tr(). The model
          // field's value is "설정" on purpose useful as a probe: the same word does have a
          // translation, "Settings", so a value that was wrongly translated would show up. The
          // badge, field and hint sit in wrappers with ids so that their text can be looked up.
          const theme::Palette palette = theme::Palette::current(app);
          Segmented control("theme", "테마");
          control.option("system", "시스템").icon_option("dark", "다크", Icon::Eye).selected(0);
          control.on_select([](std::size_t, gui::Window&, gui::App&) {});
          return gui::div()
              .flex_col()
              .items_start()
              .child(Button::icon_only("refresh", Icon::Refresh, "새로고침"))
              .child(Button("settings", gui::SharedString(localization::tr(app, "설정"))))
              .child(Button::field("model", "모델", "설정").w(gui::px(200)))
              .child(Button("off", "끄기").disabled().tip("저장소를 먼저 여세요"))
              .child(std::move(control))
              .child(checkbox("locked", "꺼진 체크박스", false).disabled("저장소를 먼저 여세요"))
              .child(gui::div().id("badge").child(badge("막힘", BadgeTone::Red)))
              .child(status_dot("dot", Status::GreenDot, "작업 중", palette, false, 8))
              .child(gui::div().id("field").child(field("세션 이름", gui::div().into_any(), palette)))
              .child(gui::div().id("hint").child(hint_text("비워두면 기본 모델을 씁니다.", palette)))
              .child(Notice("warn", "첫 줄\n둘째 줄", noop))
              .into_any();
        },
        {480, 1000});
    // Picks the expected text for strings that are not in the case table.
    const bool english = c.language == Locale::English;
    EXPECT_EQ(w.a11y("refresh").properties.label, c.refresh);
    EXPECT_EQ(w.text("settings"), c.settings);
    EXPECT_EQ(w.a11y("settings").properties.label, c.settings);
    EXPECT_EQ(w.a11y("model").properties.label, english ? "Model" : "모델");
    EXPECT_EQ(w.text("model"), "설정");   // the value shown is the caller's data
    EXPECT_EQ(w.a11y("model").properties.value, "설정");
    // The reason was given through tip() on the button and through disabled() on the check box.
    // Both must arrive as a translated description.
    EXPECT_EQ(w.a11y("off").properties.description, c.reason);
    EXPECT_EQ(w.a11y("theme").properties.label, c.theme);
    EXPECT_EQ(w.a11y("system").properties.label, c.system);
    EXPECT_EQ(w.text("system"), c.system);
    EXPECT_EQ(w.a11y("dark").properties.label, english ? "Dark" : "다크");
    EXPECT_EQ(w.a11y("locked").properties.label, english ? "Checkbox that is off" : "꺼진 체크박스");
    EXPECT_EQ(w.a11y("locked").properties.description, c.reason);
    EXPECT_EQ(w.text("badge"), english ? "Blocked" : "막힘");
    EXPECT_EQ(w.a11y("dot").properties.label, english ? "Working" : "작업 중");
    EXPECT_EQ(w.text("field"), english ? "Session name" : "세션 이름");
    EXPECT_EQ(w.text("hint"), english ? "Left empty, the default model is used." : "비워두면 기본 모델을 씁니다.");
    EXPECT_EQ(w.a11y("close-warn").properties.label, c.close);

    EXPECT_EQ(w.text("dark"), "");   // an icon option shows its label only as tooltip and name
    // Tooltips show in the same language, those of disabled controls included.
    for (const auto& [id, shown] : {std::pair{"refresh", c.refresh}, std::pair{"off", c.reason},
                                    std::pair{"dark", english ? "Dark" : "다크"}, std::pair{"locked", c.reason},
                                    std::pair{"dot", english ? "Working" : "작업 중"}}) {
      SCOPED_TRACE(id);
      w.hover(id);
      // The tooltip is not expected at once after the hover, so the kit's time is moved on by 500
      // ms first.
      kit.advance(std::chrono::milliseconds(500));
      // Reading the text makes sense only if the tooltip is there. A failure ends the whole test,
      // including the remaining ids and languages.
      ASSERT_TRUE(w.exists("tooltip"));
      EXPECT_EQ(w.text("tooltip"), shown);
      // Parks the pointer near the bottom right corner of the 480 by 1000 window, so the next
      // hover starts away from the previous control.
      w.move_mouse({470, 990});
    }
  }
}

// Covers both ways of making a dialog with the same title and description. The expected properties
// differ in the role alone: Dialog for the plain one, AlertDialog for the confirmation.
TEST(KitAccessibility, DialogsAreModalAndNamedByTheirTitle) {
  struct Case {
    const char* name;
    bool confirm;
    gui::Role role;
  };
  const Case cases[] = {
      {"plain", false, gui::Role::Dialog},
      {"confirmation", true, gui::Role::AlertDialog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTest kit;
    auto w = kit.open(
        [&c](gui::Window&, gui::App&) {
          Dialog dialog = c.confirm ? Dialog::confirm("ask", "삭제할까요?", "되돌릴 수 없습니다") : Dialog("ask", "삭제할까요?");
          // confirm() already took the description as its third argument, so it is added
          // separately just for the plain dialog.
          if (!c.confirm) dialog.description("되돌릴 수 없습니다");
          return gui::div().size_full().child(std::move(dialog)).into_any();
        },
        {800, 600});
    gui::A11yProperties expected = node(c.role, "삭제할까요?");
    expected.description = "되돌릴 수 없습니다";
    expected.modal = true;
    // Compares the full set, so the modal flag and the description are checked along with role and
    // title.
    EXPECT_EQ(w.a11y("ask").properties, expected);
  }
}

}  // namespace
}  // namespace tovrin_desktop::ui
