#pragma once

#include <cstdint>

namespace tovrin_desktop::bot_resident {

// Menu-bar residence: whether the app keeps running in the menu bar after its last window
// closes, and whether automatic bot runs are allowed.
enum class Mode : std::uint8_t {
  Off,                                          // no status item; closing the last window quits
  On,                                           // a status item; closing the last window hides the app
  Paused,                                       // as Off, and automatic runs are paused
};

}  // namespace tovrin_desktop::bot_resident
