#include "ui/badge.h"
#include "ui/field.h"
#include "ui/motion.h"
#include "ui/notice.h"
#include "ui/segmented.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::ui {
namespace {

using namespace std::chrono_literals;
using testing::KitTest;

gui::Keystroke key(std::string_view text) { return *gui::Keystroke::parse(text); }

TEST(Segmented, KeysChooseWithWrapAround) {
  struct Case {
    const char* key;
    std::optional<std::size_t> selected;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {"right", 2, 0},   {"down", 0, 1},        {"left", 0, 2},        {"up", 1, 0},
      {"right", {}, 0},  {"left", {}, 2},       {"space", {}, 0},      {"enter", {}, 0},
      {"space", 1, {}},  {"home", 2, 0},        {"end", 0, 2},         {"shift-right", 0, {}},
      {"cmd-end", 0, {}}, {"ctrl-left", 0, {}}, {"alt-home", 2, {}},   {"tab", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(segmented_key(key(c.key), c.selected, 3), c.chosen);
  }
  EXPECT_EQ(segmented_key(key("right"), std::nullopt, 0), std::nullopt);
}

struct Choice {
  std::optional<std::size_t> selected = 1;
  bool listening = true;
  std::vector<std::size_t> calls;
};

gui::AnyElement choice_view(Choice& c) {
  Segmented control("theme", "테마");
  control.option("system", "시스템").option("light", "밝게").icon_option("dark", "어둡게", Icon::Eye).selected(c.selected);
  if (c.listening) {
    control.on_select([&c](std::size_t index, gui::Window&, gui::App&) {
      c.calls.push_back(index);
      c.selected = index;
    });
  }
  return gui::div().flex_col().child(std::move(control)).into_any();
}

TEST(Segmented, ClicksAndKeysReachTheListenerOnlyForANewChoice) {
  KitTest kit;
  Choice c;
  auto w = kit.open([&](gui::Window&, gui::App&) { return choice_view(c); });
  w.click("light");   // already chosen
  w.click("dark");
  EXPECT_EQ(c.calls, (std::vector<std::size_t>{2}));
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "theme");
  w.press("right");
  w.window().refresh();
  w.settle();
  w.press("home");   // already the first: consumed, nothing called
  EXPECT_EQ(c.calls, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(w.bounds("dark").size.width, 28);
}

TEST(Segmented, WithoutAListenerItIsDisplayOnly) {
  KitTest kit;
  Choice c;
  c.listening = false;
  auto w = kit.open([&](gui::Window&, gui::App&) { return choice_view(c); });
  w.click("dark");
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "");
  EXPECT_TRUE(c.calls.empty());
}

TEST(Segmented, EqualWidthSharesTheWidth) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .child(Segmented("mode", "모드").option("a", "가").option("b", "나나나나").equal_width(200))
        .into_any();
  });
  EXPECT_EQ(w.bounds("mode").size.width, 200);
  EXPECT_EQ(w.bounds("mode").size.height, 32);
  EXPECT_FLOAT_EQ(w.bounds("a").size.width, w.bounds("b").size.width);
}

TEST(Checkbox, EnabledTakesClicksAndTabDisabledNeither) {
  KitTest kit;
  bool checked = false;
  int disabled_clicks = 0;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .child(checkbox("off", "끌 수 없음", false)
                   .on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { ++disabled_clicks; })
                   .disabled("먼저 저장소를 여세요"))
        .child(checkbox("on", "알림 받기", checked)
                   .on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { checked = false; })
                   .on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { checked = !checked; }))
        .child(checkbox("switch", "자동 가져오기", true).as_switch())
        .into_any();
  });
  w.click("off");
  EXPECT_EQ(disabled_clicks, 0);
  w.click("on");
  EXPECT_TRUE(checked);
  EXPECT_EQ(w.focused_id(), "on");
  w.window().focus_prev();   // the disabled row is not a stop
  w.settle();
  EXPECT_EQ(w.focused_id(), "switch");
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "on");
  w.press("space");
  EXPECT_FALSE(checked);
  // The switch row takes the full width, its label first.
  EXPECT_EQ(w.text("switch"), "자동 가져오기");
  EXPECT_GT(w.bounds("switch").size.width, w.bounds("on").size.width);
}

TEST(Field, TruncatesItsLabelAndKeepsTheControl) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App& app) {
    const auto palette = theme::Palette::current(app);
    return gui::div()
        .flex_col()
        .w(gui::px(120))
        .child(gui::div().id("field").child(
            field("아주 긴 이름표가 붙은 입력 칸의 이름", gui::div().id("control").w(gui::px(80)).h(gui::px(20)).into_any(), palette)))
        .child(gui::div().id("hint").child(hint_text("도움말", palette)))
        .child(gui::div().id("error").child(error_text("오류", palette)))
        .into_any();
  });
  EXPECT_EQ(w.bounds("control").size.width, 80);
  EXPECT_EQ(w.bounds("field").size.height, 40);
  EXPECT_EQ(w.text("error"), "오류");
}

