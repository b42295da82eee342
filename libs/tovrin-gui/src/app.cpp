/*
 * Runs the application's state: entities, globals, listeners, timers, tasks and the queue that
 * brings callbacks in from other threads. Changes are announced through effects, which wait until
 * the outermost scope ends and then run in order, so listeners see finished updates. Callbacks
 * posted from elsewhere and due timers each run in a scope of their own. Coroutine tasks are
 * resumed through the same queue, with a shared control block that tells whether the frame may
 * still be touched. Shutting down blocks new effects and posts first, then stops the worker
 * threads before the state they could reach is torn down.
 */
#include "tovrin-gui/app.h"

#include "app_state.h"
#include "tovrin-gui/action.h"
#include "tovrin-gui/channel.h"
#include "tovrin-gui/focus.h"
#include "tovrin-gui/platform_services.h"
#include "tovrin-gui/text_system.h"
#include "tovrin-gui/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace gui {

// ---- errors and assertions -------------------------------------------------------------------------

std::string Error::message() const {
  // Joins the chain of causes from the outside in, as in "load failed: cannot open: no such file".
  std::string out = text_;
  for (const Error* cause = cause_.get(); cause; cause = cause->cause_.get()) out += ": " + cause->text_;
  return out;
}

namespace detail {
void assertion_failed(std::string_view message, const char* file, int line) {
#ifdef NDEBUG
  // Release builds print each distinct message once and carry on. The lock covers both the set and
  // the output, since any thread may fail an assertion.
  static std::mutex mutex;
  static std::set<std::string> written;
  std::lock_guard lock(mutex);
  if (written.emplace(message).second) std::fprintf(stderr, "gui: %.*s\n", static_cast<int>(message.size()), message.data());
#else
  // The explicit precision is needed because a string_view need not end in a null character.
  std::fprintf(stderr, "gui: %.*s (%s:%d)\n", static_cast<int>(message.size()), message.data(), file, line);
  std::abort();
#endif
  (void)file;
  (void)line;
}
}  // namespace detail

// ---- AppState ----------------------------------------------------------------------------------------

AppState::AppState(std::unique_ptr<Platform> platform, AppOptions options)
    : options_(std::move(options)), platform_(std::move(platform)), foreground_(*this),
      background_(std::make_unique<BackgroundExecutor>(std::weak_ptr<AppState>())),
      text_system_(std::make_unique<TextSystem>()) {}

AppState::~AppState() = default;

// The order matters: refuse new work, join the workers, drop queued callbacks, then destroy tasks,
// windows and entities. A second call returns at once.
void AppState::shut_down() {
  if (shutting_down_) return;
  shutting_down_ = true;
  background_->set_state({});
  // Joining the pool drops the jobs still queued; no continuation can be posted any more.
  background_.reset();
  // The callbacks are swapped out and destroyed without the lock, because destroying what they
  // captured can run arbitrary code.
  std::deque<std::move_only_function<void(App&)>> unrun;
  {
    std::lock_guard lock(ui_mutex_);
    unrun.swap(ui_queue_);
  }
  unrun.clear();
  destroy_detached_tasks();
  windows_.clear();
  drag_.reset();
  // Releasing entities may queue more effects; none may run against a dying state.
  effects_.clear();
  timers_.clear();
  timer_index_.clear();
  listeners_.clear();
  entities_.clear();
  globals_.clear();
}

// Keyed by the raw pointer for lookup; the stored shared pointer keeps the control block alive
// until `forget_detached`.
void AppState::keep_detached(const std::shared_ptr<detail::TaskControl>& control) {
  detached_tasks_.emplace(control.get(), control);
}

void AppState::forget_detached(const detail::TaskControl* control) { detached_tasks_.erase(control); }

