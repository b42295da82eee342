#include "text_input/view.h"

#include "text_input/actions.h"
#include "text_input/input_line.h"

#include "startup.h"
#include "theme.h"
#include "../ui/kit_fixture.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/platform_services.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <concepts>
#include <cstdlib>
#include <functional>

namespace tovrin_desktop::text_input {
namespace {

struct Field {
  gui::Entity<TextInputView> input;
  std::vector<Submitted> submitted;
  std::vector<std::string> chips_clicked;
  std::vector<gui::Subscription> subscriptions;
  gui::AnyElement render(gui::Window&, gui::Context<Field>&) {
    return gui::div().id("form").flex_col().p(gui::px(8)).w(gui::px(400)).child(input).into_any();
  }
};

struct Fixture {
  ui::testing::KitTest kit;
  std::optional<gui::test::TestWindow> window;
  gui::Entity<TextInputView> input;
  std::optional<gui::Entity<Field>> field;

  // `masked` takes only a bool, so a lambda picks the constructor below.
  template <std::same_as<bool> Masked = bool>
  explicit Fixture(std::string_view text, Masked masked = false, std::size_t rows = 1,
                   std::optional<std::pair<std::size_t, std::size_t>> auto_grow = std::nullopt)
      : Fixture(text, [&](TextInput& m) {
          m.masked = masked;
          m.rows = rows;
          m.auto_grow = auto_grow;
        }) {}

