// The input-method handler, its Qt bridge and the test input method; shaped-line queries.
#include "tovrin-gui/div.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/interactive_text.h"
#include "tovrin-gui/qt_interop.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/text.h"
#include "tovrin-gui/text_system.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace gui {
namespace {

// Registers the focused field's handler while painting.
template <class V>
class InputArea final : public Element {
 public:
  InputArea(Entity<V> entity, FocusHandle focus) : entity_(std::move(entity)), focus_(std::move(focus)) {}
  LayoutId request_layout(Window& window, App&) override {
    // Absolute and as large as its parent, so the area covers the whole field without pushing the
    // text beside it, and paint receives the field's own bounds.
    Style style;
    style.width = relative(1);
    style.height = relative(1);
    style.position = layout::Position::Absolute;
    return window.request_layout(style, {});
  }
  void prepaint(Bounds, Window&, App&) override {}
  void paint(Bounds bounds, Window& window, App&) override {
    // Called on every paint with a fresh handler, whether or not the field is focused; the window
    // decides from the focus handle. A field that has lost the focus stops being the input target
    // at the next frame.
    window.handle_input(focus_, std::make_unique<EntityInputHandler<V>>(entity_, window), bounds);
  }

 private:
  Entity<V> entity_;
  FocusHandle focus_;
};

// A one-line field over UTF-8 text; the handler speaks UTF-16 and converts at the boundary.
struct Field {
  FocusHandle focus;
  // Holds the composition as well as the committed text. The name hides gui::text inside this
  // struct, so render has to qualify the function.
  std::string text = {};
  std::size_t caret = 0;                   // bytes
  std::optional<TextRange> marked = std::nullopt;   // bytes
  std::optional<TextRange> selected = std::nullopt;   // bytes, set by the input method; the caret is at its end

  AnyElement render(Window&, Context<Field>& cx) {
    std::string shown = text;
    // The brackets exist only on screen, to let tests see the composition. The stored text and all
    // offsets leave them out.
    if (marked) shown = text.substr(0, marked->start) + "[" + text.substr(marked->start, marked->end - marked->start) +
                        "]" + text.substr(marked->end);
    return div()
        .id("field")
        .track_focus(focus)
        .w(px(200))
        .h(px(30))
        .child(InputArea<Field>(cx.entity(), focus))
        .child(gui::text(SharedString(shown)))
        .into_any();
  }

  std::size_t u16(std::size_t byte) const { return byte_to_utf16(text, byte); }
  // Both ends are converted against the current text, so this must run before an edit changes it.
  // In "가😀b" the units 1 to 3 are the bytes 3 to 7.
  TextRange bytes(Range16 r) const { return {utf16_to_byte(text, r.start), utf16_to_byte(text, r.end)}; }
  // Chooses what an edit replaces: the range asked for, else the composition, else the selection,
  // else nothing, which inserts at the caret. Composing "하" over "ab[ㅎ]" without a range therefore
  // replaces bytes 2 to 5 and does not append.
  TextRange target(std::optional<Range16> r) const {
    if (r) return bytes(*r);
    if (marked) return *marked;
    if (selected) return *selected;
    return {caret, caret};
  }