void AppState::destroy_detached_tasks() {
  // Pending detached tasks are destroyed, never resumed: their awaiters' results can no longer arrive.
  auto pending = std::exchange(detached_tasks_, {});
  for (auto& [raw, control] : pending) {
    if (!control->alive) continue;
    if (control->running) {
      control->cancel_requested = true;   // shutting down from inside this task: destroyed when it suspends
      continue;
    }
    // Marked dead before the frame goes, so a resume still held elsewhere returns early in
    // `resume_task`.
    control->alive = false;
    control->root.destroy();
  }
}

// With no scope open the effect runs before this returns; inside a scope it waits for the
// outermost `end_scope`.
void AppState::push_effect(std::move_only_function<void(App&)> effect) {
  if (shutting_down_) return;   // releases while tearing down run no hooks against a dying state
  effects_.push_back(std::move(effect));
  if (scope_depth_ == 0) flush_effects();
}

void AppState::end_scope() {
  if (--scope_depth_ == 0) flush_effects();
}

void AppState::flush_effects() {
  // A nested call leaves the work to the loop already running, which also picks up effects added
  // meanwhile. Effects therefore never run inside one another: if A pushes B, B starts after A has
  // returned.
  if (flushing_) return;
  flushing_ = true;
  App app(*this);
  while (!effects_.empty()) {
    // Taken out of the queue before it runs, since the effect may push to that same queue.
    auto effect = std::move(effects_.front());
    effects_.pop_front();
    // Raised directly, so effects pushed during the call queue up without a flush attempt when the
    // depth drops again.
    ++scope_depth_;
    effect(app);
    --scope_depth_;
  }
  flushing_ = false;
}

// Other threads add work here: the queue is guarded by its own mutex, and the platform is woken
// after the lock is released.
void AppState::post(std::move_only_function<void(App&)> f) {
  if (shutting_down_) return;
  {
    std::lock_guard lock(ui_mutex_);
    ui_queue_.push_back(std::move(f));
  }
  platform_->wake();
}

bool AppState::drain_ui_queue() {
  std::deque<std::move_only_function<void(App&)>> batch;
  {
    std::lock_guard lock(ui_mutex_);
    // Taking the whole batch lets callbacks run without the lock. Anything they post waits for the
    // next drain.
    batch.swap(ui_queue_);
  }
  App app(*this);
  for (auto& f : batch) {
    // One scope per callback, so the effects of one are flushed before the next starts, unless an
    // outer scope is open.
    App::ScopeGuard scope(app);
    f(app);
  }
  return !batch.empty();
}

// `timers_` is ordered by deadline, while `timer_index_` finds a timer's place by id. Every change
// must update both and then rearm the platform.
std::uint64_t AppState::add_timer(Instant deadline, std::move_only_function<void(App&)> f) {
  const std::uint64_t id = next_timer_id_++;
  auto it = timers_.emplace(deadline, Timer{id, std::move(f)});
  timer_index_.emplace(id, it);
  rearm();
  return id;
}

// An id that has fired or was already cancelled is no longer in the index, and the call does
// nothing.
void AppState::cancel_timer(std::uint64_t id) {
  auto found = timer_index_.find(id);
  if (found == timer_index_.end()) return;
  timers_.erase(found->second);
  timer_index_.erase(found);
  rearm();
}

bool AppState::fire_due_timers() {
  bool fired = false;
  App app(*this);
  // The clock is read again on every pass, so a timer added by a callback and already due fires in
  // this same loop.
  while (!timers_.empty() && timers_.begin()->first <= platform_->now()) {
    // The timer leaves both containers before its callback runs, so the callback may add timers or
    // cancel its own id without harm to the loop.
    auto f = std::move(timers_.begin()->second.f);
    timer_index_.erase(timers_.begin()->second.id);
    timers_.erase(timers_.begin());
    App::ScopeGuard scope(app);
    f(app);
    fired = true;
  }
  rearm();
  return fired;
}

std::optional<Instant> AppState::next_deadline() const {
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first;
}

