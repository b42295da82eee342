// The terminal screen view on its own: the test holds the PTY side of the command channel and
// reads what the view sends; output is fed in as the pane would.
#include "tovrin-gui/platform_services.h"
#include "terminal/terminal_pane.h"
#include "terminal/terminal_screen.h"

#include "tovrin-gui/a11y.h"
#include "tovrin-gui/input_handler.h"
#include "tovrin-gui/testing/test_app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace tovrin_desktop::terminal {
namespace {

using tovrin_terminal::Position;

// The screen as the root of a test window.
struct ScreenRoot {
  gui::Entity<TerminalScreen> screen;
  gui::AnyElement render(gui::Window&, gui::Context<ScreenRoot>&) { return gui::into_any_element(screen); }
};

// Runs a TerminalScreen as the focused root of a window and keeps the receiving end of its command
// channel, so a test presses keys or calls the view and then reads what would have gone to the
// child. Members are built in declaration order: screen_ has to come before window_, because
// opening the window assigns screen_ from inside the callback, and a later default construction
// would overwrite that handle.
class ScreenTest : public testing::Test {
 protected:
  ScreenTest()
      : channel_(tovrin_base::unbounded_channel<Command>()),
        window_(cx_.open_window({816, 608}, [this](gui::Window& window, gui::App& app) {
          // The view and the window share this handle. Without the focus call below, pressed keys
          // would not reach the screen and the cursor would not be painted.
          gui::FocusHandle focus = app.focus_handle();
          screen_ = app.new_entity<TerminalScreen>([&] { return TerminalScreen(channel_.sender, focus); });
          focus.focus(window);
          return app.new_entity<ScreenRoot>([&] { return ScreenRoot{screen_}; });
        })) {
    // press() with a cmd chord depends on these bindings. Settling and then running until parked
    // lets the first layout queue its resize, so draining afterwards leaves the test an empty
    // channel.
    cx_.app().bind_keys(key_bindings());
    window_.settle();
    cx_.run_until_parked();
    (void)sent();   // the first fit's resize
  }


  // Every input byte sent since the last call, resizes left out.
  std::string sent() {
    // Taking from the channel is destructive: each command is returned once, and any resize met on
    // the way is dropped. Calling this after each step ties the bytes to that step, and an empty
    // result means that no input was sent.
    std::string bytes;
    while (auto command = channel_.receiver.try_receive()) {
      if (auto* input = std::get_if<tovrin_terminal::InputCommand>(&*command)) bytes += input->bytes;
    }
    return bytes;
  }
  std::vector<tovrin_terminal::ResizeCommand> resizes() {
    std::vector<tovrin_terminal::ResizeCommand> out;
    while (auto command = channel_.receiver.try_receive()) {
      if (auto* resize = std::get_if<tovrin_terminal::ResizeCommand>(&*command)) out.push_back(*resize);
    }
    return out;
  }
  // Calls straight into the view, past key dispatch and hit testing, then settles so that the next
  // bounds, scene or input handler reflects the change.
  template <class F>
  void update(F&& f) {
    screen_.update(cx_.app(), [&](TerminalScreen& view, gui::Context<TerminalScreen>& scx) { f(view, scx); });
    window_.settle();
  }
  void feed(std::string_view bytes) {
    update([&](TerminalScreen& view, gui::Context<TerminalScreen>& scx) { view.process(bytes, scx); });
  }
  const TerminalScreen& view() { return screen_.read(cx_.app()); }
  // The window position of a cell boundary, a little inside it.
  gui::Point at(std::uint16_t row, float col) {
    // The column may be fractional, for pointing inside a cell: with 8.5 px cells, column 3.2 is
    // 27.2 px from the left edge. The extra 2 px keep the point inside the row rather than on the
    // line between two rows.
    const CellMetrics m = CellMetrics::at(16, 14);
    const gui::Bounds b = window_.bounds("terminal-screen");
    return {b.origin.x + m.cell_width * col, b.origin.y + m.line_height * row + 2};
  }
  // Quads painted in a colour, as cell positions.
  std::vector<Position> cells_painted(gui::Rgba color) {
    // Settles first because the answer comes from the painted scene. One position is returned for
    // each quad of exactly this colour, in paint order, taken from its top left corner: a quad
    // 25.5 px from the left edge is column 3, since 25.5 / 8.5 = 3.
    window_.settle();
    const CellMetrics m = CellMetrics::at(16, 14);
    const gui::Bounds b = window_.bounds("terminal-screen");
    std::vector<Position> out;
    for (const gui::Primitive& p : window_.scene().primitives()) {
      const auto* quad = std::get_if<gui::Quad>(&p.kind);
      if (!quad || quad->background != color) continue;
      out.push_back(Position{static_cast<std::uint16_t>(std::lround((quad->bounds.origin.y - b.origin.y) / m.line_height)),
                             static_cast<std::uint16_t>(std::lround((quad->bounds.origin.x - b.origin.x) / m.cell_width))});
    }
    return out;
  }
  // The three events go out back to back with one settle at the end, so the selection has to
  // follow from the events themselves and not from a repaint between them.
  void drag(gui::Point from, gui::Point to) {
    window_.window().dispatch(gui::MouseDownEvent{.button = gui::MouseButton::Left, .position = from, .modifiers = {}});
    window_.window().dispatch(gui::MouseMoveEvent{.position = to, .pressed_button = gui::MouseButton::Left, .modifiers = {}});
    window_.window().dispatch(gui::MouseUpEvent{.button = gui::MouseButton::Left, .position = to, .modifiers = {}});
    window_.settle();
  }