  Fixture(std::string_view text, const std::function<void(TextInput&)>& options, gui::Size size = {480, 200}) {
    startup::register_actions();
    kit.app().app().bind_keys(startup::text_input_bindings());
    auto w = kit.app().open_window(size, [&](gui::Window&, gui::App& app) {
      input = app.new_entity<TextInputView>([&] { return TextInputView("입력", text, app.focus_handle()); });
      input.update(app, [&](TextInputView& v, gui::Context<TextInputView>&) { options(v.model()); });
      field = app.new_entity<Field>([&] { return Field{input, {}, {}, {}}; });
      field->update(app, [](Field& f, gui::Context<Field>& cx) {
        f.subscriptions.push_back(cx.subscribe<Submitted>(
            f.input, [](Field& self, auto, const Submitted& e, gui::Context<Field>&) { self.submitted.push_back(e); }));
        f.subscriptions.push_back(cx.subscribe<ChipClicked>(
            f.input, [](Field& self, auto, const ChipClicked& e, gui::Context<Field>&) { self.chips_clicked.push_back(e.text); }));
      });
      return *field;
    });
    ui::testing::KitTest::activate(w);
    window.emplace(w);
    input.read(kit.app()).focus_handle().focus(window->window());
    window->settle();
  }
  const TextInput& model() { return input.read(kit.app()).model(); }
  std::vector<LaidOutLine> lines() { return input.read(kit.app()).lines(); }
  theme::Palette palette() { return theme::Palette::current(kit.app().app()); }
  // Changes the record as its owner would, then lets the window draw.
  void change(const std::function<void(TextInput&)>& f) {
    input.update(kit.app(), [&](TextInputView& v, gui::Context<TextInputView>& cx) {
      f(v.model());
      cx.notify();
    });
    window->settle();
  }
  // The filled rectangles of the last frame in one colour.
  std::vector<gui::Bounds> quads(gui::Rgba color) {
    std::vector<gui::Bounds> out;
    for (const gui::Primitive& p : window->scene().primitives()) {
      if (const auto* q = std::get_if<gui::Quad>(&p.kind); q && q->background == color) out.push_back(q->bounds);
    }
    return out;
  }
  const Field& owner() { return field->read(kit.app()); }
  void select(std::size_t a, std::size_t c) {
    input.update(kit.app(), [&](TextInputView& v, gui::Context<TextInputView>&) { v.model().select(a, c); });
  }
};

TEST(TextInputView, TheBoundKeysReachTheActions) {
  struct Case {
    const char* keys;
    std::size_t anchor, cursor;   // before
    std::size_t new_anchor, new_cursor;
    const char* content;
  };
  // "가나 다라": 가0 나3 space6 다7 라10, length 13.
  const Case cases[] = {
      {"left", 6, 6, 3, 3, "가나 다라"},           {"right", 6, 6, 7, 7, "가나 다라"},
      {"shift-left", 6, 6, 6, 3, "가나 다라"},     {"shift-right", 6, 6, 6, 7, "가나 다라"},
      {"home", 6, 6, 0, 0, "가나 다라"},           {"end", 0, 0, 13, 13, "가나 다라"},
      {"shift-home", 6, 6, 6, 0, "가나 다라"},     {"shift-end", 6, 6, 6, 13, "가나 다라"},
      {"cmd-a", 6, 6, 0, 13, "가나 다라"},         {"alt-left", 13, 13, 7, 7, "가나 다라"},
      {"alt-right", 0, 0, 6, 6, "가나 다라"},      {"alt-shift-left", 13, 13, 13, 7, "가나 다라"},
      {"alt-shift-right", 0, 0, 0, 6, "가나 다라"}, {"cmd-left", 6, 6, 0, 0, "가나 다라"},
      {"cmd-right", 6, 6, 13, 13, "가나 다라"},    {"cmd-shift-left", 6, 6, 6, 0, "가나 다라"},
      {"cmd-shift-right", 6, 6, 6, 13, "가나 다라"}, {"cmd-up", 6, 6, 0, 0, "가나 다라"},
      {"cmd-down", 6, 6, 13, 13, "가나 다라"},     {"cmd-shift-up", 6, 6, 6, 0, "가나 다라"},
      {"cmd-shift-down", 6, 6, 6, 13, "가나 다라"}, {"backspace", 6, 6, 3, 3, "가 다라"},
      {"delete", 6, 6, 6, 6, "가나다라"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Fixture f("가나 다라");
    f.select(c.anchor, c.cursor);
    f.window->press(c.keys);
    EXPECT_EQ(f.model().anchor(), c.new_anchor);
    EXPECT_EQ(f.model().cursor(), c.new_cursor);
    EXPECT_EQ(f.model().content(), c.content);
  }
  EXPECT_EQ(startup::text_input_bindings().size(), 26u);
}

TEST(TextInputView, ClipboardCopiesCutsAndPastesButNeverAMaskedText) {
  Fixture f("hello world");
  f.select(0, 5);
  f.window->press("cmd-c");
  EXPECT_EQ(f.kit.app().clipboard_text(), "hello");
  f.window->press("cmd-x");
  EXPECT_EQ(f.model().content(), " world");
  f.kit.app().app().write_to_clipboard(gui::ClipboardItem::text("a\r\nb"));
  f.window->press("cmd-v");
  EXPECT_EQ(f.model().content(), "a b world");   // a single-line field

  Fixture chips("");
  chips.input.update(chips.kit.app(), [](TextInputView& v, gui::Context<TextInputView>&) {
    v.model().set_value_with_chips("@main x", {{0, 5}});
    v.model().select(0, 2);   // half the chip
  });
  chips.window->press("cmd-x");
  EXPECT_EQ(chips.kit.app().clipboard_text(), "@m");
  EXPECT_EQ(chips.model().content(), " x");   // the whole chip went

  Fixture secret("pass", true);
  secret.kit.app().app().write_to_clipboard(gui::ClipboardItem::text("before"));
  secret.select(0, 4);
  secret.window->press("cmd-c");
  secret.window->press("cmd-x");
  EXPECT_EQ(secret.kit.app().clipboard_text(), "before");
  EXPECT_EQ(secret.model().content(), "");
}

TEST(TextInputView, InputMethodCompositionIsShownCommittedAndCancelled) {
  Fixture f("");
  gui::Window& w = f.window->window();
  ASSERT_NE(w.input_handler(), nullptr);
  w.dispatch_ime(gui::ImeInput{.preedit = "ㅎ"});
  EXPECT_EQ(f.model().content(), "ㅎ");
  ASSERT_TRUE(f.model().marked_range());
  w.dispatch_ime(gui::ImeInput{.preedit = "한"});
  EXPECT_EQ(f.model().content(), "한");
  w.dispatch_ime(gui::ImeInput{.commit = "한", .preedit = "ㄱ"});
  EXPECT_EQ(f.model().content(), "한ㄱ");
  w.dispatch_ime(gui::ImeInput{.commit = "글"});
  EXPECT_EQ(f.model().content(), "한글");
  EXPECT_FALSE(f.model().marked_range());
  w.dispatch_ime(gui::ImeInput{.preedit = "ㅇ"});
  w.dispatch_ime(gui::ImeInput{});   // cancelled: an empty preedit
  EXPECT_EQ(f.model().content(), "한글");
  EXPECT_FALSE(f.model().marked_range());
  // Masked text reaches the input method as masks of the same length.
  Fixture secret("비밀", true);
  gui::Range16 used;
  EXPECT_EQ(secret.window->window().input_handler()->text_for_range({0, 2}, &used), "••");
  // It asks the input method to remember and predict nothing.
  EXPECT_TRUE(secret.window->window().input_handler()->purpose().masked);
  EXPECT_FALSE(secret.window->window().input_handler()->purpose().multiline);
  Fixture composing("", false, 2, std::pair<std::size_t, std::size_t>{2, 12});
  EXPECT_FALSE(composing.window->window().input_handler()->purpose().masked);
  EXPECT_TRUE(composing.window->window().input_handler()->purpose().multiline);
}

TEST(TextInputView, ClickPlacesTheCursorAndShiftClickExtends) {
  Fixture f("abcdef");
  const gui::Bounds b = f.window->bounds("form");
  f.window->click_at({b.right() - 10, b.top() + 18});
  EXPECT_EQ(f.model().cursor(), 6u);
  f.window->click_at({b.left() + 12, b.top() + 18});
  EXPECT_EQ(f.model().cursor(), 0u);
  f.window->click_at({b.right() - 10, b.top() + 18}, gui::MouseButton::Left, {.shift = true});
  EXPECT_EQ(f.model().selection(), (Range{0, 6}));
}

TEST(TextInputView, EnterInTheComposerSubmitsToTheOwner) {
  struct Case {
    const char* keys;
    std::optional<std::pair<std::size_t, std::size_t>> auto_grow;
    std::vector<bool> secondary;   // the submits the owner hears
    const char* content;
  };
  const Case cases[] = {
      {"enter", std::pair<std::size_t, std::size_t>{2, 12}, {false}, "hi"},
      {"cmd-enter", std::pair<std::size_t, std::size_t>{2, 12}, {true}, "hi"},
      {"shift-enter", std::pair<std::size_t, std::size_t>{2, 12}, {}, "hi\n"},
      {"enter", std::nullopt, {}, "hi"},   // a plain field leaves Enter to its owner's keys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Fixture f("hi", false, c.auto_grow ? 2 : 1, c.auto_grow);
    f.select(2, 2);
    f.window->press(c.keys);
    f.window->settle();
    std::vector<bool> heard;
    for (const Submitted& s : f.owner().submitted) heard.push_back(s.secondary);
    EXPECT_EQ(heard, c.secondary);
    EXPECT_EQ(f.model().content(), c.content);
  }
}

TEST(TextInputView, ClickOnAChipTellsTheOwnerAndPutsTheCursorAfterIt) {
  Fixture f("");
  f.input.update(f.kit.app(), [](TextInputView& v, gui::Context<TextInputView>& cx) {
    v.model().set_value_with_chips("@main and more", {{0, 5}});
    cx.notify();
  });
  f.window->settle();
  const auto lines = f.lines();
  ASSERT_FALSE(lines.empty());
  const LaidOutLine line = lines.front();
  const float mid_y = line.y + line.height / 2;
  f.window->click_at({line.x + line.shaped.x_for_index(2), mid_y});
  f.window->settle();
  EXPECT_EQ(f.owner().chips_clicked, std::vector<std::string>{"@main"});
  EXPECT_EQ(f.model().selection(), (Range{5, 5}));
  // Beside the chip a click only places the cursor.
  f.window->click_at({line.x + line.shaped.x_for_index(10), mid_y});
  f.window->settle();
  EXPECT_EQ(f.owner().chips_clicked.size(), 1u);
  EXPECT_EQ(f.model().cursor(), 10u);
}

TEST(TextInputView, RowsWrapLongLinesAndKeepLineFeedsOutOfTheRows) {
  Fixture f("");
  gui::TextSystem& ts = f.kit.app().app().text_system();
  const gui::Font font;
  const std::string word = "wrapping ";
  std::string long_line;
  for (int i = 0; i < 20; ++i) long_line += word;
  struct Case {
    std::string text;
    float width;
    bool wraps;   // more rows than lines
  };
  const Case cases[] = {{"", 400, false}, {"ab\ncd", 400, false}, {"ab\n", 400, false}, {long_line, 120, true},
                        {long_line + "\nend", 120, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.input.update(f.kit.app(), [&](TextInputView& v, gui::Context<TextInputView>&) {
      v.model().set_value(c.text);
      const std::vector<Row> rows = v.rows(ts, font, c.width, 14);
      const std::size_t lines = std::count(c.text.begin(), c.text.end(), '\n') + 1;
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.size() > lines, c.wraps);
      // The rows cover the text in order; only line feeds fall between them.
      EXPECT_EQ(rows.front().start, 0u);
      EXPECT_EQ(rows.back().end, c.text.size());
      EXPECT_FALSE(rows.back().soft_wrap);
      for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i - 1].soft_wrap) EXPECT_EQ(rows[i].start, rows[i - 1].end);
        else EXPECT_EQ(rows[i].start, rows[i - 1].end + 1);
        EXPECT_EQ(c.text.substr(rows[i - 1].start, rows[i - 1].end - rows[i - 1].start).find('\n'), std::string::npos);
      }
      // The same question is answered from the cache.
      EXPECT_EQ(&v.rows(ts, font, c.width, 14), &v.rows(ts, font, c.width, 14));
    });
  }
}