// Passes on the earliest deadline, or none when no timers are left.
void AppState::rearm() { platform_->arm_timer(next_deadline()); }

void AppState::release_entity(EntityId id) {
  // Queued as an effect so that the value survives until the code that dropped the last handle has
  // finished its scope.
  push_effect([id](App& app) {
    AppState& state = app.state();
    auto found = state.entities_.find(id);
    if (found == state.entities_.end()) return;
    // The hooks are moved out, and the slot is looked up again before each one, because a hook can
    // change the entity map.
    auto hooks = std::move(found->second.release_hooks);
    for (auto& hook : hooks) {
      auto slot = state.entities_.find(id);
      if (slot == state.entities_.end() || !slot->second.box) break;
      hook(slot->second.box->get(), app);
    }
    // Destroy the value outside the map: its destructor may drop other entities.
    auto box = std::move(state.entities_[id].box);
    state.entities_.erase(id);
    // Listeners attached to this entity go with it, along with their index rows; their
    // Subscriptions then cancel an id that no longer exists.
    auto range = state.observers_by_entity_.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) state.listeners_.erase(it->second);
    state.observers_by_entity_.erase(id);
    auto subs = state.subscribers_by_entity_.equal_range(id);
    for (auto it = subs.first; it != subs.second; ++it) state.listeners_.erase(it->second);
    state.subscribers_by_entity_.erase(id);
    box.reset();
  });
}

void AppState::entity_notified(EntityId id) {
  for (auto& window : windows_) window->entity_changed(id);
}

// Reads made while a window is drawing are noted there, which ties the window to the entities it
// used.
void AppState::record_access(EntityId id) {
  if (drawing_window_) drawing_window_->record_entity_use(id);
}

// Runs when the last handle is gone. If the app went first there is nothing left to release.
detail::EntityToken::~EntityToken() {
  if (auto state = app.lock()) state->release_entity(id);
}

// ---- Subscription ------------------------------------------------------------------------------------

void Subscription::cancel() {
  // Zero marks an empty or already cancelled subscription, so cancelling twice does nothing.
  if (id_ == 0) return;
  // Only the listener itself is erased. Its row in the by-entity index stays until the entity is
  // released, and `run_listeners` skips ids it cannot find.
  if (auto state = app_.lock()) state->listeners_.erase(id_);
  id_ = 0;
}

// ---- App ---------------------------------------------------------------------------------------------

App::ScopeGuard::ScopeGuard(App& app) : state(&app.state()) { state->begin_scope(); }
// Closing the outermost scope flushes the queued effects, so arbitrary callbacks can run in this
// destructor.
App::ScopeGuard::~ScopeGuard() { state->end_scope(); }

void App::defer(std::move_only_function<void(App&)> f) { state_->push_effect(std::move(f)); }
Instant App::now() const { return state_->platform().now(); }
ForegroundExecutor& App::foreground() { return state_->foreground(); }
BackgroundExecutor& App::background() { return state_->background(); }
Dispatcher App::dispatcher() const { return Dispatcher(state_->weak_from_this()); }
std::weak_ptr<AppState> App::weak_state() const { return state_->weak_from_this(); }
TextSystem& App::text_system() const { return state_->text_system(); }
AssetSource* App::assets() const { return state_->options_.assets.get(); }

FocusHandle App::focus_handle() { return FocusHandle(state_->next_focus_id_++); }

EntityId App::reserve_entity_id() { return state_->next_entity_id_++; }

void App::insert_entity(EntityId id, std::unique_ptr<detail::EntityBoxBase> box,
                        std::weak_ptr<detail::EntityToken> token, std::type_index type) {
  auto& slot = state_->entities_[id];
  // A null box leaves the slot's value as it is, so an id can have its token and type registered
  // before the value exists.
  if (box) slot.box = std::move(box);
  slot.token = std::move(token);
  slot.type = type;
}

