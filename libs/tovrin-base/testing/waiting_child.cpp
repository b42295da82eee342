/*
 * Keeps a forked child parked on a pipe read until a test is done with it. One pipe carries a
 * single byte back with the outcome of the setup; the child reads the other, and closing the
 * parent's end gives it an end of file, on which it exits. Reaping goes through end(), which does
 * nothing once the child is gone.
 */
#include "tovrin-test/waiting_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace tovrin_test {

WaitingChild::WaitingChild(const std::function<bool()>& setup) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    throw std::runtime_error("pipe failed");
  }
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const char outcome = setup() ? 'y' : 'n';
    if (::write(ready[1], &outcome, 1) != 1) ::_exit(1);
    char ignored;
    while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  // Starts as failure, so a child that dies during setup and sends no byte is treated as failed.
  char outcome = 'n';
  while (::read(ready[0], &outcome, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  if (outcome != 'y') {
    end(true);
    throw std::runtime_error("the child's setup failed");
  }
}

WaitingChild::~WaitingChild() { end(false); }

void WaitingChild::release() { end(false); }

void WaitingChild::kill() { end(true); }

void WaitingChild::exit_unreaped() {
  if (pid_ <= 0 || release_ < 0) return;
  ::close(std::exchange(release_, -1));
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

void WaitingChild::end(bool by_signal) {
  if (pid_ <= 0) return;
  if (by_signal) ::kill(pid_, SIGKILL);
  // Must come before the wait, or an unsignalled child would never exit.
  if (release_ >= 0) ::close(std::exchange(release_, -1));
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace tovrin_test
