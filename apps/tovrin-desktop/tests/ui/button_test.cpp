/*
 * Drives buttons, rows and dialogs through a test window and checks which handlers run, what gets
 * painted and where the focus goes. A view lambda builds each frame from state it holds by
 * reference, so a test changes that state, calls refresh and settle to have it drawn, and then
 * sends input. Handlers append a word to a shared list, and comparing the whole list shows which
 * ran, in what order and how often. Waits are made by moving the kit's clock with advance before
 * the input that depends on them. The press test at the end needs no window: it passes made-up
 * instants straight to the timing state.
 */
#include "ui/button.h"
#include "ui/deliberate.h"
#include "ui/dialog.h"
#include "ui/row.h"

#include "kit_fixture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace tovrin_desktop::ui {
namespace {

using namespace std::chrono_literals;
using testing::KitTest;

// State shared between a test and the view that guarded builds from it. It has to outlive the
// window's use, because the click handlers hold a reference to it. A refused click adds its own
// word to runs, so it can be told apart from a click that reached nothing.
struct GuardScene {
  // Top padding of the column in pixels. Raising it moves the button down while its id and key
  // stay the same.
  float offset = 0;
  // Passed to deliberate on each build. A different value makes the button count as a new request
  // even if it has not moved.
  std::string key = "request-1";
  // When false the button is left out of the frame altogether, not drawn in a hidden state.
  bool shown = true;
  std::vector<std::string> runs;
};

// Runs again for each frame, so a change to the scene reaches the button through the next build
// and not before. Both handlers write into the same list, which keeps taken and refused clicks in
// one sequence.
gui::AnyElement guarded(GuardScene& scene) {
  gui::Div column = gui::div();
  column.flex_col().pt(gui::px(scene.offset));
  if (scene.shown) {
    column.child(Button("allow", "허용")
                     .deliberate(gui::SharedString(scene.key))
                     .on_click([&scene](const gui::ClickEvent&, gui::Window&, gui::App&) { scene.runs.push_back("click"); })
                     .on_missed([&scene](const gui::ClickEvent&, gui::Window&, gui::App&) { scene.runs.push_back("missed"); }));
  }
  return column.into_any();
}

// The first two cases vary the age of an untouched button. The others let it grow old enough,
// change it and click with no further wait, so the result depends on whether the change restarted
// the time. Moved by 1 px it keeps its 600 ms and the click is taken; moved by 2 px its age is
// back to 0 and the click is missed.
TEST(DeliberateGuard, RefusesClicksUntilTheButtonHasStoodStill) {
  struct Case {
    const char* name;
    // Time between the last change and the click. It is 0 for the cases that have already waited
    // 600 ms before their change.
    std::chrono::milliseconds wait;
    float move_by;          // moved before the wait
    bool change_key;        // key changed before the wait
    const char* expected;
  };
  const Case cases[] = {
      {"fresh", 100ms, 0, false, "missed"},
      {"stood", 600ms, 0, false, "click"},
      {"moved 1 px keeps its time", 0ms, 1, false, "click"},
      {"moved 2 px restarts", 0ms, 2, false, "missed"},
      {"new key restarts", 0ms, 0, true, "missed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTest kit;
    GuardScene scene;
    auto w = kit.open([&](gui::Window&, gui::App&) { return guarded(scene); });
    // The button must pass its wait before the change; otherwise a missed click would prove
    // nothing about a restart.
    if (c.move_by != 0 || c.change_key) {
      kit.advance(600ms);
      scene.offset += c.move_by;
      if (c.change_key) scene.key = "request-2";
      // The new place or key has to be painted before the click, since the button learns of it
      // from a frame and not from the scene.
      w.window().refresh();
      w.settle();
    }
    kit.advance(c.wait);
    w.click("allow");
    // Stops here if nothing ran, because the next line reads the first entry.
    ASSERT_EQ(scene.runs.size(), 1u);
    EXPECT_EQ(scene.runs[0], c.expected);
  }
}

// The button is old enough for both clicks and does not move, so age cannot explain the refusal.
// The second click of the pair is turned away for its click count, and it is still reported
// through on_missed.
TEST(DeliberateGuard, RefusesTheSecondClickOfADoubleClick) {
  KitTest kit;
  GuardScene scene;
  auto w = kit.open([&](gui::Window&, gui::App&) { return guarded(scene); });
  kit.advance(600ms);
  w.double_click("allow");
  EXPECT_EQ(scene.runs, (std::vector<std::string>{"click", "missed"}));
}

// A press that qualified is not enough: the button must be the same, in the same place, when the
// release arrives. Each case presses on a button that has stood for 600 ms, then changes its place
// or its key before the release. The single entry shows that the refused click is reported exactly
// once.
TEST(DeliberateGuard, RefusesAClickWhenTheButtonChangesBetweenPressAndRelease) {
  struct Case {
    const char* name;
    float move_by;
    const char* key;
  };
  const Case cases[] = {
      {"the card moves the button", 4, "request-1"},
      {"a new request in the same place, both keys old enough", 0, "request-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitTest kit;
    GuardScene scene;
    auto w = kit.open([&](gui::Window&, gui::App&) { return guarded(scene); });
    kit.advance(600ms);
    // Taken before the change, so the press hits the old place and the release point can be worked
    // out from it.
    const gui::Point centre = w.bounds("allow").center();
    w.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, centre, {}, 1, false});
    scene.offset += c.move_by;
    scene.key = c.key;
    w.window().refresh();
    w.settle();
    // The release moves along with the button, 4 px lower in the first case and unchanged in the
    // second. It therefore lands on the same spot of the button, and the refusal comes from the
    // change and not from letting go elsewhere.
    w.window().dispatch(gui::MouseUpEvent{gui::MouseButton::Left, centre + gui::Point{0, c.move_by}, {}, 1});
    EXPECT_EQ(scene.runs, (std::vector<std::string>{"missed"}));
  }
}

// Apart from the last argument of the press, which is true here, this is a click that would be
// taken: the button has stood for 600 ms, and press and release share one point and a count of 1.
// That flag alone turns it into a missed click.
TEST(DeliberateGuard, TheWindowActivatingPressNeverQualifies) {
  KitTest kit;
  GuardScene scene;
  auto w = kit.open([&](gui::Window&, gui::App&) { return guarded(scene); });
  kit.advance(600ms);
  const gui::Point centre = w.bounds("allow").center();
  w.window().dispatch(gui::MouseDownEvent{gui::MouseButton::Left, centre, {}, 1, true});
  w.window().dispatch(gui::MouseUpEvent{gui::MouseButton::Left, centre, {}, 1});
  EXPECT_EQ(scene.runs, (std::vector<std::string>{"missed"}));
}

// The clock is not moved before the keys, so a pointer click at this age would be refused. Enter
// and space are each taken as one click, and the second key straight after the first is not
// treated like the second half of a double click.
TEST(DeliberateGuard, AKeyboardClickIsAlwaysTaken) {
  KitTest kit;
  GuardScene scene;
  auto w = kit.open([&](gui::Window&, gui::App&) { return guarded(scene); });
  // The keys go to whatever has the focus, so the button needs it first.
  w.window().focus_next();
  w.settle();
  w.press("enter");
  w.press("space");
  EXPECT_EQ(scene.runs, (std::vector<std::string>{"click", "click"}));
}

// The button returns with the same key in the same place, yet its earlier 600 ms do not count. At
// the click it is 700 ms since it was first drawn but 100 ms since it came back, so the click is
// missed.
TEST(DeliberateGuard, AButtonThatWasNotDrawnStartsOver) {
  KitTest kit;
  GuardScene scene;
  auto w = kit.open([&](gui::Window&, gui::App&) { return guarded(scene); });
  kit.advance(600ms);
  scene.shown = false;
  // The frame without the button has to be drawn. Setting shown to false and back to true between
  // two frames would leave no gap to notice.
  w.window().refresh();
  w.settle();
  scene.shown = true;
  w.window().refresh();
  w.settle();
  kit.advance(100ms);
  w.click("allow");
  EXPECT_EQ(scene.runs, (std::vector<std::string>{"missed"}));
}

// Button adds up its on_click handlers but replaces on_missed with the latest one. A disabled
// button runs neither kind, so its click leaves no entry.
TEST(Button, RunsEveryHandlerInOrderAndOnlyTheLastMissedHandler) {
  KitTest kit;
  std::vector<std::string> runs;
  // The returned handler copies the pointer and not the text, so what must stay valid as long as
  // the button does. String literals meet that.
  const auto record = [&](const char* what) {
    return [&runs, what](const gui::ClickEvent&, gui::Window&, gui::App&) { runs.push_back(what); };
  };
  auto w = kit.open([&](gui::Window&, gui::App&) {
    gui::Div column = gui::div();
    column.flex_col()
        .child(Button("save", "저장").on_click(record("first")).on_click(record("second")).on_click(record("third")))
        .child(Button("guarded", "확인")
                   .deliberate("k")
                   .on_click(record("guarded"))
                   .on_missed(record("missed-1"))
                   .on_missed(record("missed-2")))
        .child(Button("off", "끄기").disabled().on_click(record("disabled")).on_missed(record("disabled-missed")));
    return column.into_any();
  });
  w.click("save");
  // No time has been let pass, so this button is still too fresh and its click goes to the missed
  // handler, while the unguarded one before it runs at once.
  w.click("guarded");
  w.click("off");
  EXPECT_EQ(runs, (std::vector<std::string>{"first", "second", "third", "missed-2"}));
}

// For rows and dialogs a second registration replaces the first, unlike on_click on a Button,
// which adds to the list. The first handlers are there to show up in runs if they were kept.
TEST(HandlerRegistration, RowsAndDialogsKeepOnlyTheLastHandler) {
  KitTest kit;
  std::vector<std::string> runs;
  bool open = true;
  auto w = kit.open(
      [&](gui::Window&, gui::App&) {
        gui::Div root = gui::div();
        root.flex_col()
            .size_full()
            .child(row("first-row", "첫 줄")
                       .on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { runs.push_back("row-1"); })
                       .on_click([&](const gui::ClickEvent&, gui::Window&, gui::App&) { runs.push_back("row-2"); }))
            .child(row("quiet-row", "빈 줄"));
        // Read on each build. The close handler clears it and asks for a refresh, so the dialog is
        // gone from the next frame.
        if (open) {
          root.child(Dialog("ask", "물어보기")
                         .on_close([&](gui::Window&, gui::App&) { runs.push_back("close-1"); })
                         .on_close([&](gui::Window& win, gui::App&) {
                           runs.push_back("close-2");
                           open = false;
                           win.refresh();
                         }));
        }
        return root.into_any();
      },
      {800, 600});
  // The dialog is closed before the rows are clicked, so it no longer lies over them. Its close
  // button is reached by a path that starts with the dialog's own id.
  w.click("ask/close");
  w.settle();
  w.click("first-row");
  w.click("quiet-row");   // no handler: nothing runs
  EXPECT_EQ(runs, (std::vector<std::string>{"close-2", "row-2"}));
}

