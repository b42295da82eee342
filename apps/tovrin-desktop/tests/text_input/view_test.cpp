#include "text_input/view.h"

#include "startup.h"
#include "../ui/kit_fixture.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/platform_services.h"

#include <gtest/gtest.h>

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

  explicit Fixture(std::string_view text, bool masked = false, std::size_t rows = 1,
                   std::optional<std::pair<std::size_t, std::size_t>> auto_grow = std::nullopt) {
    startup::register_actions();
    kit.app().app().bind_keys(startup::text_input_bindings());
    auto w = kit.app().open_window({480, 200}, [&](gui::Window&, gui::App& app) {
      input = app.new_entity<TextInputView>([&] { return TextInputView("입력", text, app.focus_handle()); });
      input.update(app, [&](TextInputView& v, gui::Context<TextInputView>&) {
        v.model().masked = masked;
        v.model().rows = rows;
        v.model().auto_grow = auto_grow;
      });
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
  const auto& lines = f.input.read(f.kit.app()).lines();
  ASSERT_FALSE(lines.empty());
  const LaidOutLine line = lines.front();   // a copy: the clicks repaint, which replaces the lines
  const float mid_y = line.origin.y + line.height / 2;
  f.window->click_at({line.origin.x + line.shaped.x_for_index(2), mid_y});
  f.window->settle();
  EXPECT_EQ(f.owner().chips_clicked, std::vector<std::string>{"@main"});
  EXPECT_EQ(f.model().selection(), (Range{5, 5}));
  // Beside the chip a click only places the cursor.
  f.window->click_at({line.origin.x + line.shaped.x_for_index(10), mid_y});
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

}  // namespace
}  // namespace tovrin_desktop::text_input