  std::optional<std::string> text_for_range(Range16 r, Range16* actual, Window&, Context<Field>&) {
    const TextRange b = bytes(r);
    // Reports the range the returned text really covers, converted back from bytes. Callers that
    // do not need it pass null.
    if (actual) *actual = {u16(b.start), u16(b.end)};
    return text.substr(b.start, b.end - b.start);
  }
  // Always gives an answer: with nothing selected, the caret is reported as an empty range.
  std::optional<Selection16> selected_text_range(Window&, Context<Field>&) {
    if (selected) return Selection16{{u16(selected->start), u16(selected->end)}, false};
    return Selection16{{u16(caret), u16(caret)}, false};
  }
  std::optional<Range16> marked_text_range(Window&, Context<Field>&) {
    if (!marked) return std::nullopt;
    return Range16{u16(marked->start), u16(marked->end)};
  }
  // Ends the composition but keeps its text as ordinary text.
  void unmark_text(Window&, Context<Field>&) { marked.reset(); }
  void replace_text_in_range(std::optional<Range16> r, std::string_view t, Window&, Context<Field>& cx) {
    // Worked out first, because it depends on the marked and selected ranges that are cleared
    // below.
    const TextRange b = target(r);
    text.replace(b.start, b.end - b.start, t);
    // The caret goes behind the new text, and in bytes: "x" put over bytes 3 to 7 leaves it at 4.
    caret = b.start + t.size();
    marked.reset();
    selected.reset();
    cx.notify();
  }
  // One step of a composition. Its text replaces the previous step through target() and becomes
  // the new marked range.
  void replace_and_mark_text_in_range(std::optional<Range16> r, std::string_view t, std::optional<Range16> within,
                                      Window&, Context<Field>& cx) {
    const TextRange b = target(r);
    text.replace(b.start, b.end - b.start, t);
    // Empty text leaves no composition at all, not an empty one, so marked_text_range then answers
    // nullopt.
    marked = t.empty() ? std::nullopt : std::optional<TextRange>(TextRange{b.start, b.start + t.size()});
    // within counts UTF-16 units inside the new text, so it is converted against t and not against
    // the whole text. For "한" after "ab" an end of 1 is 3 bytes, and the caret lands on 2 + 3 = 5.
    caret = b.start + (within ? utf16_to_byte(t, within->end) : t.size());
    selected.reset();
    cx.notify();
  }
  // Made-up geometry, 8 pixels for each UTF-16 unit starting at 10, so that tests can work out
  // positions without any font.
  std::optional<Bounds> bounds_for_range(Range16 r, Window&, Context<Field>&) {
    return Bounds{{10.0f + 8.0f * static_cast<float>(r.start), 5}, {0, 20}};
  }
  std::optional<std::size_t> character_index_for_point(Point, Window&, Context<Field>&) { return std::nullopt; }
  void set_selected_range(Range16 r, Window&, Context<Field>& cx) {
    selected = bytes(r);
    // The end becomes the caret, which is where later text goes once the selection has been
    // cleared.
    caret = selected->end;
    cx.notify();
  }
  std::vector<Bounds> selection_bounds_for_range(Range16 r, Window&, Context<Field>&) {
    return {Bounds{{10.0f + 8.0f * static_cast<float>(r.start), 5}, {8.0f * static_cast<float>(r.length()), 20}}};
  }
};

test::TestWindow open_field(test::TestApp& cx) {
  // The handle is made before the window so that it can be given to the field and also be used to
  // focus it.
  FocusHandle focus = cx.app().focus_handle();
  auto win = cx.open_window({300, 100}, [&](Window&, App& app) { return app.new_entity<Field>([&] { return Field{focus}; }); });
  focus.focus(win.window());
  // Repaints with the focus in place, which is what registers the input handler. Without it typed
  // text would have nowhere to go.
  win.settle();
  return win;
}

TEST(InputMethod, CompositionIsShownMarkedThenCommitted) {
  test::TestApp cx;
  auto win = open_field(cx);
  win.press("a");          // an unhandled printable key types into the focused input
  // Here shift-b gives "b". In the Qt test below a shifted key gives a capital, because that event
  // brings its own text.
  win.press("shift-b");
  win.compose("ㅎ");
  EXPECT_EQ(win.text("field"), "ab[ㅎ]");
  win.compose("하");
  // Each step replaces the one before it, so only the last syllable is left.
  win.compose("한");
  EXPECT_EQ(win.text("field"), "ab[한]");
  // Three bytes for the syllable after two for "ab": the caret is at 5, behind the composition.
  EXPECT_EQ(win.root<Field>().caret, std::string("ab한").size());
  win.commit("한");
  EXPECT_EQ(win.text("field"), "ab한");
  EXPECT_FALSE(win.root<Field>().marked);
  win.compose("ㄱ");
  win.compose("");          // an empty preedit without a commit ends the composition
  EXPECT_EQ(win.text("field"), "ab한");
  // The emoji is four bytes and two UTF-16 units, and must arrive whole.
  win.type("😀!");
  EXPECT_EQ(win.text("field"), "ab한😀!");
  win.press("cmd-z");       // a shortcut types nothing
  EXPECT_EQ(win.text("field"), "ab한😀!");
}

TEST(InputMethod, NothingReachesAFieldThatIsNotFocused) {
  test::TestApp cx;
  auto win = open_field(cx);
  win.window().blur();
  // The next frame is painted without focus, so no handler is left and the keys below reach
  // nothing.
  win.settle();
  EXPECT_EQ(win.window().input_handler(), nullptr);
  win.type("x");
  win.press("y");
  EXPECT_EQ(win.text("field"), "");
}

// Real Qt events into the offscreen window: key names and the modifier mapping, wheel deltas, preedit,
// commit and replacement (UTF-16 relative to the caret), and the input-method queries.
TEST(QtHost, TranslatesKeysWheelsAndInputMethodEvents) {
  test::TestApp cx;
  FocusHandle focus = cx.app().focus_handle();
  auto win = cx.open_window({300, 100}, [&](Window&, App& app) { return app.new_entity<Field>([&] { return Field{focus}; }); });
  focus.focus(win.window());
  win.settle();
  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  ASSERT_NE(widget, nullptr);

  struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* qt_text;
    const char* keystroke;   // what the layer reports
    const char* typed;       // what reaches the field
  };
  // Qt's Control is reported as cmd and its Meta as ctrl, and neither types anything. Control
  // characters such as "\x13", "\r" and "\x7f" are not typed either, even when the event carries
  // them as its text.
  const KeyCase key_cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", "a", "a"},
      {Qt::Key_A, Qt::ShiftModifier, "A", "shift-a", "A"},
      {Qt::Key_S, Qt::ControlModifier, "\x13", "cmd-s", ""},
      {Qt::Key_S, Qt::MetaModifier, "", "ctrl-s", ""},
      {Qt::Key_X, Qt::AltModifier, "x", "alt-x", "x"},
      {Qt::Key_F5, Qt::NoModifier, "", "f5", ""},
      {Qt::Key_Menu, Qt::NoModifier, "", "menu", ""},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", "enter", ""},
      {Qt::Key_Backtab, Qt::ShiftModifier, "", "shift-tab", ""},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", "delete", ""},
  };
  // The cases share one field, so this grows with them: "a", "aA", then "aAx", which is also the
  // text the input-method cases start from.
  std::string typed;
  for (const auto& c : key_cases) {
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.qt_text));
    // The translation is checked by itself first, and then the same key goes through the widget,
    // so a failure shows which half is wrong.
    auto k = keystroke_from_qt(c.key, c.modifiers, QString::fromUtf8(c.qt_text));
    ASSERT_TRUE(k.has_value()) << c.keystroke;
    EXPECT_EQ(k->text(), c.keystroke);
    QApplication::sendEvent(widget, &press);
    win.settle();
    typed += c.typed;
    EXPECT_EQ(win.root<Field>().text, typed) << c.keystroke;
  }

  // Input method: preedit with a caret, then its commit.
  auto ime = [&](QString commit, QString preedit, int replace_start = 0, int replace_length = 0) {
    QList<QInputMethodEvent::Attribute> attributes;
    // The preedit caret sits at its end, counted in UTF-16 as QString counts. The length of 1
    // makes it visible.
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1);
    QInputMethodEvent e(preedit, attributes);
    // A replacement is sent even with an empty commit, since that is how an input method deletes
    // text.
    if (!commit.isEmpty() || replace_length) e.setCommitString(commit, replace_start, replace_length);
    QApplication::sendEvent(widget, &e);
    win.settle();
  };
  // The cases build on each other, so their order matters. Before "b" the caret is at unit 6 (3 +
  // 1 + 2), so -3 starts at 3 and one unit covers "가". That leaves the caret at 4, where the two
  // units of the emoji begin, and "c" replaces them.
  const struct {
    const char* commit;
    const char* preedit;
    int replace_start, replace_length;
    const char* shown;
  } ime_cases[] = {
      {"", "ㄱ", 0, 0, "aAx[ㄱ]"},
      {"", "가", 0, 0, "aAx[가]"},
      {"가", "", 0, 0, "aAx가"},
      {"😀", "", 0, 0, "aAx가😀"},
      {"b", "", -3, 1, "aAxb😀"},    // replaces "가", three UTF-16 units before the caret
      {"c", "", 0, 2, "aAxbc"},      // replaces the emoji after the caret: one character, two UTF-16 units
      {"", "ㄴ", 0, 0, "aAxbc[ㄴ]"},
      {"", "", 0, 0, "aAxbc"},       // the composition is cancelled
  };
  for (const auto& c : ime_cases) {
    ime(QString::fromUtf8(c.commit), QString::fromUtf8(c.preedit), c.replace_start, c.replace_length);
    EXPECT_EQ(win.text("field"), c.shown) << c.commit << "|" << c.preedit;
  }

  // What the input method asks, in UTF-16.
  ime("", QString::fromUtf8("한"));
  EXPECT_TRUE(widget->inputMethodQuery(Qt::ImEnabled).toBool());
  // The surrounding text includes the running composition, without the brackets that the field
  // draws around it.
  EXPECT_EQ(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), QString::fromUtf8("aAxbc한"));
  // Five letters and one syllable: 6 UTF-16 units, although the caret is at byte 8.
  EXPECT_EQ(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), 6);
  EXPECT_EQ(widget->inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(10 + 8 * 6, 5, 0, 20));
}

