#pragma once

// The main window's root view. For now it keeps the settings session for the life of the window
// and shows the session's start-up notice; the projects and tabs come with the main window.

#include "bot_resident.h"
#include "session_state/session.h"

#include "tovrin-gui/element.h"
#include "tovrin-gui/window.h"

#include <optional>
#include <string>

namespace tovrin_desktop {

class RepositoryTabs {
 public:
  RepositoryTabs(session_state::Session session, std::optional<std::string> first_argument);

  // Builds the content view of the main window, keeping `session`; a first argument is the
  // project to open.
  static gui::Entity<RepositoryTabs> restore(std::optional<std::string> first_argument, session_state::Session session,
                                             gui::Window& window, gui::App& app);
  // The main window's own key bindings.
  static void bind_keys(gui::App& app);

  // The close guard: under menu-bar residence closing the only window hides the app instead.
  static bool guard_closing(gui::Window& window, gui::App& app);

  // Applies and saves a residence mode; false, with the old mode kept, when no status item could
  // be made.
  bool set_bot_resident_mode(bot_resident::Mode mode, gui::App& app);

  const session_state::Session& session() const { return session_; }
  const std::optional<std::string>& first_argument() const { return first_argument_; }

  gui::AnyElement render(gui::Window& window, gui::Context<RepositoryTabs>& cx);

 private:
  session_state::Session session_;
  std::optional<std::string> first_argument_;
};

namespace quit {

// Quits after the current update; the guarded quit of the main window comes with its projects.
void quit(gui::App& app);

// The schedules, stop and quit entries of the status menu.
void resident_action(bot_resident::mac::Action action, gui::App& app);

}  // namespace quit
}  // namespace tovrin_desktop