detail::EntityBoxBase* App::entity_box(EntityId id, bool for_update) const {
  auto found = state_->entities_.find(id);
  GUI_ASSERT(found != state_->entities_.end() && found->second.box, "entity used after its release");
  // An update marks the slot as leased; asking for a second mutable access to the same entity
  // meanwhile is an error.
  if (for_update) GUI_ASSERT(!found->second.leased, "entity updated inside its own update");
  state_->record_access(id);
  return found->second.box.get();
}

std::shared_ptr<detail::EntityToken> App::entity_token(EntityId id) const {
  auto found = state_->entities_.find(id);
  if (found == state_->entities_.end()) return nullptr;
  // Null once the last handle is gone, even while the slot still waits for its release effect.
  return found->second.token.lock();
}

void App::lease(EntityId id) { state_->entities_[id].leased = true; }
void App::unlease(EntityId id) {
  // Looked up rather than indexed: the entity may have gone in the meantime, and operator[] would
  // create an empty slot for it.
  auto found = state_->entities_.find(id);
  if (found != state_->entities_.end()) found->second.leased = false;
}

namespace {
// Runs the callback in `slot` of each listener of `entity` in `index` that `accepts` takes, in the
// order they were added; one whose callback returns false is dropped. The callback is moved out
// while it runs, so it may add or drop listeners.
template <class F, class Accepts, class Call>
void run_listeners(AppState& state, const std::unordered_multimap<EntityId, std::uint64_t>& index, EntityId entity,
                   F AppState::Listener::*slot, Accepts accepts, Call call) {
  // The ids are copied first because callbacks may change the index. Sorting by id restores the
  // order in which the listeners were added, which an unordered map does not keep.
  std::vector<std::uint64_t> ids;
  auto range = index.equal_range(entity);
  for (auto it = range.first; it != range.second; ++it) ids.push_back(it->second);
  std::sort(ids.begin(), ids.end());
  for (std::uint64_t listener_id : ids) {
    auto found = state.listeners_.find(listener_id);
    // A listener cancelled by an earlier callback in this round is skipped.
    if (found == state.listeners_.end() || !accepts(found->second)) continue;
    auto f = std::move(found->second.*slot);
    const bool keep = call(f);
    // Searched again because the callback may have cancelled its own listener or added others,
    // which can invalidate the iterator.
    found = state.listeners_.find(listener_id);
    if (found == state.listeners_.end()) continue;
    if (keep) {
      found->second.*slot = std::move(f);
    } else {
      state.listeners_.erase(found);
    }
  }
}
}  // namespace

// Windows are told first, then observers. Notifications are not merged: two calls run the
// observers twice.
void App::notify_entity(EntityId id) {
  state_->push_effect([id](App& app) {
    AppState& state = app.state();
    state.entity_notified(id);
    run_listeners(
        state, state.observers_by_entity_, id, &AppState::Listener::observer, [](const AppState::Listener&) { return true; },
        [&](auto& f) { return f(app); });
  });
}

// The shared pointer keeps the event alive until its effect has run. Subscribers get a raw pointer
// and must not hold it past the call.
void App::emit_event(EntityId id, std::type_index type, std::shared_ptr<const void> event) {
  state_->push_effect([id, type, event = std::move(event)](App& app) {
    AppState& state = app.state();
    run_listeners(
        state, state.subscribers_by_entity_, id, &AppState::Listener::subscriber,
        [&](const AppState::Listener& listener) { return listener.type == type; },
        [&](auto& f) { return f(event.get(), app); });
  });
}

Subscription App::add_observer(EntityId target, std::move_only_function<bool(App&)> f) {
  AppState::Listener listener;
  listener.kind = AppState::SubscriptionKind::Observer;
  listener.entity = target;
  listener.observer = std::move(f);
  // Stored first because the index row needs the id this returns.
  const std::uint64_t id = state_->add_listener(std::move(listener));
  state_->observers_by_entity_.emplace(target, id);
  return Subscription(weak_state(), id);
}