// A Selection attribute speaks of the whole text in UTF-16 (not of the preedit) and applies after the
// commit; a preedit in the same event lands on the new selection.
TEST(QtHost, InputMethodSelectionSelectsAfterTheCommit) {
  test::TestApp cx;
  auto win = open_field(cx);
  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  ASSERT_NE(widget, nullptr);
  // Eight bytes but four UTF-16 units, so a mix-up of the two shows in the offsets below.
  win.type("가😀b");
  // Each case starts from the text and selection left by the previous one. The first selects the
  // emoji, and that is why "x" in the second replaces it. In the third, 3 and -2 give units 1 to
  // 3, which are bytes 3 to 5 of "가xb".
  const struct {
    const char* commit;
    const char* preedit;
    int start, length;
    const char* shown;
    std::size_t selected_start, selected_end;   // bytes
    int anchor, cursor;                         // UTF-16, as the input method is told
  } cases[] = {
      {"", "", 1, 2, "가😀b", 3, 7, 1, 3},          // the emoji: two UTF-16 units
      {"x", "", 0, 1, "가xb", 0, 3, 0, 1},          // the commit replaces the selection first
      {"", "", 3, -2, "가xb", 3, 5, 1, 3},          // a negative length selects backwards from start
      {"", "ㅎ", 3, 0, "가xb[ㅎ]", 5, 5, 3, 3},     // the preedit goes to the new caret
  };
  for (const auto& c : cases) {
    QList<QInputMethodEvent::Attribute> attributes;
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Selection, c.start, c.length);
    QInputMethodEvent e(QString::fromUtf8(c.preedit), attributes);
    if (*c.commit) e.setCommitString(QString::fromUtf8(c.commit));
    QApplication::sendEvent(widget, &e);
    win.settle();
    const Field& field = win.root<Field>();
    EXPECT_EQ(win.text("field"), c.shown) << c.start << "," << c.length;
    // Composing clears the selection, so here selected_start is compared with the start of the
    // composition, and the last three columns are not looked at.
    if (*c.preedit) {
      ASSERT_TRUE(field.marked);
      EXPECT_EQ(field.marked->start, c.selected_start);
      continue;
    }
    ASSERT_TRUE(field.selected) << c.start << "," << c.length;
    EXPECT_EQ(field.selected->start, c.selected_start);
    EXPECT_EQ(field.selected->end, c.selected_end);
    // The anchor is the lower end even for the backward selection, because the field stores only
    // an ordered range.
    EXPECT_EQ(widget->inputMethodQuery(Qt::ImAnchorPosition).toInt(), c.anchor);
    EXPECT_EQ(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), c.cursor);
    EXPECT_EQ(widget->inputMethodQuery(Qt::ImAnchorRectangle).toRectF(), QRectF(10 + 8 * c.anchor, 5, 0, 20));
    EXPECT_EQ(widget->inputMethodQuery(Qt::ImCursorRectangle).toRectF(), QRectF(10 + 8 * c.cursor, 5, 0, 20));
  }
  // The last case ended in a composition, which left nothing selected.
  EXPECT_EQ(widget->inputMethodQuery(Qt::ImCurrentSelection).toString(), QString());
  ASSERT_NE(win.window().input_handler(), nullptr);
  // Units 1 to 3 in the field's geometry: x is 10 + 8 * 1 = 18 and the width is 8 * 2 = 16.
  const std::vector<Bounds> expected{Bounds{{18, 5}, {16, 20}}};
  EXPECT_EQ(win.window().input_handler()->selection_bounds_for_range({1, 3}), expected);
}

