#pragma once

#include "tovrin-gui/a11y.h"

#include <QAccessible>

#include <optional>
#include <unordered_map>

namespace gui {

class QtWindowHost;

// Installs, once, the factory that gives every window host its accessible interface.
void install_accessibility_factory();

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
};

}  // namespace gui