Subscription App::add_subscriber(EntityId emitter, std::type_index type,
                                 std::move_only_function<bool(const void*, App&)> f) {
  AppState::Listener listener;
  listener.kind = AppState::SubscriptionKind::Subscriber;
  listener.entity = emitter;
  listener.type = type;
  listener.subscriber = std::move(f);
  const std::uint64_t id = state_->add_listener(std::move(listener));
  state_->subscribers_by_entity_.emplace(emitter, id);
  return Subscription(weak_state(), id);
}

// Hooks run in the order they were added, while the entity's value still exists.
void App::add_release_hook(EntityId id, std::move_only_function<void(void*, App&)> f) {
  state_->entities_[id].release_hooks.push_back(std::move(f));
}

detail::GlobalBoxBase* App::find_global(std::type_index type) const {
  auto found = state_->globals_.find(type);
  return found == state_->globals_.end() ? nullptr : found->second.get();
}

// Replacing a global destroys its previous box, so pointers obtained earlier for that type become
// invalid.
detail::GlobalBoxBase* App::insert_global(std::type_index type, std::unique_ptr<detail::GlobalBoxBase> box) {
  auto* raw = box.get();
  state_->globals_[type] = std::move(box);
  return raw;
}

// Every window is refreshed, as reads of globals are not tracked here. Unlike entity observers,
// these callbacks return nothing and stay until their subscription is cancelled.
void App::global_changed(std::type_index type) {
  state_->push_effect([type](App& app) {
    AppState& state = app.state();
    for (auto& window : state.windows_) window->refresh();
    std::vector<std::uint64_t> ids;
    for (auto& [id, listener] : state.listeners_) {
      if (listener.kind == AppState::SubscriptionKind::GlobalObserver && listener.type == type) ids.push_back(id);
    }
    for (std::uint64_t id : ids) {
      auto found = state.listeners_.find(id);
      if (found == state.listeners_.end()) continue;
      auto f = std::move(found->second.global);
      f(app);
      found = state.listeners_.find(id);
      if (found != state.listeners_.end()) found->second.global = std::move(f);
    }
  });
}

Subscription App::add_global_observer(std::type_index type, std::move_only_function<void(App&)> f) {
  AppState::Listener listener;
  listener.kind = AppState::SubscriptionKind::GlobalObserver;
  listener.type = type;
  listener.global = std::move(f);
  return Subscription(weak_state(), state_->add_listener(std::move(listener)));
}

void App::bind_keys(std::vector<KeyBinding> bindings) { state_->keymap_.add(std::move(bindings)); }
std::span<const KeyBinding> App::key_bindings() const { return state_->keymap_.bindings(); }
void App::clear_key_bindings() { state_->keymap_.clear(); }
// Separate from `bind_keys`, so several changes to the keymap can be followed by a single refresh.
void App::notify_keymap_changed() {
  state_->push_effect([](App& app) {
    for (auto& window : app.state().windows_) window->refresh();
  });
}
Keymap& App::keymap() { return state_->keymap_; }

void App::on_action_erased(std::type_index type, std::move_only_function<void(const Action&, App&)> f) {
  state_->action_handlers_[type].push_back(std::move(f));
}

// Shares the listener table with the other kinds, so its Subscription cancels it in the same way;
// it needs no index because it belongs to no entity.
Subscription App::intercept_keystrokes(std::move_only_function<bool(const Keystroke&, Window&, App&)> f) {
  AppState::Listener listener;
  listener.kind = AppState::SubscriptionKind::Interceptor;
  listener.interceptor = std::move(f);
  return Subscription(weak_state(), state_->add_listener(std::move(listener)));
}

std::vector<Window*> App::windows() const {
  std::vector<Window*> out;
  for (auto& window : state_->windows_) out.push_back(window.get());
  return out;
}

