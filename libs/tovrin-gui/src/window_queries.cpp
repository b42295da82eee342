// Questions about the last completed frame that the kit asks and window.cpp does not answer itself.

#include "tovrin-gui/window.h"

#include "frame_state.h"

#include <algorithm>

namespace gui {

bool Window::is_tab_stop(FocusId id) const {
  const auto& order = last_frame_->tab_order;
  return std::find(order.begin(), order.end(), id) != order.end();
}

}  // namespace gui