TEST(QtHost, WheelDeltasInLinesAndPixels) {
  test::TestApp cx;
  std::vector<Point> wheels;
  auto win = cx.open_window({200, 100}, [&](Window&, App& app) {
    // The view writes into a vector owned by the test, and its handler captures a copy of that
    // pointer instead of the view.
    struct Wheel {
      std::vector<Point>* out;
      AnyElement render(Window&, Context<Wheel>&) {
        return div()
            .id("root")
            .size_full()
            .on_scroll_wheel([out = out](const ScrollWheelEvent& e, Window& w, App&) {
              out->push_back(e.delta.pixels(w.line_height()));
            })
            .into_any();
      }
    };
    return app.new_entity<Wheel>([&] { return Wheel{&wheels}; });
  });
  auto* widget = dynamic_cast<QWidget*>(win.window().host());
  // Taken from the window itself, so the expected values hold whatever the font's line height is.
  const float line = win.window().line_height();
  // One wheel notch is 120 angle units and scrolls three lines, so 60 gives one and a half.
  const struct {
    QPoint pixels, angle;
    Point expected;
  } cases[] = {
      {{}, {0, -120}, {0, -3 * line}},
      {{}, {120, 0}, {3 * line, 0}},
      {{}, {0, 60}, {0, 1.5f * line}},
      {{0, 7}, {0, 120}, {0, 7}},   // a touchpad's pixels win over its angle
  };
  for (const auto& c : cases) {
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), c.pixels, c.angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(widget, &e);
  }
  // Stops before the loop, which uses one index for both arrays.
  ASSERT_EQ(wheels.size(), std::size(cases));
  for (std::size_t i = 0; i < wheels.size(); ++i) EXPECT_EQ(wheels[i], cases[i].expected) << i;
}

