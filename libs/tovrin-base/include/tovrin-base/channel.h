#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// Channels carry values between threads, first in first out. A channel has sending handles
// (`Sender`, copyable: every copy is one more sender) and one receiving handle (`Receiver`,
// movable only).
//
//   channel end     the receiver has taken every queued value and either the channel was
//                   closed (by `close()` on any handle) or no sender is left
//   send fails      the channel was closed or its receiver is gone; the value is dropped
//
// An unbounded channel never blocks a sender. A bounded one holds at most `capacity` values:
// `send` waits for room, `try_send` refuses when full. A one-shot channel carries one value.
//
// Values are moved in and out under the channel's lock, which is never held while a caller's
// code runs otherwise. A moved-from handle may only be assigned to or destroyed.

namespace tovrin_base {

enum class ReceiveError : std::uint8_t {
  Empty,                                         // try_receive: nothing queued right now
  Timeout,                                       // receive_for / receive_until: nothing came in time
  Closed,                                        // the channel's end: nothing more will come
};

enum class TrySendError : std::uint8_t {
  Full,                                          // a bounded channel holds `capacity` values
  Closed,                                        // closed, or the receiver is gone
};

namespace detail {

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t capacity) : capacity(capacity) {}

  std::mutex mutex;
  std::condition_variable readable;              // a value came, or the end did
  std::condition_variable writable;              // room came, or sending became pointless
  std::deque<T> queue;
  const std::size_t capacity;                    // 0: unbounded
  std::size_t senders = 1;
  bool receiver_alive = true;
  bool closed = false;

  bool refuses_sends() const { return closed || !receiver_alive; }
  bool is_full() const { return capacity != 0 && queue.size() >= capacity; }
  bool has_ended() const { return closed || senders == 0; }

  void close() {
    {
      const std::lock_guard lock(mutex);
      closed = true;
    }
    readable.notify_all();
    writable.notify_all();
  }
};

}  // namespace detail

template <class T>
class Sender;
template <class T>
class Receiver;

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

template <class T>
[[nodiscard]] Channel<T> unbounded_channel();
template <class T>
[[nodiscard]] Channel<T> bounded_channel(std::size_t capacity);

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      const std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Queues `value`; on a full bounded channel waits for room first. False (the value dropped)
  // when the channel is closed or its receiver is gone, also while waiting.
  [[nodiscard]] bool send(T value) {
    if (!state_) return false;
    {
      std::unique_lock lock(state_->mutex);
      state_->writable.wait(lock, [&] { return state_->refuses_sends() || !state_->is_full(); });
      if (state_->refuses_sends()) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->readable.notify_one();
    return true;
  }

  // Queues `value` only if that needs no wait; the value is dropped on failure.
  [[nodiscard]] std::expected<void, TrySendError> try_send(T value) {
    if (!state_) return std::unexpected(TrySendError::Closed);
    {
      const std::lock_guard lock(state_->mutex);
      if (state_->refuses_sends()) return std::unexpected(TrySendError::Closed);
      if (state_->is_full()) return std::unexpected(TrySendError::Full);
      state_->queue.push_back(std::move(value));
    }
    state_->readable.notify_one();
    return {};
  }

  // Closes the channel for every handle: later sends fail; the receiver still takes what is
  // queued, then sees the end.
  void close() {
    if (state_) state_->close();
  }

 private:
  friend Channel<T> unbounded_channel<T>();
  friend Channel<T> bounded_channel<T>(std::size_t);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  void release() {
    if (!state_) return;
    bool last = false;
    {
      const std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->readable.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;   // null once moved from
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // Waits for the next value; none at the channel's end.
  [[nodiscard]] std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->has_ended(); });
    if (state_->queue.empty()) return std::nullopt;
    return take(lock);
  }

  // The next value if one is queued (`Empty` if not, `Closed` at the end), without waiting.
  [[nodiscard]] std::expected<T, ReceiveError> try_receive() {
    std::unique_lock lock(state_->mutex);
    if (!state_->queue.empty()) return take(lock);
    return std::unexpected(state_->has_ended() ? ReceiveError::Closed : ReceiveError::Empty);
  }

  // Waits at most until `deadline` for the next value (`Timeout`, or `Closed` at the end).
  [[nodiscard]] std::expected<T, ReceiveError> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->readable.wait_until(
        lock, deadline, [&] { return !state_->queue.empty() || state_->has_ended(); });
    if (!state_->queue.empty()) return take(lock);
    return std::unexpected(ready ? ReceiveError::Closed : ReceiveError::Timeout);
  }

  template <class Rep, class Period>
  [[nodiscard]] std::expected<T, ReceiveError> receive_for(std::chrono::duration<Rep, Period> timeout) {
    return receive_until(std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout));
  }

  // Closes the channel for every handle, as Sender::close does.
  void close() {
    if (state_) state_->close();
  }

 private:
  friend Channel<T> unbounded_channel<T>();
  friend Channel<T> bounded_channel<T>(std::size_t);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  T take(std::unique_lock<std::mutex>& lock) {
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    const bool bounded = state_->capacity != 0;
    lock.unlock();
    if (bounded) state_->writable.notify_one();
    return value;
  }

  void release() {
    if (!state_) return;
    {
      const std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
    }
    state_->writable.notify_all();               // blocked senders give up
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;   // null once moved from
};

