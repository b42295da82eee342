#pragma once

#include "tovrin-gui/a11y.h"

#include <QAccessible>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <unordered_map>

namespace gui {

class QtWindowHost;

// Installs, once, the factory that gives every window host its accessible interface.
void install_accessibility_factory();

// Tests only: while a sink is set, windows send their accessibility events to it instead of to the
// platform, as if an assistive client were connected. An empty function restores the platform.
void set_accessibility_event_sink(std::function<void(QAccessibleEvent&)> sink);

// The registered interfaces of one window's nodes, by node id, and what the last frame showed (to
// send change events).
class AccessibleNodes {
 public:
  QAccessibleInterface* get(QtWindowHost* host, A11yNodeId id);
  void after_frame(QtWindowHost* host, const A11yTree& tree, bool selection_changed);
  void clear();

 private:
  std::unordered_map<A11yNodeId, QAccessible::Id> ids_;
  std::unordered_map<A11yNodeId, A11yProperties> shown_;
  std::optional<A11yNodeId> focused_;
  // What each text input showed, so readers hear of edits and caret moves however they came about.
  struct InputState {
    QString text;
    std::optional<std::pair<std::size_t, std::size_t>> selection;   // (anchor, focus), UTF-16
  };
  std::unordered_map<A11yNodeId, InputState> inputs_;
};

}  // namespace gui
