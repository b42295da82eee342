/*
 * Checks small controls in two ways. Functions without a window, such as key handling, ring
 * geometry and colour conversion, are called directly with tables of input. The others are built
 * in a test window and judged by their bounds, their text and the primitives in the painted scene,
 * which one helper gathers per element. Views read their state by reference, so a test changes it,
 * refreshes and settles before looking again. Where time matters, the clock is moved first and a
 * frame is then drawn at that instant.
 */
#include "ui/badge.h"
#include "ui/field.h"
#include "ui/focus_scroll.h"
#include "ui/motion.h"
#include "ui/notice.h"
#include "ui/segmented.h"

#include "kit_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop::ui {
namespace {

using namespace std::chrono_literals;
using testing::copied;
using testing::KitTest;

// The text must be a keystroke that parse accepts, because the result is dereferenced without a
// check.
gui::Keystroke key(std::string_view text) { return *gui::Keystroke::parse(text); }

// With three options the index wraps: right from 2 gives 0 and left from 0 gives 2. With nothing
// chosen, right, space and enter start at the first option and left at the last. An index past the
// end is brought back by the same wrap, so from 5 right gives 6 mod 3 = 0 and left gives 4 mod 3 =
// 1. A key held with a modifier chooses nothing.
TEST(Segmented, KeysChooseWithWrapAround) {
  struct Case {
    const char* key;
    std::optional<std::size_t> selected;
    // Empty when the key leaves the choice alone, either because it is not one of the control's
    // keys or because the option is already chosen.
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {"right", 2, 0},   {"down", 0, 1},        {"left", 0, 2},        {"up", 1, 0},
      {"right", {}, 0},  {"left", {}, 2},       {"space", {}, 0},      {"enter", {}, 0},
      {"space", 1, {}},  {"home", 2, 0},        {"end", 0, 2},         {"shift-right", 0, {}},
      {"cmd-end", 0, {}}, {"ctrl-left", 0, {}}, {"alt-home", 2, {}},   {"tab", 0, {}},
      {"fn-right", 0, {}}, {"right", 5, 0},     {"left", 5, 1},        // an index past the end still moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(segmented_key(key(c.key), c.selected, 3), c.chosen);
  }
  // With no options there is no index to return, and a wrap by a count of 0 would be undefined.
  EXPECT_EQ(segmented_key(key("right"), std::nullopt, 0), std::nullopt);
}

// State behind choice_view, which reads it on each build and writes to it from the listener. It
// must outlive the window's use. The middle option is chosen at the start, so there is a neighbour
// on both sides.
struct Choice {
  std::optional<std::size_t> selected = 1;
  // When false the control gets no on_select at all, which turns it into a mere display.
  bool listening = true;
  // One entry per call of the listener, so a call for an option that was already chosen would show
  // up here.
  std::vector<std::size_t> calls;
};

// The control is given its selected index anew in each frame. That is why the listener stores the
// new index in c: without it the next frame would show the old choice again.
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

// Starting from index 1, the click on the chosen option calls nothing and the click on the last
// one reports 2. The right key then wraps from 2 to 0, and home finds the first option chosen
// already. That leaves exactly the calls 2 and 0.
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
  // The control works with the index its frame was built with. Home counts as no change only once
  // a frame with index 0 has been drawn.
  w.window().refresh();
  w.settle();
  w.press("home");   // already the first: consumed, nothing called
  EXPECT_EQ(c.calls, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(w.bounds("dark").size.width, 28);
}

// What the scene paints inside an element: its own quad, and the colours of text and icons in it.
struct Painted {
  // Empty if no quad has exactly the element's bounds. If several do, the last one painted is
  // kept.
  std::optional<gui::Quad> quad;
  std::optional<gui::Rgba> text;
  // Width of the laid-out line, used to work out the padding around a label.
  std::optional<float> text_width;
  std::optional<gui::SvgPaint> icon;
  std::vector<gui::Quad> inner;   // quads inside the element, its own excluded
};

// Walks the scene in paint order and sorts its primitives by where they lie. Text and icon keep
// the last match, while inner collects the quads in the order they were painted. The scene is read
// as it stands, so a test must have drawn the frame it wants to look at.
Painted painted(const gui::test::TestWindow& w, const gui::ElementId& id) {
  const gui::Bounds b = w.bounds(id);
  // The right and bottom edges get 0.01 px of slack, because sums of float positions and sizes may
  // come out slightly past the element.
  const auto inside = [&](gui::Bounds inner) {
    return inner.left() >= b.left() && inner.right() <= b.right() + 0.01f && inner.top() >= b.top() &&
           inner.bottom() <= b.bottom() + 0.01f;
  };
  Painted out;
  for (const gui::Primitive& p : w.scene().primitives()) {
    if (const auto* quad = std::get_if<gui::Quad>(&p.kind); quad && quad->bounds == b) out.quad = *quad;
    if (const auto* quad = std::get_if<gui::Quad>(&p.kind); quad && quad->bounds != b && inside(quad->bounds)) {
      out.inner.push_back(*quad);
    }
    // A text line is tested by a 1 px box at its origin and not by its full width, so a line that
    // runs past the element's edge still counts.
    if (const auto* line = std::get_if<gui::TextLine>(&p.kind); line && inside({line->origin, {1, 1}})) {
      out.text = line->color;
      out.text_width = line->line.width();
    }
    if (const auto* svg = std::get_if<gui::SvgPaint>(&p.kind); svg && inside(svg->bounds)) out.icon = *svg;
  }
  return out;
}

// Runs once with and once without a listener. The chosen option looks the same in both, while the
// other text option changes from the muted to the disabled colour when the control can't be used.
TEST(Segmented, OptionsShowTheirStateInThePalettesColours) {
  for (const bool listening : {true, false}) {
    SCOPED_TRACE(listening);
    KitTest kit;
    const theme::Palette p = theme::Palette::current(kit.app());
    Choice c;
    c.listening = listening;
    auto w = kit.open([&](gui::Window&, gui::App&) { return choice_view(c); });
    const Painted chosen = painted(w, "light");
    ASSERT_TRUE(chosen.quad);
    EXPECT_EQ(chosen.quad->background, p.surface);
    EXPECT_EQ(chosen.quad->border_color, p.border);
    EXPECT_EQ(chosen.quad->border_widths.left, 1);
    EXPECT_EQ(chosen.quad->corner_radii.top_left, 6);
    EXPECT_EQ(chosen.text, p.text);
    const Painted other = painted(w, "system");
    ASSERT_TRUE(other.quad);
    // The option still has a quad, but a see-through one, so the track behind it shows.
    EXPECT_EQ(other.quad->background.a, 0);
    EXPECT_EQ(other.quad->border_color, p.control);   // the track's own colour: no visible border
    EXPECT_EQ(other.text, listening ? p.text_muted : p.text_disabled);
    const Painted icon = painted(w, "dark");
    ASSERT_TRUE(icon.icon);
    EXPECT_EQ(icon.icon->bounds.size, (gui::Size{16, 16}));
    EXPECT_EQ(icon.icon->color, p.text_subtle);
    // A text option keeps 11 px on each side of its label inside its 1 px border.
    ASSERT_TRUE(other.text_width);
    EXPECT_NEAR(w.bounds("system").size.width, *other.text_width + 2 * 11 + 2, 0.01f);
    if (listening) {
      // The pointer moves from one option to the other without a click, so the first must fall
      // back to its muted colour as soon as the second is hovered.
      w.hover("system");
      EXPECT_EQ(painted(w, "system").text, p.text);
      w.hover("light");   // the chosen option has no hover look
      EXPECT_EQ(painted(w, "light").text, p.text);
      EXPECT_EQ(painted(w, "system").text, p.text_muted);
    }
  }
}

// Without on_select a click has no effect and the control is no tab stop. Nothing else in this
// window takes the focus, so the focused id stays empty.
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

// The given width is that of the whole control, and the options share it equally whatever their
// labels need. In the 200 px control one label is four characters and the other one, yet both
// options are equally wide.
TEST(Segmented, EqualWidthSharesTheWidth) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .child(Segmented("mode", "모드").option("a", "가").option("b", "나나나나").equal_width(200))
        .child(Segmented("cut", "자르기").option("short", "가").option("long", "아주 긴 이름표가 붙은 선택지").equal_width(120))
        .into_any();
  });
  EXPECT_EQ(w.bounds("mode").size.width, 200);
  EXPECT_EQ(w.bounds("mode").size.height, 32);
  EXPECT_FLOAT_EQ(w.bounds("a").size.width, w.bounds("b").size.width);
  // A long label is cut instead of widening its option.
  EXPECT_FLOAT_EQ(w.bounds("short").size.width, w.bounds("long").size.width);
  // The label is wider than its share of 120 px, so it ends in an ellipsis.
  EXPECT_TRUE(w.text("long").ends_with("…"));
}