void App::quit() {
  if (state_->quitting_) return;
  // Set before the hooks run, so a hook that calls `quit` again returns at once. The platform is
  // told last.
  state_->quitting_ = true;
  auto hooks = std::move(state_->quit_hooks_);
  for (auto& hook : hooks) hook(*this);
  state_->platform().quit();
}
void App::on_quit(std::move_only_function<void(App&)> f) { state_->quit_hooks_.push_back(std::move(f)); }
std::string App::compositor_name() const { return state_->platform().compositor_name(); }
std::vector<Display> App::displays() const { return state_->platform().displays(); }
std::optional<Display> App::primary_display() const { return state_->platform().primary_display(); }

Bounds App::centered_bounds(Size size) const {
  auto display = primary_display();
  if (!display) return {{0, 0}, size};
  const Bounds& area = display->visible_bounds;
  // A window larger than the display is cut down to it. On a visible area of 1920 by 1080 at 0, 0,
  // a size of 800 by 600 is placed at 560, 240.
  const Size fitted{std::min(size.width, area.size.width), std::min(size.height, area.size.height)};
  return {{area.left() + (area.size.width - fitted.width) / 2, area.top() + (area.size.height - fitted.height) / 2},
          fitted};
}

void App::activate(bool ignoring_other_apps) { state_->platform().activate(ignoring_other_apps); }
void App::set_reduce_motion(bool on) { state_->reduce_motion_ = on; }
bool App::reduce_motion() const { return state_->reduce_motion_; }
namespace {
// The platform's answer, once it comes; none when the prompt went away without one.
template <class R>
Task<R> await_answer(Receiver<R> rx) {
  std::optional<R> answer = co_await rx.recv();
  if (!answer) co_return R(std::unexpected(Error(Error::Kind::Prompt, "the path prompt closed without an answer")));
  co_return std::move(*answer);
}
}  // namespace

Task<PathsResult> App::prompt_for_paths(PathPromptOptions options) {
  // Room for one answer is enough. The callback owns the sender, so destroying it unanswered
  // closes the channel and ends the wait in `await_answer` with an error.
  auto [tx, rx] = async_channel<PathsResult>(1);
  state_->platform().prompt_for_paths(options, [tx = std::move(tx)](PathsResult r) mutable { tx.try_send(std::move(r)); });
  return await_answer<PathsResult>(std::move(rx));
}

Task<NewPathResult> App::prompt_for_new_path(std::filesystem::path folder, std::string suggested_name) {
  auto [tx, rx] = async_channel<NewPathResult>(1);
  state_->platform().prompt_for_new_path(folder, suggested_name,
                                         [tx = std::move(tx)](NewPathResult r) mutable { tx.try_send(std::move(r)); });
  return await_answer<NewPathResult>(std::move(rx));
}

void App::open_url(const std::string& url) { state_->platform().open_url(url); }
void App::open_with_system(const std::filesystem::path& path) { state_->platform().open_with_system(path); }
void App::reveal_path(const std::filesystem::path& path) { state_->platform().reveal_path(path); }
void App::hide() { state_->platform().hide(); }
Window* App::window(std::uint64_t id) const {
  for (auto& w : state_->windows_) {
    if (w->id() == id) return w.get();
  }
  return nullptr;
}

bool App::has_active_drag() const { return state_->drag_.has_value(); }
// Null unless a drag is active and its value has exactly this type; the pointer is good only while
// the drag lasts.
const void* App::active_drag_value(std::type_index type) const {
  if (!state_->drag_ || state_->drag_->type != type) return nullptr;
  return state_->drag_->value.get();
}
void App::write_to_clipboard(const ClipboardItem& item) { state_->platform().write_to_clipboard(item); }
std::optional<ClipboardItem> App::read_from_clipboard() { return state_->platform().read_from_clipboard(); }