TEST(TextInputView, UpAndDownInTheComposerMoveOverWrappedRows) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "wrapping ";
  Fixture f(text, false, 2, std::pair<std::size_t, std::size_t>{2, 12});
  f.select(0, 0);
  f.window->settle();
  const std::vector<Row>* rows = f.input.read(f.kit.app()).current_rows();
  ASSERT_NE(rows, nullptr);
  ASSERT_GE(rows->size(), 2u);
  f.window->press("down");
  EXPECT_EQ(f.model().cursor(), (*rows)[1].start);
  f.window->press("up");
  EXPECT_EQ(f.model().cursor(), 0u);
}


std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
  return text;
}

std::string long_words() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "wrapping ";
  return text;
}

const auto composer = [](TextInput& m) {
  m.rows = 2;
  m.auto_grow = std::pair<std::size_t, std::size_t>{2, 12};
};

// The quad painted exactly over `bounds`, if any.
std::optional<gui::Quad> quad_at(const gui::Scene& scene, gui::Bounds bounds) {
  for (const gui::Primitive& p : scene.primitives()) {
    if (const auto* q = std::get_if<gui::Quad>(&p.kind); q && q->bounds == bounds) return *q;
  }
  return std::nullopt;
}

TEST(TextInputView, EachVariantHasItsFrameAndTheComposerNone) {
  struct Case {
    const char* name;
    unsigned variant;
    bool filled;
    bool grows;
    float height;   // line height 20, padding above and below, and a 1 px border
    float radius;
  };
  const Case cases[] = {
      {"rounded", 0, false, false, 20 + 14 + 2, 8}, {"rounded, filled", 0, true, false, 20 + 22 + 2, 8},
      {"compact", 1, false, false, 20 + 10 + 2, 8}, {"square", 2, false, false, 20 + 12 + 2, 0},
      {"composer", 0, false, true, 40, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f("abc", [&](TextInput& m) {
      m.variant = c.variant;
      m.filled = c.filled;
      if (c.grows) composer(m);
    });
    const theme::Palette p = f.palette();
    const gui::Bounds b = f.window->bounds("text-input");
    EXPECT_FLOAT_EQ(b.size.height, c.height);
    const auto frame = quad_at(f.window->scene(), b);
    if (c.grows) {
      EXPECT_FALSE(frame);   // its owner draws the frame
      continue;
    }
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->background, c.filled ? p.sunken : p.surface);
    EXPECT_EQ(frame->border_widths, gui::Edges<float>::all(1));
    EXPECT_EQ(frame->border_color, p.focus_ring);   // focused
    EXPECT_FLOAT_EQ(frame->corner_radii.top_left, c.radius);
    f.window->window().blur();
    f.window->settle();
    EXPECT_EQ(quad_at(f.window->scene(), b)->border_color, c.filled ? p.sunken : p.border);
  }
}

