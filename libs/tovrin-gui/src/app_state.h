#pragma once

// The state behind App. Invariants:
//   - effects_ run only when scope_depth_ is 0, in FIFO order until empty;
//   - an entity's box is erased only by its release effect, after its hooks ran;
//   - ui_queue_ is the only member touched from other threads (under ui_mutex_).

#include "tovrin-gui/app.h"
#include "tovrin-gui/keymap.h"
#include "tovrin-gui/platform.h"
#include "tovrin-gui/scene.h"
#include "tovrin-gui/window.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace gui {

class TextSystem;

class AppState : public std::enable_shared_from_this<AppState> {
 public:
  explicit AppState(std::unique_ptr<Platform> platform, AppOptions options);
  ~AppState();

  void shut_down();

  struct EntitySlot {
    std::unique_ptr<detail::EntityBoxBase> box;
    std::weak_ptr<detail::EntityToken> token;
    std::type_index type = typeid(void);
    bool leased = false;
    std::vector<std::move_only_function<void(void*, App&)>> release_hooks;
  };

  enum class SubscriptionKind : unsigned char { Observer, Subscriber, GlobalObserver, Interceptor, Focus, WindowEvent };
  struct Listener {
    SubscriptionKind kind = SubscriptionKind::Observer;
    EntityId entity = 0;
    std::type_index type = typeid(void);
    std::move_only_function<bool(App&)> observer;
    std::move_only_function<bool(const void*, App&)> subscriber;
    std::move_only_function<void(App&)> global;
    std::move_only_function<bool(const Keystroke&, Window&, App&)> interceptor;
    // Focus observers: the window, the handle, in (0) / out (1) / blur (2), called with the focus before.
    WindowId window = 0;
    FocusId focus_handle = 0;
    unsigned char focus_kind = 0;
    std::move_only_function<void(std::optional<FocusId>, Window&, App&)> focus;
    // Window observers: bounds (0), appearance (1), activation (2).
    unsigned char window_event = 0;
    std::move_only_function<void(Window&, App&)> on_window;
  };

  // Registers a listener; its id is what a Subscription cancels.
  std::uint64_t add_listener(Listener listener) {
    const std::uint64_t id = next_listener_id_++;
    listeners_.emplace(id, std::move(listener));
    return id;
  }

  // Effects.
  void push_effect(std::move_only_function<void(App&)> effect);
  void begin_scope() { ++scope_depth_; }
  void end_scope();
  void flush_effects();

  // The UI queue (thread-safe push).
  void post(std::move_only_function<void(App&)> f);
  // Runs what is queued now; returns whether anything ran.
  bool drain_ui_queue();

  // Timers on App::now().
  std::uint64_t add_timer(Instant deadline, std::move_only_function<void(App&)> f);
  void cancel_timer(std::uint64_t id);
  // Fires every timer due at now(); returns whether any fired.
  bool fire_due_timers();
  std::optional<Instant> next_deadline() const;
  void rearm();

  // Detached tasks still pending; shut_down destroys them.
  void keep_detached(const std::shared_ptr<detail::TaskControl>& control);
  void forget_detached(const detail::TaskControl* control);

  void release_entity(EntityId id);
  void entity_notified(EntityId id);
  void record_access(EntityId id);

  Platform& platform() { return *platform_; }
  ForegroundExecutor& foreground() { return foreground_; }
  BackgroundExecutor& background() { return *background_; }
  TextSystem& text_system() { return *text_system_; }

  std::unordered_map<EntityId, EntitySlot> entities_;
  EntityId next_entity_id_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
  std::unordered_multimap<EntityId, std::uint64_t> observers_by_entity_;
  std::unordered_multimap<EntityId, std::uint64_t> subscribers_by_entity_;
  std::uint64_t next_listener_id_ = 1;
  std::unordered_map<std::type_index, std::unique_ptr<detail::GlobalBoxBase>> globals_;

  Keymap keymap_;
  std::unordered_map<std::type_index, std::vector<std::move_only_function<void(const Action&, App&)>>> action_handlers_;

  // Declared before the windows, so a window going away can still end its drag.
  struct ActiveDrag {
    std::shared_ptr<const void> value;
    std::type_index type = typeid(void);
    WindowId window = 0;
    AnyView preview;
    Point grab_offset;
  };
  std::optional<ActiveDrag> drag_;
  std::vector<std::unique_ptr<Window>> windows_;
  Window* drawing_window_ = nullptr;   // the window whose frame is being built
  std::uint64_t next_window_id_ = 1;
  std::uint64_t next_focus_id_ = 1;

  std::vector<std::move_only_function<void(App&)>> quit_hooks_;
  bool reduce_motion_ = false;
  std::optional<Appearance> appearance_override_;   // tests
  bool quitting_ = false;
  std::atomic<bool> shutting_down_ = false;
  AppOptions options_;
  std::unordered_map<std::string, std::shared_ptr<const std::string>> asset_cache_;
  std::unordered_map<std::string, RenderImage> image_cache_;

 private:
  std::unique_ptr<Platform> platform_;
  ForegroundExecutor foreground_;
  std::unique_ptr<BackgroundExecutor> background_;
  std::unique_ptr<TextSystem> text_system_;

  std::deque<std::move_only_function<void(App&)>> effects_;
  int scope_depth_ = 0;
  bool flushing_ = false;

  std::mutex ui_mutex_;
  std::deque<std::move_only_function<void(App&)>> ui_queue_;

  struct Timer {
    std::uint64_t id;
    std::move_only_function<void(App&)> f;
  };
  std::multimap<Instant, Timer> timers_;
  std::unordered_map<std::uint64_t, std::multimap<Instant, Timer>::iterator> timer_index_;
  std::uint64_t next_timer_id_ = 1;

  void destroy_detached_tasks();
  std::unordered_map<const detail::TaskControl*, std::shared_ptr<detail::TaskControl>> detached_tasks_;
};

}  // namespace gui
