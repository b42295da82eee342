#include "tovrin-base/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

// The Linux process table: one read of /proc/<pid>/stat per process.

namespace tovrin_base {
namespace {

// Reads the whole (short) stat file. The kernel produces it in one read for every process, so
// the text is one consistent snapshot of that process.
std::optional<std::string> read_stat_file(std::int32_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::string text;
  std::array<char, 1024> buffer{};
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
    if (count > 0) {
      text.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(descriptor);
      return std::nullopt;
    }
  }
  ::close(descriptor);
  return text;
}

template <class Number>
bool parse_number(std::string_view word, Number& value) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

// "pid (comm) state ppid pgrp session tty_nr tpgid flags minflt cminflt majflt cmajflt utime
// stime cutime cstime priority nice num_threads itrealvalue starttime …". The command name may
// hold spaces and parentheses of its own, so the fields start after the last ')' of the line.
std::optional<ProcessInfo> parse_stat(std::string_view text) {
  const std::size_t open = text.find('(');
  const std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  ProcessInfo info;
  std::string_view pid_word = text.substr(0, open);
  while (!pid_word.empty() && pid_word.back() == ' ') pid_word.remove_suffix(1);
  if (!parse_number(pid_word, info.pid)) return std::nullopt;

  // Fields 3 onwards, counted from 3 as the kernel documents them.
  std::string_view rest = text.substr(close + 1);
  int field = 3;
  while (!rest.empty() && field <= 22) {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\n')) rest.remove_prefix(1);
    const std::size_t length = rest.find_first_of(" \n");
    const std::string_view word = rest.substr(0, length);
    rest.remove_prefix(length == std::string_view::npos ? rest.size() : length);
    if (word.empty()) break;
    bool ok = true;
    switch (field) {
      case 3: info.zombie = word == "Z" || word == "X"; break;   // X: dead, about to vanish
      case 4: ok = parse_number(word, info.parent_pid); break;
      case 5: ok = parse_number(word, info.process_group); break;
      case 6: ok = parse_number(word, info.session_id); break;
      case 22: ok = parse_number(word, info.start_ticks); break;
      default: break;
    }
    if (!ok) return std::nullopt;
    ++field;
  }
  if (field <= 22) return std::nullopt;
  return info;
}

}  // namespace

std::optional<ProcessInfo> read_process(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  const std::optional<std::string> text = read_stat_file(pid);
  if (!text) return std::nullopt;
  std::optional<ProcessInfo> info = parse_stat(*text);
  if (!info || info->pid != pid) return std::nullopt;
  return info;
}

std::vector<ProcessInfo> list_processes() {
  std::vector<ProcessInfo> processes;
  DIR* folder = ::opendir("/proc");
  if (folder == nullptr) return processes;
  while (const dirent* entry = ::readdir(folder)) {
    std::int32_t pid = 0;
    if (!parse_number(std::string_view(entry->d_name), pid)) continue;   // not a process entry
    if (std::optional<ProcessInfo> info = read_process(pid)) processes.push_back(*info);
  }
  ::closedir(folder);
  return processes;
}

}  // namespace tovrin_base
