/*
 * Takes the program from its entry point to one open main window. run creates the application, and
 * its callback enters set_up, which installs the globals and key bindings, opens the window and
 * spawns a task that activates it. One StartUp value is moved along this path; open_main_window
 * uses it up to build either a terminal preview or the restored repository tabs as the content of
 * the root view. Whatever is needed from the session must therefore be read before the window is
 * opened.
 */
#include "startup.h"

#include "ui/icons.h"
#include "ui/style.h"

#include "app_icon.h"
#include "bot_resident.h"
#include "frame.h"
#include "platform/appearance.h"
#include "repository_tabs.h"
#include "terminal/terminal_pane.h"
#include "text_input/actions.h"

#include "tovrin-gui/app.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tovrin_desktop::startup {
namespace {

// The keystrokes are literals in the code, so one that does not parse is a programming error: it
// is asserted here rather than reported, and the dereference relies on that. An empty context, as
// for "cmd-q", ties the binding to no particular view.
template <class A>
gui::KeyBinding binding(std::string_view keystroke, A action, std::string_view context) {
  auto made = gui::KeyBinding::make(keystroke, std::move(action), context);
  GUI_ASSERT(made.has_value(), "a built-in keystroke does not parse");
  return *std::move(made);
}

// A coroutine that suspends on the timer, so it takes its parameters by value: the caller's
// closure may be gone when it resumes.
gui::Task<void> activate_when_open(gui::AsyncApp async, gui::WindowHandle<Tovrin> handle) {
  async.update([](gui::App& app) { app.activate(true); });
  // An update that yields no value counts as not X11 and ends the task without the retry.
  const bool x11 = async.update([](gui::App& app) { return app.compositor_name() == "X11"; }).value_or(false);
  if (!x11) co_return;
  // Some X11 window managers drop the first maximize request of a window that is not yet mapped.
  co_await async.timer(std::chrono::milliseconds(150));
  async.update([&](gui::App& app) {
    (void)handle.update(app, [](Tovrin&, gui::Window& window, gui::Context<Tovrin>&) {
      // The check keeps the retry from touching a window whose first maximize request did succeed.
      if (!window.is_maximized()) window.zoom();
    });
  });
}

// The terminal preview runs in the current folder, or the temporary folder when there is none.
std::filesystem::path preview_folder() {
  // The error_code overloads report failure instead of throwing. If both lookups fail, the
  // returned path is empty.
  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  if (error || folder.empty()) folder = std::filesystem::temp_directory_path(error);
  return folder;
}

}  // namespace

void register_actions() {
  using namespace text_input;
  gui::ActionRegistry::global().add<Backspace, Delete, Left, Right, SelectLeft, SelectRight, Home, End, SelectHome,
                                    SelectEnd, SelectAll, Copy, Cut, Paste, WordLeft, WordRight, SelectWordLeft,
                                    SelectWordRight, Top, Bottom, SelectTop, SelectBottom, Quit>();
  terminal::register_actions();
  ui::register_actions();
}

// The shared context keeps these apart from the terminal's bindings: "cmd-c" runs Copy here and
// CopyTerminal there. Some actions have two keystrokes, as Home has "home" and "cmd-left".
std::vector<gui::KeyBinding> text_input_bindings() {
  using namespace text_input;
  const std::string_view in = key_context;
  return {
      binding("backspace", Backspace{}, in),        binding("delete", Delete{}, in),
      binding("left", Left{}, in),                  binding("right", Right{}, in),
      binding("shift-left", SelectLeft{}, in),      binding("shift-right", SelectRight{}, in),
      binding("home", Home{}, in),                  binding("end", End{}, in),
      binding("shift-home", SelectHome{}, in),      binding("shift-end", SelectEnd{}, in),

      binding("cmd-a", SelectAll{}, in),            binding("cmd-c", Copy{}, in),
      binding("cmd-x", Cut{}, in),                  binding("cmd-v", Paste{}, in),
      binding("alt-left", WordLeft{}, in),          binding("alt-right", WordRight{}, in),
      binding("alt-shift-left", SelectWordLeft{}, in), binding("alt-shift-right", SelectWordRight{}, in),

      binding("cmd-left", Home{}, in),              binding("cmd-right", End{}, in),
      binding("cmd-shift-left", SelectHome{}, in),  binding("cmd-shift-right", SelectEnd{}, in),

      binding("cmd-up", Top{}, in),                 binding("cmd-down", Bottom{}, in),
      binding("cmd-shift-up", SelectTop{}, in),     binding("cmd-shift-down", SelectBottom{}, in),
  };
}

