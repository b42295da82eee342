/*
 * Exercises menus from their entries up to whole interactions: selects, submenus, button menus,
 * search fields and context menus. Most tests open a KitTest window whose build function draws a
 * trigger, send it keys or pointer input, and then read panel bounds, accessibility properties and
 * focus. State that must outlive a frame, such as the picked names, lives in locals captured by
 * reference, so it is declared before the window. A change to such a local shows only after a
 * refresh and settle. Handlers record what was chosen, which separates a menu that merely closed
 * from one that ran an entry.
 */
#include "ui/menu.h"

#include "localization.h"
#include "startup.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovrin_desktop::ui {
namespace {

using testing::fill_at;
using testing::KitTest;

// Panels are numbered by level: 0 is the root menu and 1 the submenu opened from it. As a focused
// id the root reads "menu-0".
const gui::ElementId root_panel("menu", 0);
const gui::ElementId sub_panel("menu", 1);

// Entries are not searchable unless marked, and an unmarked one stays listed whatever the query. A
// null detail leaves the entry without a second text.
MenuItem searchable(const char* id, const char* label, const char* detail = nullptr) {
  MenuItem item(id, label);
  item.searchable = true;
  if (detail) item.with_detail(detail);
  return item;
}

// Separators have an empty label, so they show up as "" in the expected lists.
std::vector<std::string> labels(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const MenuItem& item : items) out.emplace_back(item.label.view());
  return out;
}

// ---- entries -------------------------------------------------------------------------------------

TEST(MenuItem, BuildersKeepOneHandlerAndShareTheSubmenu) {
  std::string ran;
  MenuItem item("open", "열기");
  item.on_click([&](gui::Window&, gui::App&) { ran += "first"; }).on_click([&](gui::Window&, gui::App&) { ran += "second"; });
  EXPECT_FALSE(item.has_submenu());
  // An empty list must not count as a submenu, or the entry would open a panel with nothing in it.
  item.with_submenu({});
  EXPECT_FALSE(item.has_submenu());   // an empty list leaves it without one
  item.with_submenu({MenuItem("code", "Code")});
  const MenuItem copy = item;
  EXPECT_EQ(copy.submenu, item.submenu);   // shared, not copied
  // Two std::function objects cannot be compared with each other, so the entry has to hold its
  // handler in a comparable form for this to compile.
  EXPECT_EQ(copy.handler, item.handler);

  // map_detail without a value keeps the old detail, while an empty string replaces it. The next
  // lines check that the detail is then present but empty, not gone.
  EXPECT_EQ(map_detail(MenuItem("m", "Opus").with_detail("이전"), std::nullopt).detail->view(), "이전");
  const MenuItem emptied = map_detail(MenuItem("m", "Opus").with_detail("이전"), "");
  ASSERT_TRUE(emptied.detail);
  EXPECT_TRUE(emptied.detail->empty());
  // A heading's id does not come from its text, so headings cannot be told apart or looked up by
  // id.
  EXPECT_EQ(MenuItem::heading("a", "b").id, MenuItem::heading("c", "d").id);
}

TEST(MenuSearch, MatchesFoldCaseAndDropOrphanedSections) {
  // The list mixes what the filter treats differently: two sections with only searchable entries,
  // one whose entry is always shown, and a last section with nothing under it.
  const std::vector<MenuItem> items = {
      MenuItem::section("최근"), searchable("a", "foobar"),        searchable("b", "other", "FOO"),
      MenuItem::section("모두"), searchable("c", "zeta"),          MenuItem::separator(),
      MenuItem::section("끝"),   MenuItem("always", "항상 보임"), MenuItem::section("마지막"),
  };
  struct Case {
    const char* query;
    std::vector<std::string> shown;
  };
  // With "foo", "foobar" matches by label and "other" by its detail "FOO", while the second
  // section goes because its only entry "zeta" was filtered out. The separator and the last
  // section lost no entry and stay in every case, and the empty query filters nothing.
  const Case cases[] = {
      {"foo", {"최근", "foobar", "other", "", "끝", "항상 보임", "마지막"}},
      {"zeta", {"모두", "zeta", "", "끝", "항상 보임", "마지막"}},
      {"nothing", {"", "끝", "항상 보임", "마지막"}},
      {"", {"최근", "foobar", "other", "모두", "zeta", "", "끝", "항상 보임", "마지막"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Search search{c.query, {}, std::make_shared<const std::vector<MenuItem>>(items), {}};
    EXPECT_EQ(labels(search.matches()), c.shown);
  }
}

TEST(QuotaBar, FillIsClampedAndColouredByUse) {
  KitTest kit;
  // The build function reads this by reference on each frame, so one window can show several
  // values in turn.
  std::uint8_t percent = 150;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    return gui::div().w(gui::px(200)).h(gui::px(6)).flex_col().child(quota_bar(true, percent, theme::Palette::current(app))).into_any();
  });
  // 150 is clamped to 100, which fills the whole 200 px rather than running to 300.
  EXPECT_EQ(w.bounds("quota-fill").size.width, 200);
  percent = 25;
  w.window().refresh();
  w.settle();
  // 25 % of the 200 px track.
  EXPECT_EQ(w.bounds("quota-fill").size.width, 50);
  EXPECT_EQ(w.bounds("quota-fill").size.height, 6);
  percent = 0;
  w.window().refresh();
  w.settle();
  // At zero the fill is still an element with an id, only without width, so bounds finds it.
  EXPECT_EQ(w.bounds("quota-fill").size.width, 0);
}

TEST(QuotaBar, FillTurnsBrandAboveFiftyNinePercent) {
  struct Case {
    bool show_fill;
    std::uint8_t percent;
    bool brand;
  };
  // 59 and 60 sit on either side of the colour change. 255 is the largest value the type holds and
  // must behave as a full bar, and without show_fill there is no fill element whatever the
  // percentage.
  const Case cases[] = {{true, 59, false}, {true, 60, true}, {true, 255, true}, {false, 80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.percent));
    KitTest kit;
    auto w = kit.open([&](gui::Window&, gui::App& app) {
      const theme::Palette palette = theme::Palette::current(app);
      return gui::div().w(gui::px(100)).h(gui::px(6)).flex_col().child(MenuItem::quota_bar(c.show_fill, c.percent, palette)).into_any();
    });
    ASSERT_EQ(w.exists("quota-fill"), c.show_fill);
    // Without a fill there are no bounds to look up, so the colour check would have nothing to
    // read.
    if (!c.show_fill) continue;
    const theme::Palette palette = theme::Palette::current(kit.app().app());
    // fill_at needs the exact rectangle, so the bounds are taken from the fill itself and not from
    // the track around it.
    EXPECT_EQ(fill_at(w, w.bounds("quota-fill")), c.brand ? palette.brand : palette.status_success);
  }
}

