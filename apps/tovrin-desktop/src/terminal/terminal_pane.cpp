/*
 * Connects a child on a pseudo-terminal with a screen view and puts a header above it. Output
 * passes from the PTY thread through a one-slot channel to a carrier thread, then through the UI
 * channel to a coroutine that hands it to receive. Input takes the opposite way, from the screen
 * through a command channel to the PTY thread. Pane and screen both hold a sender of that command
 * channel, and closing it is how the pane has the child ended. The threads are joined in the
 * background once the pane is released.
 */
#include "terminal/terminal_pane.h"

#include "localization.h"
#include "terminal/clipboard.h"
#include "theme.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/keymap.h"

#include <utility>
#include <variant>

namespace tovrin_desktop::terminal {
namespace {

// Up to 32 events wait for the UI, besides the one in the slot between the threads and the one in
// the carrier's hands; beyond that the PTY side has to wait.
constexpr std::size_t event_room = 32;
constexpr std::size_t events_per_update = 16;

// Output reaches the UI in batches: one update takes the waiting event and up to 15 more.
gui::Task<void> receive_events(gui::WeakEntity<TerminalPane> pane, gui::AsyncApp async, gui::Receiver<Event> events) {
  while (true) {
    // No value means the sending side is gone, so the task ends.
    std::optional<Event> first = co_await events.recv();
    if (!first) co_return;
    // Takes what is already waiting, so a lone event is not held back. With 20 events queued, one
    // update applies 1 + 15 and the next the other 4; the limit bounds how long a single update
    // keeps the UI busy.
    std::vector<Event> batch = events.try_recv(events_per_update - 1);
    const auto applied = pane.update(async, [&](TerminalPane& view, gui::Context<TerminalPane>& cx) {
      // The order must hold: an escape sequence may be split over two events, and the emulator has
      // to see its bytes in sequence.
      view.receive(std::move(*first), cx);
      for (Event& event : batch) view.receive(std::move(event), cx);
    });
    // The update fails once the pane is gone. Returning drops the receiver, which in turn makes
    // the carrier's send fail and ends its loop.
    if (!applied) co_return;
  }
}

// A keystroke that does not parse is a mistake in the table of key_bindings, so it is asserted
// rather than returned.
template <class A>
gui::KeyBinding binding(std::string_view keystroke, A action, std::string_view context) {
  auto made = gui::KeyBinding::make(keystroke, std::move(action), context);
  GUI_ASSERT(made.has_value(), "a built-in keystroke does not parse");
  return *std::move(made);
}

gui::AnyElement header_button(std::string_view id, std::string_view label, const theme::Palette& palette,
                              std::move_only_function<void(const gui::ClickEvent&, gui::Window&, gui::App&)> click) {
  return gui::div()
      .id(id)
      .px(gui::px(10))
      .py(gui::px(4))
      .rounded(gui::px(6))
      .border_1()
      .border_color(palette.border)
      .bg(palette.control)
      .hover([&](gui::StyleRefinement s) { return std::move(s).bg(palette.control_hover); })
      .cursor_pointer()
      .whitespace_nowrap()
      .on_click(std::move(click))
      .child(gui::SharedString(label))
      .into_any();
}

}  // namespace

// The PTY thread and the thread that carries its events to the UI channel. The terminal layer's
// channel blocks its senders; the UI's is awaited on the UI thread; the carrier joins the two and
// keeps the room of the UI's channel as the limit, so a slow UI slows the reading.
struct TerminalPane::Threads {
  // Returns the carrier alone. It owns the PTY thread's handle and joins it last, so joining the
  // carrier waits for both threads.
  static std::expected<tovrin_base::NamedThread, std::error_code> start(Program program, tovrin_terminal::EndTexts texts,
                                                                         tovrin_base::Receiver<Command> commands,
                                                                         gui::Sender<Event> to_ui) {
    // One slot is enough for the hand-over; more would let further output pile up ahead of the UI.
    auto [sender, receiver] = tovrin_base::bounded_channel<Event>(1);
    // 24 rows by 80 columns is also the grid a new TerminalScreen starts with, so both sides wrap
    // lines alike until the first ResizeCommand.
    auto pty = tovrin_terminal::start_pty(std::move(program), 24, 80, std::move(commands), std::move(sender),
                                          std::move(texts));
    // On this path to_ui is destroyed with the call, which lets receive_events finish.
    if (!pty) return std::unexpected(pty.error());
    return tovrin_base::NamedThread::spawn(
        "tovrin-pty-events",
        [pty = std::move(*pty), receiver = std::move(receiver), to_ui = std::move(to_ui)]() mutable {
          while (std::optional<Event> event = receiver.receive()) {
            if (!to_ui.send(std::move(*event))) break;   // the pane is gone
          }
          // Without a receiver the output thread drops what it reads until the child's output ends.
          { auto gone = std::move(receiver); }
          // The receiver must be gone before this join: a PTY thread waiting for the one slot to
          // empty would otherwise not finish, and neither would this one.
          pty.join();
        });
  }
};

TerminalPane TerminalPane::start(Program program, gui::Window& window, gui::Context<TerminalPane>& cx) {
  // Unbounded, so that a key press on the UI thread does not wait for the child to read.
  auto [commands, command_receiver] = tovrin_base::unbounded_channel<Command>();
  auto [to_ui, events] = gui::async_channel<Event>(event_room);
  const localization::Locale locale = localization::Locale::current(cx);
  // The ended callback goes to the terminal layer and is used after this function has returned, so
  // it holds the locale by value.
  tovrin_terminal::EndTexts texts{
      .closed = std::string(locale.saved_label("세션이 종료되었습니다")),
      .ended = [locale](std::string_view status) { return locale.fill("세션 종료 ({status})", {{"status", status}}); },
  };
  // A failure is kept until the pane is complete and then shown as an ended session, so the caller
  // gets a pane either way.
  auto threads = Threads::start(std::move(program), std::move(texts), std::move(command_receiver), std::move(to_ui));

  TerminalPane pane;
  // Copied before the original is moved into the screen below. Both address one channel, so
  // closing it through closer_ also cuts off the screen's sender.
  pane.closer_ = commands;
  // The task holds the pane weakly and is itself stored in the pane, so neither keeps the other
  // alive.
  pane.receiving_ = cx.spawn([events = std::move(events)](gui::WeakEntity<TerminalPane> self, gui::AsyncApp async) mutable {
    return receive_events(std::move(self), std::move(async), std::move(events));
  });
  // The screen is built around this handle, so focusing it here gives the keyboard to the screen.
  gui::FocusHandle focus = cx.focus_handle();
  pane.screen_ = cx.template new_entity<TerminalScreen>(
      [&] { return TerminalScreen(std::optional<CommandSender>(std::move(commands)), focus); });
  focus.focus(window);
  pane.title_ = std::string(localization::tr(cx, "터미널"));
  if (threads) {
    pane.threads_ = std::make_unique<tovrin_base::NamedThread>(std::move(*threads));
  } else {
    // Goes the way of a normal end. It has to follow the setting of screen_ and title_, because
    // end uses the first and overwrites the second.
    pane.receive(tovrin_terminal::EndedEvent{.text = threads.error().message()}, cx);
  }
  cx.on_release([](TerminalPane& view, gui::App& app) { view.release(app); });
  return pane;
}

TerminalPane TerminalPane::command(gui::SharedString label, std::string_view command_line, Program program,
                                   gui::Window& window, gui::Context<TerminalPane>& cx) {
  TerminalPane pane = start(std::move(program), window, cx);
  // Written into the emulator and not sent to the child. It is in place before the pane is
  // returned, so the child's output follows it. "\r\n" is needed because a line feed alone moves
  // down without going back to the first column.
  const std::string shown = "$ " + std::string(command_line) + "\r\n";
  pane.screen_.update(cx, [&](TerminalScreen& screen, gui::Context<TerminalScreen>& scx) { screen.process(shown, scx); });
  // A start that failed has already put its end message in the title.
  if (pane.screen_.read(cx).connected()) pane.title_ = std::string(label);
  // From here on receive puts the label before the end text: label "build" and text "done" give
  // "build · done".
  pane.command_label_ = std::move(label);
  return pane;
}

void TerminalPane::release(gui::App& app) {
  // The child is ended off the UI thread: closing the channel makes the PTY thread terminate it,
  // and the threads are joined in the background.
  receiving_ = {};
  if (closer_) closer_->close();
  closer_.reset();
  // Empty after a failed start, when there is nothing to join.
  if (!threads_) return;
  // Joining may take until the child has ended, so it must not happen on the UI thread. The
  // shared_ptr keeps the closure copyable, which a unique_ptr would not.
  auto threads = std::shared_ptr<tovrin_base::NamedThread>(std::move(threads_));
  app.background().spawn([threads] { threads->join(); }).detach();
}

// After release closer_ is empty and the close is skipped; a pane destroyed without it still
// closes the channel here.
TerminalPane::~TerminalPane() {
  receiving_ = {};
  if (closer_) closer_->close();
}

void TerminalPane::receive(Event event, gui::Context<TerminalPane>& cx) {
  if (auto* output = std::get_if<tovrin_terminal::OutputEvent>(&event)) {
    screen_.update(cx, [&](TerminalScreen& screen, gui::Context<TerminalScreen>& scx) { screen.process(output->bytes, scx); });
    return;
  }
  // std::get throws on another alternative, so a further kind of event needs its own branch above.
  auto& ended = std::get<tovrin_terminal::EndedEvent>(event);
  std::string message = command_label_ ? std::string(*command_label_) + " · " + ended.text : std::move(ended.text);
  end(std::move(message), cx);
  // Emitted here and not in end, because the stop button calls end while the child may still be
  // running.
  cx.emit(TerminalEnded{});
}

// Runs twice for a session stopped by its button: first with the button's text, then from receive
// with the final message, when closer_ is already empty. receiving_ is left running so that
// remaining output and the end event still arrive.
void TerminalPane::end(std::string message, gui::Context<TerminalPane>& cx) {
  screen_.update(cx, [](TerminalScreen& screen, gui::Context<TerminalScreen>& scx) { screen.disconnect(scx); });
  if (closer_) closer_->close();
  closer_.reset();
  title_ = std::move(message);
  cx.notify();
}

void TerminalPane::focus(gui::Window& window, gui::Context<TerminalPane>&) { screen_.read(window.app()).focus_handle().focus(window); }

gui::AnyElement TerminalPane::render(gui::Window&, gui::Context<TerminalPane>& cx) {
  const theme::Palette palette = theme::Palette::current(cx);
  const bool connected = screen_.read(cx).connected();
  gui::Div header = gui::div();
  header.id("terminal-header")
      .flex_row()
      .items_center()
      .gap(gui::px(8))
      .h(gui::px(42))
      .px(gui::px(12))
      .flex_shrink_0()
      .bg(palette.surface)
      .text_color(palette.text)
      .border_b(gui::px(1))
      .border_color(palette.divider)
      .child(gui::div().id("terminal-title").flex_1().min_w(gui::px(0)).truncate().child(gui::SharedString(title_)));
  // The click handlers run after this render has returned, so they hold their own copy of the
  // entity handle.
  gui::Entity<TerminalScreen> screen = screen_;
  header.child(header_button("terminal-copy", localization::tr(cx, "화면 복사"), palette,
                             [screen](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                               clipboard::write_text(app, screen.read(app).screen_text());
                             }));
  // Copying still makes sense on an ended screen; pasting and stopping need a child.
  if (connected) {
    header.child(header_button("terminal-paste", localization::tr(cx, "붙여넣기"), palette,
                               [screen](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                                 screen.update(app, [](TerminalScreen& view, gui::Context<TerminalScreen>& scx) {
                                   view.paste(scx);
                                 });
                               }));
    header.child(header_button("terminal-stop", localization::tr(cx, "세션 종료"), palette,
                               cx.listener([](TerminalPane& pane, const gui::ClickEvent&, gui::Window&,
                                              gui::Context<TerminalPane>& cx) {
                                 pane.end(std::string(localization::tr(cx, "종료 중…")), cx);
                               })));
  }
  return gui::div()
      .id("terminal-pane")
      .flex_col()
      .size_full()
      .text_color(terminal_foreground)
      .bg(terminal_background)
      .child(std::move(header))
      .child(gui::div().id("terminal-body").flex_1().min_h(gui::px(0)).p(gui::px(10)).child(screen_))
      .into_any();
}

// The screen's render picks one of the two contexts by connected(), so clearing and pasting lose
// their keys when the session ends, while "cmd-c" is bound in both.
std::vector<gui::KeyBinding> key_bindings() {
  return {
      binding("cmd-k", ClearTerminal{}, key_context),
      binding("cmd-c", CopyTerminal{}, key_context),
      binding("cmd-v", PasteTerminal{}, key_context),
      binding("cmd-c", CopyTerminal{}, ended_key_context),
  };
}

void register_actions() { gui::ActionRegistry::global().add<ClearTerminal, CopyTerminal, PasteTerminal>(); }

}  // namespace tovrin_desktop::terminal
