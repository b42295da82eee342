/*
 * Drives a text input in a test window and checks what comes of it: the text, anchor and cursor in
 * the model, the laid-out lines, the quads painted in the scene, and the events its owner hears. A
 * fixture opens the window, makes the input and an owning view that records events, focuses the
 * input and lets the first frame settle. Tests then press keys, send input-method or mouse events,
 * or edit the model directly. A direct edit of the text empties the laid-out lines until the next
 * drawing, so an edit has to be followed by a notify and a settle before geometry is read. Offsets
 * into the text are UTF-8 bytes, while those exchanged with the input method are UTF-16 units.
 */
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

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QString>
#include <QWidget>

#include <cmath>
#include <concepts>
#include <cstdlib>
#include <functional>

namespace tovrin_desktop::text_input {
namespace {

// The owner of the input under test. It draws the input inside a 400 px wide form with 8 px of
// padding, which the click positions and heights in the tests count on, and it holds the
// subscriptions that fill its two event lists.
struct Field {
  gui::Entity<TextInputView> input;
  std::vector<Submitted> submitted;
  std::vector<std::string> chips_clicked;
  std::vector<gui::Subscription> subscriptions;
  gui::AnyElement render(gui::Window&, gui::Context<Field>&) {
    return gui::div().id("form").flex_col().p(gui::px(8)).w(gui::px(400)).child(input).into_any();
  }
};

// The kit is declared first, so it is destroyed last, after the window and entities that were made
// through it. Keep that order when adding members.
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
          // These captures refer to the constructor's parameters. They stay valid because the
          // constructor delegated to runs to its end, including the call of this lambda, before
          // the parameters go away.
          m.masked = masked;
          m.rows = rows;
          m.auto_grow = auto_grow;
        }) {}

  // Takes any setup of the model as a function, for options the short form has no parameter for.
  // Actions are registered before the keys that trigger them are bound, and the options are
  // applied before the owner exists, so the first frame already shows them.
  Fixture(std::string_view text, const std::function<void(TextInput&)>& options, gui::Size size = {480, 200}) {
    startup::register_actions();
    kit.app().app().bind_keys(startup::text_input_bindings());
    auto w = kit.app().open_window(size, [&](gui::Window&, gui::App& app) {
      input = app.new_entity<TextInputView>([&] { return TextInputView("입력", text, app.focus_handle()); });
      input.update(app, [&](TextInputView& v, gui::Context<TextInputView>&) { options(v.model()); });
      field = app.new_entity<Field>([&] { return Field{input, {}, {}, {}}; });
      // Subscribing from the owner's own context gives each callback the owner as `self`, so
      // events land in the same lists that owner() later reads.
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
    // Focus comes before the settle so that the first settled frame is a focused one. The input
    // handler, the focus-coloured border and the caret that tests look for right after
    // construction depend on it.
    input.read(kit.app()).focus_handle().focus(window->window());
    window->settle();
  }
  const TextInput& model() { return input.read(kit.app()).model(); }
  // Returns a copy, so a test can keep the lines of one frame and compare them with a later one,
  // even though an edit of the text empties the view's own list.
  std::vector<LaidOutLine> lines() { return input.read(kit.app()).lines(); }
  theme::Palette palette() { return theme::Palette::current(kit.app().app()); }
  // Changes the record as its owner would, then lets the window draw.
  void change(const std::function<void(TextInput&)>& f) {
    // The notify asks for a redraw and the settle carries it out. With either left out, lines()
    // and quads() would not show the edit.
    input.update(kit.app(), [&](TextInputView& v, gui::Context<TextInputView>& cx) {
      f(v.model());
      cx.notify();
    });
    window->settle();
  }
  // The filled rectangles of the last frame in one colour.
  std::vector<gui::Bounds> quads(gui::Rgba color) {
    // Matches by exact colour, so different things painted in one palette colour come back
    // together. Callers then tell them apart by size, as with the 2 px wide caret among the quads
    // in the text colour.
    std::vector<gui::Bounds> out;
    for (const gui::Primitive& p : window->scene().primitives()) {
      if (const auto* q = std::get_if<gui::Quad>(&p.kind); q && q->background == color) out.push_back(q->bounds);
    }
    return out;
  }
  const Field& owner() { return field->read(kit.app()); }
  // Moves the selection without a notify or a settle, so the last frame stays as it was. That is
  // enough before a key press; tests that look at a painted selection go through change() instead.
  void select(std::size_t a, std::size_t c) {
    input.update(kit.app(), [&](TextInputView& v, gui::Context<TextInputView>&) { v.model().select(a, c); });
  }
};

// One fresh fixture per key, so no case starts from what another left behind. The syllables take 3
// bytes each: Backspace at 6 removes bytes 3 to 6 and leaves the cursor at 3, while Delete at 6
// removes the one-byte space and leaves the cursor where it is.
TEST(TextInputView, TheBoundKeysReachTheActions) {
  // In the shift cases the anchor stays at its old place and just the cursor moves, as in 6, 6 to
  // 6, 3. Without shift both end up at the same offset, apart from cmd-a, which puts them at the
  // two ends of the text.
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
  // A binding added or removed changes this count, so the table above has to be looked at together
  // with it.
  EXPECT_EQ(startup::text_input_bindings().size(), 26u);
}

// Keys as a user presses them over Korean, emoji, combining marks and chips: where the cursor goes
// and what is left, one grapheme cluster or one chip at a time.
TEST(TextInputView, KeysMoveAndDeleteWholeClustersAndChips) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Range> chips;
    std::size_t anchor, cursor;   // before
    const char* keys;
    std::string content;
    std::size_t new_anchor, new_cursor;
  };
  const std::string jamo = "\u1112\u1161\u11ABx";                        // 한 decomposed (9 bytes), x
  const std::string accent = "e\u0301x";                                 // é decomposed (3 bytes), x
  const std::string family = "a\U0001F468\u200D\U0001F469\u200D\U0001F467b";   // a, 18 bytes, b
  const std::string flags = "\U0001F1F0\U0001F1F7\U0001F1EF\U0001F1F5";    // two flags of 8 bytes
  const std::string lines = "e\u0301\U0001F44D\U0001F3FDx\n가나다라";     // é 3, 👍🏽 8, x; line 2 from 13
  const std::string chip = "@민수 안녕";                                  // chip [0, 7), 안 8, 녕 11
  // Columns are counted in clusters, not bytes. Down from 11 stands after two clusters of the
  // first line, é and the thumb, so it lands after two syllables of the second: 13 + 2 * 3 = 19.
  // Word moves that would stop inside a chip go on to its edge: from 8 in "@main-x y", the word to
  // the left begins at the x at 6, inside [0, 7), so the cursor goes to 0.
  const Case cases[] = {
      {"backspace removes decomposed hangul", jamo, {}, 9, 9, "backspace", "x", 0, 0},
      {"backspace removes a letter and its accent", accent, {}, 3, 3, "backspace", "x", 0, 0},
      {"delete removes a letter and its accent", accent, {}, 0, 0, "delete", "x", 0, 0},
      {"backspace removes a whole family emoji", family, {}, 19, 19, "backspace", "ab", 1, 1},
      {"shift-right selects a whole family emoji", family, {}, 1, 1, "shift-right", family, 1, 19},
      {"backspace removes one flag", flags, {}, 16, 16, "backspace", "\U0001F1F0\U0001F1F7", 8, 8},
      {"delete removes a skin-toned emoji", "\U0001F44D\U0001F3FD!", {}, 0, 0, "delete", "!", 0, 0},
      {"backspace removes one syllable", "한글", {}, 6, 6, "backspace", "한", 3, 3},
      {"word right keeps the accent", "cafe\u0301 ok", {}, 0, 0, "alt-right", "cafe\u0301 ok", 6, 6},
      {"word left to a word after an accent", "cafe\u0301 ok", {}, 9, 9, "alt-left", "cafe\u0301 ok", 7, 7},
      {"an emoji is no word", "\U0001F600 abc", {}, 0, 0, "alt-right", "\U0001F600 abc", 8, 8},
      {"a circled number is a word", "\u2460 2", {}, 0, 0, "alt-right", "\u2460 2", 3, 3},
      {"underscores are no word", "__ x", {}, 0, 0, "alt-right", "__ x", 4, 4},
      {"down keeps the column in clusters", lines, {}, 11, 11, "down", lines, 19, 19},
      {"up onto a shorter line goes to its end", lines, {}, 22, 22, "up", lines, 12, 12},
      {"shift-down selects over emoji", lines, {}, 3, 3, "shift-down", lines, 3, 16},
      {"left jumps over a chip", chip, {{0, 7}}, 7, 7, "left", chip, 0, 0},
      {"right jumps over a chip", chip, {{0, 7}}, 0, 0, "right", chip, 7, 7},
      {"shift-right selects a chip", chip, {{0, 7}}, 0, 0, "shift-right", chip, 0, 7},
      {"backspace first selects a chip", chip, {{0, 7}}, 7, 7, "backspace", chip, 0, 7},
      {"a second backspace removes it", chip, {{0, 7}}, 7, 7, "backspace backspace", " 안녕", 0, 0},
      {"delete first selects a chip", chip, {{0, 7}}, 0, 0, "delete", chip, 0, 7},
      {"a second delete removes it", chip, {{0, 7}}, 0, 0, "delete delete", " 안녕", 0, 0},
      {"word right out of a chip's word goes to its end", "@main-x y", {{0, 7}}, 0, 0, "alt-right", "@main-x y", 7, 7},
      {"word left into a chip goes to its start", "@main-x y", {{0, 7}}, 8, 8, "alt-left", "@main-x y", 0, 0},
      {"home on the second line", lines, {}, 19, 19, "home", lines, 13, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three rows let the value keep its line feed, which the up, down and home cases need. The
    // text itself is set afterwards because the constructor has no way to pass chips.
    Fixture f("", [](TextInput& m) { m.rows = 3; });
    f.change([&](TextInput& m) {
      // The value goes in first because the anchor and cursor are offsets into the new text.
      m.set_value_with_chips(c.text, c.chips);
      m.select(c.anchor, c.cursor);
    });
    f.window->press(c.keys);
    EXPECT_EQ(f.model().content(), c.content);
    EXPECT_EQ(f.model().anchor(), c.new_anchor);
    EXPECT_EQ(f.model().cursor(), c.new_cursor);
  }
}