namespace {
// Returns a copy of the first entry of the wanted type, so later entries of that type are ignored.
template <class T>
std::optional<T> first_of(const std::vector<ClipboardEntry>& entries) {
  for (const auto& e : entries) {
    if (auto* v = std::get_if<T>(&e)) return *v;
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::string> ClipboardItem::text() const { return first_of<std::string>(entries); }
std::optional<ClipboardImage> ClipboardItem::image() const { return first_of<ClipboardImage>(entries); }
std::optional<std::vector<std::filesystem::path>> ClipboardItem::paths() const {
  return first_of<std::vector<std::filesystem::path>>(entries);
}

BackgroundExecutor& AsyncApp::background() const {
  auto state = state_.lock();
  GUI_ASSERT(state != nullptr, "background executor used after the app is gone");
  return state->background();
}

// ---- executors ---------------------------------------------------------------------------------------

namespace detail {
void resume_task(const std::shared_ptr<TaskControl>& control, std::coroutine_handle<> handle) {
  // A dead control means the frame is already destroyed, so the handle must not be touched.
  if (!control || !control->alive) return;
  control->running = true;
  handle.resume();
  control->running = false;
  // A frame cannot be destroyed while it runs, so a cancel requested meanwhile is carried out
  // here. A finished task is destroyed only if detached; otherwise its owner may still want the
  // result.
  if (control->cancel_requested || (control->detached && control->root.done())) {
    control->alive = false;
    if (control->detached) {
      if (auto state = control->app.lock()) state->forget_detached(control.get());
    }
    control->root.destroy();
  }
}

void keep_detached(const std::shared_ptr<TaskControl>& control) {
  auto state = control->app.lock();
  // During shutdown nothing would resume the task, so it is destroyed below, or as soon as it
  // suspends if it is running now.
  if (state && !state->shutting_down_) {
    state->keep_detached(control);
    return;
  }
  // No app will ever resume it.
  if (control->running) {
    control->cancel_requested = true;
    return;
  }
  control->alive = false;
  control->root.destroy();
}

void detach_task(PromiseBase& promise, std::coroutine_handle<> handle, bool root) {
  if (!root && !promise.control_) {
    // Never awaited: a background task runs on its own; anything else has nothing to run it.
    auto state = promise.home_.lock();
    // Finished, or left without an app to run it: the frame is destroyed here, since nobody else
    // owns it.
    if (handle.done() || !state || state->shutting_down_) {
      handle.destroy();
      return;
    }
    // Gives the task a control block of its own, registers it as detached, and resumes it from the
    // UI queue. From then on `resume_task` destroys the frame once it is done.
    auto control = std::make_shared<TaskControl>();
    control->root = handle;
    control->detached = true;
    control->app = state;
    promise.control_ = control;
    state->keep_detached(control);
    state->post([control = std::move(control), handle](App&) { resume_task(control, handle); });
    return;
  }
  auto control = promise.control_;
  if (!control || !root) return;   // a child being awaited belongs to its parent
  control->detached = true;
  // Nothing is left to resume, so the frame goes now; a task still running or suspended is kept
  // until it finishes.
  if (handle.done() && !control->running) {
    control->alive = false;
    handle.destroy();
  } else {
    keep_detached(control);
  }
}
}  // namespace detail

void Dispatcher::post(std::move_only_function<void(App&)> f) const {
  // The dispatcher does not keep the app alive; once the app is gone the callback is dropped.
  if (auto state = state_.lock()) state->post(std::move(f));
}

void ForegroundExecutor::post(std::move_only_function<void(App&)> f) { state_->post(std::move(f)); }

void ForegroundExecutor::schedule(std::shared_ptr<detail::TaskControl> control, std::coroutine_handle<> handle) {
  // Set before posting, because `resume_task` reaches the app through the control block to forget
  // a detached task.
  control->app = state_->weak_from_this();
  state_->post([control = std::move(control), handle](App&) { detail::resume_task(control, handle); });
}

BackgroundExecutor::BackgroundExecutor(std::weak_ptr<AppState> state, std::size_t threads) : state_(std::move(state)) {
  // Zero threads means choose: 8 cores give 7 workers, leaving one free, while 1, 2 or an unknown
  // number of cores give 2.
  if (threads == 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = std::max<std::size_t>(2, cores > 1 ? cores - 1 : 1);
  }
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { worker(); });
}

BackgroundExecutor::~BackgroundExecutor() {
  {
    // The flag changes under the mutex, so a worker about to wait cannot miss the wake-up. Jobs
    // already running are finished; queued ones are dropped.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void BackgroundExecutor::submit(Job job, Priority priority) {
  {
    std::lock_guard lock(mutex_);
    (priority == Priority::High ? high_queue_ : default_queue_).push_back(std::move(job));
  }
  wake_.notify_one();
}

void BackgroundExecutor::worker() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !high_queue_.empty() || !default_queue_.empty(); });
      // Tested before the queues, so a stopping pool does not work through what is left in them.
      if (stopping_) return;
      // Default jobs start only when no high-priority one is queued; within a queue the oldest
      // goes first.
      auto& queue = !high_queue_.empty() ? high_queue_ : default_queue_;
      job = std::move(queue.front());
      queue.pop_front();
      // Counted under the same lock as the pop, so `wait_idle` cannot see empty queues while this
      // job is still to run.
      ++running_;
    }
    // A job whose task was dropped before it started is skipped.
    if (!job.dropped || !job.dropped->load()) job.run();
    // Releases what the job captured before it stops counting as running, so an idle pool no
    // longer holds it.
    job.run = nullptr;
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

