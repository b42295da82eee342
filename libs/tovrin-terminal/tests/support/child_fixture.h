#pragma once

// Fixtures for tests with real child processes and pseudo-terminals.

#include "tovrin-terminal/process.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace tovrin_terminal::test {

// /bin/sh with a clean environment: no rc file (no ENV), a fixed prompt, the system's PATH.
CommandBuilder clean_shell(const std::filesystem::path& folder);

// Makes this test process the reaper of its orphaned descendants, so that a test can see how a
// process it did not start ended (`reap`). False where the system has no such thing.
bool become_subreaper();

// Waits up to `timeout` for the descendant `pid` to end and reaps it: its status as waitpid
// gives it, or none when it did not end in time or is not this process's to reap.
std::optional<int> reap(pid_t pid, std::chrono::milliseconds timeout);

// Whether `pid` is a running process (a zombie counts as ended).
bool is_running(pid_t pid);

// Whether the descendant `pid` ended by SIGKILL within 2 s: reaped here with that signal, or,
// where its own parent may have reaped it first (`Reaper::MaybeParent`), at least no longer running.
enum class Reaper : unsigned char { ThisProcess, MaybeParent };
testing::AssertionResult was_killed(pid_t pid, Reaper reaper);

// Reads a `PtyOutput` on a thread of its own and collects what it read. Destroying it waits up
// to 10 s for the end of output; a reader still blocked then (a failed test left a process holding
// the terminal) is left to the end of the test program, owning what it uses.
class OutputCollector {
 public:
  explicit OutputCollector(PtyOutput output);
  ~OutputCollector();

  // Waits up to 10 s until the output holds `needle` after `from`; the offset just after it, or
  // none (the test then fails with the output so far).
  std::optional<std::size_t> wait_for(const std::string& needle, std::size_t from = 0);
  // Waits up to 10 s for the end of output.
  bool wait_for_end();
  std::string text();

 private:
  struct Shared {
    explicit Shared(PtyOutput output) : output(std::move(output)) {}
    PtyOutput output;
    std::mutex lock;
    std::condition_variable changed;
    std::string text;
    bool ended = false;
  };
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace tovrin_terminal::test
