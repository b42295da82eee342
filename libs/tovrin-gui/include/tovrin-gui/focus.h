#pragma once

// Focus handles. A handle is counted and shared; an element carrying it through track_focus becomes
// focusable. Questions are answered against the window's last completed frame.

#include <cstdint>
#include <memory>

namespace gui {

class App;
class Window;
using FocusId = std::uint64_t;

// The focus left a handle's element: `blurred` is the handle that had it.
struct FocusOutEvent {
  FocusId blurred = 0;
};

class FocusHandle {
 public:
  FocusHandle() = default;
  explicit FocusHandle(FocusId id) : state_(std::make_shared<State>(State{id, false})) {}

  FocusId id() const { return state_ ? state_->id : 0; }
  explicit operator bool() const { return static_cast<bool>(state_); }
  void set_tab_stop(bool on) { state_->tab_stop = on; }
  bool is_tab_stop() const { return state_ && state_->tab_stop; }

  void focus(Window& window) const;
  bool is_focused(const Window& window) const;
  // This handle's element or one of its descendants has the focus.
  bool contains_focused(const Window& window, const App& app) const;
  // `other`'s element lies inside this handle's element.
  bool contains(const FocusHandle& other, const Window& window) const;

  bool operator==(const FocusHandle& o) const { return id() == o.id(); }

 private:
  struct State {
    FocusId id;
    bool tab_stop;
  };
  std::shared_ptr<State> state_;
};

}  // namespace gui
