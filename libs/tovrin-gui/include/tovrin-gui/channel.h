#pragma once

// async_channel<T>(capacity): a bounded queue from any thread to a task on the UI thread.
// Sender<T> is copyable and thread-safe: send blocks while the queue is full and returns false once
// the receiver is gone; the channel closes when the last sender is dropped. Receiver<T> is awaited on
// the UI thread: `co_await rx.recv()` gives the next value, or nullopt once closed and drained;
// try_recv(n) takes up to n queued values without waiting.

#include "tovrin-gui/executor.h"

#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace gui {

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable not_full;
  std::deque<T> items;
  std::size_t capacity = 1;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::shared_ptr<TaskControl> waiting_control;
  std::coroutine_handle<> waiting;

  // Called with the lock released: resumes a waiting receiver on the UI thread.
  static void wake(std::shared_ptr<TaskControl> control, std::coroutine_handle<> handle) {
    if (!control || !handle) return;
    Dispatcher(control->app).post([control, handle](App&) { resume_task(control, handle); });
  }
  std::pair<std::shared_ptr<TaskControl>, std::coroutine_handle<>> take_waiter() {
    return {std::exchange(waiting_control, nullptr), std::exchange(waiting, {})};
  }
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& o) : Sender(o.state_) {}
  Sender(Sender&& o) noexcept : state_(std::move(o.state_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(state_, o.state_);
    return *this;
  }
  ~Sender() {
    if (!state_) return;
    std::pair<std::shared_ptr<detail::TaskControl>, std::coroutine_handle<>> waiter;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) waiter = state_->take_waiter();
    }
    detail::ChannelState<T>::wake(std::move(waiter.first), waiter.second);
  }

  // Blocks while full. False when the receiver is gone (the value is dropped).
  bool send(T value) {
    std::pair<std::shared_ptr<detail::TaskControl>, std::coroutine_handle<>> waiter;
    {
      std::unique_lock lock(state_->mutex);
      state_->not_full.wait(lock, [&] { return !state_->receiver_alive || state_->items.size() < state_->capacity; });
      if (!state_->receiver_alive) return false;
      state_->items.push_back(std::move(value));
      waiter = state_->take_waiter();
    }
    detail::ChannelState<T>::wake(std::move(waiter.first), waiter.second);
    return true;
  }
  // False when full or when the receiver is gone.
  bool try_send(T value) {
    std::pair<std::shared_ptr<detail::TaskControl>, std::coroutine_handle<>> waiter;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive || state_->items.size() >= state_->capacity) return false;
      state_->items.push_back(std::move(value));
      waiter = state_->take_waiter();
    }
    detail::ChannelState<T>::wake(std::move(waiter.first), waiter.second);
    return true;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      state_->items.clear();
      state_->take_waiter();
    }
    state_->not_full.notify_all();
  }

  class RecvAwaiter {
   public:
    explicit RecvAwaiter(detail::ChannelState<T>* state) : state_(state) {}
    RecvAwaiter(RecvAwaiter&& o) noexcept : state_(std::exchange(o.state_, nullptr)), suspended_(o.suspended_) {}
    ~RecvAwaiter() {
      if (state_ && suspended_) {
        std::lock_guard lock(state_->mutex);
        state_->take_waiter();
      }
    }
    bool await_ready() {
      std::lock_guard lock(state_->mutex);
      return !state_->items.empty() || state_->senders == 0;
    }
    template <class P>
    bool await_suspend(std::coroutine_handle<P> h) {
      std::lock_guard lock(state_->mutex);
      if (!state_->items.empty() || state_->senders == 0) return false;
      state_->waiting_control = h.promise().control_;
      state_->waiting = h;
      suspended_ = true;
      return true;
    }
    std::optional<T> await_resume() {
      suspended_ = false;
      std::optional<T> out;
      {
        std::lock_guard lock(state_->mutex);
        if (state_->items.empty()) return std::nullopt;
        out.emplace(std::move(state_->items.front()));
        state_->items.pop_front();
      }
      state_->not_full.notify_one();
      return out;
    }

   private:
    detail::ChannelState<T>* state_;
    bool suspended_ = false;
  };

  RecvAwaiter recv() { return RecvAwaiter(state_.get()); }

  std::vector<T> try_recv(std::size_t max) {
    std::vector<T> out;
    {
      std::lock_guard lock(state_->mutex);
      while (!state_->items.empty() && out.size() < max) {
        out.push_back(std::move(state_->items.front()));
        state_->items.pop_front();
      }
    }
    state_->not_full.notify_all();
    return out;
  }
  bool is_closed() {
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->items.empty();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> async_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity == 0 ? 1 : capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace gui
