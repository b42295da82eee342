#pragma once

// Tasks, timers and the executors that run them.
//
// A Task<T> is a C++20 coroutine. Tasks made by spawn start on the next turn of the UI event loop
// (never inline) and are cancelled when their Task is dropped: a suspended coroutine is destroyed
// (its awaiters unregister their timers and drop background results); dropping a task while it runs
// takes effect at its next suspension. detach() lets a task run to its end.
// A Task returned by a plain coroutine function is lazy: it starts when awaited.
// Coroutines take their parameters by value, never capture references, and bind awaited results to
// named locals (GCC 12 mishandles temporaries around co_await).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace gui {

class App;
class AppState;

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = Clock::duration;

enum class Priority : unsigned char { Default, High };

namespace detail {

// Shared by every coroutine of one spawned task (the root and the tasks it awaits).
struct TaskControl {
  bool alive = true;              // false once cancelled or finished and destroyed
  bool running = false;           // a coroutine of this task is executing right now
  bool cancel_requested = false;  // dropped while running: destroy at the next suspension
  bool detached = false;
  std::coroutine_handle<> root;
  std::weak_ptr<AppState> app;   // where wake-ups from other threads are posted
};

// Resumes `handle` if its task is still alive, then applies a cancellation that arrived while it ran.
void resume_task(const std::shared_ptr<TaskControl>& control, std::coroutine_handle<> handle);
// Hands a detached, unfinished root to its app, which destroys it at shutdown if it is still pending.
void keep_detached(const std::shared_ptr<TaskControl>& control);

struct PromiseBase {
  std::shared_ptr<TaskControl> control_;
  std::coroutine_handle<> continuation_;
  std::weak_ptr<AppState> home_;   // set on tasks an executor made: where detach() can run them

  std::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      auto next = h.promise().continuation_;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() noexcept { std::terminate(); }
};

template <class T>
struct Promise;

// Task::detach for the coroutine `handle` whose promise is `promise`.
void detach_task(PromiseBase& promise, std::coroutine_handle<> handle, bool root);

}  // namespace detail

template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})), root_(other.root_) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
      root_ = other.root_;
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  bool is_valid() const { return static_cast<bool>(handle_); }
  bool is_ready() const { return handle_ && handle_.done(); }

  // Lets a spawned task run to its end; it frees itself when done, or at app shutdown if still pending.
  // A background task that was never awaited is started on its own; any other never-awaited lazy task
  // has nothing to run it and is dropped.
  void detach() {
    if (!handle_) return;
    auto& promise = handle_.promise();
    detail::detach_task(promise, std::exchange(handle_, {}), root_);
  }

  // Awaiting a lazy task starts it and resumes the awaiter when it finishes.
  bool await_ready() const noexcept { return handle_.done(); }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
    handle_.promise().control_ = parent.promise().control_;
    handle_.promise().continuation_ = parent;
    return handle_;
  }
  T await_resume() {
    if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().value_);
  }

  // The result of a finished task.
  T take() {
    if constexpr (!std::is_void_v<T>) return std::move(*handle_.promise().value_);
  }

  // For executors: makes this task a root with its own control and returns it.
  std::shared_ptr<detail::TaskControl> make_root() {
    auto control = std::make_shared<detail::TaskControl>();
    control->root = handle_;
    handle_.promise().control_ = control;
    root_ = true;
    return control;
  }
  std::coroutine_handle<> handle() const { return handle_; }
  // For executors: lets detach() start this task if it is never awaited.
  void set_home(std::weak_ptr<AppState> app) { handle_.promise().home_ = std::move(app); }

 private:
  void reset() {
    if (!handle_) return;
    if (root_) {
      auto control = handle_.promise().control_;
      if (control && control->running) {
        control->cancel_requested = true;
        handle_ = {};
        return;
      }
      if (control) control->alive = false;
    }
    handle_.destroy();
    handle_ = {};
  }

  Handle handle_;
  bool root_ = false;
};

namespace detail {

template <class T>
struct Promise : PromiseBase {
  std::optional<T> value_ = std::nullopt;
  Task<T> get_return_object() { return Task<T>(std::coroutine_handle<Promise>::from_promise(*this)); }
  template <class U>
  void return_value(U&& v) {
    value_.emplace(std::forward<U>(v));
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() { return Task<void>(std::coroutine_handle<Promise>::from_promise(*this)); }
  void return_void() {}
};

template <class F, class... Args>
using TaskResultOf = decltype(std::declval<std::invoke_result_t<F, Args...>>().await_resume());

// Keeps the callable alive in the outer frame for as long as the coroutine it made runs.
template <class R, class F, class... Args>
Task<R> keep_callable(F f, Args... args) {
  auto inner = f(std::move(args)...);
  if constexpr (std::is_void_v<R>) {
    co_await inner;
  } else {
    R result = co_await inner;
    co_return result;
  }
}

}  // namespace detail

// Thread-safe: runs f(App&) on the UI thread inside an update scope. Does nothing once the app is gone.
class Dispatcher {
 public:
  Dispatcher() = default;
  explicit Dispatcher(std::weak_ptr<AppState> state) : state_(std::move(state)) {}
  void post(std::move_only_function<void(App&)> f) const;