  tovrin_base::Channel<Command> channel_;
  gui::test::TestApp cx_;
  gui::Entity<TerminalScreen> screen_;
  gui::test::TestWindow window_;
};

// GridSize is rows, then columns, while the canvas is width, then height. Division rounds down and
// the result is held between 1 × 1 and 200 rows × 400 columns.
TEST(TerminalScreenMetrics, GridFitsWholeCells) {
  const CellMetrics m = CellMetrics::at(16, 14);
  EXPECT_FLOAT_EQ(m.font_pixels, 14);
  EXPECT_FLOAT_EQ(m.cell_width, 8.5F);
  EXPECT_FLOAT_EQ(m.line_height, 19);
  struct Case {
    gui::Size canvas;
    GridSize grid;
  };
  // 100 / 8.5 = 11.8 gives 11 columns, and 10 px is less than a line but still gives 1 row. 5000 /
  // 8.5 = 588 is cut to 400 columns and 5000 / 19 = 263 to 200 rows; 85 px holds exactly 10
  // columns.
  for (const Case& c : {Case{{100, 10}, {1, 11}}, Case{{5000, 19}, {1, 400}}, Case{{0, 0}, {1, 1}},
                        Case{{85, 5000}, {200, 10}}, Case{{816, 608}, {32, 96}}}) {
    EXPECT_EQ(fit_grid(c.canvas, m), c.grid) << c.canvas.width << " × " << c.canvas.height;
  }
}

// Indexes from 16 up follow the xterm formula. 196 is 16 + 36 × 5, full red in the colour cube;
// 244 is step 12 of the grey ramp, 8 + 10 × 12 = 128 = 0x80. Index 1 comes from the terminal's own
// palette, and a default colour takes the caller's fallback.
TEST(TerminalScreenColors, IndexedAndDefaultColours) {
  using tovrin_terminal::Color;
  const gui::Rgba fallback = gui::rgb(0x123456);
  EXPECT_EQ(screen_color(Color{.kind = Color::Kind::Indexed, .index = 196}, fallback), gui::rgb(0xFF0000));
  EXPECT_EQ(screen_color(Color{.kind = Color::Kind::Indexed, .index = 244}, fallback), gui::rgb(0x808080));
  EXPECT_EQ(screen_color(Color{.kind = Color::Kind::Indexed, .index = 1}, fallback), gui::rgb(0xFC6A66));
  EXPECT_EQ(screen_color(Color{}, fallback), fallback);
  EXPECT_EQ(screen_color(Color{.kind = Color::Kind::Rgb, .red = 1, .green = 2, .blue = 3}, fallback), gui::rgb(0x010203));
}

TEST_F(ScreenTest, TheGridFollowsTheCanvasAndTellsTheChild) {
  // 816 × 608 at rem 16: 96 columns of 8.5 px, 32 lines of 19 px.
  EXPECT_EQ(view().size(), (GridSize{32, 96}));
  EXPECT_EQ(view().terminal().rows(), 32);
  EXPECT_EQ(view().terminal().cols(), 96);
  EXPECT_EQ(window_.a11y("terminal-screen").properties.label, "터미널");
}

TEST_F(ScreenTest, KeysBecomeControlCodesAndXtermSequences) {
  // An empty string expects the key to send nothing. The bytes are a std::string so that
  // ctrl-space can expect one NUL, which a plain literal would turn into an empty string.
  struct Case {
    const char* keys;
    std::string bytes;
  };
  // A modified arrow carries 1 plus shift 1 and control 4: shift is 2, control 5, control with
  // shift 6. A control letter keeps its low five bits, so d (0x64) becomes 0x04 and z (0x7a)
  // becomes 0x1a. Some literals are split in two because a following b would be read as another
  // hex digit of the escape.
  const Case cases[] = {
      {"ctrl-c", "\x03"},
      {"ctrl-[", "\x1b"},
      {"ctrl-2", ""},
      {"ctrl-alt-c", ""},
      {"ctrl-space", std::string(1, '\0')},
      {"shift-tab", "\x1b[Z"},
      {"tab", "\t"},
      {"shift-enter", "\x1b\r"},
      {"alt-backspace", "\x1b\x7f"},
      {"up", "\x1b[A"},
      {"home", "\x1b[H"},
      {"alt-left", "\x1b" "b"},
      {"shift-left", "\x1b[1;2D"},
      {"ctrl-shift-up", "\x1b[1;6A"},
      {"ctrl-left", "\x1b[1;5D"},
      {"f5", ""},
      // Linux: the command modifier is the Control key; an unbound cmd-letter is its Control code.
      {"cmd-d", "\x04"},
      {"cmd-z", "\x1a"},
  };
  for (const Case& c : cases) {
    window_.press(c.keys);
    EXPECT_EQ(sent(), c.bytes) << c.keys;
  }
}

// The mode switches a plain arrow from ESC [ to ESC O. Home and an arrow with a modifier keep
// their usual form, and turning the mode off restores the arrow as well.
TEST_F(ScreenTest, ApplicationCursorKeysChangeArrowsOnly) {
  feed("\x1b[?1h");
  window_.press("up");
  EXPECT_EQ(sent(), "\x1bOA");
  window_.press("home");
  EXPECT_EQ(sent(), "\x1b[H");
  window_.press("shift-up");
  EXPECT_EQ(sent(), "\x1b[1;2A");
  feed("\x1b[?1l");
  window_.press("up");
  EXPECT_EQ(sent(), "\x1b[A");
}

// The same chord has two meanings, chosen by whether a selection exists. When it copies, it must
// send nothing, or copying would also interrupt the child. The selection's end is exclusive:
// columns 0 to 5 hold the five letters of "hello".
TEST_F(ScreenTest, CmdCCopiesASelectionAndOtherwiseInterrupts) {
  feed("hello world");
  window_.press("cmd-c");
  EXPECT_EQ(sent(), "\x03");
  drag(at(0, 0), at(0, 5));
  EXPECT_EQ(view().selection(), (Selection{{0, 0}, {0, 5}}));
  window_.press("cmd-c");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(cx_.clipboard_text(), "hello");
}

TEST_F(ScreenTest, DraggingSelectsInReadingOrderAndSnapsToWideCharacters) {
  // The literal is split before "cd" because c and d are hex digits and would be taken into the
  // last escape.
  feed("ab\xed\x95\x9c" "cd");   // a b 한(two cells: 2-3) c d
  // From inside the wide character's left half (past its middle boundary) back to column 1.
  drag(at(0, 3.2F), at(0, 1));
  EXPECT_EQ(view().selection(), (Selection{{0, 1}, {0, 4}}));
  EXPECT_EQ(view().terminal().text(view().selection().start, view().selection().end), "b\xed\x95\x9c");
  // Both drags begin near column 3, the middle of the wide character. As the end of a selection
  // that point moves out to column 4, as the start it moves back to 2, so the character is taken
  // whole in either direction.
  drag(at(0, 2.8F), at(0, 5));
  EXPECT_EQ(view().selection(), (Selection{{0, 2}, {0, 5}}));
  // Past the right edge and below the grid: the last row up to the end of the line.
  drag(at(0, 1), gui::Point{5000, 5000});
  EXPECT_EQ(view().selection(), (Selection{{0, 1}, {31, 96}}));
  // A click without movement clears it.
  window_.click_at(at(0, 1));
  window_.settle();
  EXPECT_TRUE(view().selection().empty());
}

// Output elsewhere on the screen leaves the selection alone: "three" goes to the third row. Moving
// the cursor home and writing over the selected "one" changes the text under it, and the selection
// is dropped rather than left on different text.
TEST_F(ScreenTest, OutputKeepsASelectionOnlyWhileItsTextStays) {
  feed("one\r\ntwo");
  drag(at(0, 0), at(0, 3));
  feed("\r\nthree");
  EXPECT_EQ(view().selection(), (Selection{{0, 0}, {0, 3}}));
  feed("\x1b[1;1HONE");
  EXPECT_TRUE(view().selection().empty());
}

// The scrollback moves by whole lines and the rest is carried over. Two steps of 0.4 make 0.8 and
// move nothing; the third makes 1.2, which scrolls one line and keeps 0.2.
TEST_F(ScreenTest, WheelStepsCollectFractionsOfLines) {
  for (int i = 0; i < 100; ++i) feed("line\r\n");
  const gui::Point inside = at(3, 3);
  for (int i = 0; i < 2; ++i) {
    window_.window().dispatch(gui::ScrollWheelEvent{.position = inside, .delta = {gui::ScrollDelta::Unit::Lines, {0, 0.4F}}, .modifiers = {}});
    EXPECT_EQ(view().terminal().scrollback_offset(), 0U);
  }
  window_.window().dispatch(gui::ScrollWheelEvent{.position = inside, .delta = {gui::ScrollDelta::Unit::Lines, {0, 0.4F}}, .modifiers = {}});
  EXPECT_EQ(view().terminal().scrollback_offset(), 1U);
  EXPECT_NEAR(view().scroll_remainder(), 0.2F, 1e-5);
  // Pixels count in lines of 19 px.
  window_.window().dispatch(gui::ScrollWheelEvent{.position = inside, .delta = {gui::ScrollDelta::Unit::Pixels, {0, 57}}, .modifiers = {}});
  EXPECT_EQ(view().terminal().scrollback_offset(), 4U);
  // Ten lines down from offset 4 stops at 0, the live screen.
  window_.window().dispatch(gui::ScrollWheelEvent{.position = inside, .delta = {gui::ScrollDelta::Unit::Lines, {0, -10}}, .modifiers = {}});
  EXPECT_EQ(view().terminal().scrollback_offset(), 0U);
}

// Scrolling and selecting come first so that the text has both to undo. The final check also shows
// that neither the wheel nor the drag sent anything to the child.
TEST_F(ScreenTest, TypingReturnsToTheLiveScreenAndClearsTheSelection) {
  for (int i = 0; i < 100; ++i) feed("line\r\n");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.scroll_wheel({gui::ScrollDelta::Unit::Lines, {0, 5}}, 16, scx); });
  drag(at(0, 0), at(0, 3));
  ASSERT_FALSE(view().selection().empty());
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.replace_text_in_range("x", scx); });
  EXPECT_EQ(view().terminal().scrollback_offset(), 0U);
  EXPECT_TRUE(view().selection().empty());
  EXPECT_EQ(sent(), "x");
}

