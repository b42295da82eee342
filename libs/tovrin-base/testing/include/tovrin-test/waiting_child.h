#pragma once

#include <sys/types.h>

#include <functional>

namespace tovrin_test {

// A forked child process for tests about processes, groups, sessions and locks. The child runs
// `setup` (say setsid(), or taking a lock), tells the parent how that went, and then waits
// without doing anything until it is released or killed. The constructor returns once `setup`
// has run, so no test needs to sleep for the child; it throws when `setup` returns false.
// `setup` runs in the forked child of a possibly threaded test: keep it to system calls.
class WaitingChild {
 public:
  explicit WaitingChild(const std::function<bool()>& setup = [] { return true; });
  ~WaitingChild();                               // releases and reaps the child if still there
  WaitingChild(const WaitingChild&) = delete;
  WaitingChild& operator=(const WaitingChild&) = delete;

  pid_t pid() const { return pid_; }

  // Lets the child exit and reaps it: afterwards its pid names no process of this test.
  void release();
  // Ends the child with SIGKILL and reaps it.
  void kill();
  // Lets the child exit and returns once it has, without reaping it: it stays a zombie until
  // `release`, `kill` or the destructor reaps it.
  void exit_unreaped();

 private:
  void end(bool by_signal);

  pid_t pid_ = -1;
  int release_ = -1;                             // closing it lets the child exit
};

}  // namespace tovrin_test