// A field and an icon-only button hold on to their special size: asking for another one is
// ignored, while a plain button accepts it. With an argument size sets, without one it reads. The
// second half checks the layout those sizes lead to.
TEST(Button, SizesKindsAndSpecialLayouts) {
  Button icon = Button::icon_only("icon-refresh", Icon::Refresh, "새로고침");
  EXPECT_EQ(icon.kind(), ButtonKind::Ghost);
  EXPECT_EQ(icon.size(), ButtonSize::IconMedium);
  ASSERT_TRUE(icon.tooltip());
  EXPECT_EQ(icon.tooltip()->view(), "새로고침");
  icon.size(ButtonSize::Small);
  EXPECT_EQ(icon.size(), ButtonSize::IconMedium);
  Button field = Button::field("model", "모델", "Opus");
  field.size(ButtonSize::Large);
  EXPECT_EQ(field.size(), ButtonSize::Field);
  Button plain("plain", "보통");
  plain.size(ButtonSize::Small);
  EXPECT_EQ(plain.size(), ButtonSize::Small);

  KitTest kit;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    gui::Div row = gui::div();
    // Aligning to the start keeps the row from stretching its children to the tallest one, so the
    // heights measured below are each button's own.
    row.flex_row()
        .items_start()
        .child(Button::icon_only("icon-refresh", Icon::Refresh, "새로고침"))
        .child(Button("tall", "높이").h(gui::px(50)))
        .child(Button::field("model", "모델", "Opus").w(gui::px(200)))
        .child(Button("short", "낮게").h(gui::px(20)));
    return row.into_any();
  });
  EXPECT_EQ(w.bounds("icon-refresh").size, (gui::Size{28, 28}));
  // The label of an icon-only button goes into its tooltip and is not drawn as text.
  EXPECT_EQ(w.text("icon-refresh"), "");
  EXPECT_EQ(w.bounds("tall").size.height, 50);
  EXPECT_EQ(w.bounds("short").size.height, 20);   // a caller's height leaves no forced minimum
  // A field draws its value here, not its label.
  EXPECT_EQ(w.text("model"), "Opus");
  EXPECT_EQ(w.bounds("model").size.height, 36);
}

