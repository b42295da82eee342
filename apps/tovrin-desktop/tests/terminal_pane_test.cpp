// The terminal pane with real children on pseudo-terminals: /bin/sh in a clean environment, or
// a small shell script that reports, in hex, the bytes it receives. Every wait is for something
// seen on the screen or in the title.
#include "localization.h"
#include "terminal/clipboard.h"
#include "terminal/terminal_pane.h"

#include "tovrin-gui/testing/test_app.h"

#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>

#include <QImage>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace tovrin_desktop::terminal {
namespace {

using tovrin_terminal::CommandBuilder;

// /bin/sh with nothing of the user's configuration: no rc files, a fixed prompt.
CommandBuilder clean(std::string script = {}) {
  CommandBuilder command{.program = "/bin/sh", .clear_environment = true};
  command.env("PATH", "/usr/bin:/bin").env("TERM", "xterm-256color").env("SHELL", "/bin/sh").env("PS1", "$ ");
  if (!script.empty()) command.arg("-c").arg(std::move(script));
  return command;
}

// A child that switches the terminal to raw input, prints its own set-up and "ready", then
// prints the first `count` bytes it receives in hex.
CommandBuilder byte_reporter(int count, std::string_view setup = "") {
  return clean("stty raw -echo; printf '" + std::string(setup) + "ready\\r\\n'; od -An -tx1 -N " +
               std::to_string(count) + "; printf 'done\\r\\n'; exec cat");
}

struct PaneRoot {
  gui::Entity<TerminalPane> pane;
  gui::AnyElement render(gui::Window&, gui::Context<PaneRoot>&) { return gui::into_any_element(pane); }
};

class PaneTest : public testing::Test {
 protected:
  PaneTest() { cx_.app().bind_keys(key_bindings()); }

  void open(Program program, std::optional<std::string> label = std::nullopt, std::string_view line = "") {
    window_.emplace(cx_.open_window({816, 520}, [&](gui::Window& window, gui::App& app) {
      pane_ = app.new_entity<TerminalPane>([&](gui::Context<TerminalPane>& cx) {
        if (label) return TerminalPane::command(gui::SharedString(*label), line, std::move(program), window, cx);
        return TerminalPane::start(std::move(program), window, cx);
      });
      ended_ = pane_.update(app, [&](TerminalPane&, gui::Context<TerminalPane>& cx) {
        return cx.subscribe<TerminalEnded>(pane_, [this](TerminalPane&, gui::Entity<TerminalPane>, const TerminalEnded&,
                                                         gui::Context<TerminalPane>&) { ++ends_; });
      });
      return app.new_entity<PaneRoot>([&] { return PaneRoot{pane_}; });
    }));
    window_->settle();
  }

  // Runs the app until `done` holds; false after 10 s.
  template <class F>
  bool wait_for(F&& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      cx_.run_until_parked();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));   // the poll interval, not a wait for time
    }
    return true;
  }
  const TerminalPane& pane() { return pane_.read(cx_.app()); }
  const TerminalScreen& screen() { return pane().screen().read(cx_.app()); }
  std::string shown() { return screen().terminal().contents(); }
  bool shows(std::string_view text) { return shown().find(text) != std::string::npos; }
  // A row that holds only the prompt "$ " (rows keep no trailing blanks).
  bool prompt_shown() { return ("\n" + shown() + "\n").find("\n$\n") != std::string::npos; }
  void type(std::string_view text) {
    pane().screen().update(cx_.app(), [&](TerminalScreen& view, gui::Context<TerminalScreen>& scx) {
      view.replace_text_in_range(text, scx);
    });
  }

  gui::test::TestApp cx_;
  std::optional<gui::test::TestWindow> window_;
  gui::Entity<TerminalPane> pane_;
  gui::Subscription ended_;
  int ends_ = 0;
};

