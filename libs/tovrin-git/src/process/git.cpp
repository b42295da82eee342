#include "tovrin-git/process/git.h"

#include "text.h"

#include "tovrin-base/process_table.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mman.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>

extern char** environ;

namespace tovrin_git::process {
namespace {

// How often a run looks at the cancellation flag while git runs.
constexpr int poll_interval_ms = 15;

// The repository-location variables a run never passes on: git is always told where the
// repository is by its working folder, never by the app's environment or a caller's entry.
constexpr const char* removed_location_variables[] = {
    "GIT_DIR",          "GIT_COMMON_DIR",       "GIT_WORK_TREE",        "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_PREFIX", "GIT_NAMESPACE",
    "GIT_QUARANTINE_PATH", "GIT_SHALLOW_FILE",   "GIT_IMPLICIT_WORK_TREE",
};

Error last_io_error() { return Error::io_errno(errno); }

// Both ends close on exec, atomically where the system allows it: a pipe end inherited by a git
// started at the same moment on another thread would keep this run's output open.
Result<std::pair<FileDescriptor, FileDescriptor>> make_pipe() {
  int ends[2];
#ifdef __linux__
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(last_io_error());
#else
  if (::pipe(ends) != 0) return std::unexpected(last_io_error());
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
#endif
  return std::pair{FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// A file with no name in the file system: it disappears with its last descriptor. On Linux it
// lives in memory, so a run's output costs no journal work of the disk's file system.
Result<FileDescriptor> anonymous_file() {
#ifdef __linux__
  const int memory = ::memfd_create("tovrin-git", MFD_CLOEXEC);
  if (memory >= 0) return FileDescriptor(memory);
#endif
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
  if (folder.empty()) folder = "/tmp";
#ifdef O_TMPFILE
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return FileDescriptor(fd);
#endif
  std::string pattern = (folder / "tovrin-git-XXXXXX").string();
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) return std::unexpected(last_io_error());
  ::unlink(pattern.c_str());
  return FileDescriptor(named);
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_io_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<FileDescriptor> file_with(std::string_view input) {
  auto file = anonymous_file();
  if (!file) return std::unexpected(std::move(file).error());
  if (auto written = write_all(file->get(), input); !written) return std::unexpected(std::move(written).error());
  if (::lseek(file->get(), 0, SEEK_SET) < 0) return std::unexpected(last_io_error());
  return file;
}

ExitStatus exit_status(int raw) {
  if (WIFEXITED(raw)) return ExitStatus{.code = WEXITSTATUS(raw)};
  return ExitStatus{.code = std::nullopt, .signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0};
}

// The child's environment: the app's, then the description's changes in order.
std::vector<std::string> child_environment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : changes) {
    std::erase_if(entries, [&](const std::string& entry) {
      return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
    });
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// Writes errno to the report pipe and ends the child; only async-signal-safe calls from here.
[[noreturn]] void child_failed(int report) {
  const int error_number = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(report, &error_number, sizeof error_number);
  ::_exit(127);
}

void move_to(int from, int to, int report) {
  if (from == to) {
    const int flags = ::fcntl(from, F_GETFD);
    if (flags < 0 || ::fcntl(from, F_SETFD, flags & ~FD_CLOEXEC) < 0) child_failed(report);
    return;
  }
  if (::dup2(from, to) < 0) child_failed(report);
}

}  // namespace

// ---- Command, GitOutput ------------------------------------------------------------------

void Command::set_environment(std::string name, std::string value) {
  environment_.emplace_back(std::move(name), std::move(value));
}

Result<std::string> GitOutput::checked(std::string_view operation) && {
  if (status.success()) return std::move(stdout_);
  const std::string diagnostic = text::lossy_utf8(stderr_);
  return std::unexpected(Error::command(operation, status.code, std::string(text::trim_end_white_space(diagnostic))));
}

Result<std::string> GitOutput::checked(std::string_view operation) const& {
  return GitOutput(*this).checked(operation);
}

Result<void> check_directory(const std::filesystem::path& folder) {
  struct stat metadata {};
  if (::stat(folder.c_str(), &metadata) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::unexpected(Error::invalid_directory(folder));
    return std::unexpected(last_io_error());
  }
  if (!S_ISDIR(metadata.st_mode)) return std::unexpected(Error::invalid_directory(folder));
  return {};
}

Result<std::string> captured(int fd) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return std::unexpected(last_io_error());
  std::string content;
  struct stat metadata {};
  if (::fstat(fd, &metadata) == 0 && metadata.st_size > 0) content.reserve(static_cast<std::size_t>(metadata.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      content.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0) {
      return content;
    } else if (errno != EINTR) {
      return std::unexpected(last_io_error());
    }
  }
}

// ---- Child and ProcessTree -----------------------------------------------------------------

Child::Child(pid_t pid) : pid_(pid) {
#if defined(__linux__) && defined(SYS_pidfd_open)
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd_ >= 0) ::fcntl(pidfd_, F_SETFD, FD_CLOEXEC);
#endif
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1)), status_(other.status_) {
  other.status_ = ExitStatus{};
}