// One step from the first button lands on the fourth: the second is passed over because it is
// disabled, the third because it was taken out of the tab order although it is enabled.
TEST(Button, TabSkipsDisabledButtonsAndThoseOutOfTheTabOrder) {
  KitTest kit;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    gui::Div row = gui::div();
    row.flex_row()
        .child(Button("one", "하나"))
        .child(Button("two", "둘").disabled())
        .child(Button("three", "셋").tab_stop(false))
        .child(Button("four", "넷"));
    return row.into_any();
  });
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "one");
  w.window().focus_next();
  w.settle();
  EXPECT_EQ(w.focused_id(), "four");
}

TEST(Button, ShowsTheFocusRingOnlyForKeyboardFocus) {
  KitTest kit;
  auto w = kit.open([&](gui::Window&, gui::App&) {
    return gui::div().flex_row().child(Button("one", "하나").kind(ButtonKind::Outline)).into_any();
  });
  const gui::Rgba ring = theme::Palette::current(kit.app()).accent;
  // Looks at one pixel just inside the left edge, halfway down, where an inset ring covers the
  // button. The tolerance of 0.1 per channel leaves room for rounding in the rendered image.
  const auto edge_is_ring = [&] {
    const gui::Bounds b = w.bounds("one");
    const QImage image = w.image();
    const QColor c = image.pixelColor(static_cast<int>(b.left()) + 1, static_cast<int>(b.center().y));
    return std::abs(c.redF() - ring.r) < 0.1 && std::abs(c.greenF() - ring.g) < 0.1 && std::abs(c.blueF() - ring.b) < 0.1;
  };
  w.click("one");   // focused by the pointer: no ring
  EXPECT_EQ(w.focused_id(), "one");
  EXPECT_FALSE(edge_is_ring());
  w.press("f12");   // keyboard input: the ring shows from the next frame
  w.window().refresh();
  w.settle();
  EXPECT_TRUE(edge_is_ring());
}

