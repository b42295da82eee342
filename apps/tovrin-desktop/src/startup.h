#pragma once

// The application's start: the globals, the key bindings and the one main window, in a fixed
// order, on the UI thread once the platform has launched.

#include "frame.h"
#include "session_state/session.h"

#include "tovrin-gui/action.h"
#include "tovrin-gui/element.h"
#include "tovrin-gui/error.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/window.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace tovrin_desktop {

// Quits through the main window's guarded quit; bound to "cmd-q" everywhere.
GUI_UNIT_ACTIONS(tovrin, Quit)

// The root view of the window: its content view and nothing around it.
struct Tovrin {
  gui::AnyView content;
  gui::AnyElement render(gui::Window&, gui::Context<Tovrin>&) { return content.into_element(); }
};

namespace startup {

// What the entry point hands to the start callback.
struct StartUp {
  session_state::Session session;
  std::optional<std::string> first_argument;    // handed to the main window unchanged
  bool terminal_preview = false;                // the window shows a terminal instead
};

// Every action the app binds, registered by name before any window exists.
void register_actions();

// The 26 bindings of the text input's editing keys, in context "TovrinTextInput".
std::vector<gui::KeyBinding> text_input_bindings();

// The text-input keys, the main window's own, then the application-wide quit on "cmd-q".
void bind_keys(gui::App& app);

// Title "Tovrin", maximized over the windowed bounds chosen from the saved state and displays.
gui::WindowOptions main_window_options(const session_state::SessionState& state, const frame::Displays& displays);

[[nodiscard]] std::expected<gui::WindowHandle<Tovrin>, gui::Error> open_main_window(gui::App& app, StartUp start,
                                                                                   const frame::Displays& displays);

// The start callback: identity and icon, theme and language, residence, reduce motion, keys, the
// main window, then its activation.
void set_up(gui::App& app, StartUp start);

// Creates the UI application and runs it until it quits; returns its exit status.
int run(StartUp start);

}  // namespace startup
}  // namespace tovrin_desktop
