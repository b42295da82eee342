/*
 * Opens a pseudo-terminal pair, starts a command on its child side and follows that process until
 * it ends. open_pty yields both descriptors; spawn_command forks, makes the slave the child's
 * controlling terminal and standard streams, and learns through a pipe whether exec failed. Child
 * stores the exit status in status_ once waitpid delivers it, because the system hands a status
 * out once and may then reuse the process id; later calls answer from that field.
 */
#include "tovrin-terminal/pty.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#else
#include <pty.h>
#endif

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

extern char** environ;

namespace tovrin_terminal {

namespace {

std::string signal_name(int signal) {
#if defined(__APPLE__)
  if (signal > 0 && signal < NSIG) {
    // The macOS table holds names in lower case without the prefix, so "hup" becomes "SIGHUP".
    std::string name = sys_signame[signal];
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "SIG" + name;
  }
#else
  if (const char* abbreviation = sigabbrev_np(signal)) return fmt::format("SIG{}", abbreviation);
#endif
  return fmt::format("signal {}", signal);
}

// Death by signal 9 gives code 1 with the name "SIGKILL"; a normal exit keeps its own code and
// leaves the signal empty, which is how to_string tells the two apart.
ExitStatus to_status(int raw) {
  if (WIFSIGNALED(raw)) return ExitStatus{.code = 1, .signal = signal_name(WTERMSIG(raw))};
  return ExitStatus{.code = static_cast<std::uint32_t>(WEXITSTATUS(raw))};
}

// The argv entries are C strings, so an argument "a\0b" would reach the program cut down to "a";
// spawn_command refuses such text instead.
bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

// The child's environment as "NAME=value" texts.
std::vector<std::string> child_environment(const CommandBuilder& command) {
  std::map<std::string, std::string> variables;
  // The map finds a variable by name, while this list keeps the sequence in which names first
  // appeared.
  std::vector<std::string> order;
  if (!command.clear_environment) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view text(*entry);
      const auto equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      std::string name(text.substr(0, equals));
      // The first of several inherited entries with the same name wins, since emplace leaves an
      // existing one alone.
      if (variables.emplace(name, std::string(text.substr(equals + 1))).second) order.push_back(std::move(name));
    }
  }
  for (const auto& [name, value] : command.environment) {
    // An entry without a value removes the variable. Its name stays in the order list, and the
    // lookup in the output loop skips it.
    if (!value) {
      variables.erase(name);
      continue;
    }
    if (variables.insert_or_assign(name, *value).second) order.push_back(name);
  }
  std::vector<std::string> out;
  for (const std::string& name : order) {
    auto found = variables.find(name);
    if (found != variables.end()) out.push_back(name + "=" + found->second);
  }
  return out;
}

// Looks `program` up in the PATH of the child's environment, as a shell would.
std::string resolve_program(const std::string& program, const std::vector<std::string>& environment) {
  if (program.find('/') != std::string::npos) return program;
  // Used when the child's environment has no PATH entry.
  std::string path = "/usr/bin:/bin";
  for (const std::string& entry : environment)
    if (entry.starts_with("PATH=")) path = entry.substr(5);
  std::size_t start = 0;
  // The bound is inclusive so that an empty entry after a trailing colon is still visited: for
  // "/a:" the second round has start 3 equal to the size and tries "./program".
  while (start <= path.size()) {
    const auto stop = std::min(path.find(':', start), path.size());
    // An empty entry means the current folder.
    std::string candidate = stop == start ? std::string(".") : path.substr(start, stop - start);
    candidate += '/';
    candidate += program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = stop + 1;
  }
  return program;   // execve fails with ENOENT and reports it
}

// Runs in the forked child, hence _exit: exit would run the parent's exit handlers and flush
// copies of its buffered output.
void write_errno_and_exit(int pipe_fd, int code) {
  [[maybe_unused]] auto written = ::write(pipe_fd, &code, sizeof code);
  ::_exit(127);
}

}  // namespace

std::string ExitStatus::to_string() const {
  if (signal) return "Terminated by " + *signal;
  if (code == 0) return "Success";
  return fmt::format("Exited with code {}", code);
}

std::optional<pid_t> Child::process_id() const {
  // Once the status is collected the number may belong to another process, so it is no longer
  // given out.
  if (pid_ <= 0 || status_) return std::nullopt;
  return pid_;
}

Result<std::optional<ExitStatus>> Child::try_wait() {
  // Without a process this returns an empty status rather than an error, unlike wait, which
  // reports ECHILD.
  if (status_ || pid_ <= 0) return status_;
  int raw = 0;
  pid_t waited;
  do waited = ::waitpid(pid_, &raw, WNOHANG);
  while (waited < 0 && errno == EINTR);
  if (waited < 0) return std::unexpected(Error::io("waitpid", errno));
  if (waited == 0) return std::optional<ExitStatus>();
  status_ = to_status(raw);
  return status_;
}

Result<ExitStatus> Child::wait() {
  if (status_) return *status_;
  if (pid_ <= 0) return std::unexpected(Error::io("waitpid", ECHILD));
  int raw = 0;
  pid_t waited;
  do waited = ::waitpid(pid_, &raw, 0);
  while (waited < 0 && errno == EINTR);
  if (waited < 0) return std::unexpected(Error::io("waitpid", errno));
  status_ = to_status(raw);
  return *status_;
}