TEST_F(PaneTest, AShellRunsWhatIsTypedAndEndsWithItsStatus) {
  open(clean());
  EXPECT_EQ(pane().title(), "터미널");
  EXPECT_EQ(window_->focused_id(), "terminal-screen");
  ASSERT_TRUE(wait_for([&] { return prompt_shown(); })) << shown();
  type("echo $((6 * 7))");
  window_->press("enter");
  ASSERT_TRUE(wait_for([&] { return shows("42"); })) << shown();
  // The child sees the size the view fitted: 816 - 20 px of padding over 8.5 px, (520 - 42 - 20) over 19.
  type("stty size\n");
  ASSERT_TRUE(wait_for([&] { return shows("24 93"); })) << shown();
  type("exit 2\n");
  ASSERT_TRUE(wait_for([&] { return ends_ > 0; })) << shown();
  EXPECT_EQ(pane().title(), "세션 종료 (Exited with code 2)");
  EXPECT_FALSE(screen().connected());
  EXPECT_FALSE(window_->exists("terminal-stop"));
  EXPECT_FALSE(window_->exists("terminal-paste"));
  EXPECT_TRUE(window_->exists("terminal-copy"));
  cx_.run_until_parked();
  EXPECT_EQ(ends_, 1);
}

TEST_F(PaneTest, EnglishEndsWithSuccess) {
  cx_.app().set_global(localization::Locale(localization::Locale::English));
  open(clean("exit 0"));
  ASSERT_TRUE(wait_for([&] { return ends_ > 0; }));
  EXPECT_EQ(pane().title(), "Session ended (Success)");
}

TEST_F(PaneTest, KeysReachTheChildAsBytes) {
  // Application cursor keys on, so "up" is ESC O A.
  open(byte_reporter(11, "\\033[?1h"));
  ASSERT_TRUE(wait_for([&] { return shows("ready"); })) << shown();
  ASSERT_TRUE(screen().terminal().application_cursor_keys());
  window_->press("ctrl-c");       // 03
  window_->press("up");           // 1b 4f 41
  window_->press("shift-left");   // 1b 5b 31 3b 32 44
  window_->press("cmd-d");        // 04: an unbound cmd-letter on Linux
  ASSERT_TRUE(wait_for([&] { return shows("done"); })) << shown();
  EXPECT_TRUE(shows("03 1b 4f 41 1b 5b 31 3b 32 44 04")) << shown();
}

TEST_F(PaneTest, BracketedPasteDropsEscapes) {
  open(byte_reporter(14, "\\033[?2004h"));
  ASSERT_TRUE(wait_for([&] { return shows("ready"); })) << shown();
  clipboard::write_text(cx_.app(), "a\x1b" "b");
  window_->click("terminal-paste");
  ASSERT_TRUE(wait_for([&] { return shows("done"); })) << shown();
  EXPECT_TRUE(shows("1b 5b 32 30 30 7e 61 62 1b 5b 32 30 31 7e")) << shown();
}

TEST_F(PaneTest, SelectionCopyAndScrollingOnLiveOutput) {
  open(clean("i=1; while [ $i -le 60 ]; do echo \"row $i\"; i=$((i+1)); done; echo end; exec cat"));
  ASSERT_TRUE(wait_for([&] { return shows("end"); })) << shown();
  const TerminalScreen& view = screen();
  ASSERT_GT(view.terminal().scrollback_lines(), 0U);
  // Three lines back into the scrollback, one wheel notch of 57 px.
  const gui::Bounds b = window_->bounds("terminal-screen");
  const gui::Point inside{b.origin.x + 20, b.origin.y + 20};
  window_->window().dispatch(gui::ScrollWheelEvent{.position = inside, .delta = {gui::ScrollDelta::Unit::Pixels, {0, 57}}, .modifiers = {}});
  window_->settle();
  EXPECT_EQ(screen().terminal().scrollback_offset(), 3U);
  // Select the first visible row by dragging over it and copy it with cmd-c.
  const CellMetrics m = CellMetrics::at(16, 14);
  const gui::Point from{b.origin.x, b.origin.y + 2};
  const gui::Point to{b.origin.x + m.cell_width * 7, b.origin.y + 2};
  window_->window().dispatch(gui::MouseDownEvent{.button = gui::MouseButton::Left, .position = from, .modifiers = {}});
  window_->window().dispatch(gui::MouseMoveEvent{.position = to, .pressed_button = gui::MouseButton::Left, .modifiers = {}});
  window_->window().dispatch(gui::MouseUpEvent{.button = gui::MouseButton::Left, .position = to, .modifiers = {}});
  window_->settle();
  const std::string first_row = screen().terminal().text({0, 0}, {0, 7});
  EXPECT_EQ(first_row.rfind("row ", 0), 0U) << first_row;
  window_->press("cmd-c");
  EXPECT_EQ(clipboard::read_text(cx_.app()), first_row);
  // Typing returns to the live screen.
  type("x");
  EXPECT_EQ(screen().terminal().scrollback_offset(), 0U);
  EXPECT_TRUE(screen().selection().empty());
  ASSERT_TRUE(wait_for([&] { return shows("x"); }));
}