Child::~Child() {
  if (pid_ >= 0 && !status_) ProcessTree::cancel(*this);
  if (pidfd_ >= 0) ::close(pidfd_);
}

Result<std::optional<ExitStatus>> Child::try_wait() {
  if (status_) return status_;
  int raw = 0;
  pid_t answer = 0;
  do {
    answer = ::waitpid(pid_, &raw, WNOHANG);
  } while (answer < 0 && errno == EINTR);
  if (answer < 0) return std::unexpected(last_io_error());
  if (answer == 0) return std::optional<ExitStatus>{};
  status_ = exit_status(raw);
  return status_;
}

void Child::wait_for_exit(int timeout_ms, int wake) const {
  // With a pidfd the wait ends the moment git exits, so a run costs git's own time, not a
  // multiple of the poll interval; without one it is a plain sleep.
  pollfd watched[2] = {{.fd = pidfd_, .events = POLLIN, .revents = 0}, {.fd = wake, .events = POLLIN, .revents = 0}};
  if (pidfd_ < 0 && wake < 0) {
    ::usleep(static_cast<useconds_t>(timeout_ms) * 1000);
    return;
  }
  if (pidfd_ < 0) {
    ::poll(&watched[1], 1, timeout_ms);
    return;
  }
  ::poll(watched, wake >= 0 ? 2 : 1, timeout_ms);
}

void Child::reap() {
  if (status_ || pid_ < 0) return;
  int raw = 0;
  pid_t answer = 0;
  do {
    answer = ::waitpid(pid_, &raw, 0);
  } while (answer < 0 && errno == EINTR);
  status_ = answer == pid_ ? exit_status(raw) : ExitStatus{};
}

namespace {

// Whether a member of the process group still runs. Killed members that were orphaned stay
// zombies of whoever adopted them, for good where that never reaps; they keep the group's id
// taken and the group kill succeeding, but there is nothing left of them to end. A listing that
// cannot be read counts as a live member, so the kill goes on until its deadline.
bool has_live_member(pid_t group) {
  const std::vector<tovrin_base::ProcessInfo> processes = tovrin_base::list_processes();
  return processes.empty() || std::any_of(processes.begin(), processes.end(), [group](const auto& process) {
           return process.process_group == group && !process.zombie;
         });
}

void kill_group(Child& child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    if (::kill(-child.pid(), SIGKILL) != 0) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    // An exited leader stays a member of its group until it is reaped, and the group kill
    // would keep succeeding for the whole second; reaping it lets the group empty. The group's
    // id stays taken while any member is left, so the kill cannot reach another group.
    if (!child.reaped()) {
      auto exited = child.try_wait();
      if (!exited) break;
    }
    child.wait_for_exit(1);
    if (child.reaped()) {
      if (!has_live_member(child.pid())) break;
      ::usleep(1000);
    }
  }
}

}  // namespace

