/*
 * Switches menu-bar residence on and off and hides or brings back the main window accordingly. The
 * state lives in application globals: Resident holds the mode, the status item and the hidden
 * window, and AutomationGate tells automatic runs whether they may start. Menu entries post their
 * action to the UI thread, where the window is revealed first and the action handled after.
 */
#include "bot_resident.h"

#include "localization.h"

#include <string>
#include <vector>

namespace tovrin_desktop::bot_resident::mac {
namespace {

platform::StatusBar& status_bar(gui::App& app) {
  StatusArea& area = app.default_global<StatusArea>();
  if (!area.bar) area.bar = platform::system_status_bar();
  return *area.bar;
}

void activate_window(gui::Window& window, gui::App& app) {
  app.activate(true);
  window.activate();
}

// Runs on the UI thread, after the menu's own event has been handled.
void run_action(Action action, gui::App& app) {
  // Runs for every entry, so the window is back before the registered handler acts on it.
  reveal(app);
  if (action == Action::Open) {
    const std::vector<gui::Window*> windows = app.windows();
    if (!windows.empty()) activate_window(*windows.front(), app);
    return;
  }
  if (const ResidentActions* actions = app.try_global<ResidentActions>(); actions && actions->run) {
    actions->run(action, app);
  }
}

std::optional<StatusMenu> make_status_menu(gui::App& app) {
  const localization::Locale locale = localization::Locale::current(app);
  const gui::Dispatcher dispatcher = app.dispatcher();
  // The callback holds the dispatcher and the action but no reference to the app, which it
  // receives when the posted work runs.
  const auto entry = [&](std::string_view title, Action action) {
    return platform::StatusMenuEntry{
        .title = std::string(locale.saved_label(title)),
        .chosen = [dispatcher, action] { dispatcher.post([action](gui::App& app) { run_action(action, app); }); },
    };
  };
  std::vector<platform::StatusMenuEntry> entries;
  entries.push_back(entry("Tovrin 열기", Action::Open));
  entries.push_back(entry("예약 및 실행 보기", Action::Schedules));
  entries.push_back(entry("상주 및 자동 실행 중지", Action::Stop));
  entries.push_back(entry("Tovrin 종료", Action::Quit));
  auto item = status_bar(app).add_item("Tovrin", std::move(entries));
  if (!item) return std::nullopt;
  return StatusMenu{.item = std::move(item)};
}

}  // namespace

bool set_mode(Mode mode, gui::App& app) {
  // The item is made before any state changes, so a failure leaves the mode, the gate and the old
  // item as they were. Asking for On twice keeps the existing item.
  std::optional<StatusMenu> built;
  if (mode == Mode::On) {
    const Resident* existing = app.try_global<Resident>();
    if (!existing || !existing->status) {
      built = make_status_menu(app);
      if (!built) return false;
    }
  }
  app.default_global<AutomationGate>().set_paused(mode == Mode::Paused);
  Resident& resident = app.default_global<Resident>();
  resident.mode = mode;
  if (mode != Mode::On) {
    resident.status.reset();
    // Without a status item nothing could bring a hidden window back, so it is shown again now.
    reveal(app);
  } else if (built) {
    resident.status = std::move(built);
  }
  return true;
}

void reveal(gui::App& app) {
  Resident* resident = &app.default_global<Resident>();
  if (!resident->hidden) return;
  // Cleared before the window is touched, so a minimize still deferred by hide_last finds no match
  // and does nothing.
  const gui::WindowId hidden = *std::exchange(resident->hidden, std::nullopt);
  app.activate(true);
  for (gui::Window* window : app.windows()) {
    if (window->id() != hidden) continue;
    // The window went to the taskbar (see hide_last); the main window lives maximized, so it
    // comes back that way.
    if (!window->is_maximized()) window->zoom();
    window->activate();
  }
}

bool hide_last(gui::WindowId window, gui::App& app) {
  // Looked up first because default_global would create the global just for asking.
  if (!app.try_global<Resident>()) return false;
  Resident* resident = &app.default_global<Resident>();
  if (resident->mode != Mode::On) return false;
  if (app.windows().size() != 1) return false;
  if (!resident->status) return false;
  // Recorded before the deferred step, which compares it to learn whether the window is still
  // meant to be hidden.
  resident->hidden = window;
  app.defer([window](gui::App& app) {
    const Resident* now = app.try_global<Resident>();
    if (!now || now->hidden != window) return;  // revealed in the meantime
    // There is no application-wide hide here: the window goes to the taskbar instead.
    for (gui::Window* open : app.windows()) {
      if (open->id() == window) open->minimize();
    }
  });
  return true;
}

}  // namespace tovrin_desktop::bot_resident::mac