TEST(TextInputView, PlaceholderShowsTheLabelUntilSomethingIsTyped) {
  Fixture f("", [](TextInput& m) { m.show_placeholder = true; });
  EXPECT_EQ(f.window->text("text-input"), "입력");
  bool faint = false;
  for (const gui::Primitive& p : f.window->scene().primitives()) {
    if (const auto* t = std::get_if<gui::TextLine>(&p.kind); t && t->line.text() == "입력") faint = t->color == f.palette().text_faint;
  }
  EXPECT_TRUE(faint);
  f.window->type("a");
  EXPECT_EQ(f.window->text("text-input"), "");
  EXPECT_EQ(f.model().content(), "a");
}

TEST(TextInputView, AMaskedInputDrawsMasksOfTheSameLength) {
  Fixture f("가a", true);
  ASSERT_EQ(f.lines().size(), 1u);
  EXPECT_EQ(f.lines()[0].shaped.text(), "•*");
}

TEST(TextInputView, TheComposerGrowsWithItsRowsAndStopsAtItsMaximum) {
  Fixture f("", composer, {480, 400});
  const auto height = [&] { return f.window->bounds("text-input").size.height; };
  EXPECT_FLOAT_EQ(height(), 40);   // one line still shows the two rows of the minimum
  f.change([](TextInput& m) { m.set_value("1\n2\n3"); });
  EXPECT_FLOAT_EQ(height(), 60);
  f.change([](TextInput& m) { m.set_value(long_words()); });
  const std::size_t wrapped = f.input.read(f.kit.app()).current_rows()->size();
  ASSERT_GT(wrapped, 2u);
  EXPECT_FLOAT_EQ(height(), 20.0f * static_cast<float>(wrapped));
  f.change([](TextInput& m) { m.set_value(numbered_lines(20)); });
  EXPECT_FLOAT_EQ(height(), 240);
  // Only the rows in view are laid out; the caret's last row is among them.
  EXPECT_EQ(f.model().row_count, 20u);
  EXPECT_EQ(f.model().visible_rows, 12u);
  EXPECT_EQ(f.model().first_row, 8u);
  ASSERT_EQ(f.lines().size(), 12u);
  EXPECT_EQ(f.lines().back().shaped.text(), "20");
}