void ProcessTree::cancel(Child& child) {
  if (child.pid() < 0 || child.reaped()) return;   // a reaped id may belong to someone else now
  kill_group(child);
  if (!child.reaped()) ::kill(child.pid(), SIGKILL);
  child.reap();
}

void ProcessTree::end_session(Child& child) {
  if (child.pid() >= 0 && !child.reaped()) {
    const pid_t session = child.pid();
    kill_group(child);
    // The group kill misses members of the session that moved to groups of their own; the
    // session id stays taken while any of them is left, so a scan by session finds exactly them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
      const std::vector<tovrin_base::ProcessInfo> processes = tovrin_base::list_processes();
      if (processes.empty()) break;
      std::vector<tovrin_base::ProcessInfo> members;
      for (const tovrin_base::ProcessInfo& process : processes) {
        if (process.pid != session && process.session_id == session && !process.zombie) members.push_back(process);
      }
      if (members.empty() || std::chrono::steady_clock::now() >= deadline) break;
      for (const tovrin_base::ProcessInfo& member : members) {
        if (tovrin_base::is_same_process(member)) ::kill(member.pid, SIGKILL);
      }
      ::usleep(2000);
    }
  }
  cancel(child);
}

// ---- Building and starting -------------------------------------------------------------------

Result<Command> Git::command(const std::optional<std::filesystem::path>& directory, Arguments arguments,
                             const Environment& environment) const {
  if (directory) {
    if (auto checked = check_directory(*directory); !checked) return std::unexpected(std::move(checked).error());
  }
  Command command;
  command.configured_program_ = program_;
  command.program_ = program_;
  // A relative program with a folder part names a file beside the app, not beside the working
  // folder git is started in.
  if (program_.is_relative() && std::distance(program_.begin(), program_.end()) > 1) {
    std::error_code error;
    command.program_ = std::filesystem::absolute(program_, error);
    if (error) return std::unexpected(Error::io(error));
  }
  command.arguments_.reserve(arguments.size() + 2);
  command.arguments_.emplace_back("--no-pager");
  command.arguments_.emplace_back("--literal-pathspecs");
  for (std::string& argument : arguments) command.arguments_.push_back(std::move(argument));
  for (const EnvironmentEntry& entry : environment) command.environment_.emplace_back(entry.name, entry.value);
  command.environment_.emplace_back("GIT_DIFF_OPTS", std::nullopt);
  command.environment_.emplace_back("LC_ALL", "C");
  command.environment_.emplace_back("GIT_TERMINAL_PROMPT", "0");
  for (const char* name : removed_location_variables) command.environment_.emplace_back(name, std::nullopt);
  command.directory_ = directory;
  return command;
}