// Without bracketed paste the clipboard text goes out unchanged, ESC included. With it, ESC is
// removed before the markers are added, so the pasted text cannot contain an end marker of its
// own. The line feed stays as it is in both cases.
TEST_F(ScreenTest, PasteIsBracketedWhenTheChildAsks) {
  cx_.app().write_to_clipboard(gui::ClipboardItem::text("a\x1b" "b\nc"));
  window_.press("cmd-v");
  EXPECT_EQ(sent(), "a\x1b" "b\nc");
  feed("\x1b[?2004h");
  window_.press("cmd-v");
  EXPECT_EQ(sent(), "\x1b[200~ab\nc\x1b[201~");
  // The platform's own paste command is never bracketed and sends carriage returns.
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.paste_from_input_method("a\nb", scx); });
  EXPECT_EQ(sent(), "a\rb");
}

// Marked text stays in the view and sends nothing until it ends. Unmarking sends what was marked;
// a commit sends its own text in place of the marked text, so "하" never reaches the child, and its
// line feed goes out as the carriage return that Enter sends.
TEST_F(ScreenTest, CompositionIsShownThenSentWhenAbandonedOrCommitted) {
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.replace_and_mark_text_in_range("ㅎ", scx); });
  EXPECT_EQ(view().marked(), "ㅎ");
  EXPECT_EQ(sent(), "");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.unmark_text(scx); });
  EXPECT_EQ(sent(), "ㅎ");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) {
    v.replace_and_mark_text_in_range("하", scx);
    v.replace_text_in_range("한\n", scx);
  });
  EXPECT_TRUE(view().marked().empty());
  EXPECT_EQ(sent(), "한\r");
}