TEST(TextInputView, TheComposerMeasuredWithoutAWidthWrapsAt400Pixels) {
  Fixture f("", composer);
  gui::TextSystem& ts = f.kit.app().app().text_system();
  std::size_t expected = 0;
  f.input.update(f.kit.app(), [&](TextInputView& v, gui::Context<TextInputView>&) {
    v.model().set_value(long_words());
    expected = v.rows(ts, gui::Font{}, 400, 14).size();
  });
  // A row that takes its content's size asks the input without a definite width.
  gui::test::TestWindow w = f.kit.open([&](gui::Window&, gui::App&) {
    return gui::div().flex_row().child(gui::div().id("holder").child(f.input)).into_any();
  }, {900, 400});
  EXPECT_FLOAT_EQ(w.bounds("holder").size.width, 400);
  EXPECT_FLOAT_EQ(w.bounds("holder").size.height, 20.0f * static_cast<float>(std::clamp<std::size_t>(expected, 2, 12)));
}

TEST(TextInputView, TheWheelScrollsByWholeRowsAndTypingBringsTheCaretBack) {
  Fixture f(numbered_lines(20), composer, {480, 400});
  ASSERT_EQ(f.model().first_row, 8u);
  f.window->scroll("text-input", {0, 30});   // a row and a half
  EXPECT_EQ(f.model().first_row, 7u);
  f.window->scroll("text-input", {0, 10});   // with the half left over, another row
  EXPECT_EQ(f.model().first_row, 6u);
  f.window->window().refresh();
  f.window->settle();
  EXPECT_EQ(f.model().first_row, 6u);   // painting again keeps the wheel's position
  EXPECT_EQ(f.lines().front().shaped.text(), "7");
  f.window->scroll("text-input", {0, 1000});
  EXPECT_EQ(f.model().first_row, 0u);
  f.window->scroll("text-input", {0, -5000});
  EXPECT_EQ(f.model().first_row, 8u);
  f.window->scroll("text-input", {0, 1000});
  f.window->type("x");
  EXPECT_EQ(f.model().first_row, 8u);
  EXPECT_EQ(f.lines().back().shaped.text(), "20x");
}