// The background quad painted exactly over the element; a transparent box paints none.
std::optional<gui::Rgba> background_of(const gui::test::TestWindow& w, const char* id) {
  // A missing element gives no value, while one that paints no quad gives a transparent colour.
  // Callers can therefore tell an unknown id from a see-through button.
  if (!w.exists(id)) return std::nullopt;
  return testing::fill_at(w, w.bounds(id)).value_or(gui::Rgba::transparent());
}

// Blended colours come from float arithmetic, so each channel, alpha included, may differ by less
// than 0.01, about 2.5 steps of 255.
bool near(gui::Rgba a, gui::Rgba b) {
  return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f &&
         std::abs(a.a - b.a) < 0.01f;
}

// The fade lasts 150 ms, so 75 ms after the pointer arrives the colour is halfway between the two.
// The frames counter rises with each build of the view, which makes it visible whether the window
// goes quiet once the fade is over.
TEST(Button, TheBackgroundFadesToTheHoverColourAndBack) {
  KitTest kit;
  const theme::Palette p = theme::Palette::current(kit.app());
  int frames = 0;
  auto w = kit.open([&frames](gui::Window&, gui::App&) {
    ++frames;
    return gui::div()
        .flex_row()
        .child(Button("weak", "보통"))
        .child(Button("ghost", "유령").kind(ButtonKind::Ghost))
        .child(Button("off", "끄기").kind(ButtonKind::Ghost).disabled())
        .into_any();
  });
  // Frames run at 60 a second, so each check draws one at the instant the clock was moved to.
  ASSERT_TRUE(background_of(w, "ghost"));
  EXPECT_EQ(background_of(w, "ghost")->a, 0);   // transparent until hovered
  EXPECT_TRUE(near(*background_of(w, "weak"), p.control));
  w.hover("weak");
  kit.advance(75ms);
  w.draw();
  EXPECT_TRUE(near(*background_of(w, "weak"), mix(p.control, p.control_hover, 0.5f)));
  kit.advance(75ms);
  w.draw();
  EXPECT_TRUE(near(*background_of(w, "weak"), p.control_hover));
  // A finished fade asks for no more frames (beyond the one already asked for).
  kit.advance(50ms);
  const int settled = frames;
  // At 60 frames a second a fade that kept asking would add about 30 builds in this time.
  kit.advance(500ms);
  EXPECT_EQ(frames, settled);
  // Leaving restarts from the far end and fades back over the next 150 ms.
  w.hover("ghost");
  // No time has passed since the pointer left, so the fade back is still at its starting point.
  EXPECT_TRUE(near(*background_of(w, "weak"), p.control_hover));
  kit.advance(150ms);
  w.draw();
  EXPECT_TRUE(near(*background_of(w, "weak"), p.control));
  // While one button faded out, the same 150 ms took the Ghost from transparent to its hover
  // colour.
  EXPECT_TRUE(near(*background_of(w, "ghost"), p.control));
  // Disabled: no hover look, and a Ghost stays transparent.
  w.hover("off");
  kit.advance(150ms);
  w.draw();
  EXPECT_EQ(background_of(w, "off")->a, 0);

  kit.app().app().set_reduce_motion(true);
  // With reduced motion the hover colour is reached without moving the clock.
  w.hover("weak");
  w.settle();
  EXPECT_TRUE(near(*background_of(w, "weak"), p.control_hover));
}