// ---- select --------------------------------------------------------------------------------------

struct Form {
  // An index into the options, so the form starts on "Sonnet".
  std::optional<std::size_t> chosen = 1;
};

// Builds a select over the given form state. The callback keeps a reference to `f`, so the form
// has to outlive the window.
gui::AnyElement form(Form& f) {
  std::vector<std::pair<gui::ElementId, gui::SharedString>> options = {{"opus", "Opus"}, {"sonnet", "Sonnet"}, {"haiku", "Haiku"}};
  return gui::div()
      .flex_col()
      .w(gui::px(240))
      .child(select("model", "모델", options, f.chosen, [&f](std::size_t i, gui::Window& w, gui::App&) {
        // The select does not hold the choice itself: the callback stores it, and the refresh
        // makes the next frame pass it back in as the selected index.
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
  ASSERT_TRUE(w.exists(root_panel));
  // A select's panel takes the width of its trigger and sits 4 px below it, unlike a button menu,
  // which has its own width and an 8 px gap.
  EXPECT_EQ(w.bounds(root_panel).size.width, w.bounds("model").size.width);
  EXPECT_EQ(w.bounds(root_panel).top(), w.bounds("model").bottom() + 4);
  EXPECT_EQ(w.bounds(root_panel).left(), w.bounds("model").left());
  EXPECT_EQ(w.a11y("sonnet").properties.role, gui::Role::RadioMenuItem);
  EXPECT_EQ(w.a11y("sonnet").properties.toggled, true);
  EXPECT_EQ(w.a11y("opus").properties.toggled, false);
  EXPECT_TRUE(w.a11y("sonnet").properties.active_descendant);   // the chosen entry is highlighted
  EXPECT_TRUE(w.a11y("model").properties.has_popup);
  EXPECT_EQ(w.a11y("model").properties.expanded, true);
  w.click("haiku");
  // The callback has already run once the click returns; the panel's removal is checked after a
  // settle.
  EXPECT_EQ(f.chosen, 2u);
  w.settle();
  EXPECT_FALSE(w.exists(root_panel));
  EXPECT_EQ(w.text("model"), "Haiku");
  EXPECT_EQ(w.focused_id(), "model");   // a select takes the focus like a field
  EXPECT_EQ(w.a11y("model").properties.expanded, false);

  // From the keyboard: Down opens on the chosen entry, Down moves, Enter chooses.
  w.press("down");
  ASSERT_TRUE(w.exists(root_panel));
  EXPECT_EQ(w.focused_id(), "menu-0");
  // The menu opened on "Haiku", index 2, which is the last option, so Down wraps round to index 0
  // and Enter chooses "Opus".
  w.press("down");
  w.press("enter");
  EXPECT_EQ(f.chosen, 0u);
  w.settle();
  EXPECT_FALSE(w.exists(root_panel));

  w.press("down");
  w.press("escape");
  EXPECT_FALSE(w.exists(root_panel));
  // Escape closes without calling the callback, so the choice made before stays.
  EXPECT_EQ(f.chosen, 0u);
  EXPECT_EQ(w.focused_id(), "model");

  // A second click on the trigger closes the open menu.
  w.click("model");
  w.click("model");
  EXPECT_FALSE(w.exists(root_panel));
}

TEST(Select, TriggerShowsTheChosenOptionOrTheLabel) {
  struct Case {
    std::optional<std::size_t> selected;
    const char* shown;
    std::vector<bool> checked;
  };
  // An index past the end, 5 of 3 options, is treated like no choice: the label is shown and no
  // option is checked.
  const Case cases[] = {{std::nullopt, "모델", {false, false, false}},
                        {2, "Haiku", {false, false, true}},
                        {5, "모델", {false, false, false}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    KitTest kit;
    Form f;
    f.chosen = c.selected;
    auto w = kit.open([&](gui::Window&, gui::App&) { return form(f); }, {480, 400});
    EXPECT_EQ(w.text("model"), c.shown);
    // The accessible label stays the field's name even while the visible text is the chosen
    // option.
    EXPECT_EQ(w.a11y("model").properties.label, "모델");
    w.click("model");
    std::vector<bool> checked;
    for (const char* id : {"opus", "sonnet", "haiku"}) {
      EXPECT_EQ(w.a11y(id).properties.role, gui::Role::RadioMenuItem);
      // An option without a toggled state counts as unchecked, so the comparison below needs one
      // plain value per option.
      checked.push_back(w.a11y(id).properties.toggled.value_or(false));
    }
    EXPECT_EQ(checked, c.checked);
  }
}

TEST(Select, HomeEndAndTabMoveTheHighlight) {
  struct Case {
    const char* keys;
    std::size_t chosen;
  };
  // Starting with no highlight, "up" lands on the last option and "down" on the first. Tab and
  // Shift-Tab step like the arrows instead of leaving the menu: "home tab tab" goes 0, 1, 2 and
  // "end shift-tab" goes 2, 1. Space chooses as Enter does.
  const Case cases[] = {{"end enter", 2}, {"end home enter", 0}, {"home tab tab enter", 2}, {"end shift-tab enter", 1},
                        {"up enter", 2},  {"down space", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    KitTest kit;
    Form f;
    f.chosen = std::nullopt;
    auto w = kit.open([&](gui::Window&, gui::App&) { return form(f); }, {480, 400});
    w.move_mouse({470, 390});
    w.click("model");   // opened by the pointer with nothing chosen: nothing highlighted
    EXPECT_FALSE(w.a11y("opus").properties.active_descendant);
    w.press(c.keys);
    EXPECT_EQ(f.chosen, c.chosen);
  }
}

// ---- submenus ------------------------------------------------------------------------------------

struct Picks {
  std::vector<std::string> chosen;
  MenuHandler pick(std::string name) {
    // The name is captured by value because the parameter is gone by the time the entry is chosen.
    return [this, name](gui::Window&, gui::App&) { chosen.push_back(name); };
  }
};

// The menu most tests share. Its root lists copy-path, open-in, open-locked and rename, and the
// submenu of open-in lists open-code, the disabled open-vim and open-files. The key sequences and
// their expected picks below count on this order.
std::vector<MenuItem> file_menu(Picks& picks) {
  std::vector<MenuItem> items;
  items.push_back(MenuItem("copy-path", "경로 복사").on_click(picks.pick("copy")));
  MenuItem open("open-in", "다른 앱에서 열기");
  open.on_click(picks.pick("never"));   // an entry with a submenu opens it instead
  open.with_submenu({MenuItem::section("편집기"), MenuItem("open-code", "Code").on_click(picks.pick("code")),
                     MenuItem("open-vim", "Vim").disabled("설치되지 않았습니다"),
                     MenuItem("open-files", "파일 관리자").on_click(picks.pick("files"))});
  items.push_back(open);
  // Both disabled and given a submenu, to show that being disabled wins: its child "hidden" must
  // never be drawn.
  MenuItem locked("open-locked", "잠긴 하위 메뉴");
  locked.disabled("쓸 수 없습니다").with_submenu({MenuItem("hidden", "숨은 항목")});
  items.push_back(locked);
  items.push_back(MenuItem("rename", "이름 바꾸기").on_click(picks.pick("rename")));
  return items;
}

// The button keeps its own width at the start of the column, so panel positions can be checked
// against its edges.
gui::AnyElement file_menu_button(Picks& picks) {
  return gui::div()
      .flex_col()
      .items_start()
      .child(MenuButton(Button("files", "파일"), "files", "파일 작업",
                        [&picks](gui::Window&, gui::App&) { return file_menu(picks); }))
      .into_any();
}

TEST(MenuSubmenu, KeysOpenCloseAndChooseOneLevelAtATime) {
  // The keys are pressed after an initial Down has opened the root with its first entry
  // highlighted, so "down right" means: move to open-in, then open its submenu.
  struct Case {
    const char* keys;
    std::size_t levels;   // open levels afterwards
    std::vector<std::string> chosen;
    const char* focused;
  };
  // In "down right down enter" the submenu opens on open-code, Down reaches the disabled open-vim
  // and Enter leaves both levels open with nothing picked. One more Down reaches open-files, and
  // choosing it closes both levels. Left and Escape each close one level at a time. The focused id
  // stays "menu-0" with a submenu open, as the root panel keeps the focus for all levels.
  const std::vector<Case> cases = {
      {"down right", 2, {}, "menu-0"},                    // Right opens with its first choosable entry
      {"down right enter", 0, {"code"}, "files"},
      {"down right down enter", 2, {}, "menu-0"},         // a disabled entry is reached but not chosen
      {"down right down down enter", 0, {"files"}, "files"},
      {"down right left", 1, {}, "menu-0"},
      {"down right escape", 1, {}, "menu-0"},
      {"down right escape escape", 0, {}, "files"},
      {"down enter", 2, {}, "menu-0"},                   // Enter on an entry with a submenu opens it
      {"down down right", 1, {}, "menu-0"},              // a disabled entry's submenu stays shut
      {"left", 1, {}, "menu-0"},                         // Left on the root is not the menu's
      {"end enter", 0, {"rename"}, "files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    KitTest kit;
    Picks picks;
    auto w = kit.open([&](gui::Window&, gui::App&) { return file_menu_button(picks); }, {640, 480});
    // The focus is moved directly and not by a click, which would open the menu from the pointer
    // and without a highlight.
    w.window().focus_next();
    w.settle();
    w.press("down");   // from the keyboard: the first entry is highlighted
    w.press(c.keys);
    w.settle();
    EXPECT_EQ(w.exists(root_panel), c.levels >= 1);
    EXPECT_EQ(w.exists(sub_panel), c.levels >= 2);
    EXPECT_EQ(picks.chosen, c.chosen);
    EXPECT_EQ(w.focused_id(), c.focused);
  }
}

TEST(MenuSubmenu, OpensBesideItsEntryAndReportsItselfExpanded) {
  KitTest kit;
  Picks picks;
  // 900 px leaves room for a second panel to the right of the first; in a narrower window it may
  // be placed elsewhere.
  auto w = kit.open([&](gui::Window&, gui::App&) { return file_menu_button(picks); }, {900, 480});
  w.window().focus_next();
  w.settle();
  w.press("down");   // opens with the first entry highlighted
  // Expanded is present and false, not absent, while the submenu is shut, so assistive tools can
  // tell that the entry has one.
  EXPECT_EQ(w.a11y("open-in").properties.expanded, false);
  w.press("down right");
  w.settle();
  ASSERT_TRUE(w.exists(sub_panel));
  const gui::Bounds entry = w.bounds("open-in");
  // The gap is measured from the entry and not from the root panel's edge, and the submenu's top
  // lies 6 px above the entry's.
  EXPECT_EQ(w.bounds(sub_panel).left(), entry.right() + 8);
  EXPECT_EQ(w.bounds(sub_panel).top(), entry.top() - 6);
  EXPECT_EQ(w.a11y("open-in").properties.expanded, true);
  EXPECT_EQ(w.a11y(sub_panel).properties.role, gui::Role::Menu);
  // A submenu is named after the entry that opened it, the root after the label given to the
  // button.
  EXPECT_EQ(w.a11y(sub_panel).properties.label, "다른 앱에서 열기");
  EXPECT_EQ(w.a11y(root_panel).properties.label, "파일 작업");
  EXPECT_TRUE(w.a11y("open-code").properties.active_descendant);
  EXPECT_FALSE(w.a11y("open-in").properties.active_descendant);   // its level is not the innermost
  EXPECT_EQ(w.a11y("open-vim").properties.description, "설치되지 않았습니다");
  EXPECT_TRUE(w.a11y("open-vim").properties.disabled);
  EXPECT_EQ(w.a11y("open-code").properties.role, gui::Role::MenuItem);
}

TEST(MenuSubmenu, NearTheRightEdgeOpensToTheLeft) {
  KitTest kit;
  Picks picks;
  // The stage pads its content by 8 px, so the button ends at 892 of 900 and the right-aligned
  // root panel ends there too. Nothing fits to the right of the entry, which forces the submenu to
  // the other side.
  auto w = kit.open(
      [&](gui::Window&, gui::App&) {
        return gui::div().flex_col().items_end().child(MenuButton(Button("files", "파일"), "files", "파일 작업",
                                                                  [&picks](gui::Window&, gui::App&) { return file_menu(picks); })
                                                           .align_right())
            .into_any();
      },
      {900, 480});
  w.click("files");
  w.hover("open-in");
  w.settle();
  ASSERT_TRUE(w.exists(sub_panel));
  EXPECT_EQ(w.bounds(sub_panel).right(), w.bounds("open-in").left() - 8);
  EXPECT_EQ(w.bounds(root_panel).right(), w.bounds("files").right());   // right edges aligned
}

TEST(MenuSubmenu, PointerHoverOpensReplacesAndKeepsSubmenus) {
  KitTest kit;
  Picks picks;
  auto w = kit.open([&](gui::Window&, gui::App&) { return file_menu_button(picks); }, {900, 480});
  // One window carries the whole sequence, so each step starts from the levels and highlight that
  // the step before left behind.
  w.click("files");
  EXPECT_FALSE(w.a11y("copy-path").properties.active_descendant);   // opened by the pointer: no highlight
  w.hover("open-in");
  w.settle();
  ASSERT_TRUE(w.exists(sub_panel));
  EXPECT_FALSE(w.a11y("open-code").properties.active_descendant);   // opened by the pointer: no highlight
  w.hover("open-code");
  w.settle();
  // Moving the pointer into the submenu highlights its entry, although the panel opened with none.
  EXPECT_TRUE(w.a11y("open-code").properties.active_descendant);
  w.hover("open-in");   // back on the open entry: the submenu stays
  w.settle();
  EXPECT_TRUE(w.exists(sub_panel));
  w.hover("open-locked");   // disabled: highlighted, its submenu shut, the other one closed
  w.settle();
  EXPECT_FALSE(w.exists(sub_panel));
  EXPECT_FALSE(w.exists("hidden"));
  // Hovering the entry again reopens the submenu that the disabled entry had closed, and its last
  // entry can then be clicked.
  w.hover("open-in");
  w.settle();
  w.click("open-files");
  w.settle();
  EXPECT_EQ(picks.chosen, std::vector<std::string>{"files"});
  // Choosing inside a submenu closes every level, not just the innermost.
  EXPECT_FALSE(w.exists(root_panel));

  w.click("files");
  w.click("open-locked");   // a disabled entry does nothing
  w.click("open-in");        // an entry with a submenu opens it and runs nothing
  w.settle();
  EXPECT_TRUE(w.exists(sub_panel));
  // Still only the pick from the first round: neither of the two clicks above ran a handler.
  EXPECT_EQ(picks.chosen, std::vector<std::string>{"files"});
  w.click_at({890, 470});    // outside every panel
  w.settle();
  EXPECT_FALSE(w.exists(root_panel));
}

TEST(MenuButton, PressingItLeavesTheFocusWhereItWas) {
  KitTest kit;
  Picks picks;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    return gui::div().flex_row().child(Button("other", "다른 버튼")).child(file_menu_button(picks)).into_any();
  });
  // Clicking an ordinary button gives it the focus, which sets up the element the menu has to
  // return to.
  w.click("other");
  ASSERT_EQ(w.focused_id(), "other");
  w.click("files");
  ASSERT_TRUE(w.exists(root_panel));
  // The open menu takes the focus itself; the pressed button is skipped both here and on closing.
  EXPECT_EQ(w.focused_id(), "menu-0");
  w.press("escape");
  EXPECT_EQ(w.focused_id(), "other");   // the focus comes back to where it was before the menu opened
}

TEST(MenuButton, DownOpensOnlyWithoutModifiersAndUnansweredKeysPassOn) {
  struct Case {
    const char* keys;
    bool open;
    std::vector<std::string> passed;   // keys that reached the handler around the button
  };
  // Only the key name is recorded, without modifiers, so "shift-down" and "cmd-down" both appear
  // as "down". In "down cmd-down" the first Down is used up by opening the menu and only the
  // second reaches the outer handler. In "down right" the highlighted copy-path has no submenu,
  // yet Right is still consumed.
  const std::vector<Case> cases = {
      {"shift-down", false, {"down"}},
      {"down", true, {}},
      {"down left", true, {"left"}},        // Left on the root level is not the menu's
      {"down cmd-down", true, {"down"}},    // keys with Command are left alone
      {"down right", true, {}},             // answered even when it changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    KitTest kit;
    Picks picks;
    std::vector<std::string> passed;
    // The handler sits on an element around the button, so it sees just the keys that neither the
    // button nor the open menu stopped.
    auto w = kit.open([&](gui::Window&, gui::App&) {
      return gui::div()
          .id("outer")
          .flex_col()
          .on_key_down([&](const gui::KeyDownEvent& e, gui::Window&, gui::App&) { passed.push_back(e.keystroke.key); })
          .child(file_menu_button(picks))
          .into_any();
    });
    w.window().focus_next();
    w.settle();
    w.press(c.keys);
    EXPECT_EQ(w.exists(root_panel), c.open);
    EXPECT_EQ(passed, c.passed);
  }
}

TEST(MenuButton, OpenRequestTogglesTheMenuAfterTheFrame) {
  KitTest kit;
  Picks picks;
  bool request = false;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    MenuButton button(Button("files", "파일"), "files", "파일 작업", [&picks](gui::Window&, gui::App&) { return file_menu(picks); });
    // The exchange clears the flag as it is read. Left at true it would request a toggle again on
    // every later frame, and the menu would flip each time the window redraws.
    button.open_request(std::exchange(request, false));
    return gui::div().flex_col().items_start().child(std::move(button)).into_any();
  });
  EXPECT_FALSE(w.exists(root_panel));
  request = true;
  w.window().refresh();
  w.settle();
  EXPECT_TRUE(w.exists(root_panel));
  // The same request closes an open menu, so it is a toggle and not an order to open.
  request = true;
  w.window().refresh();
  w.settle();
  EXPECT_FALSE(w.exists(root_panel));
}

// ---- panels and lines ----------------------------------------------------------------------------

gui::AnyElement placed_button(std::function<void(MenuButton&)> configure, std::function<std::vector<MenuItem>()> entries,
                              bool at_bottom) {
  // The entries function is copied into the button's callback, since the button outlives this
  // call.
  MenuButton button(Button("open", "열기"), "open", "메뉴", [entries](gui::Window&, gui::App&) { return entries(); });
  configure(button);
  gui::Div column = gui::div();
  column.flex_col().size_full().items_start();
  // Pushing the button to the bottom of the full-height column takes away the room below it.
  if (at_bottom) column.justify_end();
  return column.child(std::move(button)).into_any();
}

// Makes `n` identical entries that differ only in their id, ("entry", 0) to ("entry", n - 1), so
// that tests can measure single lines.
std::vector<MenuItem> plain_entries(std::size_t n, RowStyle style = RowStyle::Compact) {
  std::vector<MenuItem> items;
  for (std::size_t i = 0; i < n; ++i) {
    MenuItem item(gui::ElementId("entry", static_cast<std::int64_t>(i)), "항목");
    item.style = style;
    items.push_back(item);
  }
  return items;
}

TEST(MenuPanel, PlacementAndWidthFollowTheButtonsRequest) {
  struct Case {
    const char* name;
    std::function<void(MenuButton&)> configure;
    bool at_bottom;
    gui::Size window;
    float rem;
    float width;       // expected panel width
    int side;          // -1 above the trigger, 1 below, 0 beside
  };
  const auto none = [](MenuButton&) {};
  // A requested width is given at a 16 px rem and scales with it: 328 * 20 / 16 = 410. It is then
  // limited to the window less 8 px on each side, so in a 300 px window 328 becomes 300 - 16 =
  // 284. In the 300 px high window the six lines do not fit under a button at the bottom, so the
  // panel opens above without being asked.
  const Case cases[] = {
      {"default", none, false, {640, 480}, 16, 300, 1},
      {"wide request in a narrow window", [](MenuButton& b) { b.menu_width(328); }, false, {300, 480}, 16, 284, 1},
      {"wide request at a larger rem", [](MenuButton& b) { b.menu_width(328); }, false, {900, 480}, 20, 410, 1},
      {"near the bottom flips above", none, true, {640, 300}, 16, 300, -1},
      {"above", [](MenuButton& b) { b.above(); }, true, {640, 480}, 16, 300, -1},
      {"beside", [](MenuButton& b) { b.beside(); }, false, {640, 480}, 16, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTest kit;
    auto w = kit.open([&](gui::Window& window, gui::App&) {
      // Set while building, so the frame's own layout already uses the case's rem size.
      window.set_rem_size(c.rem);
      return placed_button(c.configure, [] { return plain_entries(6); }, c.at_bottom);
    }, c.window);
    w.click("open");
    ASSERT_TRUE(w.exists(root_panel));
    const gui::Bounds panel = w.bounds(root_panel), trigger = w.bounds("open");
    EXPECT_EQ(panel.size.width, c.width);
    if (c.side == 1) {
      EXPECT_EQ(panel.top(), trigger.bottom() + 8);
    } else if (c.side == -1) {
      EXPECT_EQ(panel.bottom(), trigger.top() - 8);
    } else {
      // A panel placed beside its trigger starts 8 px to its right with the tops aligned.
      EXPECT_EQ(panel.origin, (gui::Point{trigger.right() + 8, trigger.top()}));
    }
    // Whatever the placement, the panel keeps 8 px from the window's left and right edges.
    EXPECT_GE(panel.left(), 8);
    EXPECT_LE(panel.right(), c.window.width - 8);
  }
}

TEST(MenuPanel, ProjectListsGetTheirTitleAndAFixedHeightFromFiveEntries) {
  // 4 and 5 sit on either side of the fixed height, and 12 is enough to overflow it.
  for (const std::size_t n : {4u, 5u, 12u}) {
    SCOPED_TRACE(n);
    KitTest kit;
    auto w = kit.open([&](gui::Window&, gui::App&) {
      return placed_button([](MenuButton&) {}, [n] { return plain_entries(n, RowStyle::ProjectLine); }, false);
    }, {640, 600});
    w.click("open");
    // text returns UTF-8, so the title is compared by its length in bytes and not in characters.
    EXPECT_EQ(w.text(root_panel).substr(0, std::string_view("프로젝트 선택").size()), "프로젝트 선택");
    const float height = w.bounds(root_panel).size.height;
    if (n >= 5) {
      EXPECT_EQ(height, 304);
    } else {
      EXPECT_LT(height, 304);
    }
    // The list scrolls when its lines do not fit.
    const gui::Bounds last = w.bounds(gui::ElementId("entry", static_cast<std::int64_t>(n - 1)));
    // A line scrolled out of view still reports where it would lie, which makes overflow visible
    // here: twelve lines of 30 px need 360 px and the panel has 304, while five need only 150.
    EXPECT_EQ(last.bottom() > w.bounds(root_panel).bottom(), n == 12);
  }
}

TEST(MenuLine, RowHeightsFollowTheLevelStyleAndTheSecondLine) {
  struct Case {
    RowStyle style;
    float one_line, two_line;
  };
  // Heights in px for an entry without and with a second line. Only SessionLine keeps the same
  // height for both, as its line is tall from the start.
  const Case cases[] = {{RowStyle::Compact, 30, 44}, {RowStyle::Described, 36, 58}, {RowStyle::SessionLine, 59, 59},
                        {RowStyle::ProjectLine, 30, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    KitTest kit;
    auto w = kit.open([&](gui::Window&, gui::App&) {
      return placed_button([](MenuButton&) {}, [&c] {
        std::vector<MenuItem> items = plain_entries(2);
        items[0].style = c.style;   // the level takes the first non-compact style
        items[1].with_detail("둘째 줄");
        return items;
      }, false);
    }, {640, 600});
    w.click("open");
    EXPECT_EQ(w.bounds(gui::ElementId("entry", 0)).size.height, c.one_line);
    // This entry's own style is still Compact, yet its height follows the level: in the Described
    // case it is 58 and not the 44 of a compact line.
    EXPECT_EQ(w.bounds(gui::ElementId("entry", 1)).size.height, c.two_line);
  }
}

TEST(MenuLine, ADescribedDisabledEntryShowsItsReasonAsItsSecondLine) {
  KitTest kit;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    return placed_button([](MenuButton&) {}, [] {
      MenuItem described("issue-session", "새 세션으로 이슈 처리…");
      described.style = RowStyle::Described;
      // Both a detail and a reason are set, so the test can tell which of them takes the second
      // line.
      described.with_detail("에이전트가 이슈를 맡습니다").disabled(
          "저장소를 먼저 연결해야 이 이슈를 새 세션으로 처리할 수 있습니다. 설정에서 저장소를 고르세요.");
      MenuItem plain("other", "다른 항목");
      plain.with_detail("설명").disabled("쓸 수 없습니다");
      return std::vector<MenuItem>{described, plain};
    }, false);
  });
  w.click("open");
  // 58 px is the height of a described entry with a single second line, so anything above it means
  // the long reason took more lines.
  EXPECT_GT(w.bounds("issue-session").size.height, 58);   // the reason wraps
  EXPECT_NE(w.text("issue-session").find("저장소를 먼저"), std::string::npos);
  // The reason replaces the detail on the line instead of being added below it.
  EXPECT_EQ(w.text("issue-session").find("에이전트가"), std::string::npos);
  EXPECT_EQ(w.a11y("issue-session").properties.description,
            "저장소를 먼저 연결해야 이 이슈를 새 세션으로 처리할 수 있습니다. 설정에서 저장소를 고르세요.");
  // Another style keeps its detail on the line; the reason is only its description.
  EXPECT_NE(w.text("other").find("설명"), std::string::npos);
  EXPECT_EQ(w.a11y("other").properties.description, "쓸 수 없습니다");
  EXPECT_TRUE(w.a11y("other").properties.disabled);
  w.click("other");
  EXPECT_TRUE(w.exists(root_panel));   // choosing a disabled entry does nothing
}

TEST(MenuLine, EveryKindIsDrawnAndOnlyParagraphsAndChoicesCarryIds) {
  KitTest kit;
  std::vector<MenuItem> items;
  // One entry of each kind goes into a single menu. Kinds without a factory function are made as
  // ordinary entries whose kind is then set directly.
  MenuItem banner("banner", "Claude");
  banner.kind = MenuItem::Kind::Banner;
  banner.caption = "Max";
  banner.with_detail("사용량");
  banner.picture = std::make_shared<const ElementBuilder>([] { return gui::div().id("brand").size(gui::px(20)).into_any(); });
  items.push_back(banner);
  items.push_back(MenuItem::separator());
  MenuItem window("five-hours", "5시간");
  window.kind = MenuItem::Kind::QuotaBar;
  // Over 100 on purpose: the bar is clamped while the text beside it still reads "180%".
  window.used_percent = 180;
  window.with_detail("180%");
  window.reset = "2시간 뒤 초기화";
  items.push_back(window);
  MenuItem missing("unavailable-quota", "CLI에서 한도 정보를 받지 못했습니다");
  missing.kind = MenuItem::Kind::Placeholder;
  items.push_back(missing);
  items.push_back(MenuItem::statistic("세션", "12"));
  MenuItem note("quota-note", "한도는 다섯 시간마다 초기화됩니다");
  note.kind = MenuItem::Kind::Paragraph;
  items.push_back(note);
  MenuItem plan("usage-plan", "요금제 보기");
  plan.kind = MenuItem::Kind::Link;
  items.push_back(plan);
  items.push_back(MenuItem::heading("tovrin", ""));
  items.push_back(MenuItem::tab_heading("새 탭", "~/dev/tovrin"));
  items.push_back(MenuItem::section("최근"));
  MenuItem badge_over_check("badged", "배지");
  // Checked and given a trailing text at once, to see that the text is still drawn.
  badge_over_check.checked = true;
  badge_over_check.trailing = "새";
  badge_over_check.dot = 3;
  items.push_back(badge_over_check);
  auto w = kit.open([&](gui::Window&, gui::App&) { return placed_button([](MenuButton&) {}, [&] { return items; }, false); },
                    {640, 700});
  w.click("open");
  EXPECT_TRUE(w.exists("brand"));
  // The fill is compared with the track instead of a number, as the track's width depends on the
  // panel's layout.
  EXPECT_EQ(w.bounds("quota-fill").size.width, w.bounds("quota-track").size.width);   // clamped at 100 %
  EXPECT_EQ(w.a11y("quota-note").properties.role, gui::Role::StaticText);
  EXPECT_EQ(w.a11y("quota-note").properties.label, "한도는 다섯 시간마다 초기화됩니다");
  EXPECT_EQ(w.a11y("usage-plan").properties.role, gui::Role::MenuItem);
  // These entries do have ids as data, but none is put on the drawn element, so nothing can look
  // them up.
  EXPECT_FALSE(w.exists("heading"));   // headings, sections and separators carry no id
  EXPECT_FALSE(w.exists("section"));
  const std::string shown = w.text(root_panel);
  for (const char* text : {"Claude", "Max", "사용량", "180%", "2시간 뒤 초기화", "CLI에서 한도 정보를 받지 못했습니다", "—", "세션",
                           "12", "요금제 보기", "tovrin", "~/dev/tovrin", "최근", "새"}) {
    EXPECT_NE(shown.find(text), std::string::npos) << text;
  }
  // The link is the first entry that can be chosen.
  w.press("home");
  // Home passes over the banner, bars, statistic and paragraph above, so the highlight lands only
  // on something that Enter could run.
  EXPECT_TRUE(w.a11y("usage-plan").properties.active_descendant);
}

TEST(MenuState, OpenAtHighlightsAfterKeyboardInputOnly) {
  struct Owner {
    // Kept outside the build function: a menu created anew on each frame would lose its open state
    // with the next redraw.
    gui::Entity<MenuState> menu;
  };
  for (const bool keyboard : {false, true}) {
    SCOPED_TRACE(keyboard);
    KitTest kit;
    Owner owner;
    Picks picks;
    auto w = kit.open([&](gui::Window& window, gui::App& app) {
      // Created on the first frame, because a MenuState needs the window, which does not exist
      // before open.
      if (!owner.menu) {
        owner.menu = app.new_entity<MenuState>([&](gui::Context<MenuState>& cx) { return MenuState::new_(window, cx); });
      }
      return gui::div()
          .flex_col()
          .child(Button("graph", "그래프").on_click([&](const gui::ClickEvent&, gui::Window& win, gui::App& a) {
            owner.menu.update(a, [&](MenuState& m, gui::Context<MenuState>& cx) {
              // The position is in window coordinates and becomes the panel's top left corner.
              // Nothing here says how the menu was triggered, so the highlight has to follow from
              // the window's latest kind of input.
              m.open_at("커밋 작업", file_menu(picks), 100, 120, win, cx);
            });
          }))
          .child(gui::AnyView(owner.menu))
          .into_any();
    });
    if (keyboard) {
      w.window().focus_next();
      w.settle();
      // Enter activates the focused button, so the same click handler runs as with the pointer and
      // only the kind of input differs.
      w.press("enter");
    } else {
      w.click("graph");
    }
    ASSERT_TRUE(w.exists(root_panel));
    EXPECT_EQ(w.bounds(root_panel).origin, (gui::Point{100, 120}));
    EXPECT_EQ(w.a11y("copy-path").properties.active_descendant, keyboard);
    w.press("escape");
    EXPECT_FALSE(w.exists(root_panel));
  }
}

// ---- search --------------------------------------------------------------------------------------

struct Branches {
  std::string picked;
};

// A menu with a search field over three searchable branches. The last entry is not searchable, so
// it stays available when no branch matches.
gui::AnyElement branch_menu(Branches& b) {
  MenuButton button(Button("branch", "브랜치"), "branch", "브랜치", [&b](gui::Window&, gui::App&) {
    std::vector<MenuItem> items;
    items.push_back(MenuItem::section("로컬"));
    for (const char* name : {"main", "develop", "feature/메뉴"}) {
      // `name` is a pointer captured by value. It points to a string literal, so it is still valid
      // when the entry is chosen later.
      items.push_back(searchable(name, name).on_click([&b, name](gui::Window&, gui::App&) { b.picked = name; }));
    }
    items.push_back(MenuItem::separator());
    items.push_back(MenuItem("new-branch", "새 브랜치…"));
    return items;
  });
  button.search_placeholder("브랜치 검색");
  return gui::div().flex_col().items_start().child(std::move(button)).into_any();
}

bool ends_with(std::string_view text, std::string_view tail) {
  // The length is checked first, since the unsigned subtraction would wrap round for a text
  // shorter than the tail.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

TEST(MenuSearch, TypingIntoTheFieldFiltersAndEnterChooses) {
  KitTest kit;
  // The field's editing keys come from the app's key bindings, so they are registered before any
  // key is pressed.
  kit.app().app().bind_keys(startup::text_input_bindings());
  Branches b;
  auto w = kit.open([&](gui::Window&, gui::App&) { return branch_menu(b); });
  w.click("branch");
  ASSERT_TRUE(w.exists(root_panel));
  EXPECT_TRUE(ends_with(w.focused_id(), "-input"));   // the field has the focus
  const gui::A11yProperties& field = w.a11y(gui::ElementId(w.focused_id())).properties;
  EXPECT_EQ(field.role, gui::Role::TextInput);
  // The placeholder doubles as the accessible name, as the field has no visible label.
  EXPECT_EQ(field.label, "브랜치 검색");
  EXPECT_EQ(field.placeholder, "브랜치 검색");
  EXPECT_FALSE(w.a11y("main").properties.active_descendant);   // a searching menu opens without highlight
  // Letter case is ignored, so "DE" finds "develop", and typing moves the highlight to the first
  // match so that Enter works at once.
  w.type("DE");
  EXPECT_TRUE(w.exists("develop"));
  EXPECT_FALSE(w.exists("main"));
  EXPECT_TRUE(w.exists("new-branch"));   // not searchable: always listed
  EXPECT_TRUE(w.a11y("develop").properties.active_descendant);
  w.press("space home");   // type into the field and move its cursor rather than choose or highlight
  EXPECT_TRUE(w.exists(root_panel));
  // The query now ends in a space and "develop" is still listed and highlighted, so the trailing
  // space does not count in matching.
  EXPECT_TRUE(w.a11y("develop").properties.active_descendant);
  // Home left the cursor at the start, where Backspace has nothing to delete. End brings it back
  // behind the space first.
  w.press("end backspace");
  w.press("enter");
  EXPECT_EQ(b.picked, "develop");
  EXPECT_FALSE(w.exists(root_panel));
}

TEST(MenuSearch, NoMatchShowsTheMessageInTheCurrentLanguage) {
  for (const auto& [language, message] : {std::pair{localization::Locale::Korean, "일치하는 항목이 없습니다"},
                                          std::pair{localization::Locale::English, "No matching entries"}}) {
    SCOPED_TRACE(message);
    KitTest kit;
    kit.app().app().bind_keys(startup::text_input_bindings());
    // The language is set before the window opens, so the first frame is already built in it.
    kit.app().app().set_global(localization::Locale(language));
    Branches b;
    auto w = kit.open([&](gui::Window&, gui::App&) { return branch_menu(b); });
    w.click("branch");
    EXPECT_FALSE(w.exists("no-match"));
    // No branch name contains a "z", so the message appears and only the entry that is not
    // searchable stays.
    w.press("z");
    w.press("z");
    ASSERT_TRUE(w.exists("no-match"));
    EXPECT_EQ(w.text("no-match"), message);
    EXPECT_TRUE(w.exists("new-branch"));
    w.press("enter");   // nothing highlighted: nothing chosen
    EXPECT_EQ(b.picked, "");
    // One Backspace for each typed letter empties the query, which brings the full list back.
    w.press("backspace backspace");
    EXPECT_FALSE(w.exists("no-match"));
    EXPECT_TRUE(w.exists("main"));
    w.press("escape");
    EXPECT_FALSE(w.exists(root_panel));
  }
}

// ---- context menus -------------------------------------------------------------------------------

TEST(ContextMenu, OpensAtThePointerAndMovesOnTheNextPress) {
  KitTest kit;
  Picks picks;
  // Counts how often the entries are asked for, which the drawn result alone would not show.
  int built = 0;
  auto w = kit.open(
      [&](gui::Window&, gui::App&) {
        return gui::div()
            .flex_col()
            .child(ContextMenu("area", gui::div().id("area-body").w(gui::px(600)).h(gui::px(400)).into_any(), "파일 작업",
                               [&](gui::Window&, gui::App&) {
                                 ++built;
                                 return file_menu(picks);
                               }))
            .into_any();
      },
      {640, 480});
  EXPECT_EQ(built, 0);   // entries are built only when the menu opens
  w.click_at({40, 50}, gui::MouseButton::Right);
  ASSERT_TRUE(w.exists(root_panel));
  EXPECT_EQ(w.bounds(root_panel).origin, (gui::Point{40, 50}));
  EXPECT_FALSE(w.a11y("copy-path").properties.active_descendant);
  w.click_at({320, 300}, gui::MouseButton::Right);   // outside the open panel
  // A single right press both closes the open menu and opens a new one at the new point. The
  // entries are built again for it, which makes `built` 2.
  EXPECT_EQ(w.bounds(root_panel).origin, (gui::Point{320, 300}));
  EXPECT_EQ(built, 2);
  w.click("rename");
  EXPECT_EQ(picks.chosen, std::vector<std::string>{"rename"});
  w.settle();
  EXPECT_FALSE(w.exists(root_panel));

  // Near the window's edge the panel is shifted inside, never mirrored.
  w.click_at({590, 380}, gui::MouseButton::Right);
  const gui::Bounds near_edge = w.bounds(root_panel);
  EXPECT_EQ(near_edge.right(), 640 - 8);
  EXPECT_EQ(near_edge.bottom(), 480 - 8);
}

TEST(ContextMenu, ContextMenuKeysOpenBelowTheChild) {
  struct Case {
    const char* key;
    bool opens;
  };
  // F10 opens the menu only together with Shift, while the dedicated menu key works under both of
  // its names and even with Command held.
  const Case cases[] = {{"shift-f10", true}, {"f10", false}, {"menu", true}, {"cmd-contextmenu", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    KitTest kit;
    Picks picks;
    auto w = kit.open([&](gui::Window&, gui::App&) {
      return gui::div()
          .flex_col()
          .child(ContextMenu("area", gui::into_any_element(Button("inside", "안쪽")), "파일 작업",
                             [&](gui::Window&, gui::App&) { return file_menu(picks); }))
          .into_any();
    });
    w.window().focus_next();
    w.settle();
    // The focus is on the button inside the area, so the key has to pass from the child up to the
    // context menu around it.
    ASSERT_EQ(w.focused_id(), "inside");
    w.press(c.key);
    ASSERT_EQ(w.exists(root_panel), c.opens);
    if (!c.opens) continue;
    // Without a pointer position the panel is placed from the area instead, 4 px below its bottom
    // edge.
    EXPECT_EQ(w.bounds(root_panel).top(), w.bounds("area").bottom() + 4);
    EXPECT_TRUE(w.a11y("copy-path").properties.active_descendant);   // from the keyboard
    w.press("escape");
    EXPECT_FALSE(w.exists(root_panel));
    EXPECT_EQ(w.focused_id(), "inside");
  }
}

// ---- open menus and focus ------------------------------------------------------------------------

struct Panel {
  gui::FocusHandle side;
  gui::FocusHandle other;
};

TEST(MenuState, HasOpenMenuOnlyInsideTheElementThatDrewIt) {
  KitTest kit;
  Picks picks;
  // The handles are made before the window because both the build function and the checks below
  // use them.
  Panel panel{kit.app().app().focus_handle(), kit.app().app().focus_handle()};
  auto w = kit.open([&](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .child(gui::div().id("side").track_focus(panel.side).child(file_menu_button(picks)))
        .child(gui::div().id("other").track_focus(panel.other).h(gui::px(20)))
        .into_any();
  });
  gui::App& app = kit.app().app();
  EXPECT_FALSE(has_open_menu(panel.side, w.window(), app));   // no menu shown yet
  w.click("files");
  w.settle();
  EXPECT_TRUE(has_open_menu(panel.side, w.window(), app));
  // The same open menu, asked about from its sibling: the answer depends on which element drew the
  // menu, not on whether the window shows one.
  EXPECT_FALSE(has_open_menu(panel.other, w.window(), app));
  w.press("escape");
  w.settle();
  EXPECT_FALSE(has_open_menu(panel.side, w.window(), app));
}

TEST(MenuState, FocusTakenElsewhereClosesTheMenuAndStays) {
  KitTest kit;
  Picks picks;
  gui::Entity<text_input::TextInputView> field;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    // Created once and reused, so the field keeps its focus handle from frame to frame; a new one
    // each time would lose the focus.
    if (!field) {
      field = app.new_entity<text_input::TextInputView>([&] { return text_input::TextInputView("메모", "", app.focus_handle()); });
    }
    return gui::div()
        .flex_col()
        .child(gui::div().flex_row().child(file_menu_button(picks)).child(gui::div().w(gui::px(40))))
        .child(gui::div().mt(gui::px(320)).w(gui::px(200)).child(gui::into_any_element(field)))
        .into_any();
  }, {640, 480});
  w.click("files");
  ASSERT_TRUE(w.exists(root_panel));
  const std::string field_id = "text-input";
  // The field lies 320 px below the button row, clear of the open panel, so the click lands on the
  // field and not on an entry.
  w.click(gui::ElementId(field_id));
  w.settle();
  EXPECT_FALSE(w.exists(root_panel));
  // Closing by Escape gives the focus back to where it was before. Here it must not, or the field
  // just clicked would lose it again.
  EXPECT_EQ(w.focused_id(), field_id);
}

}  // namespace
}  // namespace tovrin_desktop::ui
