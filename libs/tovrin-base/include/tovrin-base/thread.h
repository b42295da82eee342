#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace tovrin_base {

// A thread with a name, owned by one object: the destructor waits for it, so nothing is ever
// detached and a thread never outlives what it works on. The body must end by itself (its owner
// closes the channel it reads, raises its cancellation, …) before the owner goes.
//
// Names begin "tovrin-" by the project's convention. They are diagnostic only: the system shows
// at most 15 bytes of a name on Linux (cut here at a UTF-8 character boundary, so the system
// never shows half a character), the whole name on macOS; `name()` always gives the whole name.
class NamedThread {
 public:
  // Starts `body` on a new thread named `name`. The error is the system's thread-creation
  // error (for instance EAGAIN when it has no threads left).
  template <class Body>
  [[nodiscard]] static std::expected<NamedThread, std::error_code> spawn(std::string name, Body&& body) {
    NamedThread thread;
    thread.name_ = std::move(name);
    try {
      thread.thread_ = std::thread([system_name = system_thread_name(thread.name_),
                                    body = std::forward<Body>(body)]() mutable {
        set_current_thread_name(system_name);
        std::invoke(body);
      });
    } catch (const std::system_error& error) {
      return std::unexpected(error.code());
    }
    return thread;
  }

  NamedThread() = default;                       // no thread; only a value to assign to
  NamedThread(NamedThread&& other) noexcept = default;
  // Waits for this value's own thread before taking the other one.
  NamedThread& operator=(NamedThread&& other) noexcept;
  NamedThread(const NamedThread&) = delete;
  NamedThread& operator=(const NamedThread&) = delete;
  ~NamedThread() { join(); }

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] bool joinable() const { return thread_.joinable(); }
  // Waits for the body to end; nothing when there is no thread or it was joined already. Must
  // not be called from the thread itself.
  void join();

  // The name as the system keeps it: the first 15 bytes on Linux, without a cut character.
  [[nodiscard]] static std::string system_thread_name(std::string_view name);

 private:
  static void set_current_thread_name(const std::string& system_name);

  std::string name_;
  std::thread thread_;
};

}  // namespace tovrin_base