// Where states are combined, disabled beats selected and selected beats open. The last two cases
// set two states at once, and their colours match those of the stronger state alone.
TEST(Button, StatesChooseTheBackgroundInOrder) {
  KitTest kit;
  const theme::Palette p = theme::Palette::current(kit.app());
  struct Case {
    const char* id;
    gui::Rgba background;
    gui::Rgba text;
  };
  const Case cases[] = {
      {"brand", p.brand, p.on_brand},
      {"toggled-on", p.inverse, p.text_inverse},          // Neutral whatever its kind
      {"toggled-off", p.surface, p.text},                 // keeps its kind
      {"selected", p.surface, p.text},
      {"open", p.surface_pressed, p.text},
      {"disabled", p.control_disabled, p.text_disabled},
      {"disabled-selected", p.control_disabled, p.text_disabled},   // disabled wins over selected
      {"selected-open", p.surface, p.text},                         // selected wins over open
  };
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_col()
        .items_start()
        .child(Button("brand", "브랜드").kind(ButtonKind::Brand))
        .child(Button("toggled-on", "켜짐").kind(ButtonKind::Outline).toggled(true))
        .child(Button("toggled-off", "꺼짐").kind(ButtonKind::Outline).toggled(false))
        .child(Button("selected", "고름").selected())
        .child(Button("open", "열림").open())
        .child(Button("disabled", "끔").disabled())
        .child(Button("disabled-selected", "끔").disabled().selected())
        .child(Button("selected-open", "고름").selected().open())
        .into_any();
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(background_of(w, c.id));
    EXPECT_TRUE(near(*background_of(w, c.id), c.background));
    // Takes the colour of the last text line that starts inside the button. If none does, it stays
    // empty and the comparison fails.
    std::optional<gui::Rgba> text;
    const gui::Bounds b = w.bounds(c.id);
    for (const gui::Primitive& prim : w.scene().primitives()) {
      const auto* line = std::get_if<gui::TextLine>(&prim.kind);
      if (line && b.contains(line->origin)) text = line->color;
    }
    EXPECT_EQ(text, c.text);
  }
}