TEST(Badge, StopsAtItsMaximumWidth) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .items_start()
        .child(gui::div().id("long").child(badge("아주 긴 브랜치 이름 feature/very-long-branch-name-here", BadgeTone::Blue)))
        .child(gui::div().id("short").child(badge("main", BadgeTone::Green).icon(Icon::GitBranch)))
        .child(status_dot("dot", Status::GreenDot, "실행 중", theme::Palette::dark(), true, 8))
        .into_any();
  });
  EXPECT_EQ(w.bounds("long").size.width, 13.75f * 16);
  EXPECT_EQ(w.bounds("long").size.height, 20);
  EXPECT_EQ(w.bounds("dot").size, (gui::Size{8, 8}));
  EXPECT_EQ(badge_colors(BadgeTone::Amber, false).text, gui::rgb(0x8f5b00));
  EXPECT_EQ(status_color(Status::RedDot, true), gui::rgb(0xf5544a));
}

TEST(Notice, ExcerptIsTheFirstLineCutToEightyCharacters) {
  std::string long_line;
  for (int i = 0; i < 81; ++i) long_line += "가";
  struct Case {
    std::string message, excerpt;
  };
  const Case cases[] = {
      {"", ""},
      {"한 줄", "한 줄"},
      {"첫 줄\r\n둘째 줄", "첫 줄"},
      {"끝\r\n", "끝"},
      {long_line, long_line.substr(0, 80 * 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(notice_excerpt(c.message), c.excerpt);
}

struct LongNotice {
  std::string message;
  int dismissed = 0;
};

gui::AnyElement notice_view(LongNotice& n) {
  return gui::div()
      .id("outer")
      .flex_col()
      .on_key_down([](const gui::KeyDownEvent&, gui::Window&, gui::App&) {})
      .child(notice("error", gui::SharedString(n.message),
                    [&n](const gui::ClickEvent&, gui::Window&, gui::App&) { ++n.dismissed; }))
      .into_any();
}

TEST(Notice, ScrollsByKeyKeepsItsPlaceAndResetsOnANewMessage) {
  KitTest kit;
  LongNotice n;
  for (int i = 0; i < 30; ++i) n.message += "줄 " + std::to_string(i) + "\n";
  auto w = kit.open([&](gui::Window&, gui::App&) { return notice_view(n); }, {480, 800});
  EXPECT_EQ(w.bounds("error-scroll").size.height, 120);   // 7.5 rem
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "error-scroll");
  const auto scrolled = [&] { return w.bounds("error-scroll").top() - w.bounds("error-message").top(); };
  w.press("down");
  w.press("down");
  EXPECT_EQ(scrolled(), 40);
  w.press("shift-down");   // not the notice's: left to the parents
  EXPECT_EQ(scrolled(), 40);
  w.window().refresh();    // the same text keeps the place
  w.settle();
  EXPECT_EQ(scrolled(), 40);
  n.message += "새 줄\n";
  w.window().refresh();
  w.settle();
  EXPECT_EQ(scrolled(), 0);
  w.press("end");
  EXPECT_GT(scrolled(), 300);
  w.click("close-error");
  EXPECT_EQ(n.dismissed, 1);
}

TEST(ScrollByKey, MovesWithinTheContent) {
  KitTest kit;
  gui::ScrollHandle handle;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    gui::Div list = gui::div();
    list.id("list").h(gui::px(100)).flex_col().overflow_y_scroll().track_scroll(handle);
    for (int i = 0; i < 10; ++i) list.child(gui::div().h(gui::px(50)).flex_none());
    return list.into_any();
  });
  const auto press = [&](const char* k) { return scroll_by_key(handle, gui::KeyDownEvent{key(k)}, w.window()); };
  EXPECT_TRUE(press("down"));
  EXPECT_EQ(handle.offset().y, -20);
  EXPECT_TRUE(press("pagedown"));
  EXPECT_EQ(handle.offset().y, -100);   // page = 100 − 20
  EXPECT_TRUE(press("end"));
  EXPECT_EQ(handle.offset().y, -400);
  EXPECT_TRUE(press("down"));
  EXPECT_EQ(handle.offset().y, -400);
  EXPECT_TRUE(press("pageup"));
  EXPECT_EQ(handle.offset().y, -320);
  EXPECT_TRUE(press("home"));
  EXPECT_EQ(handle.offset().y, 0);
  EXPECT_FALSE(press("shift-down"));
  EXPECT_FALSE(press("tab"));
  EXPECT_EQ(handle.offset().y, 0);
}

TEST(Hover, FadesAndRestartsFromTheFarEnd) {
  const gui::Instant start{};
  Hover hover;
  EXPECT_EQ(hover.blend(start), 0);
  hover.set(true, start);
  EXPECT_FLOAT_EQ(hover.blend(start + 75ms), 0.5f);
  EXPECT_FLOAT_EQ(hover.blend(start + 150ms), 1);
  hover.set(false, start + 200ms);
  EXPECT_FLOAT_EQ(hover.blend(start + 200ms), 1);
  EXPECT_FLOAT_EQ(hover.blend(start + 400ms), 0);
}

}  // namespace
}  // namespace tovrin_desktop::ui