// A channel whose senders never wait.
template <class T>
Channel<T> unbounded_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>(0);
  return Channel<T>{Sender<T>(state), Receiver<T>(state)};
}

// A channel holding at most `capacity` values (at least 1).
template <class T>
Channel<T> bounded_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity == 0 ? 1 : capacity);
  return Channel<T>{Sender<T>(state), Receiver<T>(state)};
}

// ---- One-shot channels: one value, one sender, one receiver.

namespace detail {

template <class T>
struct OneshotState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool sender_alive = true;
  bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class OneshotSender;
template <class T>
class OneshotReceiver;

template <class T>
struct OneshotChannel {
  OneshotSender<T> sender;
  OneshotReceiver<T> receiver;
};

template <class T>
[[nodiscard]] OneshotChannel<T> oneshot_channel();

template <class T>
class OneshotSender {
 public:
  OneshotSender(OneshotSender&& other) noexcept : state_(std::move(other.state_)) {}
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotSender(const OneshotSender&) = delete;
  OneshotSender& operator=(const OneshotSender&) = delete;
  ~OneshotSender() { release(); }

  // Hands over the value and uses the sender up. False (the value dropped) when the receiver is
  // gone or the sender was used already.
  [[nodiscard]] bool send(T value) {
    if (!state_) return false;
    bool delivered = false;
    {
      const std::lock_guard lock(state_->mutex);
      if (state_->receiver_alive) {
        state_->value.emplace(std::move(value));
        delivered = true;
      }
      state_->sender_alive = false;
    }
    state_->ready.notify_all();
    state_.reset();
    return delivered;
  }

 private:
  friend OneshotChannel<T> oneshot_channel<T>();
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

  void release() {
    if (!state_) return;
    {
      const std::lock_guard lock(state_->mutex);
      state_->sender_alive = false;
    }
    state_->ready.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::OneshotState<T>> state_;   // null once used or moved from
};

template <class T>
class OneshotReceiver {
 public:
  OneshotReceiver(OneshotReceiver&& other) noexcept : state_(std::move(other.state_)) {}
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneshotReceiver(const OneshotReceiver&) = delete;
  OneshotReceiver& operator=(const OneshotReceiver&) = delete;
  ~OneshotReceiver() { release(); }

  // Waits for the value; none when the sender went without sending (or it was taken already).
  [[nodiscard]] std::optional<T> receive() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->value.has_value() || !state_->sender_alive; });
    return take(lock);
  }

  [[nodiscard]] std::expected<T, ReceiveError> try_receive() {
    std::unique_lock lock(state_->mutex);
    if (state_->value) return *take(lock);
    return std::unexpected(state_->sender_alive ? ReceiveError::Empty : ReceiveError::Closed);
  }

  [[nodiscard]] std::expected<T, ReceiveError> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->ready.wait_until(
        lock, deadline, [&] { return state_->value.has_value() || !state_->sender_alive; });
    if (state_->value) return *take(lock);
    return std::unexpected(ready ? ReceiveError::Closed : ReceiveError::Timeout);
  }

  template <class Rep, class Period>
  [[nodiscard]] std::expected<T, ReceiveError> receive_for(std::chrono::duration<Rep, Period> timeout) {
    return receive_until(std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout));
  }

 private:
  friend OneshotChannel<T> oneshot_channel<T>();
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

  std::optional<T> take(std::unique_lock<std::mutex>&) {
    std::optional<T> value = std::move(state_->value);
    state_->value.reset();
    return value;
  }

  void release() {
    if (!state_) return;
    std::optional<T> unwanted;                   // destroyed after the lock is let go
    {
      const std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      unwanted = std::move(state_->value);
      state_->value.reset();
    }
    state_.reset();
  }

  std::shared_ptr<detail::OneshotState<T>> state_;   // null once moved from
};

template <class T>
OneshotChannel<T> oneshot_channel() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return OneshotChannel<T>{OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace tovrin_base