TEST_F(ScreenTest, TheInputMethodComposesAtTheCursorAndCommitsToTheChild) {
  feed("$ ");
  window_.compose("ㅎ");
  EXPECT_EQ(view().marked(), "ㅎ");
  // Ranges here are in UTF-16 units, so ㅎ has length 1 although it is three bytes in UTF-8. Asking
  // for 0 to 9 is cut to the marked text, and the range really covered is reported back.
  ASSERT_NE(window_.window().input_handler(), nullptr);
  EXPECT_EQ(window_.window().input_handler()->marked_text_range(), (gui::Range16{0, 1}));
  gui::Range16 actual;
  EXPECT_EQ(window_.window().input_handler()->text_for_range({0, 9}, &actual), "ㅎ");
  EXPECT_EQ(actual, (gui::Range16{0, 1}));
  EXPECT_EQ(sent(), "");
  window_.commit("한");
  EXPECT_TRUE(view().marked().empty());
  EXPECT_EQ(sent(), "한");
  // Printable keys type through the input method; named keys are sent by the key handler only.
  window_.press("a");
  window_.press("enter");
  EXPECT_EQ(sent(), "a\r");
  // Once disconnected, the window may have no input handler or one that refuses text; either is
  // accepted.
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.disconnect(scx); });
  EXPECT_FALSE(window_.window().input_handler() && window_.window().input_handler()->accepts_text_input());
}