TEST_F(PaneTest, StoppingShowsEndingThenTheEnd) {
  open(clean(), "Install", "npm install -g tool");
  EXPECT_EQ(pane().title(), "Install");
  EXPECT_TRUE(shows("$ npm install -g tool"));
  window_->click("terminal-stop");
  EXPECT_EQ(pane().title(), "종료 중…");
  EXPECT_FALSE(screen().connected());
  ASSERT_TRUE(wait_for([&] { return ends_ > 0; }));
  EXPECT_EQ(pane().title(), "Install · 세션이 종료되었습니다");
  cx_.run_until_parked();
  EXPECT_EQ(ends_, 1);
}

TEST_F(PaneTest, ACommandThatCannotStartShowsItsLabelAndError) {
  open(CommandBuilder{.program = "/nonexistent/tovrin-no-such-program"}, "Sign in", "sign-in");
  ASSERT_TRUE(wait_for([&] { return ends_ > 0; }));
  EXPECT_EQ(pane().title().rfind("Sign in · ", 0), 0U) << pane().title();
  EXPECT_GT(pane().title().size(), std::string("Sign in · ").size());
}

TEST_F(PaneTest, ClosingThePaneEndsTheChild) {
  tovrin_test::TempFolder folder;
  const auto pid_file = folder.path() / "pid";
  open(clean("echo $$ > '" + pid_file.string() + "'; echo started; exec cat"));
  ASSERT_TRUE(wait_for([&] { return shows("started"); }));
  const pid_t pid = std::stoi(tovrin_test::read_file(pid_file));
  // Dropping the window's root and the test's handle releases the pane.
  window_->window().remove();
  pane_ = {};
  ended_ = {};
  cx_.run_until_parked();
  ASSERT_TRUE(wait_for([&] { return ::kill(pid, 0) != 0; }));
  EXPECT_EQ(ends_, 0);
}

TEST_F(PaneTest, Screenshot) {
  open(clean("printf '\\033[1mbold\\033[0m \\033[31mred\\033[0m \\033[42;30m green \\033[0m "
             "\\033[38;5;208morange\\033[0m \\033[4munder\\033[0m \\033[7minverse\\033[0m\\r\\n'; "
             "printf 'wide: \\355\\225\\234\\352\\270\\200 done\\r\\n'; exec /bin/sh"));
  ASSERT_TRUE(wait_for([&] { return shows("done") && prompt_shown(); })) << shown();
  window_->settle();
  const QImage image = window_->image();
  ASSERT_FALSE(image.isNull());
  // The screen's background is the terminal's, and something was drawn on it.
  const gui::Bounds b = window_->bounds("terminal-screen");
  const QColor corner = image.pixelColor(static_cast<int>(b.origin.x + b.size.width - 3),
                                         static_cast<int>(b.origin.y + b.size.height - 3));
  EXPECT_EQ(corner.name(), QString("#16171b"));
  if (const char* path = std::getenv("TOVRIN_TERMINAL_SCREENSHOT")) {
    EXPECT_TRUE(image.save(path));
  }
}

}  // namespace
}  // namespace tovrin_desktop::terminal