void bind_keys(gui::App& app) {
  app.bind_keys(text_input_bindings());
  RepositoryTabs::bind_keys(app);
  // Registered on the app rather than on a view, to match the binding below with its empty
  // context.
  app.on_action<Quit>([](const Quit&, gui::App& app) { quit::quit(app); });
  app.bind_keys({binding("cmd-q", Quit{}, {})});
}

gui::WindowOptions main_window_options(const session_state::SessionState& state, const frame::Displays& displays) {
  // The saved mode plays no part: the window always opens maximized, the bounds are its windowed ones.
  return gui::WindowOptions{
      .title = "Tovrin",
      .bounds = {.state = gui::WindowState::Maximized, .bounds = frame::window_bounds(state.window, displays)},
      .min_size = frame::minimum_window_size,
      .titlebar = gui::Titlebar::Transparent,
      .traffic_light_position = gui::Point{12, 9},
  };
}

// The builder callback captures by reference and moves out of start, so it has to run before this
// function returns, and no more than once.
std::expected<gui::WindowHandle<Tovrin>, gui::Error> open_main_window(gui::App& app, StartUp start,
                                                                     const frame::Displays& displays) {
  // Computed ahead of the callback, which moves the session away.
  const gui::WindowOptions options = main_window_options(start.session.state, displays);
  return app.open_window<Tovrin>(options, [&](gui::Window& window, gui::App& app) {
    // The preview leaves the saved session and the first argument unused.
    if (start.terminal_preview) {
      gui::AnyView pane = app.new_entity<terminal::TerminalPane>([&](gui::Context<terminal::TerminalPane>& cx) {
        return terminal::TerminalPane::start(tovrin_terminal::ShellProgram{.folder = preview_folder()}, window, cx);
      });
      return app.new_entity<Tovrin>([&] { return Tovrin{.content = std::move(pane)}; });
    }
    gui::AnyView content = RepositoryTabs::restore(std::move(start.first_argument), std::move(start.session), window, app);
    return app.new_entity<Tovrin>([&] { return Tovrin{.content = std::move(content)}; });
  });
}

void set_up(gui::App& app, StartUp start) {
  app_icon::show_outside_bundle();
  // The globals come before the window because its views read them while being built;
  // TerminalPane::start, for one, asks for the current locale.
  app.set_global(start.session.state.theme);
  app.set_global(start.session.state.locale);
  // Without a status area the app runs without the item; the saved mode stays in effect.
  if (!start.terminal_preview) (void)bot_resident::mac::set_mode(start.session.state.bot_resident_mode, app);
  app.set_reduce_motion(platform::reduce_motion());
  bind_keys(app);

  // Gives start away: the theme, locale and resident mode had to be read above.
  auto window = open_main_window(app, std::move(start), frame::Displays::of(app));
  // Without a window there is no handle to activate, so the activation task is not spawned and the
  // application is asked to quit.
  if (!window) {
    std::fputs(fmt::format("Tovrin could not open a window: {}\n", window.error().message()).c_str(), stderr);
    app.quit();
    return;
  }
  // The lambda is no coroutine itself; it passes handle by value into one, so the coroutine does
  // not refer back to the closure. The task is detached because it outlives this call and nothing
  // here keeps it.
  app.spawn([handle = *window](gui::AsyncApp async) { return activate_when_open(std::move(async), handle); }).detach();
}

int run(StartUp start) {
  register_actions();
  gui::Application application = gui::Application::create(gui::AppOptions{
      .assets = std::make_shared<ui::Assets>(),
      .app_id = "dev.tovrin.desktop",
      .name = "Tovrin",
      .quit_on_last_window_closed = true,
  });
  application.on_reopen([](gui::App& app) { bot_resident::mac::reveal(app); });
  // The closure owns start and moves it on, hence mutable; a second call would find it emptied.
  return application.run([start = std::move(start)](gui::App& app) mutable { set_up(app, std::move(start)); });
}

}  // namespace tovrin_desktop::startup