TEST_F(ScreenTest, CellsAndTheCursorArePaintedWithTheirColours) {
  feed("ab\x1b[48;5;196mX\x1b[0m\x1b[7mI\x1b[0m ");
  // The cursor is a block in the foreground colour; the default background paints no rectangle.
  EXPECT_EQ(cells_painted(terminal_foreground), (std::vector<Position>{{0, 3}, {0, 5}}));   // inverse "I", cursor
  EXPECT_EQ(cells_painted(gui::rgb(0xFF0000)), (std::vector<Position>{{0, 2}}));
  EXPECT_TRUE(cells_painted(terminal_background).empty());
  // Hidden by the child, during a composition, while scrolled back, unfocused or ended: no cursor.
  const std::vector<Position> without_cursor{{0, 3}};
  feed("\x1b[?25l");
  EXPECT_EQ(cells_painted(terminal_foreground), without_cursor);
  feed("\x1b[?25h");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.replace_and_mark_text_in_range("ㅎ", scx); });
  EXPECT_EQ(cells_painted(terminal_foreground), without_cursor);
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.replace_and_mark_text_in_range("", scx); });
  for (int i = 0; i < 40; ++i) feed("\r\n");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.scroll_wheel({gui::ScrollDelta::Unit::Lines, {0, 1}}, 16, scx); });
  EXPECT_TRUE(cells_painted(terminal_foreground).empty());
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.scroll_wheel({gui::ScrollDelta::Unit::Lines, {0, -1}}, 16, scx); });
  EXPECT_EQ(cells_painted(terminal_foreground).size(), 1U);
  window_.window().blur();
  window_.window().refresh();
  EXPECT_TRUE(cells_painted(terminal_foreground).empty());
  // Focus is given back before disconnecting, so that the missing cursor is due to the ended
  // session and not to the lost focus.
  view().focus_handle().focus(window_.window());
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.disconnect(scx); });
  EXPECT_TRUE(cells_painted(terminal_foreground).empty());
}

