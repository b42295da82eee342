#pragma once

// Menu-bar residence: whether the app keeps running in the status area after its last window
// closes, and whether automatic bot runs are allowed. The mode, the gate and the close-to-hide
// rule are the same everywhere; the status item is the platform's (a tray icon on Linux).
// UI thread only, except the gate's counter, which automatic runs read from any thread.

#include "platform/status_bar.h"

#include "tovrin-gui/window.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tovrin_desktop::bot_resident {

enum class Mode : std::uint8_t {
  Off,                                          // no status item; closing the last window quits
  On,                                           // a status item; closing the last window hides the app
  Paused,                                       // as Off, and automatic runs are paused
};

// An application global: one shared counter whose lowest bit tells whether automatic runs are
// paused. Every pause and resume adds one, so a run that kept the value it started with can tell
// that the gate moved since. Runs start only while the value is even.
class AutomationGate {
 public:
  std::uint64_t value() const { return counter_->load(std::memory_order_acquire); }
  bool is_paused() const { return (value() & 1) != 0; }
  // Adds one when the paused state changes.
  void set_paused(bool paused) {
    if (paused != is_paused()) counter_->fetch_add(1, std::memory_order_acq_rel);
  }
  const std::shared_ptr<std::atomic<std::uint64_t>>& counter() const { return counter_; }

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> counter_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

namespace mac {

// What an entry of the status menu asks for, by its code.
enum class Action : std::uint8_t { Open = 0, Schedules = 1, Stop = 2, Quit = 3 };

// The status area in use: the system's, or a stand-in the tests set. An application global;
// without one the system's is taken on first use.
struct StatusArea {
  std::shared_ptr<platform::StatusBar> bar;
};

// The main window's handler of the schedules, stop and quit entries.
struct ResidentActions {
  std::function<void(Action, gui::App&)> run;
};

struct StatusMenu {
  std::unique_ptr<platform::StatusItem> item;   // dropping it removes the item and its menu
};

// An application global, created on first use with nothing in it and mode Off.
struct Resident {
  std::optional<StatusMenu> status;
  std::optional<gui::WindowId> hidden;          // the window whose close hid the app
  Mode mode = Mode::Off;
};

// Applies the mode. False only when On was asked and no status item could be made; nothing
// changes then.
bool set_mode(Mode mode, gui::App& app);

// Brings back the window hidden by residence, if any.
void reveal(gui::App& app);

// Whether the close of `window` is to become hiding the app: mode On, the only window, and a
// status item to bring it back from.
bool hide_last(gui::WindowId window, gui::App& app);

}  // namespace mac
}  // namespace tovrin_desktop::bot_resident
