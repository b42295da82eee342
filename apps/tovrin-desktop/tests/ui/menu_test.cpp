#include "ui/menu.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

namespace tovrin_desktop::ui {
namespace {

using testing::KitTest;

TEST(MenuState, StepsOverChoosableEntriesAndWraps) {
  MenuState s;
  std::vector<MenuItem> items;
  items.push_back(MenuItem::section("모델"));
  items.push_back(MenuItem("opus", "Opus"));
  items.push_back(MenuItem::separator());
  items.push_back(MenuItem("sonnet", "Sonnet").disabled("쓸 수 없음"));
  items.push_back(MenuItem("haiku", "Haiku"));
  s.show({}, "모델", items, false);
  EXPECT_FALSE(s.highlighted);
  s.step(false);
  EXPECT_EQ(s.highlighted, 1u);
  s.step(false);
  EXPECT_EQ(s.highlighted, 3u);   // disabled entries can be highlighted
  s.step(false);
  s.step(false);
  EXPECT_EQ(s.highlighted, 1u);   // wrapped
  s.step(true);
  EXPECT_EQ(s.highlighted, 4u);
  EXPECT_EQ(s.choose(3), nullptr);   // disabled: nothing
  s.highlight_edge(false);
  EXPECT_EQ(s.highlighted, 1u);
}

TEST(MenuState, SearchFiltersSearchableEntries) {
  std::vector<MenuItem> items;
  items.push_back(MenuItem::section("브랜치"));
  for (const char* name : {"main", "feature/login", "fix/Main-crash"}) {
    MenuItem item(name, name);
    item.searchable = true;
    items.push_back(item);
  }
  MenuState s;
  s.show({}, "브랜치", items, false);
  s.set_query("main");
  ASSERT_EQ(s.items.size(), 3u);   // the section stays
  EXPECT_EQ(s.items[1].label.view(), "main");
  EXPECT_EQ(s.items[2].label.view(), "fix/Main-crash");
  EXPECT_EQ(s.highlighted, 1u);
  s.set_query("zzz");
  EXPECT_EQ(s.items.size(), 1u);
  EXPECT_FALSE(s.highlighted);
  s.set_query("");
  EXPECT_EQ(s.items.size(), 4u);
}

TEST(QuotaBar, FillIsClampedAndColouredByUse) {
  KitTest kit;
  std::uint8_t percent = 150;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    return gui::div()
        .flex_col()
        .child(gui::div().w(gui::px(200)).h(gui::px(6)).flex_col().child(quota_bar(true, percent, theme::Palette::current(app))))
        .into_any();
  });
  EXPECT_EQ(w.bounds("quota-fill").size.width, 200);
  percent = 25;
  w.window().refresh();
  w.settle();
  EXPECT_EQ(w.bounds("quota-fill").size.width, 50);
}

struct Form {
  std::optional<std::size_t> chosen = 1;
};

gui::AnyElement form(Form& f) {
  std::vector<std::pair<gui::ElementId, gui::SharedString>> options = {
      {"opus", "Opus"}, {"sonnet", "Sonnet"}, {"haiku", "Haiku"}};
  return gui::div()
      .flex_col()
      .w(gui::px(240))
      .child(select("model", "모델", options, f.chosen, [&f](std::size_t i, gui::Window& w, gui::App&) {
        f.chosen = i;
        w.refresh();
      }))
      .into_any();
}

TEST(Select, ClickOpensKeysChooseEscapeCloses) {
  KitTest kit;
  Form f;
  auto w = kit.open([&](gui::Window&, gui::App&) { return form(f); }, {480, 400});
  EXPECT_EQ(w.text("model"), "Sonnet");
  w.click("model");
  ASSERT_TRUE(w.exists("menu"));
  EXPECT_EQ(w.bounds("menu").size.width, w.bounds("model").size.width);
  EXPECT_EQ(w.bounds("menu").top(), w.bounds("model").bottom() + 4);
  w.click("haiku");
  EXPECT_EQ(f.chosen, 2u);
  w.settle();
  EXPECT_FALSE(w.exists("menu"));
  EXPECT_EQ(w.text("model"), "Haiku");
  EXPECT_EQ(w.focused_id(), "model");

  // From the keyboard: Down opens with the first entry highlighted, Down moves, Enter chooses.
  w.press("down");
  ASSERT_TRUE(w.exists("menu"));
  EXPECT_EQ(w.focused_id(), "menu");
  w.press("down");
  w.press("enter");
  EXPECT_EQ(f.chosen, 1u);
  w.settle();
  EXPECT_FALSE(w.exists("menu"));

  w.press("down");
  w.press("escape");
  EXPECT_FALSE(w.exists("menu"));
  EXPECT_EQ(f.chosen, 1u);
  EXPECT_EQ(w.focused_id(), "model");
}

TEST(Select, HomeEndAndTabMoveTheHighlight) {
  struct Case {
    const char* keys;
    std::size_t chosen;
  };
  const Case cases[] = {{"end enter", 2}, {"end home enter", 0}, {"home tab tab enter", 2}, {"end shift-tab enter", 1},
                        {"up enter", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    KitTest kit;
    Form f;
    f.chosen = std::nullopt;
    auto w = kit.open([&](gui::Window&, gui::App&) { return form(f); }, {480, 400});
    w.click("model");   // opened by the pointer: nothing highlighted
    w.move_mouse({470, 390});
    w.press(c.keys);
    EXPECT_EQ(f.chosen, c.chosen);
  }
}

TEST(MenuButton, SearchTypingFiltersTheOpenMenu) {
  KitTest kit;
  std::string picked;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    MenuButton button(Button("branch", "브랜치"), "branch", "브랜치", [&](gui::Window&, gui::App&) {
      std::vector<MenuItem> items;
      for (const char* name : {"main", "develop", "feature/메뉴"}) {
        MenuItem item(name, name);
        item.searchable = true;
        item.on_click([&picked, name](gui::Window&, gui::App&) { picked = name; });
        items.push_back(item);
      }
      return items;
    });
    button.searchable();
    return gui::div().flex_col().child(std::move(button)).into_any();
  });
  w.click("branch");
  w.press("d");
  w.press("e");
  EXPECT_TRUE(w.exists("develop"));
  EXPECT_FALSE(w.exists("main"));
  w.press("enter");
  EXPECT_EQ(picked, "develop");
}

}  // namespace
}  // namespace tovrin_desktop::ui