// ---- shaped-line queries ----

TEST(ShapedLine, IndexAndXQueriesLandOnGraphemeBoundaries) {
  test::TestApp cx;
  TextSystem& system = cx.app().text_system();
  // In a fixed-width font each grapheme takes one advance, so positions can be written as
  // multiples of it.
  const Font mono{"DejaVu Sans Mono"};
  const float advance = system.advance(mono, 16, U'a');
  // "e" + combining acute is one grapheme of three bytes.
  const std::string text = "ae\xCC\x81z";
  // Byte offsets: "a" is 0, the accented "e" is 1 to 3, "z" is 4 and the end is 5. Offsets 2 and 3
  // lie inside a grapheme and must not be returned.
  const ShapedLine line = system.shape_line(text, mono, 16);
  EXPECT_FLOAT_EQ(line.x_for_index(0), 0);
  EXPECT_NEAR(line.x_for_index(1), advance, 0.01);
  EXPECT_NEAR(line.x_for_index(4), 2 * advance, 0.01);
  EXPECT_FLOAT_EQ(line.x_for_index(text.size()), line.width());
  // The nearer edge wins: 1.4 advances go back to 1 and 1.6 go on to 4, past the accent's bytes.
  // Positions outside the line are clamped to 0 or 5.
  const struct {
    float x;
    std::size_t closest;
  } cases[] = {{-5, 0}, {0.4f * advance, 0}, {0.6f * advance, 1}, {1.4f * advance, 1}, {1.6f * advance, 4}, {99 * advance, 5}};
  for (const auto& c : cases) EXPECT_EQ(line.closest_index_for_x(c.x), c.closest) << c.x;
  // This query names the grapheme under x, not the nearest edge, and outside the line it answers
  // nullopt where the other one clamps.
  EXPECT_EQ(line.index_for_x(1.5f * advance), 1u);
  EXPECT_EQ(line.index_for_x(-1), std::nullopt);
  EXPECT_EQ(line.index_for_x(line.width() + 1), std::nullopt);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// The ranges in render are byte offsets: "link" is 3 to 7, and "링크" is 11 to 17 at three bytes a
// syllable. The callback receives the index of the range, not an offset.
struct Links {
  std::vector<std::size_t>* clicked;
  AnyElement render(Window&, Context<Links>&) {
    return div()
        .id("root")
        .size_full()
        .font_family("DejaVu Sans Mono")
        .text_size(px(16))
        .child(interactive_text("links", styled_text("ab link cd 링크"))
                   .on_click({{3, 7}, {11, 17}}, [out = clicked](std::size_t i, Window&, App&) { out->push_back(i); }))
        .into_any();
  }
};

TEST(InteractiveText, PressAndReleaseInOneRangeClicksIt) {
  test::TestApp cx;
  std::vector<std::size_t> clicked;
  auto win = cx.open_window({400, 100}, [&](Window&, App& app) { return app.new_entity<Links>([&] { return Links{&clicked}; }); });
  const float a = cx.app().text_system().advance(Font{"DejaVu Sans Mono"}, 16, U'a');
  const float y = win.bounds("links").top() + 8;
  // Four and a half advances is the middle of the second letter of "link", well inside the range.
  win.click_at({4.5f * a, y});   // "link"
  win.click_at({1.5f * a, y});   // "ab": no range
  // Measured by shaping the text in front of it; two pixels further lies inside the first
  // syllable.
  const float hangul = cx.app().text_system().shape_line("ab link cd ", Font{"DejaVu Sans Mono"}, 16).width();
  win.click_at({hangul + 2, y});   // "링크"
  EXPECT_EQ(clicked, (std::vector<std::size_t>{0, 1}));
  // A press in one range and a release in another is no click.
  Window& w = win.window();
  // Sent as separate events, because click_at presses and releases at a single point.
  w.dispatch(MouseDownEvent{MouseButton::Left, {4.5f * a, y}, {}, 1, false});
  w.dispatch(MouseUpEvent{MouseButton::Left, {hangul + 2, y}, {}, 1});
  EXPECT_EQ(clicked.size(), 2u);
}

}  // namespace
}  // namespace gui