// A checkbox keeps the last on_click it is given, and disabling it blocks both the pointer and the
// Tab key. The order of the calls does not matter for that: the disabled row gets its handler
// first and still does not run it.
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
  // Going back from the second row passes over the disabled first one and wraps to the last. The
  // step forward then wraps round to the second row again.
  w.window().focus_prev();   // the disabled row is not a stop
  w.settle();
  EXPECT_EQ(w.focused_id(), "switch");
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "on");
  // Both handlers together would set false and then flip it to true. The value false therefore
  // shows that the toggle ran alone.
  w.press("space");
  EXPECT_FALSE(checked);
  // The switch row takes the full width, its label first.
  EXPECT_EQ(w.text("switch"), "자동 가져오기");
  EXPECT_GT(w.bounds("switch").size.width, w.bounds("on").size.width);
}

TEST(Checkbox, TheBoxGrowsWithTheLargeLookAndChecksWithTheStrongColour) {
  KitTest kit;
  const theme::Palette p = theme::Palette::current(kit.app());
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .child(checkbox("plain", "보통", false))
        .child(checkbox("big", "크게", true).large())
        .into_any();
  });
  // The box has no id of its own, so it is found as the first quad inside the row with a corner
  // radius of 4. No match gives an empty result, which is why the tests assert it before reading
  // its fields.
  const auto box_of = [&](const char* id) -> std::optional<gui::Quad> {
    for (const gui::Quad& q : painted(w, id).inner) {
      if (q.corner_radii.top_left == 4) return q;
    }
    return std::nullopt;
  };
  ASSERT_TRUE(box_of("plain"));
  EXPECT_EQ(box_of("plain")->bounds.size, (gui::Size{16, 16}));
  EXPECT_EQ(box_of("plain")->background, p.surface);
  EXPECT_EQ(box_of("plain")->border_color, p.border);
  ASSERT_TRUE(box_of("big"));
  EXPECT_EQ(box_of("big")->bounds.size, (gui::Size{18, 18}));
  EXPECT_EQ(box_of("big")->background, p.strong);
  // The tick is painted as an icon inside the row, in the colour meant for use on the strong
  // background.
  ASSERT_TRUE(painted(w, "big").icon);
  EXPECT_EQ(painted(w, "big").icon->color, p.on_strong);
}

