// Questions about the last completed frame that the kit asks and window.cpp does not answer itself.

#include "tovrin-gui/window.h"

#include "frame_state.h"

namespace gui {

bool Window::is_tab_stop(FocusId id) const {
  const auto found = last_frame_->focus_nodes.find(id);
  return found != last_frame_->focus_nodes.end() && last_frame_->dispatch[found->second].tab_stop;
}

}  // namespace gui