Result<Child> Git::spawn(const Command& command, const StandardStreams& streams) const {
  // Everything the child needs is made before fork: between fork and exec a child of a
  // threaded process may only make async-signal-safe calls.
  const std::vector<std::string> environment = child_environment(command.environment_);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  const std::string program = command.program_.native();
  std::vector<char*> argv;
  argv.reserve(command.arguments_.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : command.arguments_) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string directory = command.directory_ ? command.directory_->native() : std::string();

  FileDescriptor null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_device.valid()) return std::unexpected(last_io_error());
  const int input = streams.input >= 0 ? streams.input : null_device.get();
  const int output = streams.output >= 0 ? streams.output : null_device.get();
  const int error_output = streams.error >= 0 ? streams.error : null_device.get();

  auto report_pipe = make_pipe();
  if (!report_pipe) return std::unexpected(std::move(report_pipe).error());
  auto& [report_read, report_write] = *report_pipe;

  const pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(last_io_error());
  if (pid == 0) {
    const int report = report_write.get();
    ::setpgid(0, 0);
    if (command.file_mode_mask_) ::umask(*command.file_mode_mask_);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) child_failed(report);
    // Descriptors that sit on 0-2 already would be overwritten by the first dup2: lift them.
    const int in = input <= 2 ? ::fcntl(input, F_DUPFD_CLOEXEC, 3) : input;
    const int out = output <= 2 ? ::fcntl(output, F_DUPFD_CLOEXEC, 3) : output;
    const int err = error_output <= 2 ? ::fcntl(error_output, F_DUPFD_CLOEXEC, 3) : error_output;
    if (in < 0 || out < 0 || err < 0) child_failed(report);
    move_to(in, STDIN_FILENO, report);
    move_to(out, STDOUT_FILENO, report);
    move_to(err, STDERR_FILENO, report);
    // The app may ignore SIGPIPE or block signals; git expects the defaults.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    environ = envp.data();
    ::execvp(argv[0], argv.data());
    child_failed(report);
  }
  ::setpgid(pid, pid);                          // also here, so no signal can race the child's own call
  Child child(pid);
  report_write.reset();
  int error_number = 0;
  ssize_t count = 0;
  do {
    count = ::read(report_read.get(), &error_number, sizeof error_number);
  } while (count < 0 && errno == EINTR);
  if (count == static_cast<ssize_t>(sizeof error_number)) {
    child.reap();
    if (error_number == ENOENT) return std::unexpected(Error::missing_git(command.configured_program_));
    return std::unexpected(Error::io_errno(error_number));
  }
  return child;
}

Result<GitOutput> Git::collect(const Command& command, const Cancellation& cancel, int input) const {
  auto output_file = anonymous_file();
  if (!output_file) return std::unexpected(std::move(output_file).error());
  auto error_file = anonymous_file();
  if (!error_file) return std::unexpected(std::move(error_file).error());
  auto child = spawn(command, {.input = input, .output = output_file->get(), .error = error_file->get()});
  if (!child) return std::unexpected(std::move(child).error());
  for (;;) {
    auto exited = child->try_wait();
    if (!exited) {
      ProcessTree::cancel(*child);
      return std::unexpected(std::move(exited).error());
    }
    if (*exited) {
      auto standard_output = captured(output_file->get());
      if (!standard_output) return std::unexpected(std::move(standard_output).error());
      auto standard_error = captured(error_file->get());
      if (!standard_error) return std::unexpected(std::move(standard_error).error());
      return GitOutput{.stdout_ = std::move(*standard_output), .stderr_ = std::move(*standard_error), .status = **exited};
    }
    if (cancel.is_cancelled()) {
      ProcessTree::cancel(*child);
      return std::unexpected(Error::cancelled());
    }
    child->wait_for_exit(poll_interval_ms);
  }
}

// ---- Run forms -------------------------------------------------------------------------------

Result<GitOutput> Git::run(const std::optional<std::filesystem::path>& directory, Arguments arguments,
                           const Cancellation& cancel) const {
  return run_with_env(directory, std::move(arguments), {}, cancel);
}

Result<GitOutput> Git::run_with_env(const std::optional<std::filesystem::path>& directory, Arguments arguments,
                                    const Environment& environment, const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto command = this->command(directory, std::move(arguments), environment);
  if (!command) return std::unexpected(std::move(command).error());
  return collect(*command, cancel);
}

Result<GitOutput> Git::run_network(const std::optional<std::filesystem::path>& directory, Arguments arguments,
                                   const Environment& environment,
                                   const std::optional<std::filesystem::path>& ssh_identity, BatchMode batch_mode,
                                   const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto command = this->command(directory, std::move(arguments), environment);
  if (!command) return std::unexpected(std::move(command).error());
  if (ssh_identity) {
    // The shell git runs the command with expands the variable inside the double quotes, so a
    // key path with blanks or shell characters stays one argument and never becomes code.
    command->set_environment("GIT_SSH_COMMAND", batch_mode == BatchMode::Yes
                                                    ? "ssh -o BatchMode=yes -o IdentitiesOnly=yes -i \"$TOVRIN_SSH_IDENTITY\""
                                                    : "ssh -o IdentitiesOnly=yes -i \"$TOVRIN_SSH_IDENTITY\"");
    command->set_environment("GIT_SSH_VARIANT", "ssh");
    command->set_environment("TOVRIN_SSH_IDENTITY", ssh_identity->native());
  }
  return collect(*command, cancel);
}