// In a column of 120 px the long label is cut to one line, and the control below it keeps its full
// 80 px.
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
  // The control takes 20 px of this height, which leaves 20 px for a single row of label.
  EXPECT_EQ(w.bounds("field").size.height, 40);
  EXPECT_TRUE(w.text("field").ends_with("…"));
  EXPECT_EQ(w.text("error"), "오류");
}

// The label shows a shortened text but a selection maps back to the full one. Dragging past the
// ellipsis copies the hidden part as well, while stopping within the visible characters copies
// just those.
TEST(Field, ItsLabelIsSelectedAsShownAndCopiedFromItsSource) {
  const std::string label = "아주 긴 이름표가 붙은 입력 칸의 이름";
  KitTest kit;
  auto w = kit.open([&](gui::Window&, gui::App& app) {
    const auto palette = theme::Palette::current(app);
    return gui::div()
        .flex_col()
        .w(gui::px(120))
        .child(gui::div().id("field").child(
            field(gui::SharedString(label), gui::div().id("control").w(gui::px(80)).h(gui::px(20)).into_any(), palette)))
        .child(gui::div().id("short").child(field("이름", gui::div().h(gui::px(20)).into_any(), palette)))
        .into_any();
  });
  // Still one line cut with an ellipsis.
  const std::string shown = w.text("field");
  ASSERT_TRUE(shown.ends_with("…")) << shown;
  ASSERT_EQ(shown.find('\n'), std::string::npos);
  const gui::Bounds box = w.bounds("field");
  // Halfway down the 20 px label row, so the drags start on the text and not on the control
  // beneath it.
  const float y = box.top() + 10;
  // Drops the ellipsis by its size in bytes, which is 3 in UTF-8, not by one character.
  const std::string head = shown.substr(0, shown.size() - std::string_view("…").size());

  // Out past the ellipsis: the whole label, hidden part included.
  KitTest::drag(w, {box.left() + 0.5f, y}, {box.right() + 200, y});
  EXPECT_EQ(copied(kit, w), label);
  // Within the shown characters: a part of what is shown.
  KitTest::drag(w, {box.left() + 0.5f, y}, {box.left() + box.size.width / 3, y});
  const std::string part = copied(kit, w);
  EXPECT_FALSE(part.empty());
  EXPECT_LT(part.size(), head.size());
  // The copied part must begin at the first character. Being shorter than the visible text alone
  // would also hold for a piece from the middle.
  EXPECT_TRUE(head.starts_with(part)) << part;
  // The selection stays in its own label, over the next field's too.
  const gui::Bounds other = w.bounds("short");
  KitTest::drag(w, {box.left() + 0.5f, y}, {other.right(), other.top() + 10});
  EXPECT_EQ(copied(kit, w), label);
  // A label that fits copies as it is.
  KitTest::drag(w, {other.left() + 0.5f, other.top() + 10}, {other.right() + 200, other.top() + 10});
  EXPECT_EQ(copied(kit, w), "이름");
}

