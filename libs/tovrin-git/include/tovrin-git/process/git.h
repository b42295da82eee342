#pragma once

#include "tovrin-git/cancellation.h"
#include "tovrin-git/error.h"
#include "tovrin-base/file_descriptor.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tovrin_git {
class Repository;
}

namespace tovrin_git::process {

// The one place where a git process is described, started, watched and collected. Every run
// gets "--no-pager" "--literal-pathspecs" ahead of the caller's arguments, standard input from
// the null device unless input is given, LC_ALL=C and GIT_TERMINAL_PROMPT=0, no GIT_DIFF_OPTS
// and none of the repository-location variables, and a process group of its own, so that
// cancelling a run ends git together with everything git started.
//
// Every run blocks its thread until git exits; call them from background jobs. A run has no
// time limit: only the job's Cancellation ends it early, within one 15 ms poll. Failures are
// values: MissingGit, InvalidDirectory, Io, Cancelled, and Command from GitOutput::checked.

using Arguments = std::vector<std::string>;     // bytes as the system takes them; paths as native()

struct EnvironmentEntry {
  std::string name;
  std::string value;
};
using Environment = std::vector<EnvironmentEntry>;

// How a process ended: an exit code, or a signal (no code).
struct ExitStatus {
  std::optional<int> code;
  int signal = 0;

  bool success() const { return code == 0; }
  bool exited_with(int expected) const { return code == expected; }
};

// What one captured run of git gave.
struct GitOutput {
  std::string stdout_;
  std::string stderr_;
  ExitStatus status;

  // stdout_ when git exited with 0; otherwise Command under `operation` (a fixed label) with
  // the exit code and standard error, decoded leniently and without trailing white space.
  [[nodiscard]] Result<std::string> checked(std::string_view operation) &&;
  [[nodiscard]] Result<std::string> checked(std::string_view operation) const&;
};

using FileDescriptor = tovrin_base::FileDescriptor;

// A git process described, not started: what Git::command builds. Extra environment set on the
// description survives the removals the runner makes, which is how network runs and runs
// against another index pass their variables.
class Command {
 public:
  const std::filesystem::path& program() const { return program_; }
  const Arguments& arguments() const { return arguments_; }     // the fixed options included
  const std::optional<std::filesystem::path>& directory() const { return directory_; }

  void set_environment(std::string name, std::string value);
  // The child's file-creation mask, set after it is created and before git starts.
  void set_file_mode_mask(mode_t mask) { file_mode_mask_ = mask; }

 private:
  friend class Git;
  std::filesystem::path configured_program_;    // as the runner holds it: what MissingGit names
  std::filesystem::path program_;               // what is started
  Arguments arguments_;
  // Applied in order over the app's own environment: a value sets, none removes.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment_;
  std::optional<std::filesystem::path> directory_;
  std::optional<mode_t> file_mode_mask_;
};

// Where a started child's standard streams go; -1 is the null device.
struct StandardStreams {
  int input = -1;
  int output = -1;
  int error = -1;
};

// A started child process. Destroying one that was not reaped ends its process group first, so
// no path can leave a child behind.
class Child {
 public:
  explicit Child(pid_t pid);
  Child(Child&& other) noexcept;
  Child& operator=(Child&&) = delete;
  Child(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  bool reaped() const { return status_.has_value(); }
  const std::optional<ExitStatus>& status() const { return status_; }

  // Asks without blocking whether the child has exited (and reaps it if so).
  [[nodiscard]] Result<std::optional<ExitStatus>> try_wait();
  // Blocks until the child exits or `timeout_ms` passes, or `wake` becomes readable.
  void wait_for_exit(int timeout_ms, int wake = -1) const;
  // Blocks until the child exits and reaps it; failures are ignored.
  void reap();

 private:
  pid_t pid_;
  int pidfd_ = -1;                              // Linux: readable once the child has exited
  std::optional<ExitStatus> status_;
};

// Ending a started child together with the processes it started.
class ProcessTree {
 public:
  // SIGKILL to the child's process group until none is left that still runs (zombies have
  // ended; at most 1 s), then to the child, then reaps it.
  static void cancel(Child& child);
  // For a child that leads a session of its own: the group kill above, then every other process
  // of the session (in other process groups too) until none but zombies is left or 1 s has passed, then
  // cancel(). Blocks for at most about 2 s plus the reaping.
  static void end_session(Child& child);
};

class GitStream;

class Git {
 public:
  Git() : program_("git") {}
  explicit Git(std::filesystem::path program) : program_(std::move(program)) {}
  static Git default_() { return Git(); }       // "git", found on the search path

  const std::filesystem::path& program() const { return program_; }

  [[nodiscard]] Result<Command> command(const std::optional<std::filesystem::path>& directory,
                                        Arguments arguments, const Environment& environment) const;

