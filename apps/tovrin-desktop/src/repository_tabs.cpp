/*
 * Builds the main window's root view and connects it to closing, menu-bar residence and quitting.
 * restore puts the close guard on the window and a ResidentActions global on the app. An action
 * arriving through that global goes on to quit::resident_action, after Stop has first paused
 * residence through the view. The view owns the session, so a change of residence mode is stored
 * and saved there, while render only reads the start-up notice from it.
 */
#include "repository_tabs.h"

#include "localization.h"
#include "terminal/terminal_pane.h"
#include "theme.h"

#include "tovrin-gui/div.h"
#include "tovrin-gui/text.h"

namespace tovrin_desktop {

RepositoryTabs::RepositoryTabs(session_state::Session session, std::optional<std::string> first_argument)
    : session_(std::move(session)), first_argument_(std::move(first_argument)) {}

gui::Entity<RepositoryTabs> RepositoryTabs::restore(std::optional<std::string> first_argument,
                                                   session_state::Session session, gui::Window& window, gui::App& app) {
  // The guard returns true when it has hidden the app instead, so the answer to "may this window
  // close" is its opposite.
  window.on_should_close([](gui::Window& closing, gui::App& app) { return !guard_closing(closing, app); });
  auto tabs = app.new_entity<RepositoryTabs>(
      [&] { return RepositoryTabs(std::move(session), std::move(first_argument)); });
  // The view is held weakly because this global belongs to the app: a strong handle would keep the
  // view, its session and the session's writer alive for as long as the global is set.
  app.set_global(bot_resident::mac::ResidentActions{
      .run = [weak = tabs.downgrade()](bot_resident::mac::Action action, gui::App& app) {
        if (action == bot_resident::mac::Action::Stop) {
          // A refused change leaves the old mode in place; the view is redrawn in both cases.
          weak.update(app, [](RepositoryTabs& self, gui::Context<RepositoryTabs>& cx) {
            (void)self.set_bot_resident_mode(bot_resident::Mode::Paused, cx);
            cx.notify();
          });
        }
        quit::resident_action(action, app);
      }});
  return tabs;
}

void RepositoryTabs::bind_keys(gui::App& app) { app.bind_keys(terminal::key_bindings()); }

bool RepositoryTabs::guard_closing(gui::Window& window, gui::App& app) {
  return bot_resident::mac::hide_last(window.id(), app);
}

bool RepositoryTabs::set_bot_resident_mode(bot_resident::Mode mode, gui::App& app) {
  // The platform step comes first, so a mode that could not be applied is neither kept in the
  // state nor saved. True means applied, not yet on disk: save only queues a copy, and does
  // nothing without a writer.
  if (!bot_resident::mac::set_mode(mode, app)) return false;
  session_.state.bot_resident_mode = mode;
  session_.save();
  return true;
}

gui::AnyElement RepositoryTabs::render(gui::Window&, gui::Context<RepositoryTabs>& cx) {
  const theme::Palette p = theme::Palette::current(cx);
  gui::Div root = std::move(gui::div()
                  .id("repository-tabs")
                  .flex_col()
                  .size_full()
                  .bg(p.surface)
                  .text_color(p.text)
                  .child(gui::div().id("title-bar").h(gui::px(32)).w_full().border_b(gui::px(1)).border_color(p.divider)));
  // Looked up at each render, so a plain notice follows the current language. One whose values are
  // already filled in has no table entry and is shown as it was built.
  if (session_.notice) {
    root.child(gui::div()
                   .id("start-up-notice")
                   .m(gui::px(16))
                   .p(gui::px(12))
                   .rounded(gui::px(8))
                   .border(gui::px(1))
                   .border_color(p.border)
                   .bg(p.raised)
                   .text_size(gui::px(13))
                   .child(gui::text(std::string(localization::tr(cx, *session_.notice)))));
  }
  return root.into_any();
}

namespace quit {

void quit(gui::App& app) {
  // Deferred so that the handler which asked for the quit can finish first.
  app.defer([](gui::App& app) { app.quit(); });
}

void resident_action(bot_resident::mac::Action action, gui::App& app) {
  switch (action) {
    case bot_resident::mac::Action::Open:
    case bot_resident::mac::Action::Schedules:
    case bot_resident::mac::Action::Stop: {
      // The bots page comes with the settings window; until then the window comes forward.
      const auto windows = app.windows();
      // The app can be without windows here, and front() of an empty list is undefined.
      if (!windows.empty()) {
        app.activate(true);
        windows.front()->activate();
      }
      return;
    }
    case bot_resident::mac::Action::Quit: quit(app); return;
  }
}

}  // namespace quit
}  // namespace tovrin_desktop
