#pragma once

// The application context: entities, globals, effects, executors, the key map.
//
// Everything here runs on the UI thread except Dispatcher::post and BackgroundExecutor::submit/spawn.
// Every entity update, event dispatch and timer callback runs inside an update scope. notify, emit,
// releases and defer queue effects; when the outermost scope ends the queue is flushed in FIFO order
// until empty, so observers and subscribers never run inside the update that caused them.

#include "tovrin-gui/error.h"
#include "tovrin-gui/executor.h"
#include "tovrin-gui/geometry.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace gui {

class App;
class AppState;
class AssetSource;
class Window;
class FocusHandle;
class Action;
class KeyBinding;
class Keymap;
struct Keystroke;
template <class T>
class Context;
template <class T>
class Entity;
template <class T>
class WeakEntity;
class AsyncApp;
struct WindowOptions;
struct Display;
struct ClipboardItem;
struct PathPromptOptions;

using EntityId = std::uint64_t;

namespace detail {

struct EntityBoxBase {
  virtual ~EntityBoxBase() = default;
  virtual void* get() = 0;
};
template <class T>
struct EntityBox final : EntityBoxBase {
  explicit EntityBox(T v) : value(std::move(v)) {}
  void* get() override { return &value; }
  T value;
};

// The strong count of an entity: when the last Entity<T> copy drops its token, the release is queued.
struct EntityToken {
  EntityId id = 0;
  std::weak_ptr<AppState> app;
  EntityToken(EntityId i, std::weak_ptr<AppState> a) : id(i), app(std::move(a)) {}
  ~EntityToken();
};

struct GlobalBoxBase {
  virtual ~GlobalBoxBase() = default;
  virtual void* get() = 0;
};
template <class G>
struct GlobalBox final : GlobalBoxBase {
  explicit GlobalBox(G v) : value(std::move(v)) {}
  void* get() override { return &value; }
  G value;
};

}  // namespace detail

// RAII registration of an observer, subscriber or hook. detach() ties it to the lives of the entities.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<AppState> app, std::uint64_t id) : app_(std::move(app)), id_(id) {}
  Subscription(Subscription&& o) noexcept : app_(std::move(o.app_)), id_(std::exchange(o.id_, 0)) {}
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      cancel();
      app_ = std::move(o.app_);
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { cancel(); }
  void detach() { id_ = 0; }

 private:
  void cancel();
  std::weak_ptr<AppState> app_;
  std::uint64_t id_ = 0;
};

struct AppOptions {
  std::shared_ptr<AssetSource> assets = nullptr;   // none: every asset load fails
  std::string app_id = {};
  std::string name = {};
  bool quit_on_last_window_closed = true;
};

// A non-owning handle to the application state, passed to every handler.
class App {
 public:
  explicit App(AppState& state) : state_(&state) {}

  template <class T, class F>
  Entity<T> new_entity(F&& make);
  template <class T>
  Entity<T> new_entity() {
    return new_entity<T>([] { return T{}; });
  }

  template <class G>
  void set_global(G value);
  template <class G>
  const G& global() const {
    const G* g = try_global<G>();
    GUI_ASSERT(g != nullptr, "global read before it was set");
    return *g;
  }
  template <class G>
  const G* try_global() const {
    auto* box = find_global(typeid(G));
    return box ? static_cast<const G*>(box->get()) : nullptr;
  }
  template <class G>
  G& default_global() {
    auto* box = find_global(typeid(G));
    if (!box) box = insert_global(typeid(G), std::make_unique<detail::GlobalBox<G>>(G{}));
    return *static_cast<G*>(box->get());
  }
  template <class G, class F>
  auto update_global(F&& f) {
    G& g = default_global<G>();
    ScopeGuard scope(*this);
    global_changed(typeid(G));
    return f(g, *this);
  }
  template <class G, class F>
  Subscription observe_global(F&& f) {
    return add_global_observer(typeid(G), std::move_only_function<void(App&)>(std::forward<F>(f)));
  }

  // Runs f after the current update or event has been handled completely.
  void defer(std::move_only_function<void(App&)> f);
  Instant now() const;
  FocusHandle focus_handle();
  ForegroundExecutor& foreground();
  BackgroundExecutor& background();
  Dispatcher dispatcher() const;
  // f(AsyncApp) -> Task<R>; starts on the next turn of the event loop.
  template <class F>
  auto spawn(F f);