  [[nodiscard]] Result<GitOutput> run(const std::optional<std::filesystem::path>& directory, Arguments arguments,
                                      const Cancellation& cancel) const;
  [[nodiscard]] Result<GitOutput> run_with_env(const std::optional<std::filesystem::path>& directory,
                                               Arguments arguments, const Environment& environment,
                                               const Cancellation& cancel) const;

  enum class BatchMode : bool { No, Yes };
  // For commands that reach a remote. With a key, SSH gets it through $TOVRIN_SSH_IDENTITY
  // inside GIT_SSH_COMMAND, never in the command text, so no path can change what the shell runs.
  [[nodiscard]] Result<GitOutput> run_network(const std::optional<std::filesystem::path>& directory,
                                              Arguments arguments, const Environment& environment,
                                              const std::optional<std::filesystem::path>& ssh_identity,
                                              BatchMode batch_mode, const Cancellation& cancel) const;
  [[nodiscard]] Result<GitOutput> run_with_input_and_env(const std::optional<std::filesystem::path>& directory,
                                                         Arguments arguments, std::string_view input,
                                                         const Environment& environment,
                                                         const Cancellation& cancel) const;
  // `permissions`: files git creates get no permission beyond this mode.
  [[nodiscard]] Result<GitOutput> run_with_input_and_permissions(const std::optional<std::filesystem::path>& directory,
                                                                 Arguments arguments, std::string_view input,
                                                                 std::optional<mode_t> permissions,
                                                                 const Cancellation& cancel) const;
  [[nodiscard]] Result<GitOutput> run_at_index(const std::optional<std::filesystem::path>& directory,
                                               const std::filesystem::path& index_file, Arguments arguments,
                                               const std::optional<std::string>& input,
                                               const Cancellation& cancel) const;

  [[nodiscard]] Result<Child> spawn(const Command& command, const StandardStreams& streams) const;
  // Runs the description with standard output and error captured in anonymous files; `input`
  // is a descriptor to read standard input from, or -1 for the null device.
  [[nodiscard]] Result<GitOutput> collect(const Command& command, const Cancellation& cancel, int input = -1) const;

  // A run whose standard output is read while git runs.
  [[nodiscard]] Result<GitStream> stream_stdout(const std::optional<std::filesystem::path>& directory,
                                                Arguments arguments, const Cancellation& cancel) const;
  // All of standard output, or none ("too large") when it passes `limit` bytes; git is then
  // stopped and its exit status is not looked at.
  [[nodiscard]] Result<std::optional<std::string>> bounded_stdout(const std::optional<std::filesystem::path>& directory,
                                                                  Arguments arguments, std::size_t limit,
                                                                  std::string_view operation,
                                                                  const Cancellation& cancel) const;

  // A new repository, opened. The clone runs in the destination's parent folder without any SSH
  // key setting (there is no repository yet); init always names its first branch "main".
  [[nodiscard]] Result<Repository> clone_into(std::string_view url, const std::filesystem::path& destination,
                                              const Cancellation& cancel) const;
  [[nodiscard]] Result<Repository> init(const std::filesystem::path& folder, const Cancellation& cancel) const;

  // Git 2.31 or later: the trimmed version report, or UnsupportedVersion carrying it.
  [[nodiscard]] Result<std::string> verify_version(const Cancellation& cancel) const;

 private:
  std::filesystem::path program_;
};

// A running git whose standard output the owner reads. Releasing it before finish() stops git
// (its whole process group) and reaps it before the destructor returns.
class GitStream {
 public:
  GitStream(GitStream&& other) noexcept;
  GitStream& operator=(GitStream&& other) noexcept;
  GitStream(const GitStream&) = delete;
  GitStream& operator=(const GitStream&) = delete;
  ~GitStream();

  // Appends bytes up to and including the next `delimiter` to `out`; returns how many were
  // appended, 0 at the end of the output.
  [[nodiscard]] Result<std::size_t> read_until(char delimiter, std::string& out);
  // Reads up to `size` bytes; 0 at the end of the output.
  [[nodiscard]] Result<std::size_t> read(char* buffer, std::size_t size);

  // Waits for git to exit (read the output to its end first) and checks the run under
  // `operation`. A second call succeeds at once.
  [[nodiscard]] Result<void> finish(std::string_view operation);

  struct Monitor;                               // shared with the monitor thread

 private:
  friend class Git;
  GitStream(FileDescriptor output, std::shared_ptr<Monitor> monitor, std::thread thread);
  void release();
  [[nodiscard]] Result<bool> fill();            // false at the end of the output

  static constexpr std::size_t buffer_size = 32768;
  FileDescriptor output_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_start_ = 0;
  std::size_t buffer_end_ = 0;
  std::shared_ptr<Monitor> monitor_;
  std::thread thread_;
};

// Nothing when `folder` is a folder (links followed); InvalidDirectory when it is missing or
// anything else; Io when its metadata cannot be read.
[[nodiscard]] Result<void> check_directory(const std::filesystem::path& folder);
// The whole content of an open file, read from its start.
[[nodiscard]] Result<std::string> captured(int fd);

}  // namespace tovrin_git::process