// Asks with SIGHUP first, polls for up to about 250 ms (5 times 50 ms), then sends SIGKILL. After
// SIGKILL it returns without collecting the status, so status_ stays empty until a later try_wait
// or wait.
Result<void> Child::kill() {
  if (status_ || pid_ <= 0) return {};
  if (::kill(pid_, SIGHUP) != 0) return std::unexpected(Error::io("kill", errno));
  for (int attempt = 0; attempt < 5; ++attempt) {
    auto ended = try_wait();
    if (ended && *ended) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // ESRCH means the process is already gone, which is the wanted result.
  if (::kill(pid_, SIGKILL) != 0 && errno != ESRCH) return std::unexpected(Error::io("kill", errno));
  return {};
}

Result<void> Master::resize(std::uint16_t rows, std::uint16_t cols) const {
  winsize size{.ws_row = rows, .ws_col = cols, .ws_xpixel = 0, .ws_ypixel = 0};
  // The kernel stores the size and notifies the foreground process group with SIGWINCH if it
  // changed.
  if (::ioctl(fd_.get(), TIOCSWINSZ, &size) != 0) return std::unexpected(Error::io("resize", errno));
  return {};
}

std::optional<pid_t> Master::foreground_process_group() const {
  const pid_t group = ::tcgetpgrp(fd_.get());
  if (group < 0) return std::nullopt;
  return group;
}

Result<FileDescriptor> Master::duplicate() const {
  // A plain dup would clear the close-on-exec flag on the copy, and a program started later would
  // inherit the terminal.
  const int fd = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(Error::io("dup", errno));
  return FileDescriptor(fd);
}

Result<PtyPair> open_pty(std::uint16_t rows, std::uint16_t cols) {
  int master = -1, slave = -1;
  winsize size{.ws_row = rows, .ws_col = cols, .ws_xpixel = 0, .ws_ypixel = 0};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return std::unexpected(Error::io("openpty", errno));
  FileDescriptor master_fd(master), slave_fd(slave);
  for (int fd : {master, slave}) {
    const int flags = ::fcntl(fd, F_GETFD);
    // The flag is added to those already set instead of replacing them.
    if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return std::unexpected(Error::io("fcntl", errno));
  }
  return PtyPair{.master = Master(std::move(master_fd)), .slave = std::move(slave_fd)};
}

Result<Child> spawn_command(const CommandBuilder& command, const FileDescriptor& slave) {
  // Everything the child needs is built before fork: after it only async-signal-safe calls.
  if (has_nul(command.program)) return std::unexpected(Error::invalid_input("nul byte found in provided data"));
  for (const std::string& argument : command.arguments)
    if (has_nul(argument)) return std::unexpected(Error::invalid_input("nul byte found in provided data"));
  const std::vector<std::string> environment = child_environment(command);
  const std::string program = resolve_program(command.program, environment);
  // argv[0] is the name as the caller gave it, while execve gets the resolved path. These pointers
  // refer to the strings in command and environment, which must stay unchanged until the exec.
  std::vector<const char*> argv{command.program.c_str()};
  for (const std::string& argument : command.arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  std::vector<const char*> envp;
  for (const std::string& entry : environment) envp.push_back(entry.c_str());
  envp.push_back(nullptr);
  const std::string folder = command.folder ? command.folder->string() : std::string();

  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return std::unexpected(Error::io("pipe", errno));
  FileDescriptor report_read(report[0]), report_write(report[1]);

  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(Error::io("fork", errno));
  if (pid == 0) {
    sigset_t all;
    // The signal mask and ignored signals survive exec, so both are reset; otherwise the command
    // could start deaf to signals this process blocks or ignores.
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    // TIOCSCTTY works only for a session leader that has no controlling terminal yet, so setsid
    // has to come first.
    if (::setsid() < 0) write_errno_and_exit(report[1], errno);
    if (::ioctl(slave.get(), TIOCSCTTY, 0) != 0) write_errno_and_exit(report[1], errno);
    // The copies made by dup2 do not carry close-on-exec, so the three streams stay open in the
    // new program.
    for (int stream = 0; stream < 3; ++stream)
      if (::dup2(slave.get(), stream) < 0) write_errno_and_exit(report[1], errno);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) write_errno_and_exit(report[1], errno);
    // Descriptors the app holds (other terminals, sockets) must not leak into the child.
#if defined(__linux__)
    if (report[1] > 3) ::close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
    ::close_range(static_cast<unsigned>(report[1]) + 1, ~0u, 0);
#else
    // The report pipe is spared here because a failing execve still has to write its errno to it.
    for (int fd = 3, top = static_cast<int>(::sysconf(_SC_OPEN_MAX)); fd < top; ++fd)
      if (fd != report[1]) ::close(fd);
#endif
    ::execve(program.c_str(), const_cast<char* const*>(argv.data()), const_cast<char* const*>(envp.data()));
    write_errno_and_exit(report[1], errno);
  }

  // The parent's own write end must go first: while it is open, the read below would never see the
  // end of the pipe after a successful exec.
  report_write.reset();
  int child_errno = 0;
  ssize_t got;
  do got = ::read(report_read.get(), &child_errno, sizeof child_errno);
  while (got < 0 && errno == EINTR);
  // A whole int means the child failed before or during exec; end of file yields 0 bytes and means
  // it started. The failed child is reaped here because no Child object will exist to do it.
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    int ignored = 0;
    while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(Error::io("failed to start the command", child_errno));
  }
  return Child(pid);
}

}  // namespace tovrin_terminal