  // Key map (application-wide).
  void bind_keys(std::vector<KeyBinding> bindings);
  std::span<const KeyBinding> key_bindings() const;
  void clear_key_bindings();
  void notify_keymap_changed();
  Keymap& keymap();
  // Application-wide action handler: f(const A&, App&). Runs when dispatch reaches the application.
  template <class A, class F>
  void on_action(F&& f);
  void on_action_erased(std::type_index type, std::move_only_function<void(const Action&, App&)> f);
  // Keystroke interceptors run before bindings; returning true stops the keystroke.
  Subscription intercept_keystrokes(std::move_only_function<bool(const Keystroke&, Window&, App&)> f);

  // Windows and lifetime.
  // build(Window&, App&) -> Entity<V>; V is deduced from it unless given.
  template <class V = void, class F>
  auto open_window(const WindowOptions& options, F&& build);
  std::vector<Window*> windows() const;
  void quit();
  void on_quit(std::move_only_function<void(App&)> f);
  std::string compositor_name() const;
  std::vector<Display> displays() const;
  std::optional<Display> primary_display() const;
  // `size` centred in the primary display's visible area, each side first reduced to that area's;
  // with no display the origin is (0, 0).
  Bounds centered_bounds(Size size) const;
  void activate(bool ignoring_other_apps);
  void set_reduce_motion(bool on);
  bool reduce_motion() const;
  AssetSource* assets() const;
  // The drag in progress (internal, or files from outside), for drop-target styling during render.
  bool has_active_drag() const;
  template <class T>
  const T* active_drag() const {
    return static_cast<const T*>(active_drag_value(typeid(T)));
  }
  const void* active_drag_value(std::type_index type) const;
  // Path prompts (non-modal); the task's result is none when the user cancelled.
  Task<std::expected<std::optional<std::vector<std::filesystem::path>>, Error>> prompt_for_paths(
      PathPromptOptions options);
  Task<std::expected<std::optional<std::filesystem::path>, Error>> prompt_for_new_path(std::filesystem::path folder,
                                                                                       std::string suggested_name);
  void open_url(const std::string& url);
  void open_with_system(const std::filesystem::path& path);
  void reveal_path(const std::filesystem::path& path);
  void hide();
  Window* window(std::uint64_t id) const;
  // The clipboard (text, an image, file paths).
  void write_to_clipboard(const ClipboardItem& item);
  std::optional<ClipboardItem> read_from_clipboard();
  class TextSystem& text_system() const;

  // Runs f inside an update scope (effects flushed when the outermost scope ends).
  template <class F>
  auto update(F&& f) {
    ScopeGuard scope(*this);
    return f(*this);
  }

  AppState& state() const { return *state_; }

  // Entity plumbing used by the templates below.
  EntityId reserve_entity_id();
  void insert_entity(EntityId id, std::unique_ptr<detail::EntityBoxBase> box, std::weak_ptr<detail::EntityToken> token,
                     std::type_index type);
  detail::EntityBoxBase* entity_box(EntityId id, bool for_update) const;
  std::shared_ptr<detail::EntityToken> entity_token(EntityId id) const;
  std::weak_ptr<AppState> weak_state() const;
  void lease(EntityId id);
  void unlease(EntityId id);
  void notify_entity(EntityId id);
  void emit_event(EntityId id, std::type_index type, std::shared_ptr<const void> event);
  Subscription add_observer(EntityId target, std::move_only_function<bool(App&)> f);
  Subscription add_subscriber(EntityId emitter, std::type_index type, std::move_only_function<bool(const void*, App&)> f);
  void add_release_hook(EntityId id, std::move_only_function<void(void*, App&)> f);

  struct ScopeGuard {
    explicit ScopeGuard(App& app);
    ~ScopeGuard();
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    AppState* state;
  };

 protected:
  detail::GlobalBoxBase* find_global(std::type_index type) const;
  detail::GlobalBoxBase* insert_global(std::type_index type, std::unique_ptr<detail::GlobalBoxBase> box);
  void global_changed(std::type_index type);
  Subscription add_global_observer(std::type_index type, std::move_only_function<void(App&)> f);

  AppState* state_;
};