TEST(TextInputView, ASingleLineFieldSlidesSidewaysToKeepTheCaretInside) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "abcdefghij";
  Fixture f(text);
  const gui::Bounds b = f.window->bounds("text-input");
  const float left = b.left() + 1 + 11, right = b.right() - 1 - 11;   // border and padding
  LaidOutLine line = f.lines().at(0);
  EXPECT_NEAR(line.x + line.shaped.x_for_index(text.size()), right - 2, 0.01);
  EXPECT_LT(line.x, left);
  f.window->press("home");
  line = f.lines().at(0);
  EXPECT_FLOAT_EQ(line.x, left);
}

TEST(TextInputView, TheEditorHasALineNumberGutterAndACurrentLineBand) {
  EXPECT_FLOAT_EQ(gutter_width(1000, 16), 48);   // four digits: 3 rem
  EXPECT_FLOAT_EQ(gutter_width(12, 16), 40);     // at least three digits: 2.5 rem
  EXPECT_FLOAT_EQ(gutter_width(0, 16), 40);
  Fixture f(numbered_lines(12), [](TextInput& m) {
    m.variant = 3;
    m.rows = 2;
  });
  const theme::Palette p = f.palette();
  const gui::Bounds b = f.window->bounds("text-input");
  EXPECT_FLOAT_EQ(b.size.height, 184);   // fills the form's content box
  ASSERT_EQ(f.lines().size(), 9u);       // 184 / 20 rows
  EXPECT_FLOAT_EQ(f.lines()[0].x, b.left() + 40 + 12);
  const auto band = [&] {
    for (const gui::Bounds& q : f.quads(p.control)) {
      if (q.size.width == b.size.width && q.top() == f.lines().back().y) return true;
    }
    return false;
  };
  const auto current_number_colour = [&] {
    std::optional<gui::Rgba> colour;
    for (const gui::Primitive& prim : f.window->scene().primitives()) {
      if (const auto* t = std::get_if<gui::TextLine>(&prim.kind); t && t->line.text() == "12" && t->origin.x < f.lines()[0].x) {
        colour = t->color;
      }
    }
    return colour;
  };
  EXPECT_TRUE(band());
  EXPECT_EQ(current_number_colour(), p.text);
  f.window->window().blur();
  f.window->settle();
  EXPECT_FALSE(band());
  EXPECT_EQ(current_number_colour(), p.text);
}

TEST(TextInputView, ChipsHavePillsAndTheSelectedChipTakesTheSelectionsPlace) {
  Fixture f("", [](TextInput& m) { m.rows = 3; });
  f.change([](TextInput& m) {
    m.set_value_with_chips("@main and @dev\nnext", {{0, 5}, {10, 14}});
    m.select(5, 5);
  });
  const theme::Palette p = f.palette();
  const LaidOutLine first = f.lines().at(0);
  const gui::Bounds chip = first.range_bounds(0, 5);
  auto pills = f.quads(p.accent_soft);
  ASSERT_EQ(pills.size(), 2u);
  EXPECT_EQ(pills[0], (gui::Bounds{{chip.left() - 2, chip.top() + 1}, {chip.size.width + 4, chip.size.height - 2}}));
  f.change([](TextInput& m) { m.select(0, 5); });
  EXPECT_EQ(f.quads(p.brand).size(), 1u);
  EXPECT_EQ(f.quads(p.accent_soft).size(), 1u);
  EXPECT_TRUE(f.quads(p.selection).empty());
  // Over the line feed the selection reaches 4 px past the first line's text.
  f.change([](TextInput& m) { m.select(6, 16); });
  const auto bands = f.quads(p.selection);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_FLOAT_EQ(bands[0].size.width, f.lines()[0].range_bounds(6, 14).size.width + 4);
  EXPECT_FLOAT_EQ(bands[1].size.width, f.lines()[1].range_bounds(15, 16).size.width);
  // What the input method is told of the same range: the text's own extent on each line.
  const auto rects = selection_bounds(f.lines(), {6, 16});
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], f.lines()[0].range_bounds(6, 14));
  EXPECT_EQ(rects[1], f.lines()[1].range_bounds(15, 16));
  EXPECT_EQ(selection_bounds(f.lines(), {16, 19}).size(), 1u);
}