TEST(Badge, StopsAtItsMaximumWidth) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    // Each badge sits in a wrapper with an id so that it can be measured. Aligning to the start
    // keeps the column from stretching the wrappers to its full width.
    return gui::div()
        .flex_col()
        .items_start()
        .child(gui::div().id("long").child(badge("아주 긴 브랜치 이름 feature/very-long-branch-name-here", BadgeTone::Blue)))
        .child(gui::div().id("short").child(badge("main", BadgeTone::Green).icon(Icon::GitBranch)))
        .child(status_dot("dot", Status::GreenDot, "실행 중", theme::Palette::dark(), true, 8))
        .into_any();
  });
  // 13.75 rem at 16 px is 220 px, where the long name stops growing the pill.
  EXPECT_EQ(w.bounds("long").size.width, 13.75f * 16);
  EXPECT_EQ(w.bounds("long").size.height, 20);
  EXPECT_EQ(w.bounds("dot").size, (gui::Size{8, 8}));
  EXPECT_EQ(badge_colors(BadgeTone::Amber, false).text, gui::rgb(0x8f5b00));
  EXPECT_EQ(status_color(Status::RedDot, true), gui::rgb(0xf5544a));
}

// The badge colours are compared with those for the app's current theme. The status dots are
// handed a palette directly, so their colours stay fixed whichever theme is current.
TEST(Badge, SizesToneColoursAndCallerStyles) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .items_start()
        .child(gui::div().id("small").child(badge("v1.2.0", BadgeTone::Amber).size(1).icon(Icon::Check)))
        .child(gui::div().id("tiny").child(badge("+2", BadgeTone::Neutral).size(2).icon(Icon::Check)))
        .child(gui::div().id("recoloured").child(badge("main", BadgeTone::Blue).text_color(gui::rgb(0xff0000))))
        .child(status_dot("filled", Status::RedDot, "실패", theme::Palette::dark(), true, 10))
        .child(status_dot("ring", Status::GrayRing, "대기", theme::Palette::dark(), 10))
        .child(status_dot("light-ring", Status::GrayRing, "대기", theme::Palette::light(), 10))
        .into_any();
  });
  const bool dark = is_dark(theme::Palette::current(kit.app()));
  const Painted small = painted(w, "small");
  ASSERT_TRUE(small.icon);
  // The size step changes the icon, 11 px here and 10 px for the next step, but not the height of
  // the pill.
  EXPECT_EQ(small.icon->bounds.size, (gui::Size{11, 11}));
  EXPECT_EQ(small.icon->color, badge_colors(BadgeTone::Amber, dark).text);
  EXPECT_EQ(small.text, badge_colors(BadgeTone::Amber, dark).text);
  EXPECT_EQ(w.bounds("small").size.height, 20);   // every size keeps the 1.25 rem pill
  ASSERT_TRUE(painted(w, "tiny").icon);
  EXPECT_EQ(painted(w, "tiny").icon->bounds.size, (gui::Size{10, 10}));
  // The caller's colour wins over the tone's; the background stays the tone's.
  EXPECT_EQ(painted(w, "recoloured").text, gui::rgb(0xff0000));
  ASSERT_TRUE(painted(w, "recoloured").quad);   // the wrapper is exactly the pill's size
  EXPECT_EQ(painted(w, "recoloured").quad->background, badge_colors(BadgeTone::Blue, dark).background);

  const Painted filled = painted(w, "filled");
  ASSERT_TRUE(filled.quad);
  EXPECT_EQ(filled.quad->background, gui::rgb(0xf5544a));
  const Painted ring = painted(w, "ring");
  ASSERT_TRUE(ring.quad);
  // A ring status is drawn as a border around a transparent middle, a dot status as a filled quad.
  EXPECT_EQ(ring.quad->background.a, 0);
  EXPECT_EQ(ring.quad->border_widths.top, 1.5f);
  EXPECT_EQ(ring.quad->border_color, gui::rgb(0x5b606a));
  EXPECT_EQ(w.bounds("ring").size, (gui::Size{10, 10}));
  ASSERT_TRUE(painted(w, "light-ring").quad);
  EXPECT_EQ(painted(w, "light-ring").quad->border_color, gui::rgb(0xdcdee3));
}