// The App handle a task keeps across suspensions: a weak reference to the application.
class AsyncApp {
 public:
  explicit AsyncApp(std::weak_ptr<AppState> state) : state_(std::move(state)) {}
  bool is_alive() const { return !state_.expired(); }
  // f(App&) -> R inside an update scope; nullopt once the app is gone.
  template <class F>
  auto update(F&& f) -> std::optional<std::conditional_t<std::is_void_v<std::invoke_result_t<F, App&>>, bool,
                                                         std::invoke_result_t<F, App&>>> {
    auto state = state_.lock();
    if (!state) return std::nullopt;
    App app(*state);
    App::ScopeGuard scope(app);
    if constexpr (std::is_void_v<std::invoke_result_t<F, App&>>) {
      f(app);
      return true;
    } else {
      return f(app);
    }
  }
  TimerAwaiter timer(Duration wait) const { return TimerAwaiter(state_, wait); }
  BackgroundExecutor& background() const;
  Dispatcher dispatcher() const { return Dispatcher(state_); }
  std::weak_ptr<AppState> weak_state() const { return state_; }

 private:
  std::weak_ptr<AppState> state_;
};

template <class T>
class Entity {
 public:
  using value_type = T;
  Entity() = default;
  explicit Entity(std::shared_ptr<detail::EntityToken> token) : token_(std::move(token)) {}

  EntityId id() const { return token_ ? token_->id : 0; }
  explicit operator bool() const { return static_cast<bool>(token_); }
  const T& read(const App& app) const { return *static_cast<const T*>(app.entity_box(id(), false)->get()); }
  // f(T&, Context<T>&) -> R. Updating an entity inside its own update is a programming error.
  template <class F>
  auto update(App& app, F&& f) const;
  WeakEntity<T> downgrade() const { return WeakEntity<T>(token_); }
  bool operator==(const Entity& o) const { return id() == o.id(); }

 private:
  std::shared_ptr<detail::EntityToken> token_;
};

template <class T>
class WeakEntity {
 public:
  WeakEntity() = default;
  explicit WeakEntity(const std::shared_ptr<detail::EntityToken>& token)
      : token_(token), id_(token ? token->id : 0) {}
  EntityId id() const { return id_; }
  std::optional<Entity<T>> upgrade(const App&) const {
    auto strong = token_.lock();
    if (!strong) return std::nullopt;
    return Entity<T>(std::move(strong));
  }
  bool is_released() const { return token_.expired(); }
  template <class F>
  auto update(App& app, F&& f) const {
    using R = std::invoke_result_t<F, T&, Context<T>&>;
    using O = std::optional<std::conditional_t<std::is_void_v<R>, bool, R>>;
    auto strong = upgrade(app);
    if (!strong) return O{};
    if constexpr (std::is_void_v<R>) {
      strong->update(app, std::forward<F>(f));
      return O{true};
    } else {
      return O{strong->update(app, std::forward<F>(f))};
    }
  }
  template <class F>
  auto update(AsyncApp& async, F&& f) const {
    using R = std::invoke_result_t<F, T&, Context<T>&>;
    using O = std::optional<std::conditional_t<std::is_void_v<R>, bool, R>>;
    auto state = async.weak_state().lock();
    if (!state) return O{};
    App app(*state);
    return update(app, std::forward<F>(f));
  }

 private:
  std::weak_ptr<detail::EntityToken> token_;
  EntityId id_ = 0;
};

// App plus "the entity being updated".
template <class T>
class Context : public App {
 public:
  Context(App& app, EntityId id) : App(app), id_(id) {}

  EntityId entity_id() const { return id_; }
  Entity<T> entity() const { return Entity<T>(entity_token(id_)); }
  WeakEntity<T> weak_entity() const { return WeakEntity<T>(entity_token(id_)); }

