#pragma once

// A built-in terminal tab: a header with the title and three buttons above the screen view of a
// child on a pseudo-terminal. The child lives on the PTY threads of the terminal layer; the pane
// receives their output and end through a bounded channel and applies it in batches.

#include "terminal/terminal_screen.h"

#include "tovrin-base/thread.h"
#include "tovrin-gui/app.h"
#include "tovrin-gui/channel.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/executor.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/shared_string.h"
#include "tovrin-gui/window.h"
#include "tovrin-terminal/session.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_desktop::terminal {

using Program = tovrin_terminal::Program;
using Event = tovrin_terminal::Event;

// Emitted once, after the pane's session has ended.
struct TerminalEnded {};

class TerminalPane {
 public:
  // Starts `program` at 24 × 80 and builds the pane around it; call inside the pane's entity
  // constructor. The screen takes the keyboard focus.
  static TerminalPane start(Program program, gui::Window& window, gui::Context<TerminalPane>& cx);
  // As `start`, showing "$ " and the command line first, with `label` as the title.
  static TerminalPane command(gui::SharedString label, std::string_view command_line, Program program,
                              gui::Window& window, gui::Context<TerminalPane>& cx);

  void receive(Event event, gui::Context<TerminalPane>& cx);
  void end(std::string message, gui::Context<TerminalPane>& cx);
  void focus(gui::Window& window, gui::Context<TerminalPane>& cx);

  gui::AnyElement render(gui::Window& window, gui::Context<TerminalPane>& cx);

  const std::string& title() const { return title_; }
  const gui::Entity<TerminalScreen>& screen() const { return screen_; }

  TerminalPane(TerminalPane&&) noexcept = default;
  TerminalPane& operator=(TerminalPane&&) noexcept = default;
  ~TerminalPane();

 private:
  struct Threads;
  TerminalPane() = default;
  void release(gui::App& app);

  std::string title_;
  std::optional<gui::SharedString> command_label_;
  gui::Entity<TerminalScreen> screen_;
  gui::Task<void> receiving_;
  std::optional<CommandSender> closer_;   // closes the command channel when the pane ends or goes
  std::unique_ptr<tovrin_base::NamedThread> threads_;
};

// The name of the user's shell for menus and tab buttons.
inline std::string shell_name() { return tovrin_terminal::shell_name(); }

// The terminal's key bindings for the main window: cmd-k, cmd-c and cmd-v in a live terminal,
// cmd-c in an ended one.
std::vector<gui::KeyBinding> key_bindings();
void register_actions();

}  // namespace tovrin_desktop::terminal