 private:
  std::weak_ptr<AppState> state_;
};

// The UI thread's queue.
class ForegroundExecutor {
 public:
  explicit ForegroundExecutor(AppState& state) : state_(&state) {}
  // Runs f on the next turn of the event loop.
  void post(std::move_only_function<void(App&)> f);
  // Starts a root task on the next turn: f() -> Task<R>.
  template <class F>
  auto spawn(F f) -> Task<detail::TaskResultOf<F>> {
    using R = detail::TaskResultOf<F>;
    Task<R> task = detail::keep_callable<R>(std::move(f));
    schedule(task.make_root(), task.handle());
    return task;
  }
  void schedule(std::shared_ptr<detail::TaskControl> control, std::coroutine_handle<> handle);

 private:
  AppState* state_;
};

// A pool of threads (cores - 1, at least 2) with a Default and a High queue. Closures are blocking work
// that never sees App; their results come back to the UI thread.
class BackgroundExecutor {
 public:
  struct Job {
    std::shared_ptr<std::atomic<bool>> dropped;
    std::move_only_function<void()> run;
  };

  BackgroundExecutor(std::weak_ptr<AppState> state, std::size_t threads = 0);
  ~BackgroundExecutor();
  BackgroundExecutor(const BackgroundExecutor&) = delete;
  BackgroundExecutor& operator=(const BackgroundExecutor&) = delete;

  void submit(Job job, Priority priority);
  // Blocks until every queued and running job has finished (tests).
  void wait_idle();
  bool is_idle();
  void set_state(std::weak_ptr<AppState> state) { state_ = std::move(state); }

  template <class F>
  auto spawn(F f, Priority priority = Priority::Default) -> Task<std::invoke_result_t<F>>;

 private:
  void worker();
  std::weak_ptr<AppState> state_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> default_queue_, high_queue_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;

  template <class R>
  friend struct BackgroundAwaiter;
  Dispatcher dispatcher() const { return Dispatcher(state_); }
};

namespace detail {

template <class R>
struct BackgroundResult {
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
};

}  // namespace detail

template <class R>
struct BackgroundAwaiter {
  BackgroundExecutor* executor;
  std::move_only_function<R()> work;
  Priority priority;
  std::shared_ptr<detail::BackgroundResult<R>> result = std::make_shared<detail::BackgroundResult<R>>();
  std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);

  BackgroundAwaiter(BackgroundExecutor* e, std::move_only_function<R()> w, Priority p)
      : executor(e), work(std::move(w)), priority(p) {}
  BackgroundAwaiter(BackgroundAwaiter&&) = default;
  ~BackgroundAwaiter() {
    if (dropped) dropped->store(true);
  }

  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto control = h.promise().control_;
    Dispatcher back = executor->dispatcher();
    executor->submit(
        {dropped,
         [work = std::move(work), result = result, dropped = dropped, back, control, h]() mutable {
           if constexpr (std::is_void_v<R>) {
             work();
             result->value = true;
           } else {
             result->value.emplace(work());
           }
           back.post([control, h, dropped](App&) {
             if (!dropped->load()) resume_task(control, h);
           });
         }},
        priority);
  }
  R await_resume() {
    if constexpr (!std::is_void_v<R>) return std::move(*result->value);
  }
};

namespace detail {

template <class R, class F>
Task<R> run_in_background(BackgroundExecutor* executor, F f, Priority priority) {
  BackgroundAwaiter<R> awaiter(executor, std::move(f), priority);
  if constexpr (std::is_void_v<R>) {
    co_await awaiter;
  } else {
    R value = co_await awaiter;
    co_return value;
  }
}

}  // namespace detail

template <class F>
auto BackgroundExecutor::spawn(F f, Priority priority) -> Task<std::invoke_result_t<F>> {
  auto task = detail::run_in_background<std::invoke_result_t<F>>(this, std::move(f), priority);
  task.set_home(state_);
  return task;
}

// Awaitable that resumes after a duration of App::now(). Destroying it unregisters the timer.
class TimerAwaiter {
 public:
  TimerAwaiter(std::weak_ptr<AppState> state, Duration wait) : state_(std::move(state)), wait_(wait) {}
  TimerAwaiter(TimerAwaiter&& other) noexcept
      : state_(std::move(other.state_)), wait_(other.wait_), timer_(std::exchange(other.timer_, 0)) {}
  ~TimerAwaiter();
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    arm(h.promise().control_, h);
  }
  void await_resume() noexcept { timer_ = 0; }

 private:
  void arm(std::shared_ptr<detail::TaskControl> control, std::coroutine_handle<> h);
  std::weak_ptr<AppState> state_;
  Duration wait_;
  std::uint64_t timer_ = 0;
};

}  // namespace gui