// A full turn takes 850 ms, so after 425 ms the rotation is half a turn, which is pi in radians.
// With reduced motion it stays at 0 for the same wait.
TEST(Spinner, TurnsOncePer850MsUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    KitTest kit;
    kit.app().app().set_reduce_motion(reduced);
    auto w = kit.open([](gui::Window& window, gui::App& app) {
      return gui::div().id("busy").flex_row().child(spinner("spin", 20, gui::rgb(0x00ff00), window, app)).into_any();
    });
    // If the icon is missing this returns -1, which matches neither expected angle, so the test
    // fails without reading an empty value.
    const auto turn = [&] {
      std::optional<gui::SvgPaint> icon = painted(w, "busy").icon;
      EXPECT_TRUE(icon);
      if (icon) {
        EXPECT_EQ(icon->key.view(), "icons/spinner.svg");
        EXPECT_EQ(icon->bounds.size, (gui::Size{20, 20}));
        EXPECT_EQ(icon->color, gui::rgb(0x00ff00));
      }
      return icon ? icon->rotation : -1.0f;
    };
    EXPECT_FLOAT_EQ(turn(), 0);
    kit.advance(425ms);
    // Drawing here puts a frame at exactly 425 ms, so the angle is not that of a slightly earlier
    // one.
    w.draw();
    EXPECT_NEAR(turn(), reduced ? 0 : std::numbers::pi_v<float>, 0.01f);
  }
}

// The cut counts characters and not bytes. Each of the 81 characters takes 3 bytes in UTF-8, so
// the result is 240 bytes long and ends on a whole character. A carriage return before the line
// feed is dropped together with it.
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

// State behind notice_view, held by reference in its handlers, so it must outlive the window's
// use.
struct LongNotice {
  std::string message;
  int dismissed = 0;
  // Keys that the notice did not consume and that went on to the element around it, with a suffix
  // when shift was held.
  std::vector<std::string> reached_parent;
};

// The outer element listens for keys as a parent would. A key that the notice handles itself must
// not appear in its list.
gui::AnyElement notice_view(LongNotice& n) {
  return gui::div()
      .id("outer")
      .flex_col()
      .on_key_down([&n](const gui::KeyDownEvent& e, gui::Window&, gui::App&) {
        n.reached_parent.push_back(e.keystroke.key + (e.keystroke.modifiers.shift ? "+shift" : ""));
      })
      .child(notice("error", gui::SharedString(n.message),
                    [&n](const gui::ClickEvent&, gui::Window&, gui::App&) { ++n.dismissed; }))
      .into_any();
}

// Each press of down moves the text by 20 px. A redraw with the same message keeps that place,
// while a changed message goes back to the top, so a new notice is read from its beginning.
TEST(Notice, ScrollsByKeyKeepsItsPlaceAndResetsOnANewMessage) {
  KitTest kit;
  LongNotice n;
  // Thirty lines are far more than the 120 px area can show, so there is something to scroll.
  for (int i = 0; i < 30; ++i) n.message += "줄 " + std::to_string(i) + "\n";
  auto w = kit.open([&](gui::Window&, gui::App&) { return notice_view(n); }, {480, 800});
  EXPECT_EQ(w.bounds("error-scroll").size.height, 120);   // 7.5 rem
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "error-scroll");
  // How far the top of the message has moved above the top of the area that clips it; 0 means not
  // scrolled.
  const auto scrolled = [&] { return w.bounds("error-scroll").top() - w.bounds("error-message").top(); };
  w.press("down");
  w.press("down");
  EXPECT_EQ(scrolled(), 40);
  w.press("shift-down");   // not the notice's: left to the parents
  w.press("a");
  EXPECT_EQ(scrolled(), 40);
  EXPECT_EQ(n.reached_parent, (std::vector<std::string>{"down+shift", "a"}));
  w.window().refresh();    // the same text keeps the place
  w.settle();
  EXPECT_EQ(scrolled(), 40);
  n.message += "새 줄\n";
  w.window().refresh();
  w.settle();
  EXPECT_EQ(scrolled(), 0);
  w.press("end");
  EXPECT_GT(scrolled(), 300);
  // The id of the close button is built from the notice's own id with a prefix.
  w.click("close-error");
  EXPECT_EQ(n.dismissed, 1);
}