  // Marks the entity changed: its observers run and the windows that used it redraw.
  void notify() { notify_entity(id_); }
  template <class E>
  void emit(E event) {
    emit_event(id_, typeid(E), std::make_shared<const E>(std::move(event)));
  }
  // f(T&, Entity<U>, Context<T>&) after each notify of `target`.
  template <class U, class F>
  Subscription observe(const Entity<U>& target, F&& f) {
    return add_observer(target.id(), [self = weak_entity(), target = target.downgrade(),
                                      f = std::forward<F>(f)](App& app) mutable {
      auto strong_target = target.upgrade(app);
      if (!strong_target) return false;
      auto done = self.update(app, [&](T& value, Context<T>& cx) { f(value, *strong_target, cx); });
      return done.has_value();
    });
  }
  // f(T&, Entity<U>, const E&, Context<T>&) for each event E emitted by `emitter`.
  template <class E, class U, class F>
  Subscription subscribe(const Entity<U>& emitter, F&& f) {
    return add_subscriber(emitter.id(), typeid(E),
                          [self = weak_entity(), emitter = emitter.downgrade(),
                           f = std::forward<F>(f)](const void* event, App& app) mutable {
                            auto strong = emitter.upgrade(app);
                            if (!strong) return false;
                            auto done = self.update(app, [&](T& value, Context<T>& cx) {
                              f(value, *strong, *static_cast<const E*>(event), cx);
                            });
                            return done.has_value();
                          });
  }
  // Runs once, as an effect, when the last strong handle is gone.
  void on_release(std::move_only_function<void(T&, App&)> f) {
    add_release_hook(id_, [f = std::move(f)](void* value, App& app) mutable { f(*static_cast<T*>(value), app); });
  }
  // f(WeakEntity<T>, AsyncApp) -> Task<R>.
  template <class F>
  auto spawn(F f) {
    using R = detail::TaskResultOf<F, WeakEntity<T>, AsyncApp>;
    Task<R> task = detail::keep_callable<R>(std::move(f), weak_entity(), AsyncApp(weak_state()));
    foreground().schedule(task.make_root(), task.handle());
    return task;
  }
  // Wraps f(T&, const Ev&, Window&, Context<T>&) as an element listener f(const Ev&, Window&, App&).
  template <class F>
  auto listener(F&& f) {
    return [self = weak_entity(), f = std::forward<F>(f)](const auto& event, Window& window, App& app) mutable {
      self.update(app, [&](T& value, Context<T>& cx) { f(value, event, window, cx); });
    };
  }
  // Wraps f(T&, args..., Window&, Context<T>&) -> R as a list item builder (args..., Window&, App&) -> R
  // (uniform lists pass first and end, variable lists an index). A released entity builds nothing.
  template <class F>
  auto processor(F&& f) {
    return [self = weak_entity(), f = std::forward<F>(f)](auto&&... args) mutable {
      auto all = std::forward_as_tuple(args...);
      constexpr std::size_t n = sizeof...(args);
      Window& window = std::get<n - 2>(all);
      App& app = std::get<n - 1>(all);
      return [&]<std::size_t... I>(std::index_sequence<I...>) {
        using R = std::invoke_result_t<F&, T&, decltype(std::get<I>(all))..., Window&, Context<T>&>;
        auto result = self.update(app, [&](T& value, Context<T>& cx) -> R {
          return f(value, std::get<I>(all)..., window, cx);
        });
        return result ? R(std::move(*result)) : R{};
      }(std::make_index_sequence<n - 2>{});
    };
  }

 private:
  EntityId id_;
};

template <class T, class F>
Entity<T> App::new_entity(F&& make) {
  ScopeGuard scope(*this);
  const EntityId id = reserve_entity_id();
  auto token = std::make_shared<detail::EntityToken>(id, weak_state());
  insert_entity(id, nullptr, token, typeid(T));
  Context<T> cx(*this, id);
  std::unique_ptr<detail::EntityBoxBase> box;
  if constexpr (std::is_invocable_v<F, Context<T>&>) {
    box = std::make_unique<detail::EntityBox<T>>(make(cx));
  } else {
    box = std::make_unique<detail::EntityBox<T>>(make());
  }
  insert_entity(id, std::move(box), token, typeid(T));
  return Entity<T>(std::move(token));
}

template <class T>
template <class F>
auto Entity<T>::update(App& app, F&& f) const {
  App::ScopeGuard scope(app);
  T& value = *static_cast<T*>(app.entity_box(id(), true)->get());
  app.lease(id());
  struct Unlease {
    App& app;
    EntityId id;
    ~Unlease() { app.unlease(id); }
  } unlease{app, id()};
  Context<T> cx(app, id());
  return f(value, cx);
}

template <class G>
void App::set_global(G value) {
  ScopeGuard scope(*this);
  if (auto* box = find_global(typeid(G))) {
    *static_cast<G*>(box->get()) = std::move(value);
  } else {
    insert_global(typeid(G), std::make_unique<detail::GlobalBox<G>>(std::move(value)));
  }
  global_changed(typeid(G));
}

template <class F>
auto App::spawn(F f) {
  using R = detail::TaskResultOf<F, AsyncApp>;
  Task<R> task = detail::keep_callable<R>(std::move(f), AsyncApp(weak_state()));
  foreground().schedule(task.make_root(), task.handle());
  return task;
}

// Owns the platform application and the state; one per process.
class Application {
 public:
  static Application create(AppOptions options);
  Application(Application&&) noexcept;
  ~Application();
  void on_reopen(std::move_only_function<void(App&)> f);
  // Runs on_started once the platform has launched; returns the exit status when the app quits.
  int run(std::move_only_function<void(App&)> on_started);

 private:
  struct Impl;
  explicit Application(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gui