Result<GitOutput> Git::run_with_input_and_env(const std::optional<std::filesystem::path>& directory,
                                              Arguments arguments, std::string_view input,
                                              const Environment& environment, const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto input_file = file_with(input);
  if (!input_file) return std::unexpected(std::move(input_file).error());
  auto command = this->command(directory, std::move(arguments), environment);
  if (!command) return std::unexpected(std::move(command).error());
  return collect(*command, cancel, input_file->get());
}

Result<GitOutput> Git::run_with_input_and_permissions(const std::optional<std::filesystem::path>& directory,
                                                      Arguments arguments, std::string_view input,
                                                      std::optional<mode_t> permissions,
                                                      const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto input_file = file_with(input);
  if (!input_file) return std::unexpected(std::move(input_file).error());
  auto command = this->command(directory, std::move(arguments), {});
  if (!command) return std::unexpected(std::move(command).error());
  if (permissions) command->set_file_mode_mask(static_cast<mode_t>(~*permissions & 0777));
  return collect(*command, cancel, input_file->get());
}

Result<GitOutput> Git::run_at_index(const std::optional<std::filesystem::path>& directory,
                                    const std::filesystem::path& index_file, Arguments arguments,
                                    const std::optional<std::string>& input, const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto command = this->command(directory, std::move(arguments), {});
  if (!command) return std::unexpected(std::move(command).error());
  command->set_environment("GIT_INDEX_FILE", index_file.native());
  if (!input) return collect(*command, cancel);
  auto input_file = file_with(*input);
  if (!input_file) return std::unexpected(std::move(input_file).error());
  return collect(*command, cancel, input_file->get());
}

// ---- Streams -----------------------------------------------------------------------------------

struct GitStream::Monitor {
  std::atomic<bool> stop{false};
  FileDescriptor wake_read;                     // readable once stop is raised: the monitor wakes at once
  FileDescriptor wake_write;
  std::optional<Result<GitOutput>> result;      // written by the thread before it ends
};

namespace {

void watch(Child child, FileDescriptor error_file, std::shared_ptr<GitStream::Monitor> monitor, Cancellation cancel) {
  try {
    for (;;) {
      auto exited = child.try_wait();
      if (!exited) {
        ProcessTree::cancel(child);
        monitor->result.emplace(std::unexpected(std::move(exited).error()));
        return;
      }
      if (*exited) {
        auto standard_error = captured(error_file.get());
        if (!standard_error) {
          monitor->result.emplace(std::unexpected(std::move(standard_error).error()));
          return;
        }
        monitor->result.emplace(GitOutput{.stdout_ = {}, .stderr_ = std::move(*standard_error), .status = **exited});
        return;
      }
      if (monitor->stop.load(std::memory_order_acquire) || cancel.is_cancelled()) {
        ProcessTree::cancel(child);
        monitor->result.emplace(std::unexpected(Error::cancelled()));
        return;
      }
      child.wait_for_exit(poll_interval_ms, monitor->wake_read.get());
    }
  } catch (...) {
    monitor->result.reset();                    // finish() reports the monitor's abnormal end
  }
}

}  // namespace