// Moving the focus by keyboard to an element outside the visible part scrolls the page until it is
// within view.
TEST(Notice, TabBringsAHiddenNoticeIntoView) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    gui::Div page = gui::div();
    page.id("page").h(gui::px(200)).flex_col().overflow_y_scroll();
    // A spacer of 400 px in a page 200 px high puts the notice below the visible part. It must not
    // shrink, or the notice would move up into view.
    page.child(gui::div().h(gui::px(400)).flex_none());
    page.child(notice("late", "아래쪽 알림", [](const gui::ClickEvent&, gui::Window&, gui::App&) {}));
    // The page is wrapped in a ScrollArea, the part that can answer the notice's wish to be shown.
    return gui::div().flex_col().child(ScrollArea(std::move(page))).into_any();
  });
  EXPECT_GT(w.bounds("late-scroll").top(), w.bounds("page").bottom());
  w.window().focus_next();
  w.press("f12");   // keyboard input, so the probe asks to be shown
  w.settle();
  ASSERT_EQ(w.focused_id(), "late-scroll");
  EXPECT_LE(w.bounds("late-scroll").bottom(), w.bounds("page").bottom());
  EXPECT_GE(w.bounds("late-scroll").top(), w.bounds("page").top());
}

TEST(Notice, WrapsItsMessageAndCopiesASelectionOfIt) {
  const std::string message = "저장소를 열 수 없습니다 · 이 폴더에 접근할 권한이 없습니다. 다른 폴더를 고르세요.\n다시 시도";
  KitTest kit;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .w(gui::px(240))
        .child(notice("error", gui::SharedString(message), [](const gui::ClickEvent&, gui::Window&, gui::App&) {}))
        .into_any();
  });
  // Wrapped to the message area, within its width, in more rows than the one line feed makes.
  const gui::Bounds area = w.bounds("error-message"), text = w.bounds("error-text");
  const std::string shown = w.text("error-message");
  // The shown text has a line feed at the end of each row but the last. The message brings one
  // itself, so a count of 2 or more means it was also wrapped at least once.
  EXPECT_GE(std::count(shown.begin(), shown.end(), '\n'), 2) << shown;
  EXPECT_LE(area.right(), text.right());
  EXPECT_GT(area.size.height, 40);

  // From its first character to below it: all of it, its line feed kept.
  KitTest::drag(w, {area.left() + 0.5f, area.top() + 5}, {area.left() + 5, area.bottom() + 100});
  // Equal to the source, so the soft wraps do not turn into line feeds in the copied text.
  EXPECT_EQ(copied(kit, w), message);
  // From the middle of the first row to the middle of the second: a run over the soft wrap.
  const float row = area.size.height / static_cast<float>(std::count(shown.begin(), shown.end(), '\n') + 1);
  KitTest::drag(w, {area.center().x, area.top() + row / 2}, {area.center().x, area.top() + row * 1.5f});
  const std::string part = copied(kit, w);
  // A line feed added at the soft wrap would keep the copied piece from being found in the
  // message.
  EXPECT_NE(message.find(part), std::string::npos) << part;
  EXPECT_NE(part.find(' '), std::string::npos) << part;
  EXPECT_LT(part.size(), message.size());
}

TEST(Notice, CallerStylesWinOverTheDefaults) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .child(gui::div().id("plain").flex_col().child(
            notice("a", "알림", [](const gui::ClickEvent&, gui::Window&, gui::App&) {})))
        .child(gui::div().id("padded").flex_col().child(
            notice("b", "알림", [](const gui::ClickEvent&, gui::Window&, gui::App&) {}).px(gui::rem(0.875f))))
        .into_any();
  });
  EXPECT_EQ(w.bounds("a-text").left() - w.bounds("plain").left(), 12);
  // 0.875 rem at 16 px is 14 px. The caller's padding replaces the default of 12 px and is not
  // added to it.
  EXPECT_EQ(w.bounds("b-text").left() - w.bounds("padded").left(), 14);
}

// Ten rows of 50 px in a view of 100 px leave 400 px to scroll, and the offset runs from 0 down to
// -400. A page is the view less one 20 px step, so from -20 it goes to -100. At the end another
// step moves nothing but still counts as handled; a key with shift or an unrelated key returns
// false and leaves the offset alone.
TEST(ScrollByKey, MovesWithinTheContent) {
  KitTest kit;
  gui::ScrollHandle handle;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    gui::Div list = gui::div();
    list.id("list").h(gui::px(100)).flex_col().overflow_y_scroll().track_scroll(handle);
    // Without flex_none the rows could shrink to fit the 100 px, and nothing would be left to
    // scroll.
    for (int i = 0; i < 10; ++i) list.child(gui::div().h(gui::px(50)).flex_none());
    return list.into_any();
  });
  // Passes the key straight to the function, so no focus is needed. The handle learns the sizes
  // from the frame drawn when the window was opened.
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