// Must not be called from a job: that job counts as running, so the wait would not end.
void BackgroundExecutor::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return running_ == 0 && high_queue_.empty() && default_queue_.empty(); });
}

bool BackgroundExecutor::is_idle() {
  // Describes this moment only; another thread may submit a job right after.
  std::lock_guard lock(mutex_);
  return running_ == 0 && high_queue_.empty() && default_queue_.empty();
}

TimerAwaiter::~TimerAwaiter() {
  // Zero means the timer was not armed. If it has already fired, `cancel_timer` finds no entry and
  // does nothing.
  if (timer_ == 0) return;
  if (auto state = state_.lock()) state->cancel_timer(timer_);
}

void TimerAwaiter::arm(std::shared_ptr<detail::TaskControl> control, std::coroutine_handle<> h) {
  auto state = state_.lock();
  if (!state) return;   // the app is gone: the task stays suspended until dropped
  // Uses the same platform clock that `fire_due_timers` compares against.
  timer_ = state->add_timer(state->platform().now() + wait_,
                            [control = std::move(control), h](App&) { detail::resume_task(control, h); });
}

// ---- actions -----------------------------------------------------------------------------------------

ActionRegistry& ActionRegistry::global() {
  // Built on first use, so static initialisers in other files can register actions whatever order
  // they run in.
  static ActionRegistry registry;
  return registry;
}

void ActionRegistry::add_one(std::string name, std::string documentation, Build build) {
  // Registering a name again replaces the earlier entry.
  entries_[name] = Entry{name, std::move(documentation), build};
}

std::expected<std::unique_ptr<Action>, std::string> ActionRegistry::build(std::string_view name,
                                                                          const nlohmann::json& value) const {
  auto found = entries_.find(name);
  // An unknown name gives an error text rather than a null action; otherwise the result, or the
  // error, comes from the action's own builder.
  if (found == entries_.end()) return std::unexpected("no action is registered as \"" + std::string(name) + "\"");
  return found->second.build(value);
}

bool ActionRegistry::contains(std::string_view name) const { return entries_.find(name) != entries_.end(); }

std::vector<std::string> ActionRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

}  // namespace gui