TEST(TextInputView, AtASoftWrapTheSelectionIsNotWidenedAndTheCaretStartsTheNextRow) {
  Fixture f(long_words(), composer, {480, 400});
  const std::vector<Row> rows = *f.input.read(f.kit.app()).current_rows();
  ASSERT_GE(rows.size(), 2u);
  ASSERT_TRUE(rows[0].soft_wrap);
  const theme::Palette p = f.palette();
  f.change([&](TextInput& m) { m.select(0, rows[1].end); });
  const auto bands = f.quads(p.selection);
  ASSERT_GE(bands.size(), 1u);
  EXPECT_FLOAT_EQ(bands[0].size.width, f.lines()[0].range_bounds(0, rows[0].end).size.width);
  f.change([&](TextInput& m) { m.select(rows[1].start, rows[1].start); });
  std::vector<gui::Bounds> carets;
  for (const gui::Bounds& q : f.quads(p.text)) {
    if (q.size.width == 2) carets.push_back(q);
  }
  ASSERT_EQ(carets.size(), 1u);
  EXPECT_FLOAT_EQ(carets[0].top(), f.lines()[1].y);
  EXPECT_FLOAT_EQ(carets[0].left(), f.lines()[1].x);
  // The input method is told the same place.
  const gui::Range16 at{f.model().utf16_offset(rows[1].start), f.model().utf16_offset(rows[1].start)};
  const auto bounds = f.window->window().input_handler()->bounds_for_range(at);
  ASSERT_TRUE(bounds);
  EXPECT_FLOAT_EQ(bounds->top(), f.lines()[1].y);
}

TEST(TextInputView, MovingTheCursorTellsAssistiveClientsTheSelectionChanged) {
  Fixture f("");
  f.change([](TextInput& m) {
    m.set_value_with_chips("@main and more", {{0, 5}});
    m.select(14, 14);
  });
  gui::Window& w = f.window->window();
  w.take_a11y_selection_changed();
  ASSERT_FALSE(f.lines().empty());
  const LaidOutLine line = f.lines().at(0);
  w.dispatch(gui::MouseDownEvent{gui::MouseButton::Left, {line.x + line.shaped.x_for_index(2), line.y + 10}, {}, 1, false});
  EXPECT_EQ(f.model().cursor(), 5u);
  EXPECT_TRUE(w.take_a11y_selection_changed());
  w.dispatch_action(Left{});
  EXPECT_EQ(f.model().cursor(), 0u);
  EXPECT_TRUE(w.take_a11y_selection_changed());
  w.dispatch_action(Right{});
  w.dispatch_action(Backspace{});   // selects the chip before the cursor
  EXPECT_TRUE(w.take_a11y_selection_changed());
  EXPECT_EQ(f.model().selection(), (Range{0, 5}));
  // A new value forgets where the old one was drawn until it is painted.
  f.input.update(f.kit.app(), [](TextInputView& v, gui::Context<TextInputView>&) { v.model().set_value("new"); });
  EXPECT_TRUE(f.lines().empty());
}


TEST(TextInputView, TheComposerDrawsFencedBlocksOnABandAndInlineCodeOnPills) {
  Fixture f("```txt\n0123456789\n```\nuse `x` and ``y``", composer, {480, 400});
  const theme::Palette p = f.palette();
  const gui::Bounds b = f.window->bounds("text-input");
  const auto lines = f.lines();
  ASSERT_EQ(lines.size(), 4u);
  struct Expected {
    bool block, first, last;
  };
  const Expected expected[] = {{true, true, false}, {true, false, false}, {true, false, true}, {false, false, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].block.has_value(), expected[i].block);
    if (lines[i].block) {
      EXPECT_EQ(lines[i].block->first, expected[i].first);
      EXPECT_EQ(lines[i].block->last, expected[i].last);
      EXPECT_FLOAT_EQ(lines[i].x, b.left() + 8);   // indented inside the band
    }
  }
  std::vector<gui::Quad> bands, pills;
  for (const gui::Primitive& prim : f.window->scene().primitives()) {
    const auto* q = std::get_if<gui::Quad>(&prim.kind);
    if (!q || q->background != p.control) continue;
    (q->bounds.size.width == b.size.width ? bands : pills).push_back(*q);
  }
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].corner_radii, (gui::Corners<float>{6, 6, 0, 0}));
  EXPECT_EQ(bands[1].corner_radii, (gui::Corners<float>{}));
  EXPECT_EQ(bands[2].corner_radii, (gui::Corners<float>{0, 0, 6, 6}));
  // "use `x` and ``y``" starts at byte 22: spans [26, 29) and [34, 39).
  ASSERT_EQ(pills.size(), 2u);
  const gui::Bounds span = lines[3].range_bounds(26, 29);
  EXPECT_EQ(pills[0].bounds, (gui::Bounds{{span.left(), span.top() + 1}, {span.size.width, span.size.height - 2}}));
  EXPECT_EQ(pills[0].corner_radii, gui::Corners<float>::all(4));

  // A fixed field shows backticks as plain text.
  Fixture field("use `x`", [](TextInput&) {});
  EXPECT_TRUE(field.quads(field.palette().control).empty());
  EXPECT_FALSE(field.lines().at(0).block);
}