Result<GitStream> Git::stream_stdout(const std::optional<std::filesystem::path>& directory, Arguments arguments,
                                     const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto error_file = anonymous_file();
  if (!error_file) return std::unexpected(std::move(error_file).error());
  auto command = this->command(directory, std::move(arguments), {});
  if (!command) return std::unexpected(std::move(command).error());
  auto output_pipe = make_pipe();
  if (!output_pipe) return std::unexpected(std::move(output_pipe).error());
  auto& [output_read, output_write] = *output_pipe;
  auto wake_pipe = make_pipe();
  if (!wake_pipe) return std::unexpected(std::move(wake_pipe).error());
  auto monitor = std::make_shared<GitStream::Monitor>();
  monitor->wake_read = std::move(wake_pipe->first);
  monitor->wake_write = std::move(wake_pipe->second);

  auto child = spawn(*command, {.input = -1, .output = output_write.get(), .error = error_file->get()});
  if (!child) return std::unexpected(std::move(child).error());
  output_write.reset();                         // git holds the only write end: its exit ends the output
  std::thread thread;
  try {
    thread = std::thread(watch, std::move(*child), std::move(*error_file), monitor, cancel);
  } catch (const std::system_error& error) {
    return std::unexpected(Error::io(error.code()));   // the child went with the thread's arguments
  }
  return GitStream(std::move(output_read), std::move(monitor), std::move(thread));
}

GitStream::GitStream(FileDescriptor output, std::shared_ptr<Monitor> monitor, std::thread thread)
    : output_(std::move(output)),
      buffer_(std::make_unique<char[]>(buffer_size)),
      monitor_(std::move(monitor)),
      thread_(std::move(thread)) {}

GitStream::GitStream(GitStream&& other) noexcept
    : output_(std::move(other.output_)),
      buffer_(std::move(other.buffer_)),
      buffer_start_(std::exchange(other.buffer_start_, 0)),
      buffer_end_(std::exchange(other.buffer_end_, 0)),
      monitor_(std::move(other.monitor_)),
      thread_(std::move(other.thread_)) {}

