#pragma once

#include "tovrin-gui/geometry.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tovrin_desktop::platform {

// One display in the global display space, logical pixels.
struct Display {
  gui::Bounds bounds;                           // the whole display
  gui::Bounds visible;                          // without the system's menu bar, dock or panels
  bool operator==(const Display&) const = default;
};

struct Displays {
  std::vector<Display> all;                     // in the system's order
  std::optional<std::size_t> primary;           // an index into `all`
  const Display* primary_display() const { return primary && *primary < all.size() ? &all[*primary] : nullptr; }
};

// The displays that exist now; none without a UI application.
Displays displays();

}  // namespace tovrin_desktop::platform