// The ring stays centred on the box, so the inset is half the difference of the two widths: at
// phase 0.5 it is (8 - 17) / 2 = -4.5, where negative means outside the box. The alpha falls
// evenly from 0.5 to 0 as the phase goes from 0 to 1.
TEST(Ripple, RingsGrowFromTheBoxAndFade) {
  struct Case {
    float phase, inset, across, alpha;
  };
  const Case cases[] = {
      {0, 0, 8, 0.5f},              // exactly the box, at half the colour's alpha
      {0.5f, -4.5f, 17, 0.25f},     // scale 1 + 1.5 × 0.75 = 2.125
      {1, -6, 20, 0},               // 2.5 times the box, faded out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    const RippleRing ring = ripple_ring(c.phase, 8);
    EXPECT_FLOAT_EQ(ring.inset, c.inset);
    EXPECT_FLOAT_EQ(ring.across, c.across);
    EXPECT_FLOAT_EQ(ring.alpha, c.alpha);
  }
}

// The two rings run half a period apart. On a box of 16 px the first starts at the box itself and
// the second at 16 × 2.125 = 34 px with half the alpha. With reduced motion neither is drawn.
TEST(Ripple, DrawsTwoRingsBehindTheElementUnlessMotionIsReduced) {
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced);
    KitTest kit;
    kit.app().app().set_reduce_motion(reduced);
    const gui::Rgba green = gui::rgb(0x22b27f);
    auto w = kit.open([&](gui::Window& window, gui::App& app) {
      return gui::div()
          .flex_row()
          .child(gui::div().id("mark").child(
              rippling("ripple", gui::div().id("dot").size(gui::px(8)).bg(green).into_any(), green, 16, window, app)))
          .into_any();
    });
    // The rings grow past the box without taking any room in the layout.
    EXPECT_EQ(w.bounds("mark").size, (gui::Size{16, 16}));
    std::vector<gui::Quad> rings;
    for (const gui::Primitive& p : w.scene().primitives()) {
      const auto* quad = std::get_if<gui::Quad>(&p.kind);
      // The rings are told from other quads by their very large corner radius; the dot in this
      // view is not rounded.
      if (quad && quad->corner_radii.top_left > 100) rings.push_back(*quad);
    }
    if (reduced) {
      EXPECT_TRUE(rings.empty());
      continue;
    }
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0].bounds, w.bounds("mark"));   // phase 0: the box itself
    EXPECT_FLOAT_EQ(rings[0].background.a, 0.5f);
    EXPECT_FLOAT_EQ(rings[1].bounds.size.width, 34);   // phase 0.5
    EXPECT_FLOAT_EQ(rings[1].background.a, 0.25f);
    kit.advance(450ms);   // a quarter of the 1.8 s period
    w.draw();
    // Quads are appended, so those of the earlier frame have to go before the count is checked
    // again.
    rings.clear();
    for (const gui::Primitive& p : w.scene().primitives()) {
      const auto* quad = std::get_if<gui::Quad>(&p.kind);
      if (quad && quad->corner_radii.top_left > 100) rings.push_back(*quad);
    }
    ASSERT_EQ(rings.size(), 2u);
    // A quarter of the period after phase 0, the first ring must match the geometry function at
    // phase 0.25.
    EXPECT_NEAR(rings[0].bounds.size.width, ripple_ring(0.25f, 16).across, 0.01f);
    // The element is drawn over the rings.
    EXPECT_EQ(w.bounds("dot").size, (gui::Size{8, 8}));
  }
}

// Steps through each stop with the keyboard, where the ring must appear, and then focuses two of
// them with the pointer, where it must not, although they do get the focus.
TEST(FocusRing, ShowsOnTheFocusedControlOnlyForKeyboardFocus) {
  KitTest kit;
  const gui::Rgba accent = theme::Palette::current(kit.app()).accent;
  std::optional<std::size_t> chosen = 0;
  auto w = kit.open(
      [&](gui::Window&, gui::App&) {
        Segmented control("theme", "테마");
        control.option("system", "시스템").option("light", "밝게").selected(chosen);
        control.on_select([&](std::size_t i, gui::Window&, gui::App&) { chosen = i; });
        return gui::div()
            .flex_col()
            .child(std::move(control))
            .child(checkbox("agree", "동의", false))
            .child(notice("note", "알림", [](const gui::ClickEvent&, gui::Window&, gui::App&) {}))
            .into_any();
      },
      {480, 400});
  // Looks for an inset shadow in the accent colour, 2 px wide, whose centre lies in the element.
  // Testing the centre finds the ring even if its bounds are not exactly those of the element.
  const auto ring_on = [&](const char* id) {
    const gui::Bounds b = w.bounds(id);
    for (const gui::Primitive& p : w.scene().primitives()) {
      const auto* s = std::get_if<gui::Shadows>(&p.kind);
      if (s && !s->shadows.empty() && s->shadows[0].inset && s->shadows[0].color == accent &&
          s->shadows[0].spread == 2 && b.contains(s->bounds.center())) {
        return true;
      }
    }
    return false;
  };
  // Tab order: the track, the checkbox row, the notice body, then its close button.
  for (const char* id : {"theme", "agree", "note-scroll", "close-note"}) {
    SCOPED_TRACE(id);
    w.window().focus_next();
    w.press("f12");
    // The key press alone does not repaint the ring, so a new frame is asked for before the scene
    // is read.
    w.window().refresh();
    w.settle();
    EXPECT_EQ(w.focused_id(), id);
    EXPECT_TRUE(ring_on(id));
  }
  w.click("agree");   // pointer focus: no ring
  EXPECT_EQ(w.focused_id(), "agree");
  EXPECT_FALSE(ring_on("agree"));
  w.click("note-scroll");
  EXPECT_EQ(w.focused_id(), "note-scroll");
  EXPECT_FALSE(ring_on("note-scroll"));
}

