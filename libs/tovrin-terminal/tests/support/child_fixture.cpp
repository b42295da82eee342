/*
 * Builds the command for a shell in a known environment, checks how processes ended, and gathers
 * terminal output in the background. was_killed combines reap with is_running. The collector's
 * thread and its callers meet in one Shared block: the thread appends text under the lock and
 * signals, and the waits sleep on that signal with a time limit.
 */
#include "child_fixture.h"

#include "tovrin-base/process_table.h"

#include <signal.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace tovrin_terminal::test {

CommandBuilder clean_shell(const std::filesystem::path& folder) {
  CommandBuilder command{.program = "/bin/sh"};
  command.clear_environment = true;
  command.env("PATH", "/usr/bin:/bin").env("PS1", "$ ").env("TERM", "xterm-256color").env("HOME", folder.string());
  command.folder = folder;
  return command;
}

bool become_subreaper() {
#if defined(__linux__)
  return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
#else
  return false;
#endif
}

std::optional<int> reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) return status;
    // waitpid gives 0 while the process still runs and -1 when it is no child of this one, which
    // ends the wait at once.
    if (waited < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));   // waitpid offers no time-out
  }
}

bool is_running(pid_t pid) {
  const auto info = tovrin_base::read_process(pid);
  return info && !info->zombie;
}

testing::AssertionResult was_killed(pid_t pid, Reaper reaper) {
  const auto ended = reap(pid, std::chrono::seconds(2));
  if (!ended) {
    // A status taken by another parent is lost to this process, so here the signal itself stays
    // unchecked.
    if (reaper == Reaper::MaybeParent && !is_running(pid)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << pid << (is_running(pid) ? " still runs" : " was not reaped here");
  }
  if (WIFSIGNALED(*ended) && WTERMSIG(*ended) == SIGKILL) return testing::AssertionSuccess();
  return testing::AssertionFailure() << pid << " ended with status " << *ended;
}

OutputCollector::OutputCollector(PtyOutput output) : shared_(std::make_shared<Shared>(std::move(output))) {
  // The thread captures the shared block and not `this`, so it can outlive the collector.
  thread_ = std::thread([shared = shared_] {
    char buffer[4096];
    for (;;) {
      // Read without the lock: a blocked read would otherwise hold up text() and both waits past
      // their limits.
      auto got = shared->output.read(buffer);
      const std::lock_guard guard(shared->lock);
      if (!got || *got == 0) {
        shared->ended = true;
        shared->changed.notify_all();
        return;
      }
      shared->text.append(buffer, *got);
      shared->changed.notify_all();
    }
  });
}

OutputCollector::~OutputCollector() {
  if (wait_for_end()) thread_.join();
  else thread_.detach();
}

std::optional<std::size_t> OutputCollector::wait_for(const std::string& needle, std::size_t from) {
  std::unique_lock guard(shared_->lock);
  std::size_t found = std::string::npos;
  // Searches the collected text anew on each wake-up, so a needle split over two reads is found.
  shared_->changed.wait_for(guard, std::chrono::seconds(10), [&] {
    found = shared_->text.find(needle, from);
    return found != std::string::npos || shared_->ended;
  });
  if (found == std::string::npos) return std::nullopt;
  return found + needle.size();
}

bool OutputCollector::wait_for_end() {
  std::unique_lock guard(shared_->lock);
  return shared_->changed.wait_for(guard, std::chrono::seconds(10), [&] { return shared_->ended; });
}

std::string OutputCollector::text() {
  const std::lock_guard guard(shared_->lock);
  return shared_->text;
}

}  // namespace tovrin_terminal::test