// What goes to the clipboard is the plain text of the selection, chips included as their text;
// what comes from it is typed in as text, spaced away from the chips around it.
TEST(TextInputView, ClipboardWithChips) {
  // `clipboard_before` is written just when it has a value. `clipboard_after` is checked in each
  // case, so the pastes also show that the clipboard keeps its own text, line feeds included.
  struct Case {
    const char* name;
    std::size_t anchor, cursor;
    const char* keys;
    std::optional<std::string> clipboard_before;
    std::string content;
    std::vector<Range> chips;
    std::size_t new_anchor, new_cursor;
    std::optional<std::string> clipboard_after;
  };
  // "@민수 안녕" with the chip [0, 7).
  const Case cases[] = {
      {"copy takes the chip as text", 0, 14, "cmd-c", std::nullopt, "@민수 안녕", {{0, 7}}, 0, 14, "@민수 안녕"},
      {"cut takes the chip away", 0, 7, "cmd-x", std::nullopt, " 안녕", {}, 0, 0, "@민수"},
      {"paste after a chip is spaced from it", 7, 7, "cmd-v", "x", "@민수 x 안녕", {{0, 7}}, 9, 9, "x"},
      {"paste before a chip is spaced from it", 0, 0, "cmd-v", "x", "x @민수 안녕", {{2, 9}}, 1, 1, "x"},
      {"paste over the chip replaces it", 0, 7, "cmd-v", "x", "x 안녕", {}, 1, 1, "x"},
      {"pasted lines become one", 7, 7, "cmd-v", "a\r\nb", "@민수 a b 안녕", {{0, 7}}, 11, 11, "a\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f("");
    // The added spaces shift both chips and cursor. Pasting "x" at 7 inserts " x", two bytes, so
    // the cursor ends at 9. Pasting it at 0 inserts "x " and moves the chip from [0, 7) to [2, 9),
    // but the cursor stops at 1, right after the x and before the added space.
    f.change([&](TextInput& m) {
      m.set_value_with_chips("@민수 안녕", {{0, 7}});
      m.select(c.anchor, c.cursor);
    });
    if (c.clipboard_before) f.kit.app().app().write_to_clipboard(gui::ClipboardItem::text(*c.clipboard_before));
    f.window->press(c.keys);
    EXPECT_EQ(f.model().content(), c.content);
    EXPECT_EQ(f.model().chip_ranges(), c.chips);
    EXPECT_EQ(f.model().anchor(), c.new_anchor);
    EXPECT_EQ(f.model().cursor(), c.new_cursor);
    EXPECT_EQ(f.kit.app().clipboard_text(), c.clipboard_after);
  }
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

  // Cutting half a chip treats the two results differently: the clipboard gets just the selected
  // characters, while the text loses the chip as a whole, because no part of a chip may remain
  // behind.
  Fixture chips("");
  chips.input.update(chips.kit.app(), [](TextInputView& v, gui::Context<TextInputView>&) {
    v.model().set_value_with_chips("@main x", {{0, 5}});
    v.model().select(0, 2);   // half the chip
  });
  chips.window->press("cmd-x");
  EXPECT_EQ(chips.kit.app().clipboard_text(), "@m");
  EXPECT_EQ(chips.model().content(), " x");   // the whole chip went

  // In a masked field both copy and cut leave the clipboard as it was, yet cut still deletes the
  // selection. The earlier clipboard text is put there first so that an overwrite would show.
  Fixture secret("pass", true);
  secret.kit.app().app().write_to_clipboard(gui::ClipboardItem::text("before"));
  secret.select(0, 4);
  secret.window->press("cmd-c");
  secret.window->press("cmd-x");
  EXPECT_EQ(secret.kit.app().clipboard_text(), "before");
  EXPECT_EQ(secret.model().content(), "");
}

// A view around the input may take Paste first, as the issue editor takes a pasted image; what it
// lets through reaches the input.
TEST(TextInputView, AContainingViewCanTakePasteFirst) {
  Fixture f("");
  int attached = 0;
  gui::test::TestWindow w = f.kit.open([&](gui::Window&, gui::App&) {
    return gui::div()
        .id("editor")
        .capture_action<Paste>([&](const Paste&, gui::Window& window, gui::App& app) {
          const auto item = app.read_from_clipboard();
          // Just an item that is there and has no text counts as an attachment. An empty clipboard
          // goes to the other branch, so it is passed on like text.
          if (item && !item->text()) {
            ++attached;
          } else {
            window.propagate();   // text goes on to the input
          }
        })
        .child(f.input)
        .into_any();
  });
  // The same input entity is now drawn in a second window, so the focus has to be given there; the
  // fixture gave it in its own window.
  f.input.read(f.kit.app()).focus_handle().focus(w.window());
  w.settle();
  f.kit.app().app().write_to_clipboard(gui::ClipboardItem::image({"\x89PNG", "png"}));
  w.press("cmd-v");
  EXPECT_EQ(attached, 1);
  EXPECT_EQ(f.model().content(), "");
  f.kit.app().app().write_to_clipboard(gui::ClipboardItem::text("글"));
  w.press("cmd-v");
  EXPECT_EQ(attached, 1);
  EXPECT_EQ(f.model().content(), "글");
}

// Marked text is part of the content from the first preedit on. Each new preedit replaces the
// marked range, a commit replaces it and clears the mark, and an event with neither commit nor
// preedit removes it.
TEST(TextInputView, InputMethodCompositionIsShownCommittedAndCancelled) {
  Fixture f("");
  gui::Window& w = f.window->window();
  ASSERT_NE(w.input_handler(), nullptr);
  w.dispatch_ime(gui::ImeInput{.preedit = "ㅎ"});
  EXPECT_EQ(f.model().content(), "ㅎ");
  ASSERT_TRUE(f.model().marked_range());
  w.dispatch_ime(gui::ImeInput{.preedit = "한"});
  EXPECT_EQ(f.model().content(), "한");
  // One event can carry both parts. The commit replaces the marked "한" first, then "ㄱ" is inserted
  // after it as the new marked text, which gives "한ㄱ" rather than a replaced syllable.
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
  // Two Korean syllables are two UTF-16 units and so are two bullets, so the offsets the input
  // method works with are the same for the masked text as for the real one.
  EXPECT_EQ(secret.window->window().input_handler()->text_for_range({0, 2}, &used), "••");
  // It asks the input method to remember and predict nothing.
  EXPECT_TRUE(secret.window->window().input_handler()->purpose().masked);
  EXPECT_FALSE(secret.window->window().input_handler()->purpose().multiline);
  // The limits 2 and 12 make this a growing input, which reports itself as multi-line; the plain
  // masked field above does not.
  Fixture composing("", false, 2, std::pair<std::size_t, std::size_t>{2, 12});
  EXPECT_FALSE(composing.window->window().input_handler()->purpose().masked);
  EXPECT_TRUE(composing.window->window().input_handler()->purpose().multiline);
}

// The Enter that commits a composition in the composer arrives after the commit, as an event of
// its own: it neither submits nor breaks the line; once the event loop has turned, Enter submits.
TEST(TextInputView, TheEnterThatCommitsACompositionDoesNotSubmit) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> end_composition;
    const char* content;
  };
  // Three ways for a composition to end. Each must clear the marked range and still hold back the
  // Enter that comes right after it, so the rule does not hang on the input method's own commit.
  const Case cases[] = {
      {"committed by the input method", [](Fixture& f) { f.window->commit("한"); }, "한"},
      {"replaced by a paste",
       [](Fixture& f) {
         f.kit.app().app().write_to_clipboard(gui::ClipboardItem::text("x"));
         f.window->press("cmd-v");
       },
       "x"},
      {"removed by Backspace", [](Fixture& f) { f.window->press("backspace"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f("", false, 2, std::pair<std::size_t, std::size_t>{2, 12});
    f.window->compose("한");
    ASSERT_TRUE(f.model().marked_range());
    c.end_composition(f);
    EXPECT_FALSE(f.model().marked_range());
    // Nothing lets the event loop turn between the end of the composition and this key press. That
    // closeness is what marks the Enter as belonging to the composition.
    f.window->press("enter");
    EXPECT_TRUE(f.owner().submitted.empty());
    EXPECT_EQ(f.model().content(), c.content);
    // Letting the loop run is the one thing that separates the two presses. The list was empty
    // after the first Enter, so the single submit found below comes from the second.
    f.kit.app().run_until_parked();
    f.window->press("enter");
    ASSERT_EQ(f.owner().submitted.size(), 1u);
    EXPECT_FALSE(f.owner().submitted[0].secondary);
    EXPECT_EQ(f.model().content(), c.content);
  }
}

// The marked text is drawn underlined; once committed the same text is drawn without the line.
TEST(TextInputView, MarkedTextIsShownUnderlined) {
  Fixture f("");
  f.window->compose("가나");
  const QImage marked = f.window->image();
  // Copied from the marked frame, since the pixel comparison below needs the place of the line and
  // lines() changes with later frames.
  const LaidOutLine line = f.lines().at(0);
  f.window->commit("가나");
  ASSERT_FALSE(f.model().marked_range());
  const QImage committed = f.window->image();
  // The loops read both images at the same coordinates, so the sizes have to agree before any
  // pixel is looked at.
  ASSERT_EQ(marked.size(), committed.size());
  int differing = 0;
  for (int y = 0; y < marked.height(); ++y) {
    for (int x = 0; x < marked.width(); ++x) {
      // Equal pixels are skipped. Each one that differs has to lie within the line's height and
      // its text's width, with a pixel of slack on either side because text positions are
      // fractions of a pixel.
      if (marked.pixel(x, y) == committed.pixel(x, y)) continue;
      ++differing;
      EXPECT_GE(y, line.y);
      EXPECT_LT(y, line.y + line.height);
      EXPECT_GE(x, std::floor(line.x) - 1);
      EXPECT_LE(x, line.x + line.shaped.width() + 1);
    }
  }
  // Two identical frames would pass the loop without a single check, so at least one pixel has to
  // differ.
  EXPECT_GT(differing, 0);
}

// Losing the focus ends a composition in the opposite way to an empty preedit: the mark goes, but
// the characters composed so far stay in the text.
TEST(TextInputView, LosingTheFocusEndsTheCompositionAndKeepsItsCharacters) {
  Fixture f("가", false, 2, std::pair<std::size_t, std::size_t>{2, 12});
  f.window->compose("ㄴ");
  f.window->window().blur();
  f.window->settle();
  EXPECT_EQ(f.model().content(), "가ㄴ");
  EXPECT_FALSE(f.model().marked_range());
  EXPECT_FALSE(f.model().just_composed);
}

// Places the input method asks about are UTF-16 offsets into the laid-out lines.
TEST(TextInputView, TheInputMethodIsToldPlacesInUtf16Units) {
  Fixture f("a😀가\nb", [](TextInput& m) { m.rows = 3; });   // bytes a 0, 😀 1, 가 5, b 9; units a 0, 😀 1, 가 3, b 5
  gui::InputHandler& handler = *f.window->window().input_handler();
  const auto lines = f.lines();
  ASSERT_EQ(lines.size(), 2u);
  const float y = lines[0].y + 5;
  // One pixel past the left edge of byte 5 is inside 가. Before it come one unit for a and two for
  // the emoji, so the answer is unit 3.
  EXPECT_EQ(handler.character_index_for_point({lines[0].x + lines[0].shaped.x_for_index(5) + 1, y}), 3u);
  EXPECT_EQ(handler.character_index_for_point({lines[1].x + 1, lines[1].y + 5}), 5u);
  // The input method gets no index for a point below the text, while a mouse click at the same
  // place is answered with the end of the text. The two paths differ on purpose in this check, so
  // they cannot be exchanged.
  EXPECT_EQ(handler.character_index_for_point({lines[0].x + 1, lines[1].y + lines[1].height + 5}), std::nullopt);
  EXPECT_EQ(handler.bounds_for_range({2, 3}), lines[0].range_bounds(1, 5));   // from inside the emoji's pair
  // The line feed counts in both units: b is byte 9 and unit 5. range_bounds takes offsets of the
  // whole text, not of the line it is called on.
  EXPECT_EQ(handler.bounds_for_range({5, 6}), lines[1].range_bounds(9, 10));
  // A click below the last line puts the cursor at the end of the text.
  f.window->click_at({lines[0].x + 1, lines[1].y + lines[1].height + 5});
  EXPECT_EQ(f.model().cursor(), 10u);
}

// The input method selects in UTF-16 units over the whole text (a real Qt event, as a keyboard's
// selection handles or a reconversion send it); a selection never cuts a character or a chip.
TEST(TextInputView, TheInputMethodSelectsWholeCharactersAndChips) {
  // bytes 가 0, space 3, chip "@민수" [4, 11), space 11, 😀 12; units 가 0, @ 2, 민 3, 수 4, 😀 6
  const std::string text = "가 @민수 😀";
  // Selections are widened outwards to whole characters and chips. Units 0 to 4 end before 수, at
  // byte 8 inside the chip [4, 11), so the end goes to 11. Units 3 to 6 start at byte 5 inside it,
  // so the start goes back to 4. With length -2 from 8, the range is units 6 to 8, and the anchor
  // is still set at its lower end, byte 12.
  const struct {
    const char* name;
    int start, length;   // UTF-16, as Qt sends them
    std::size_t anchor, cursor;
  } cases[] = {
      {"the emoji", 6, 2, 12, 16},
      {"from inside the emoji's pair", 7, 1, 12, 16},
      {"backwards", 8, -2, 12, 16},
      {"an end inside the chip extends to its end", 0, 4, 0, 11},
      {"a start inside the chip begins at its start", 3, 3, 4, 12},
      {"a caret inside the chip goes to its end", 3, 0, 11, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f("");
    f.change([&](TextInput& m) { m.set_value_with_chips(text, {{4, 11}}); });
    // The window's host is the Qt widget that receives input-method events. The event is sent to
    // it directly so that the whole path from Qt to the model is used, including the conversion
    // from UTF-16.
    auto* widget = dynamic_cast<QWidget*>(f.window->window().host());
    ASSERT_NE(widget, nullptr);
    QList<QInputMethodEvent::Attribute> attributes;
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Selection, c.start, c.length);
    // The event has an empty preedit and no commit, just the selection attribute. It has to move
    // the selection without touching the text, which the content check confirms.
    QInputMethodEvent e(QString(), attributes);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(widget, &e);
    f.window->settle();
    EXPECT_EQ(f.model().content(), text);
    EXPECT_EQ(f.model().anchor(), c.anchor);
    EXPECT_EQ(f.model().cursor(), c.cursor);
  }
}

// Selection bounds: one per laid-out line the range touches, in window coordinates; none before
// anything is laid out.
TEST(TextInputView, TheInputMethodIsToldTheSelectionBoundsPerLine) {
  Fixture f("a😀가\nb", [](TextInput& m) { m.rows = 3; });   // units a 0, 😀 1, 가 3, b 5
  gui::InputHandler& handler = *f.window->window().input_handler();
  const auto lines = f.lines();
  ASSERT_EQ(lines.size(), 2u);
  // Units 2 to 6 become bytes 1 to 10: unit 2 is the second half of the emoji and moves back to
  // its start at byte 1, and unit 6 is the end of the text. The range crosses the line feed, so a
  // rectangle is expected on both lines.
  const std::vector<gui::Bounds> both{lines[0].range_bounds(1, 10), lines[1].range_bounds(1, 10)};
  EXPECT_EQ(handler.selection_bounds_for_range({2, 6}), both);   // from inside the emoji's pair
  const std::vector<gui::Bounds> first{lines[0].range_bounds(5, 8)};
  EXPECT_EQ(handler.selection_bounds_for_range({3, 4}), first);
  EXPECT_GT(first[0].size.width, 0);
  // The value changes without a notify or a settle, so nothing has been laid out for the new text
  // when the question is asked.
  f.input.update(f.kit.app(), [](TextInputView& v, gui::Context<TextInputView>&) { v.model().set_value("x"); });
  EXPECT_TRUE(handler.selection_bounds_for_range({0, 1}).empty());
}

// The text starts 20 px from the form's left edge: 8 px of form padding, then 1 px of border and
// 11 px of padding in the input. A click at 12 px therefore falls inside the input but before the
// first letter and gives 0, and one 10 px from the right edge falls past the last letter and gives
// 6.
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

// Cases share one fixture and run in order, so each compares with what the one before it set. The
// limits go from 12 to 6 and the rows from 2 to 11, and those final values are checked after the
// loop.
TEST(TextInputView, TheOwnersSettersRedrawOnlyOnAChange) {
  Fixture f("abc", false, 2, std::pair<std::size_t, std::size_t>{2, 12});
  struct Case {
    const char* name;
    std::function<void(TextInputView&, gui::Context<TextInputView>&)> set;
    bool redraws;
  };
  const Case cases[] = {
      {"the same limits", [](TextInputView& v, auto& cx) { v.set_auto_grow(2, 12, cx); }, false},
      {"new limits", [](TextInputView& v, auto& cx) { v.set_auto_grow(2, 6, cx); }, true},
      {"the same rows", [](TextInputView& v, auto& cx) { v.set_rows(2, cx); }, false},
      {"one row is two", [](TextInputView& v, auto& cx) { v.set_rows(1, cx); }, false},
      {"more rows", [](TextInputView& v, auto& cx) { v.set_rows(11, cx); }, true},
      {"unchanged filling", [](TextInputView& v, auto& cx) { v.set_filled(false, cx); }, false},
      {"filled", [](TextInputView& v, auto& cx) { v.set_filled(true, cx); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left to be drawn. Without it a setter that does nothing would
    // still find the window dirty.
    f.window->settle();
    ASSERT_FALSE(f.window->window().is_dirty());
    f.input.update(f.kit.app(), [&](TextInputView& v, gui::Context<TextInputView>& cx) { c.set(v, cx); });
    EXPECT_EQ(f.window->window().is_dirty(), c.redraws);
  }
  EXPECT_EQ(f.model().auto_grow, (std::pair<std::size_t, std::size_t>{2, 6}));
  EXPECT_EQ(f.model().rows, 11u);
  EXPECT_TRUE(f.model().filled);
  // A field that does not grow keeps not growing.
  Fixture plain("abc");
  plain.input.update(plain.kit.app(), [](TextInputView& v, gui::Context<TextInputView>& cx) { v.set_auto_grow(2, 12, cx); });
  EXPECT_FALSE(plain.model().auto_grow);
}

// Points outside the text are answered too: above it with the start, below it with the end, here
// byte 10. A point inside a chip gives the chip's end, so a drop cannot split it.
TEST(TextInputView, IndexAtAnswersWhereADropLands) {
  Fixture f("", [](TextInput& m) { m.rows = 3; });
  f.change([](TextInput& m) { m.set_value_with_chips("ab\n@main x", {{3, 8}}); });
  const auto lines = f.lines();
  ASSERT_EQ(lines.size(), 2u);
  const TextInputView& view = f.input.read(f.kit.app());
  const float first = lines[0].y + 5, second = lines[1].y + 5;
  EXPECT_EQ(view.index_at({lines[0].x + lines[0].shaped.x_for_index(1), first}), 1u);
  // Offsets into `shaped` count from the start of the line, unlike the result. The 2 is inside
  // "@main", two bytes into the second line and byte 5 of the text, and the answer is moved to the
  // chip's end at 8.
  EXPECT_EQ(view.index_at({lines[1].x + lines[1].shaped.x_for_index(2), second}), 8u);   // inside the chip
  EXPECT_EQ(view.index_at({lines[1].x + 1, lines[0].y - 1}), 0u);                        // above the text
  EXPECT_EQ(view.index_at({lines[0].x + 1, lines[1].y + lines[1].height + 30}), 10u);  // below it
}

TEST(TextInputView, AnOwnersEditSelectsWhatItAsksForAndTakesTheFocus) {
  Fixture f("old");
  // The fixture starts focused, so the focus is dropped first. Otherwise the checks on whether the
  // edit takes it would show nothing.
  f.window->window().blur();
  f.window->settle();
  // `range` is what gets replaced, `text` what goes in, and `leading` how many bytes of the
  // inserted text end up selected. The result says whether the edit was accepted.
  const auto edit = [&](Range range, std::string_view text, std::optional<std::size_t> leading) {
    bool done = false;
    f.input.update(f.kit.app(), [&](TextInputView& v, gui::Context<TextInputView>& cx) {
      done = v.edit_selection(range, text, leading, f.window->window(), cx);
    });
    return done;
  };
  // Refused edits have no side effects: neither the text nor the focus changes. The three show a
  // range past the 3 bytes of "old", a `leading` that cuts the 3-byte 가, and one greater than the
  // 5 bytes of "a.txt".
  EXPECT_FALSE(edit({0, 4}, "x", std::nullopt));       // past the end
  EXPECT_FALSE(edit({0, 3}, "가.txt", 1));              // inside a character
  EXPECT_FALSE(edit({0, 3}, "a.txt", 6));               // past the inserted text
  EXPECT_EQ(f.model().content(), "old");
  EXPECT_FALSE(f.input.read(f.kit.app()).focus_handle().is_focused(f.window->window()));
  // With `leading` at 5 the selection runs from 0 to 5 and covers "notes", leaving the extension
  // out.
  ASSERT_TRUE(edit({0, 3}, "notes.txt", 5));
  EXPECT_EQ(f.model().content(), "notes.txt");
  EXPECT_EQ(f.model().anchor(), 0u);
  EXPECT_EQ(f.model().cursor(), 5u);
  EXPECT_TRUE(f.lines().empty());   // until it is drawn again
  EXPECT_TRUE(f.input.read(f.kit.app()).focus_handle().is_focused(f.window->window()));
  f.window->settle();
  EXPECT_EQ(f.lines().at(0).shaped.text(), "notes.txt");
  f.select(9, 9);
  f.window->compose("ㅎ");
  // An edit during a composition ends it and keeps its characters, so ㅎ stays at the end without
  // its mark. With no `leading`, the cursor goes after the inserted two bytes.
  ASSERT_TRUE(edit({0, 0}, "> ", std::nullopt));
  EXPECT_FALSE(f.model().marked_range());
  EXPECT_EQ(f.model().content(), "> notes.txtㅎ");
  EXPECT_EQ(f.model().cursor(), 2u);
}

TEST(TextInputView, EnterInTheComposerSubmitsToTheOwner) {
  // `secondary` lists the flag of each submit in order. An empty list means the owner must hear
  // nothing.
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
    // With the cursor at the end, the line break made by shift-enter comes after "hi". In the
    // other cases the text has to stay as it is, as a submit does not clear it.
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
  // Index 2 is inside "@main". The click is reported with the chip's text, and the cursor goes to
  // the chip's end at 5 rather than to the letter under the pointer.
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
  // A row ends at each line feed and wherever the width runs out. "ab\n" has two rows, the second
  // one empty, and empty text still has one, because the caret needs a row to stand on.
  const Case cases[] = {{"", 400, false}, {"ab\ncd", 400, false}, {"ab\n", 400, false}, {long_line, 120, true},
                        {long_line + "\nend", 120, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.input.update(f.kit.app(), [&](TextInputView& v, gui::Context<TextInputView>&) {
      v.model().set_value(c.text);
      const std::vector<Row> rows = v.rows(ts, font, c.width, 14);
      const std::size_t lines = std::count(c.text.begin(), c.text.end(), '\n') + 1;
      // A failed ASSERT leaves just this lambda, and the loop goes on with the next text. It has
      // to stand before front() and back(), which need at least one row.
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.size() > lines, c.wraps);
      // The rows cover the text in order; only line feeds fall between them.
      EXPECT_EQ(rows.front().start, 0u);
      EXPECT_EQ(rows.back().end, c.text.size());
      EXPECT_FALSE(rows.back().soft_wrap);
      // After a soft wrap the next row starts where the last one ended. After a line feed it
      // starts one byte later: "ab\ncd" gives [0, 2) and [3, 5), with byte 2 in neither.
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

// The text has no line feed, so each row after the first comes from wrapping. Down has to go by
// what is shown, from the start of row 0 to the start of row 1, and not to the end of the one long
// line.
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


// No line feed follows the last number, so the count of lines equals `count`: 3 gives "1\n2\n3". A
// count of zero gives an empty string.
std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::to_string(i);
  return text;
}

// 180 bytes without a line feed, so each break between rows is a soft wrap.
std::string long_words() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "wrapping ";
  return text;
}

// Setup for an input that grows with its text, from two rows up to twelve. It is passed to the
// fixture as the options function, or called on a model by a test with further options of its own.
const auto composer = [](TextInput& m) {
  m.rows = 2;
  m.auto_grow = std::pair<std::size_t, std::size_t>{2, 12};
};

// The quad painted exactly over `bounds`, if any.
std::optional<gui::Quad> quad_at(const gui::Scene& scene, gui::Bounds bounds) {
  // Compares bounds exactly and returns the first match in the scene's order, so a frame is found
  // before anything painted later over the same rectangle.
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
  // The growing input has neither padding nor border, so its 40 px are simply its minimum of two
  // rows of 20 px.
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
    // Without the focus, the border of a filled input takes the colour of its filling and cannot
    // be seen, while an unfilled one falls back to the plain border colour.
    EXPECT_EQ(quad_at(f.window->scene(), b)->border_color, c.filled ? p.sunken : p.border);
  }
}

TEST(TextInputView, PlaceholderShowsTheLabelUntilSomethingIsTyped) {
  Fixture f("", [](TextInput& m) { m.show_placeholder = true; });
  EXPECT_EQ(f.window->text("text-input"), "입력");
  bool faint = false;
  for (const gui::Primitive& p : f.window->scene().primitives()) {
    // The colour is taken from the drawn line with the label's text. If no such line is drawn,
    // `faint` stays false and the check fails.
    if (const auto* t = std::get_if<gui::TextLine>(&p.kind); t && t->line.text() == "입력") faint = t->color == f.palette().text_faint;
  }
  EXPECT_TRUE(faint);
  f.window->type("a");
  // text() reports the placeholder but not what has been typed, so the typed letter is checked in
  // the model.
  EXPECT_EQ(f.window->text("text-input"), "");
  EXPECT_EQ(f.model().content(), "a");
}

TEST(TextInputView, AMaskedInputDrawsMasksOfTheSameLength) {
  Fixture f("가a", true);
  ASSERT_EQ(f.lines().size(), 1u);
  // The mask has the same length in bytes as the text: "•" takes 3 like 가, and "*" takes 1 like a.
  // Offsets in the model therefore fit the laid-out mask without any conversion.
  EXPECT_EQ(f.lines()[0].shaped.text(), "•*");
}

TEST(TextInputView, TheComposerGrowsWithItsRowsAndStopsAtItsMaximum) {
  // The full height of twelve rows is 240 px, more than the fixture's usual window of 200 px has
  // room for.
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
  // Twenty rows need 400 px, but the maximum of twelve stops the height at 12 * 20 = 240. The
  // caret is in the last row, so the view starts at row 20 - 12 = 8 and ends with the line "20".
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
  // The expected count is worked out for a width of 400 and the size 14. It is clamped below to
  // the two and twelve rows of the limits, as the input's own height is.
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

// Wheel distances add up until they make a whole row of 20 px. The first 30 px move one row and
// leave 10 over, and the next 10 px complete another, so the first row goes from 8 to 7 to 6.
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
  // Distances far beyond the text stop at its ends: row 0 at the top, and row 8 at the bottom, the
  // last position that still fills twelve rows out of twenty.
  f.window->scroll("text-input", {0, 1000});
  EXPECT_EQ(f.model().first_row, 0u);
  f.window->scroll("text-input", {0, -5000});
  EXPECT_EQ(f.model().first_row, 8u);
  f.window->scroll("text-input", {0, 1000});
  // Typing moves the view back to the caret, which the wheel had left behind in the last row.
  f.window->type("x");
  EXPECT_EQ(f.model().first_row, 8u);
  EXPECT_EQ(f.lines().back().shaped.text(), "20x");
}

// A hundred letters are wider than the field, and the caret starts at the end of them. The line is
// shifted left until the caret stands 2 px inside the right padding, so the line begins left of
// the visible area. Home shifts it back to the left edge.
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
  // The width follows the number of digits in the line count, with three as the least, so the text
  // does not move sideways as a short file grows.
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
  // 184 px hold nine whole rows of 20 px. The caret is in the last of the twelve lines, so the
  // nine shown are the last ones, and back() is the line with the caret.
  ASSERT_EQ(f.lines().size(), 9u);       // 184 / 20 rows
  EXPECT_FLOAT_EQ(f.lines()[0].x, b.left() + 40 + 12);
  // Other things may be painted in the same colour, so the band is known by being as wide as the
  // whole input and starting at the top of the caret's line.
  const auto band = [&] {
    for (const gui::Bounds& q : f.quads(p.control)) {
      if (q.size.width == b.size.width && q.top() == f.lines().back().y) return true;
    }
    return false;
  };
  const auto current_number_colour = [&] {
    std::optional<gui::Rgba> colour;
    for (const gui::Primitive& prim : f.window->scene().primitives()) {
      // "12" is drawn twice, as the line's number and as its text. Just the one left of where the
      // text starts is in the gutter.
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
  // Without the focus the band goes away, but the number of the current line keeps its stronger
  // colour.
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
  // A pill reaches 2 px past its text on either side and is 1 px lower at the top and bottom, so
  // pills on neighbouring rows do not touch.
  EXPECT_EQ(pills[0], (gui::Bounds{{chip.left() - 2, chip.top() + 1}, {chip.size.width + 4, chip.size.height - 2}}));
  f.change([](TextInput& m) { m.select(0, 5); });
  // The selected chip changes the colour of its pill and gets no selection band over it, which
  // leaves one pill in the unselected colour.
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
  // The rows are copied because the changes below draw again, and the offsets of the first layout
  // are still needed afterwards.
  const std::vector<Row> rows = *f.input.read(f.kit.app()).current_rows();
  ASSERT_GE(rows.size(), 2u);
  ASSERT_TRUE(rows[0].soft_wrap);
  const theme::Palette p = f.palette();
  // The selection runs over the first wrap. No character lies between the two rows, so the first
  // band ends with its text, without the 4 px that stand for a line feed.
  f.change([&](TextInput& m) { m.select(0, rows[1].end); });
  const auto bands = f.quads(p.selection);
  ASSERT_GE(bands.size(), 1u);
  EXPECT_FLOAT_EQ(bands[0].size.width, f.lines()[0].range_bounds(0, rows[0].end).size.width);
  // At a soft wrap one offset is both the end of the first row and the start of the second. The
  // caret has to be drawn once, at the start of the second.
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
  // Taking the flag also clears it, so this call drops whatever the setup left and the next check
  // sees just the click.
  w.take_a11y_selection_changed();
  ASSERT_FALSE(f.lines().empty());
  const LaidOutLine line = f.lines().at(0);
  w.dispatch(gui::MouseDownEvent{gui::MouseButton::Left, {line.x + line.shaped.x_for_index(2), line.y + 10}, {}, 1, false});
  EXPECT_EQ(f.model().cursor(), 5u);
  EXPECT_TRUE(w.take_a11y_selection_changed());
  w.dispatch_action(Left{});
  EXPECT_EQ(f.model().cursor(), 0u);
  EXPECT_TRUE(w.take_a11y_selection_changed());
  // Both actions run before the flag is taken again, so it answers for the pair. Right goes over
  // the chip to 5, from where Backspace selects it instead of deleting it.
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
  // The lines with the fences belong to the block as well, so it spans three lines. The fourth
  // line is ordinary text with two pieces of inline code.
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
  // Bands and pills share one colour. A band is as wide as the input, which is what sorts them
  // here.
  std::vector<gui::Quad> bands, pills;
  for (const gui::Primitive& prim : f.window->scene().primitives()) {
    const auto* q = std::get_if<gui::Quad>(&prim.kind);
    if (!q || q->background != p.control) continue;
    (q->bounds.size.width == b.size.width ? bands : pills).push_back(*q);
  }
  ASSERT_EQ(bands.size(), 3u);
  // Just the outer corners are rounded, at the top of the first band and the bottom of the last,
  // so the three join into a single block.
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
    // The theme is set before any input is made or window opened, so the first frame is already
    // drawn in it.
    kit.app().app().set_global(theme);
    startup::register_actions();
    gui::App& app = kit.app().app();
    struct Sample {
      std::function<void(TextInput&)> options;
      std::string text;
    };
    // The code below picks samples by position: 6 is the field with three rows, 7 the growing
    // input and 8 the editor. Inserting one before them means changing those numbers.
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
      // The chip ranges are byte offsets, with 3 bytes for each Korean syllable. "@main" is [0,
      // 5), and "@dev" begins at 64 after the fenced block, which ends at 53, a line feed, the 9
      // bytes of "그리고" and a space.
      v.model().set_value_with_chips("@main 에게 `git status` 를 보여줘\n```\nls -l\n```\n그리고 @dev", {{0, 5}, {64, 68}});
      v.model().select(0, 5);
    });
    // Starts in the first line and ends inside "second", so the picture shows a selection running
    // over a line feed.
    inputs[6].update(app, [](TextInputView& v, gui::Context<TextInputView>&) { v.model().select(3, 20); });
    gui::test::TestWindow w = kit.open([&](gui::Window&, gui::App& a) {
      const theme::Palette p = theme::Palette::current(a);
      gui::Div column = gui::div();
      column.flex_col().gap(gui::px(10)).p(gui::px(12)).w(gui::px(460)).bg(p.raised);
      // The last input is left out here and put in a box 120 px high, because the editor fills the
      // height it is given and the others set their own.
      for (std::size_t i = 0; i + 1 < inputs.size(); ++i) column.child(inputs[i]);
      column.child(gui::div().h(gui::px(120)).flex_col().child(inputs.back()));
      return column.into_any();
    }, {500, 760});
    // Just one input can have the focus, so the light picture shows the growing input focused and
    // the dark one the editor.
    inputs[theme == theme::Theme::Light ? 7 : 8].read(app).focus_handle().focus(w.window());
    w.settle();
    // The inputs without text count as well: each must have laid out at least one line.
    for (const auto& input : inputs) EXPECT_FALSE(input.read(app).lines().empty());
    if (const char* folder = std::getenv("TOVRIN_PREVIEW_PNG_DIR")) {
      w.image().save(QString::fromStdString(std::string(folder) + "/text-input-" +
                                            (theme == theme::Theme::Light ? "light" : "dark") + ".png"));
    }
  }
}

}  // namespace
}  // namespace tovrin_desktop::text_input
