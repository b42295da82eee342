#pragma once

// The view of a terminal screen model: a grid of character cells that the user selects, copies,
// scrolls, clears and types into. Keys, pastes and committed input-method text go to the child
// through the command channel of the pane's PTY thread; output comes in through `process`.

#include "tovrin-base/channel.h"
#include "tovrin-gui/action.h"
#include "tovrin-gui/app.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/geometry.h"
#include "tovrin-gui/input.h"
#include "tovrin-gui/window.h"
#include "tovrin-terminal/session.h"
#include "tovrin-terminal/terminal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_desktop::terminal {

GUI_UNIT_ACTIONS(terminal, ClearTerminal, CopyTerminal, PasteTerminal)

// The key contexts of a live and of an ended terminal.
inline constexpr std::string_view key_context = "TovrinTerminal";
inline constexpr std::string_view ended_key_context = "TovrinEndedTerminal";

using Command = tovrin_terminal::Command;
using CommandSender = tovrin_base::Sender<Command>;

// The terminal's own colours, the same in both themes.
inline constexpr gui::Rgba terminal_background = gui::rgb(0x16171B);
inline constexpr gui::Rgba terminal_foreground = gui::rgb(0xD7DAE0);

// Pixel sizes of one cell at a rem size; `font_size` is in sixteenths of the rem size.
struct CellMetrics {
  float font_pixels = 14;
  float cell_width = 8.5F;
  float line_height = 19;
  static CellMetrics at(float rem_size, float font_size);
};

struct GridSize {
  std::uint16_t rows = 24, cols = 80;
  bool operator==(const GridSize&) const = default;
};

// How many whole cells fit a canvas: 1…200 rows, 1…400 columns.
[[nodiscard]] GridSize fit_grid(gui::Size canvas, const CellMetrics& metrics);

// A screen colour on screen; `fallback` stands for the default colour.
[[nodiscard]] gui::Rgba screen_color(const tovrin_terminal::Color& color, gui::Rgba fallback);

// Ordered cell boundaries in visible-screen coordinates; covers start up to, not including, end.
struct Selection {
  tovrin_terminal::Position start, end;
  bool empty() const { return start == end; }
  bool contains(tovrin_terminal::Position cell) const { return start <= cell && cell < end; }
  bool operator==(const Selection&) const = default;
};

class TerminalScreen {
 public:
  // The model starts at 24 × 80; `input` is the sender to the PTY thread (none: disconnected).
  TerminalScreen(std::optional<CommandSender> input, gui::FocusHandle focus);

  // Output of the child: fed to the model. A selection survives only while it covers the same text.
  void process(std::string_view bytes, gui::Context<TerminalScreen>& cx);
  // The session has ended: nothing is sent any more, and there is no cursor and no composition.
  void disconnect(gui::Context<TerminalScreen>& cx);
  // Hands one command to the PTY thread; a thread that has gone disconnects the view.
  void send(Command command, gui::Context<TerminalScreen>& cx);
  // Everything typed or pasted: clears the selection, returns to the live screen, sends.
  void input(std::string bytes, gui::Context<TerminalScreen>& cx);
  void key_down(const gui::KeyDownEvent& event, gui::Window& window, gui::Context<TerminalScreen>& cx);
  // Pastes text as the child asked for it (bracketed or not).
  void paste_text(std::string_view text, gui::Context<TerminalScreen>& cx);
  // The paste action and the pane's paste button: the clipboard's text, if it holds any.
  void paste(gui::Context<TerminalScreen>& cx);
  void clear(gui::Context<TerminalScreen>& cx);
  // The text a copy takes: the selection, or the whole visible screen when nothing is selected.
  std::string copy_text() const;
  // The contents of the live screen, without the scrollback and ignoring the selection.
  std::string screen_text() const { return terminal_.contents(); }

  // The input method's side (ranges ignored: a terminal has no editable text of its own).
  void replace_text_in_range(std::string_view text, gui::Context<TerminalScreen>& cx);
  void replace_and_mark_text_in_range(std::string_view text, gui::Context<TerminalScreen>& cx);
  void unmark_text(gui::Context<TerminalScreen>& cx);
  // A paste through the platform's paste command: line feeds become carriage returns, never bracketed.
  void paste_from_input_method(std::string_view text, gui::Context<TerminalScreen>& cx);
  bool accepts_text_input() const { return connected(); }

  // Mouse and wheel, in window coordinates.
  void mouse_down(gui::Point position, gui::Window& window, gui::Context<TerminalScreen>& cx);
  void mouse_drag(gui::Point position, gui::Context<TerminalScreen>& cx);
  void mouse_up();
  void scroll_wheel(const gui::ScrollDelta& delta, float rem_size, gui::Context<TerminalScreen>& cx);
  // The cell boundary under a window position, as the last paint placed the grid.
  tovrin_terminal::Position boundary_at(gui::Point position, float rem_size) const;

  gui::AnyElement render(gui::Window& window, gui::Context<TerminalScreen>& cx);

  bool connected() const { return input_.has_value(); }
  const tovrin_terminal::Terminal& terminal() const { return terminal_; }
  const Selection& selection() const { return selection_; }
  const std::string& marked() const { return marked_; }
  const gui::FocusHandle& focus_handle() const { return focus_; }
  GridSize size() const { return size_; }
  float scroll_remainder() const { return scroll_remainder_; }

 private:
  void clear_selection();
  void resize_to(GridSize size, gui::Context<TerminalScreen>& cx);
  void paint(gui::Bounds bounds, const CellMetrics& metrics, gui::Window& window, gui::Context<TerminalScreen>& cx);
  void copy(gui::Context<TerminalScreen>& cx);

  std::optional<CommandSender> input_;
  tovrin_terminal::Terminal terminal_;
  std::string marked_;
  gui::FocusHandle focus_;
  gui::Point origin_;
  Selection selection_;
  GridSize size_;
  float rem_size_ = 16;   // the window's, at the last paint
  float scroll_remainder_ = 0;
  bool selecting_ = false;
  tovrin_terminal::Position anchor_;
};

}  // namespace tovrin_desktop::terminal