// The focus ring is an inner border 2 px wide in the colour of its theme, while the raised and
// floating shadows are the same in both themes.
TEST(SurfaceStyles, ShadowsAndTheInnerBorder) {
  const std::vector<gui::BoxShadow> none = inner_border(gui::rgb(0x1e82eb), 0);
  ASSERT_EQ(none.size(), 1u);   // nothing visible, but still one entry
  EXPECT_EQ(none[0], (gui::BoxShadow{gui::rgb(0x1e82eb), {0, 0}, 0, 0, true}));
  EXPECT_EQ(focus_ring(theme::Palette::light()), inner_border(gui::rgb(0x217cf9), 2));
  EXPECT_EQ(focus_ring(theme::Palette::dark()), inner_border(gui::rgb(0x1e82eb), 2));
  for (const theme::Palette& p : {theme::Palette::dark(), theme::Palette::light()}) {
    EXPECT_EQ(raised_shadow(p), (std::vector<gui::BoxShadow>{{gui::rgba(0x0000001a), {0, 4}, 16, 0, false}}));
    EXPECT_EQ(floating_shadow(p), (std::vector<gui::BoxShadow>{{gui::rgba(0x0000002e), {0, 12}, 32, 0, false}}));
  }
}

// Hue is a fraction of a full turn. For 0.2, 0.4, 0.6 the lightness is (0.6 + 0.2) / 2 = 0.4, the
// saturation 0.4 / 0.8 = 0.5, and the hue (4 - 0.5) / 6, which is 210 degrees. Greys have no hue
// or saturation, so both are 0, and alpha passes through unchanged.
TEST(SurfaceStyles, ColoursConvertToHsla) {
  struct Case {
    gui::Rgba color;
    Hsla expected;
  };
  const Case cases[] = {
      {{1, 0, 0, 1}, {0, 1, 0.5f, 1}},
      {{0, 1, 0, 0.5f}, {1.0f / 3, 1, 0.5f, 0.5f}},
      {{0.2f, 0.4f, 0.6f, 1}, {210.0f / 360, 0.5f, 0.4f, 1}},
      {{1, 0, 1, 1}, {300.0f / 360, 1, 0.5f, 1}},   // red largest with blue above green wraps into 0 to 6
      {{0, 0, 0, 0.1f}, {0, 0, 0, 0.1f}},          // lightness 0: no saturation
      {{1, 1, 1, 1}, {0, 0, 1, 1}},                 // lightness 1: no saturation
      {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    const Hsla h = to_hsla(c.color);
    EXPECT_NEAR(h.h, c.expected.h, 1e-5);
    EXPECT_NEAR(h.s, c.expected.s, 1e-5);
    EXPECT_NEAR(h.l, c.expected.l, 1e-5);
    EXPECT_NEAR(h.a, c.expected.a, 1e-5);
  }
}

// Registration has to come first, since the registry builds actions by name. The JSON given here
// is ignored and does not make the build fail. Two actions are equal when they are of the same
// type, so the second one differs from FocusNext.
TEST(FocusActions, AreRegisteredByNameAndCarryNoData) {
  register_actions();
  for (const auto& [name, same] : {std::pair{"ui::FocusNext", true}, std::pair{"ui::FocusPrevious", false}}) {
    SCOPED_TRACE(name);
    auto built = gui::ActionRegistry::global().build(name, nlohmann::json{{"ignored", 1}});
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ((*built)->partial_eq(FocusNext{}), same);
  }
}

// The blend depends on the instant passed in, so no clock or window is needed. Halfway through the
// 150 ms it is 0.5, and past the end it holds its final value. Leaving at 200 ms starts from 1
// again and has reached 0 by 400 ms, which is 50 ms after the fade ends.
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
