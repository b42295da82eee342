#pragma once

// The pseudo-terminal layer under `Process`: a master and slave pair of a given size, a command
// started on the slave as the leader of a new session with the slave as its controlling terminal,
// and the child's handle. Plain system calls (openpty, fork, setsid, TIOCSCTTY, execve).

#include "tovrin-base/file_descriptor.h"
#include "tovrin-terminal/error.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrin_terminal {

// What to start: a program with its arguments, changes to the environment and a working folder.
// A program name without "/" is looked up in the PATH of the child's environment.
struct CommandBuilder {
  std::string program;
  std::vector<std::string> arguments{};   // after the program name
  // Applied in order over the app's environment (or an empty one): a value sets, none removes.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
  bool clear_environment = false;       // start from an empty environment
  std::optional<std::filesystem::path> folder{};

  CommandBuilder& arg(std::string argument) {
    arguments.push_back(std::move(argument));
    return *this;
  }
  CommandBuilder& env(std::string name, std::string value) {
    environment.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  CommandBuilder& env_remove(std::string name) {
    environment.emplace_back(std::move(name), std::nullopt);
    return *this;
  }
};

// How a child ended.
struct ExitStatus {
  std::uint32_t code = 0;              // the exit code; 1 when a signal ended the child
  std::optional<std::string> signal{};   // the signal's name ("SIGKILL") when a signal ended it

  bool success() const { return code == 0 && !signal; }
  // "Success", "Exited with code N" or "Terminated by SIGNAME".
  std::string to_string() const;
  bool operator==(const ExitStatus&) const = default;
};

// The child's handle. Reaps the child once; later calls give the same status.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, 0)), status_(std::move(other.status_)) {}
  Child& operator=(Child&& other) noexcept {
    pid_ = std::exchange(other.pid_, 0);
    status_ = std::move(other.status_);
    return *this;
  }

  // The pid while the child has not been reaped.
  std::optional<pid_t> process_id() const;
  // The status if the child has ended, none while it runs. Does not block.
  [[nodiscard]] Result<std::optional<ExitStatus>> try_wait();
  // Blocks until the child ends.
  [[nodiscard]] Result<ExitStatus> wait();
  // SIGHUP, then up to five checks 50 ms apart whether it ended, then SIGKILL. Does not reap.
  [[nodiscard]] Result<void> kill();

 private:
  pid_t pid_ = 0;
  std::optional<ExitStatus> status_;
};

using FileDescriptor = tovrin_base::FileDescriptor;

// The master side of a pseudo-terminal.
class Master {
 public:
  explicit Master(FileDescriptor fd) : fd_(std::move(fd)) {}
  [[nodiscard]] Result<void> resize(std::uint16_t rows, std::uint16_t cols) const;
  // The terminal's foreground process group, none when it cannot be read.
  std::optional<pid_t> foreground_process_group() const;
  // A second descriptor of the master side, for reading or writing on another thread.
  [[nodiscard]] Result<FileDescriptor> duplicate() const;
  int fd() const { return fd_.get(); }

 private:
  FileDescriptor fd_;
};

struct PtyPair {
  Master master;
  FileDescriptor slave;
};

// Opens a pair of `rows` × `cols` (pixel sizes 0). Both sides are closed on exec.
[[nodiscard]] Result<PtyPair> open_pty(std::uint16_t rows, std::uint16_t cols);
// Starts `command` on `slave`: a new session and process group led by the child, the slave as its
// controlling terminal and standard streams, every other descriptor closed, default signal
// handling. Failing to start the program (not found, not executable) is an error here, and
// nothing is left running.
[[nodiscard]] Result<Child> spawn_command(const CommandBuilder& command, const FileDescriptor& slave);

}  // namespace tovrin_terminal
