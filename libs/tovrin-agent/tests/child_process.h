#pragma once

// A forked child for the store's cross-process tests. The child runs a function and ends with
// _exit, never returning into the test framework; it talks to the parent over a pipe.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>

namespace tovrin_agent::store::testing {

class Child {
 public:
  // `body` gets the write end of the report pipe and the read end of the command pipe.
  explicit Child(const std::function<int(int report, int command)>& body) {
    int report[2];
    int command[2];
    if (::pipe(report) != 0 || ::pipe(command) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(report[0]);
      ::close(command[1]);
      ::_exit(body(report[1], command[0]));
    }
    ::close(report[1]);
    ::close(command[0]);
    report_ = report[0];
    command_ = command[1];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !waited_) kill();
    if (report_ >= 0) ::close(report_);
    if (command_ >= 0) ::close(command_);
  }

  bool started() const { return pid_ > 0; }

  // The next number the child reported, or none once it has closed its end (or died).
  std::optional<std::int64_t> next_report() {
    std::int64_t value = 0;
    auto* bytes = reinterpret_cast<char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
      const ssize_t count = ::read(report_, bytes + got, sizeof value - got);
      if (count > 0) {
        got += static_cast<std::size_t>(count);
      } else if (count < 0 && errno == EINTR) {
        continue;
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  void send(std::int64_t value) {
    const ssize_t written = ::write(command_, &value, sizeof value);
    (void)written;
  }

  // SIGKILL, then reap: the child gets no chance to clean anything up.
  void kill() {
    ::kill(pid_, SIGKILL);
    wait();
  }

  // The exit code, or -1 when a signal ended it.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  int command_ = -1;
  bool waited_ = false;
};

inline bool report(int descriptor, std::int64_t value) {
  return ::write(descriptor, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// Blocks until the parent sends a number, or closes its end (none).
inline std::optional<std::int64_t> receive(int descriptor) {
  std::int64_t value = 0;
  const ssize_t count = ::read(descriptor, &value, sizeof value);
  if (count != static_cast<ssize_t>(sizeof value)) return std::nullopt;
  return value;
}

}  // namespace tovrin_agent::store::testing