// Every variant side by side in both themes; with TOVRIN_PREVIEW_PNG_DIR set they are written there
// for a look.
TEST(TextInputView, EveryVariantDrawsInBothThemes) {
  for (const theme::Theme theme : {theme::Theme::Light, theme::Theme::Dark}) {
    ui::testing::KitTest kit;
    kit.app().app().set_global(theme);
    startup::register_actions();
    gui::App& app = kit.app().app();
    struct Sample {
      std::function<void(TextInput&)> options;
      std::string text;
    };
    const std::vector<Sample> samples = {
        {[](TextInput&) {}, "기본 입력 variant 0"},
        {[](TextInput& m) { m.filled = true; }, "채운 입력 filled"},
        {[](TextInput& m) { m.variant = 1; }, "작은 입력 compact"},
        {[](TextInput& m) { m.variant = 2; }, "각진 입력 square"},
        {[](TextInput& m) { m.masked = true; }, "비밀번호pass"},
        {[](TextInput& m) { m.show_placeholder = true; }, ""},
        {[](TextInput& m) { m.rows = 3; }, "세 줄 입력\nsecond line\nthird"},
        {composer, ""},
        {[](TextInput& m) {
           m.variant = 3;
           m.rows = 2;
           m.highlight = CodeHighlight{"main.cc"};
         },
         "int main() {\n  return 0;\n}\n"},
    };
    std::vector<gui::Entity<TextInputView>> inputs;
    for (const Sample& sample : samples) {
      inputs.push_back(app.new_entity<TextInputView>([&] { return TextInputView("이름", sample.text, app.focus_handle()); }));
      inputs.back().update(app, [&](TextInputView& v, gui::Context<TextInputView>&) { sample.options(v.model()); });
    }
    inputs[7].update(app, [](TextInputView& v, gui::Context<TextInputView>&) {
      v.model().set_value_with_chips("@main 에게 `git status` 를 보여줘\n```\nls -l\n```\n그리고 @dev", {{0, 5}, {64, 68}});
      v.model().select(0, 5);
    });
    inputs[6].update(app, [](TextInputView& v, gui::Context<TextInputView>&) { v.model().select(3, 20); });
    gui::test::TestWindow w = kit.open([&](gui::Window&, gui::App& a) {
      const theme::Palette p = theme::Palette::current(a);
      gui::Div column = gui::div();
      column.flex_col().gap(gui::px(10)).p(gui::px(12)).w(gui::px(460)).bg(p.raised);
      for (std::size_t i = 0; i + 1 < inputs.size(); ++i) column.child(inputs[i]);
      column.child(gui::div().h(gui::px(120)).flex_col().child(inputs.back()));
      return column.into_any();
    }, {500, 760});
    inputs[theme == theme::Theme::Light ? 7 : 8].read(app).focus_handle().focus(w.window());
    w.settle();
    for (const auto& input : inputs) EXPECT_FALSE(input.read(app).lines().empty());
    if (const char* folder = std::getenv("TOVRIN_PREVIEW_PNG_DIR")) {
      w.image().save(QString::fromStdString(std::string(folder) + "/text-input-" +
                                            (theme == theme::Theme::Light ? "light" : "dark") + ".png"));
    }
  }
}

}  // namespace
}  // namespace tovrin_desktop::text_input
