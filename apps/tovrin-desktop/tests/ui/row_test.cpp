#include "ui/row.h"

#include "kit_fixture.h"
#include "theme.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::ui {
namespace {

using testing::KitTest;

// The fill of the quad drawn over exactly the element's bounds, if any.
std::optional<gui::Rgba> background(const gui::test::TestWindow& w, const char* id) {
  const gui::Bounds b = w.bounds(id);
  for (const auto& p : w.scene().primitives()) {
    const auto* q = std::get_if<gui::Quad>(&p.kind);
    if (q && q->background.a > 0 && q->bounds == b) return q->background;
  }
  return std::nullopt;
}

// The colour of the first text line drawn inside the element.
std::optional<gui::Rgba> text_color(const gui::test::TestWindow& w, const char* id) {
  const gui::Bounds b = w.bounds(id);
  for (const auto& p : w.scene().primitives()) {
    const auto* t = std::get_if<gui::TextLine>(&p.kind);
    if (t && b.contains(t->origin + gui::Point{1, 1})) return t->color;
  }
  return std::nullopt;
}

struct Clicks {
  int first = 0, second = 0;
};

gui::AnyElement rows(Clicks& c) {
  return gui::div()
      .flex_col()
      .w(gui::px(240))
      .child(row("plain", "보통 줄").on_click([&c](const gui::ClickEvent&, gui::Window&, gui::App&) { ++c.first; }))
      .child(row("twice", "두 번")
                 .on_click([&c](const gui::ClickEvent&, gui::Window&, gui::App&) { ++c.first; })
                 .on_click([&c](const gui::ClickEvent&, gui::Window&, gui::App&) { ++c.second; }))
      .child(row("current", "현재 줄").selected(true))
      .child(row("off", "꺼진 줄").selected(true).disabled().on_click(
          [&c](const gui::ClickEvent&, gui::Window&, gui::App&) { ++c.first; }))
      .child(row("tinted", "색 줄").hover_bg(gui::rgba(0x123456FF)))
      .child(row("content", "읽히는 이름").child(gui::div().id("inside").child("보이는 내용")))
      .child(row("long", "아주 긴 이름이 있는 줄 하나가 폭을 넘어 잘려야 합니다 아주 긴 이름"))
      .child(row("short", "낮은 줄").h(gui::px(20)))
      .child(row("maybe", "없는 자식").children(std::optional<gui::Div>()))
      .into_any();
}

TEST(Row, KeepsTheLastClickHandlerAndADisabledRowDoesNothing) {
  KitTest kit;
  Clicks c;
  auto w = kit.open([&](gui::Window&, gui::App&) { return rows(c); }, {480, 600});
  w.click("twice");
  EXPECT_EQ(c.first, 0);
  EXPECT_EQ(c.second, 1);
  w.click("off");
  EXPECT_EQ(c.first, 0);
  // Focused from the keyboard, Enter and Space click it.
  w.click("plain");
  EXPECT_EQ(c.first, 1);
  EXPECT_EQ(w.focused_id(), "plain");
  w.press("enter");
  w.press("space");
  EXPECT_EQ(c.first, 3);
}

TEST(Row, ColoursFollowSelectedDisabledAndHover) {
  KitTest kit;
  Clicks c;
  auto w = kit.open([&](gui::Window&, gui::App&) { return rows(c); }, {480, 600});
  const theme::Palette palette = theme::Palette::current(kit.app());
  EXPECT_EQ(background(w, "plain"), std::nullopt);
  EXPECT_EQ(text_color(w, "plain"), palette.text);
  w.hover("plain");
  w.settle();
  EXPECT_EQ(background(w, "plain"), palette.surface_hover);

  // A selected row does not change on hover.
  EXPECT_EQ(background(w, "current"), palette.surface_pressed);
  w.hover("current");
  w.settle();
  EXPECT_EQ(background(w, "current"), palette.surface_pressed);

  // Disabled and selected: the selected fill, the disabled text.
  EXPECT_EQ(background(w, "off"), palette.surface_pressed);
  EXPECT_EQ(text_color(w, "off"), palette.text_disabled);
  EXPECT_TRUE(w.a11y("off").properties.disabled);

  // The caller's hover colour, on hover and while pressed.
  w.hover("tinted");
  w.settle();
  EXPECT_EQ(background(w, "tinted"), gui::rgba(0x123456FF));
  w.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, w.bounds("tinted").center(), {}, 1, false});
  w.settle();
  EXPECT_EQ(background(w, "tinted"), gui::rgba(0x123456FF));
  w.window().dispatch(gui::MouseUpEvent{gui::MouseButton::Left, w.bounds("tinted").center(), {}, 1});
}

TEST(Row, ShowsItsLabelOrItsChildrenInOneLine) {
  KitTest kit;
  Clicks c;
  auto w = kit.open([&](gui::Window&, gui::App&) { return rows(c); }, {480, 600});
  EXPECT_EQ(w.text("plain"), "보통 줄");
  // Children replace the label on screen; screen readers still read it.
  EXPECT_EQ(w.text("content"), "보이는 내용");
  EXPECT_EQ(w.a11y("content").properties.label, "읽히는 이름");
  EXPECT_EQ(w.text("maybe"), "없는 자식");
  // A long label is cut with an ellipsis in one line.
  EXPECT_TRUE(w.text("long").ends_with("…")) << w.text("long");
  EXPECT_EQ(w.bounds("long").size.height, 32);
  EXPECT_EQ(w.bounds("long").size.width, 240);
  // At least 32 px high unless the caller gave a height.
  EXPECT_EQ(w.bounds("plain").size.height, 32);
  EXPECT_EQ(w.bounds("short").size.height, 20);
  EXPECT_EQ(w.a11y("current").properties.toggled, true);
  EXPECT_EQ(w.a11y("plain").properties.toggled, std::nullopt);
}

TEST(Row, UsesTheCallersFocusStyleWhileFocused) {
  KitTest kit;
  auto w = kit.open(
      [](gui::Window&, gui::App&) {
        return gui::div()
            .flex_col()
            .child(row("focusable", "초점").focus([](gui::StyleRefinement s) { return std::move(s).bg(gui::rgba(0x00FF00FF)); }))
            .into_any();
      },
      {480, 200});
  EXPECT_EQ(background(w, "focusable"), std::nullopt);
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "focusable");
  EXPECT_EQ(background(w, "focusable"), gui::rgba(0x00FF00FF));
}

}  // namespace
}  // namespace tovrin_desktop::ui