// On the normal screen, clearing erases the rows and the scrollback, returns to offset 0 and puts
// the cursor at the top left, besides sending form feed to the child. On the alternate screen only
// the form feed goes out, which leaves the picture to the program that drew it.
TEST_F(ScreenTest, ClearErasesUnlessTheAlternateScreenIsShown) {
  for (int i = 0; i < 50; ++i) feed("line\r\n");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.scroll_wheel({gui::ScrollDelta::Unit::Lines, {0, 5}}, 16, scx); });
  ASSERT_EQ(view().terminal().scrollback_offset(), 5U);
  window_.press("cmd-k");
  EXPECT_EQ(sent(), "\x0c");
  EXPECT_EQ(view().terminal().scrollback_lines(), 0U);
  EXPECT_EQ(view().terminal().scrollback_offset(), 0U);
  EXPECT_EQ(view().terminal().contents().find("line"), std::string::npos);
  EXPECT_EQ(view().terminal().cursor(), (Position{0, 0}));
  // Nothing of the old output is left to scroll back to.
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.scroll_wheel({gui::ScrollDelta::Unit::Lines, {0, 5}}, 16, scx); });
  EXPECT_EQ(view().terminal().scrollback_offset(), 0U);

  for (int i = 0; i < 50; ++i) feed("line\r\n");
  // 50 line feeds on 32 rows leave 19 lines in the scrollback. The count is taken before entering
  // the alternate screen and has to be the same after the clear.
  const std::size_t held = view().terminal().scrollback_lines();
  ASSERT_GT(held, 0U);
  feed("\x1b[?1049hfull screen");
  window_.press("cmd-k");
  EXPECT_EQ(sent(), "\x0c");
  EXPECT_NE(view().terminal().contents().find("full screen"), std::string::npos);
  EXPECT_EQ(view().terminal().scrollback_lines(), held);
}

// Keys, typed text and pastes are all refused after the session ends, but the screen stays a tab
// stop so its text can still be reached and copied.
TEST_F(ScreenTest, ADisconnectedScreenSendsNothingButStillCopies) {
  feed("first\r\nsecond");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) { v.disconnect(scx); });
  EXPECT_FALSE(view().accepts_text_input());
  EXPECT_TRUE(view().focus_handle().is_tab_stop());
  window_.press("ctrl-c");
  window_.press("cmd-d");
  update([](TerminalScreen& v, gui::Context<TerminalScreen>& scx) {
    v.replace_text_in_range("x", scx);
    v.paste_text("y", scx);
  });
  // The text copied below has one line for each of the 32 rows: one line feed between the two
  // words and 30 more for the empty rows.
  EXPECT_EQ(sent(), "");
  // With nothing selected a copy takes the whole visible screen.
  window_.press("cmd-c");
  EXPECT_EQ(cx_.clipboard_text(), "first\nsecond" + std::string(30, '\n'));   // 32 rows
}

// Moving the receiver into a block destroys it at the closing brace. The view learns of that only
// when a send fails, so it still reports being connected until the key is pressed.
TEST_F(ScreenTest, ASendToAThreadThatHasGoneDisconnects) {
  { auto gone = std::move(channel_.receiver); }
  EXPECT_TRUE(view().connected());
  window_.press("ctrl-c");
  EXPECT_FALSE(view().connected());
  EXPECT_FALSE(view().accepts_text_input());
}

}  // namespace
}  // namespace tovrin_desktop::terminal
