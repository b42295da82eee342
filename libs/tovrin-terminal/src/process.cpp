/*
 * Runs a program on a pseudo-terminal and sees it through to its end. spawn starts the child on
 * the slave side and returns a Process, which keeps the master, the child and the tree of its
 * descendants, together with the output side; both share one writer and one size. While the
 * program runs, observe lets the tree learn of sessions that descendants open, which shutdown
 * relies on to end them. shutdown goes from a hangup through a timed wait to a kill, whereas
 * destruction kills at once and leaves the tree alone.
 */
#include "tovrin-terminal/process.h"

#include <signal.h>

#include <cstdlib>
#include <limits>
#include <thread>

namespace tovrin_terminal {

namespace {

// Sends `signal` to a process group. Groups 0 and 1 are never signalled: kill(0) would reach the
// app's own group and kill(-1) every process the app may signal. Failures (no such group) are
// ignored.
void signal_group(std::optional<pid_t> group, int signal) {
  if (group && *group > 1) ::kill(-*group, signal);
}

}  // namespace

Process::Process(std::optional<process_tree::Tree> tree, Child child, std::shared_ptr<PtyWriter> writer,
                 std::shared_ptr<SharedSize> size, Master master)
    : tree_(std::move(tree)), child_(std::move(child)), writer_(std::move(writer)), size_(std::move(size)),
      master_(std::move(master)) {}

Process::Process(Process&&) noexcept = default;

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // terminate works on the current child_ and master_, so it has to run before either is
    // replaced.
    if (child_.process_id()) (void)terminate();
    tree_ = std::move(other.tree_);
    child_ = std::move(other.child_);
    writer_ = std::move(other.writer_);
    size_ = std::move(other.size_);
    master_ = std::move(other.master_);
  }
  return *this;
}

Process::~Process() {
  if (child_.process_id()) (void)terminate();
}

Result<Process::Spawned> Process::spawn(const CommandBuilder& command, std::uint16_t rows, std::uint16_t cols) {
  auto pair = open_pty(rows, cols);
  if (!pair) return std::unexpected(std::move(pair).error());
  // Both duplicates are made before the child starts, so a failure here leaves no process behind.
  auto reader = pair->master.duplicate();
  if (!reader) return std::unexpected(std::move(reader).error());
  auto writer_fd = pair->master.duplicate();
  if (!writer_fd) return std::unexpected(std::move(writer_fd).error());
  auto child = spawn_command(command, pair->slave);
  if (!child) return std::unexpected(std::move(child).error());

  std::optional<process_tree::Tree> tree;
  const auto pid = child->process_id();
  // Without a pid in this range there is no tree, and shutdown deals only with the child and the
  // foreground group.
  if (pid && *pid > 0 && *pid <= std::numeric_limits<std::int32_t>::max()) tree.emplace(static_cast<std::int32_t>(*pid));
  pair->slave.reset();   // the child holds its own; the master sees the end once the child's side closes

  auto writer = std::make_shared<PtyWriter>(std::move(*writer_fd));
  const Size size{.rows = rows, .cols = cols};
  auto shared_size = std::make_shared<SharedSize>(size);
  PtyOutput output(std::move(*reader), writer, shared_size, size);
  return Spawned{
      .process = Process(std::move(tree), std::move(*child), writer, shared_size, std::move(pair->master)),
      .output = std::move(output),
  };
}

CommandBuilder Process::shell_command(const std::filesystem::path& folder) {
  const char* shell = std::getenv("SHELL");
  CommandBuilder command{.program = shell != nullptr ? shell : "/bin/sh"};
  command.folder = folder;
  command.env("TERM", "xterm-256color");
  return command;
}

Result<Process::Spawned> Process::shell(const std::filesystem::path& folder, std::uint16_t rows, std::uint16_t cols) {
  return spawn(shell_command(folder), rows, cols);
}

Result<void> Process::send(std::string_view bytes) const { return write_pty(*writer_, bytes); }

Input Process::input() const { return Input(writer_); }

Result<void> Process::resize(std::uint16_t rows, std::uint16_t cols) {
  auto resized = master_.resize(rows, cols);
  if (!resized) return resized;
  // Set only after the terminal has accepted the size, so a failed resize leaves the old value
  // shared.
  size_->set(Size{.rows = rows, .cols = cols});
  return {};
}

void Process::observe() {
  if (tree_) tree_->observe();
}

Result<std::optional<ExitStatus>> Process::try_wait() { return child_.try_wait(); }

Result<ExitStatus> Process::shutdown(std::chrono::milliseconds timeout) {
  auto ended = child_.try_wait();
  if (!ended) return std::unexpected(std::move(ended).error());
  std::optional<ExitStatus> status = *ended;
  if (!status) {
    // Learn the sessions of live descendants before the signals change the picture.
    if (tree_) tree_->sweep();
    const auto pid = child_.process_id();
    const auto foreground = master_.foreground_process_group();
    signal_group(pid, SIGHUP);
    // A shell with job control runs each job in a group of its own, which a hangup to the shell's
    // group would not reach. When both are the same group, one signal is enough.
    if (foreground != pid) signal_group(foreground, SIGHUP);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A timeout of zero skips the wait and goes straight to the kill.
    while (std::chrono::steady_clock::now() < deadline) {
      auto polled = child_.try_wait();
      if (!polled) return std::unexpected(std::move(polled).error());
      if (*polled) {
        status = *polled;
        break;
      }
      if (tree_) tree_->observe();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!status) {
      // Descendants may have opened sessions during the wait, and these can be traced to the child
      // only while the processes between them still live.
      if (tree_) tree_->sweep();
      auto terminated = terminate();
      if (!terminated) return std::unexpected(std::move(terminated).error());
      status = *terminated;
    }
  }
  // Also reached when the child had already exited by itself, since its descendants may outlive
  // it.
  if (tree_) tree_->end();
  return *status;
}

Result<ExitStatus> Process::terminate() {
  signal_group(master_.foreground_process_group(), SIGKILL);
  auto ended = child_.try_wait();
  if (!ended) return std::unexpected(std::move(ended).error());
  if (*ended) return **ended;
  auto killed = child_.kill();
  if (!killed) {
    // The kill can fail because the child ended just before it; its status then counts as the
    // result, and the kill's error is returned only if there is still none.
    auto again = child_.try_wait();
    if (!again) return std::unexpected(std::move(again).error());
    if (*again) return **again;
    return std::unexpected(std::move(killed).error());
  }
  return child_.wait();
}

}  // namespace tovrin_terminal