TEST(Button, AFieldShowsItsValueAndPutsTheChevronAtTheRightEdge) {
  KitTest kit;
  const theme::Palette p = theme::Palette::current(kit.app());
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div().flex_col().child(Button::field("model", "모델", "Opus").w(gui::px(240))).into_any();
  });
  const gui::Bounds b = w.bounds("model");
  std::optional<gui::SvgPaint> chevron;
  for (const gui::Primitive& prim : w.scene().primitives()) {
    const auto* svg = std::get_if<gui::SvgPaint>(&prim.kind);
    if (svg && b.contains(svg->bounds.center())) chevron = *svg;
  }
  ASSERT_TRUE(chevron);
  EXPECT_EQ(chevron->key.view(), "icons/chevron-down.svg");
  EXPECT_EQ(chevron->bounds.size, (gui::Size{16, 16}));
  // For this 240 px field the icon covers 211 to 227 px, measured from the field's left edge.
  EXPECT_FLOAT_EQ(chevron->bounds.right(), b.right() - 1 - 12);   // inside the border and the padding
  EXPECT_EQ(chevron->color, p.text_muted);
  EXPECT_EQ(w.text("model"), "Opus");
}

// A later tip replaces the earlier one. An empty tip is still a tip and opens an empty bubble,
// which is different from a button that was given none.
TEST(Button, ShowsTheLastTooltipEvenWhenDisabledOrEmpty) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_row()
        .child(Button("twice", "둘").tip("처음").tip("나중"))
        .child(Button("off", "끄기").disabled().tip("먼저 저장하세요"))
        .child(Button("empty", "빈").tip(""))
        .child(Button("none", "없음"))
        .child(Button("long", "길게").tip("이 단추는 아주 긴 설명을 보여 줍니다. 말풍선은 320픽셀을 넘지 않고 여러 줄로 접혀야 합니다."))
        .into_any();
  });
  // Rests the pointer for 500 ms, reads the bubble and then moves away, so the hover has ended
  // before the next button is tried.
  const auto shown_after_rest = [&](const char* id) -> std::optional<std::string> {
    w.hover(id);
    kit.advance(500ms);
    std::optional<std::string> text;
    if (w.exists("tooltip")) text = w.text("tooltip");
    w.move_mouse({470, 350});
    return text;
  };
  EXPECT_EQ(shown_after_rest("twice"), "나중");
  EXPECT_EQ(shown_after_rest("off"), "먼저 저장하세요");
  EXPECT_EQ(shown_after_rest("empty"), "");
  EXPECT_EQ(shown_after_rest("none"), std::nullopt);
  // A long text wraps inside a bubble of at most 320 px.
  w.hover("long");
  kit.advance(500ms);
  ASSERT_TRUE(w.exists("tooltip"));
  EXPECT_LE(w.bounds("tooltip").size.width, 320);
  // The width limit alone would also hold for a text that was cut off; a height above 34 px shows
  // that it wrapped.
  EXPECT_GT(w.bounds("tooltip").size.height, 2 * 17);
}