GitStream& GitStream::operator=(GitStream&& other) noexcept {
  if (this != &other) {
    release();
    output_ = std::move(other.output_);
    buffer_ = std::move(other.buffer_);
    buffer_start_ = std::exchange(other.buffer_start_, 0);
    buffer_end_ = std::exchange(other.buffer_end_, 0);
    monitor_ = std::move(other.monitor_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

GitStream::~GitStream() { release(); }

void GitStream::release() {
  output_.reset();
  if (!thread_.joinable()) return;
  // Joining costs only the kill: the wake pipe ends the monitor's wait at once. Waiting here
  // means that once a stream is gone, so is its git.
  monitor_->stop.store(true, std::memory_order_seq_cst);
  const char wake = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(monitor_->wake_write.get(), &wake, 1);
  thread_.join();
}

Result<bool> GitStream::fill() {
  buffer_start_ = 0;
  buffer_end_ = 0;
  if (!output_.valid()) return false;
  for (;;) {
    const ssize_t count = ::read(output_.get(), buffer_.get(), buffer_size);
    if (count > 0) {
      buffer_end_ = static_cast<std::size_t>(count);
      return true;
    }
    if (count == 0) return false;
    if (errno != EINTR) return std::unexpected(last_io_error());
  }
}

Result<std::size_t> GitStream::read_until(char delimiter, std::string& out) {
  std::size_t appended = 0;
  for (;;) {
    if (buffer_start_ == buffer_end_) {
      auto more = fill();
      if (!more) return std::unexpected(std::move(more).error());
      if (!*more) return appended;
    }
    const char* start = buffer_.get() + buffer_start_;
    const std::size_t available = buffer_end_ - buffer_start_;
    const void* found = std::memchr(start, delimiter, available);
    const std::size_t take = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) + 1 : available;
    out.append(start, take);
    buffer_start_ += take;
    appended += take;
    if (found) return appended;
  }
}

Result<std::size_t> GitStream::read(char* buffer, std::size_t size) {
  if (buffer_start_ == buffer_end_) {
    auto more = fill();
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return std::size_t{0};
  }
  const std::size_t take = std::min(size, buffer_end_ - buffer_start_);
  std::memcpy(buffer, buffer_.get() + buffer_start_, take);
  buffer_start_ += take;
  return take;
}

Result<void> GitStream::finish(std::string_view operation) {
  if (!thread_.joinable()) return {};
  thread_.join();
  if (!monitor_->result) return std::unexpected(Error::io(std::make_error_code(std::errc::io_error),
                                                          "Git process monitor exited unexpectedly"));
  Result<GitOutput> result = std::move(*monitor_->result);
  monitor_->result.reset();
  if (!result) return std::unexpected(std::move(result).error());
  auto checked = std::move(*result).checked(operation);
  if (!checked) return std::unexpected(std::move(checked).error());
  return {};
}

Result<std::optional<std::string>> Git::bounded_stdout(const std::optional<std::filesystem::path>& directory,
                                                       Arguments arguments, std::size_t limit,
                                                       std::string_view operation, const Cancellation& cancel) const {
  auto stream = stream_stdout(directory, std::move(arguments), cancel);
  if (!stream) return std::unexpected(std::move(stream).error());
  const std::size_t wanted = limit == static_cast<std::size_t>(-1) ? limit : limit + 1;
  std::string bytes;
  char chunk[32768];
  while (bytes.size() < wanted) {
    auto count = stream->read(chunk, std::min(sizeof chunk, wanted - bytes.size()));
    if (!count) return std::unexpected(std::move(count).error());   // the stream goes, and git with it
    if (*count == 0) break;
    bytes.append(chunk, *count);
  }
  if (bytes.size() > limit) return std::optional<std::string>{};    // too large: git is stopped, not judged
  auto finished = stream->finish(operation);
  if (!finished) return std::unexpected(std::move(finished).error());
  return std::optional<std::string>(std::move(bytes));
}

// ---- Version gate ----------------------------------------------------------------------------

namespace {

// One or more digits, optionally after a single "+", that fit 32 bits unsigned.
bool parse_u32(std::string_view text, unsigned long& value) {
  unsigned long long wide = 0;
  if (!text::parse_u64(text, wide) || wide > 0xFFFFFFFFull) return false;
  value = static_cast<unsigned long>(wide);
  return true;
}

bool is_supported_version(std::string_view report) {
  constexpr std::string_view prefix = "git version ";
  if (!report.starts_with(prefix)) return false;
  const std::string_view rest = report.substr(prefix.size());
  const std::size_t first_dot = rest.find('.');
  if (first_dot == std::string_view::npos) return false;
  unsigned long major = 0;
  if (!parse_u32(rest.substr(0, first_dot), major)) return false;
  // The minor number ends at its first non-digit, so a vendor's words after "2.45" do not
  // refuse a good git; an empty minor part (two dots, a dot then words) still does.
  std::string_view minor_part = rest.substr(first_dot + 1);
  std::size_t minor_end = minor_part.starts_with('+') ? 1 : 0;
  while (minor_end < minor_part.size() && minor_part[minor_end] >= '0' && minor_part[minor_end] <= '9') ++minor_end;
  unsigned long minor = 0;
  if (!parse_u32(minor_part.substr(0, minor_end), minor)) return false;
  return major > 2 || (major == 2 && minor > 30);
}

}  // namespace

Result<std::string> Git::verify_version(const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto command = this->command(std::nullopt, {"--version"}, {});
  if (!command) return std::unexpected(std::move(command).error());
  auto output = collect(*command, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  auto report_bytes = std::move(*output).checked("version");
  if (!report_bytes) return std::unexpected(std::move(report_bytes).error());
  const std::string decoded = text::lossy_utf8(*report_bytes);
  std::string report(text::trim_white_space(decoded));
  if (!is_supported_version(report)) return std::unexpected(Error::unsupported_version(std::move(report)));
  return report;
}

}  // namespace tovrin_git::process
