#pragma once

#include "tovrin-terminal/error.h"
#include "tovrin-terminal/process_tree.h"
#include "tovrin-terminal/pty.h"
#include "tovrin-terminal/pty_output.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace tovrin_terminal {

// A child process on a pseudo-terminal of its own: the user's shell in a terminal tab, an agent
// tool in terminal mode. It owns the master side, the child and the child's process tree, so that
// ending the child also ends what it started. Its output is read through the `PtyOutput` handed
// out by `spawn`, on a thread of its own.
//
// Used by one owner thread at a time; `Input` handles and the `PtyOutput` may be used from other
// threads. Every write to the child (keys, pastes, prompts, query replies) goes through one lock,
// so writes of different holders never interleave within one call. Destroying a running
// `Process` terminates it.
class Process {
 public:
  struct Spawned;

  // Starts `command` on a new pseudo-terminal of `rows` × `cols`.
  [[nodiscard]] static Result<Spawned> spawn(const CommandBuilder& command, std::uint16_t rows, std::uint16_t cols);
  // Starts the user's shell ("SHELL", else "/bin/sh"; not a login shell) in `folder`, with the
  // app's environment and TERM=xterm-256color.
  [[nodiscard]] static Result<Spawned> shell(const std::filesystem::path& folder, std::uint16_t rows,
                                             std::uint16_t cols);
  // The command `shell` starts, for callers that add to it.
  static CommandBuilder shell_command(const std::filesystem::path& folder);

  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  ~Process();

  [[nodiscard]] Result<void> send(std::string_view bytes) const;
  Input input() const;
  // Resizes the terminal; the output reader's shadow screen follows on its next read. On failure
  // the shared size stays as it was.
  [[nodiscard]] Result<void> resize(std::uint16_t rows, std::uint16_t cols);
  // Lets the process tree learn new sessions; call at every poll while the child runs.
  void observe();
  [[nodiscard]] Result<std::optional<ExitStatus>> try_wait();
  // Ends the child gently (SIGHUP to its group and the terminal's foreground group), waits up to
  // `timeout` polling every 20 ms, then terminates it; finally kills what is left of its tree.
  // Blocks for up to `timeout` plus about 1.5 s.
  [[nodiscard]] Result<ExitStatus> shutdown(std::chrono::milliseconds timeout);
  // Ends the child by force at once (SIGKILL to the foreground group, then the child). Does not
  // end descendants that left the child's process group.
  [[nodiscard]] Result<ExitStatus> terminate();

  std::optional<pid_t> process_id() const { return child_.process_id(); }
  const std::optional<process_tree::Tree>& tree() const { return tree_; }

 private:
  Process(std::optional<process_tree::Tree> tree, Child child, std::shared_ptr<PtyWriter> writer,
          std::shared_ptr<SharedSize> size, Master master);

  std::optional<process_tree::Tree> tree_;
  Child child_;
  std::shared_ptr<PtyWriter> writer_;
  std::shared_ptr<SharedSize> size_;
  Master master_;
};

struct Process::Spawned {
  Process process;
  PtyOutput output;
};

}  // namespace tovrin_terminal