TEST(Button, TheFocusRingFollowsTheButtonsCorners) {
  KitTest kit;
  auto w = kit.open([](gui::Window&, gui::App&) {
    return gui::div()
        .flex_row()
        .child(Button("pill", "담당자").kind(ButtonKind::Outline).set_size(ButtonSize::Pill).caret())
        .child(Button("round", "둥글게").rounded(gui::px(3)))
        .into_any();
  });
  // Each call moves the focus one step on, so the calls must follow the order of the buttons in
  // the row.
  const auto ring_corner = [&](const char* id) -> std::optional<float> {
    w.window().focus_next();
    w.press("f12");   // keyboard input makes the focus visible
    w.window().refresh();
    w.settle();
    // A non-fatal check, because the fatal ASSERT macros can't be used in a function that returns
    // a value.
    EXPECT_EQ(w.focused_id(), id);
    for (const gui::Primitive& p : w.scene().primitives()) {
      const auto* shadows = std::get_if<gui::Shadows>(&p.kind);
      const gui::Bounds b = w.bounds(id);
      // The ring is recognised as an inset shadow that lies wholly within the button's bounds.
      if (shadows && !shadows->shadows.empty() && shadows->shadows[0].inset && shadows->bounds.left() >= b.left() &&
          shadows->bounds.right() <= b.right() && shadows->bounds.top() >= b.top() &&
          shadows->bounds.bottom() <= b.bottom()) {
        return shadows->corner_radii.top_left;
      }
    }
    return std::nullopt;
  };
  EXPECT_EQ(ring_corner("pill"), 13);
  EXPECT_EQ(ring_corner("round"), 3);
}

// Calls the colour function directly, without a window. The Critical hover colour is the palette's
// critical colour moved a tenth of the way to black.
TEST(ButtonColors, KindsFollowThePalette) {
  const theme::Palette dark = theme::Palette::dark();
  EXPECT_EQ(button_colors(ButtonKind::Brand, dark).base, dark.brand);
  EXPECT_EQ(button_colors(ButtonKind::Ghost, dark).base.a, 0);
  EXPECT_EQ(button_colors(ButtonKind::Outline, dark).border, std::optional(dark.border));
  EXPECT_EQ(button_colors(ButtonKind::Critical, dark).hover, mix(dark.critical, gui::Rgba::black(), 0.1f));
}

}  // namespace
}  // namespace tovrin_desktop::ui

namespace tovrin_desktop::ui {
namespace {

// The window was inactive at 600 ms, which clears the drawn record, so the wait starts anew at 700
// ms. At 900 ms the button has stood for 200 ms and the press does not arm it.
TEST(Press, AnInactiveWindowAndANaNPositionRestartTheWait) {
  using namespace std::chrono_literals;
  const gui::Instant t0{};
  Press press;
  press.paint("k", true, 10, 10, t0);
  press.paint("k", false, 10, 10, t0 + 600ms);   // painted while the window is inactive
  EXPECT_FALSE(press.drawn);
  press.paint("k", true, 10, 10, t0 + 700ms);
  press.mouse_down(gui::MouseDownEvent{gui::MouseButton::Left, {}, {}, 1, false}, t0 + 900ms);
  EXPECT_FALSE(press.armed);   // only 200 ms since it became active again
  // A NaN position compares unequal to the last one, so the button counts as moved and its time
  // starts again at 1300 ms.
  press.paint("k", true, std::nanf(""), 10, t0 + 1300ms);
  EXPECT_EQ(press.drawn->since, t0 + 1300ms);
  gui::ClickEvent other;
  other.kind = static_cast<gui::ClickEvent::Kind>(2);   // a kind the framework may add one day
  other.up.click_count = 1;
  // A click of an unknown kind is judged by the age of the button: at 1900 ms it has stood for 600
  // ms and the click is taken, at 1400 ms for 100 ms and it is refused.
  EXPECT_TRUE(press.take_click(other, t0 + 1900ms));
  EXPECT_FALSE(press.take_click(other, t0 + 1400ms));
}

}  // namespace
}  // namespace tovrin_desktop::ui
