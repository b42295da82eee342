#pragma once

// Drag and drop. An internal drag carries a value of some type T from a source element (.on_drag) to
// targets that accept T (.drag_over, .on_drag_move, .on_drop on a div); one drag is active in the app
// at a time. Files dragged in from other applications arrive as a drag of ExternalPaths, without a
// preview. A drop on nothing ends the drag with no effect; Escape cancels it.

#include "tovrin-gui/geometry.h"

#include <filesystem>
#include <vector>

namespace gui {

struct ExternalPaths {
  std::vector<std::filesystem::path> paths;
  bool operator==(const ExternalPaths&) const = default;
};

template <class T>
struct DragMoveEvent {
  Point position;   // the pointer, window coordinates
  Bounds bounds;    // the target's bounds
  const T& value;
};

}  // namespace gui
