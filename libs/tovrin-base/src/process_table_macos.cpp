// The macOS process table, through libproc. Built only on Apple systems (see CMakeLists.txt);
// the Linux build uses process_table_linux.cpp. Not compiled or tested on the Linux build
// machine.
#ifdef __APPLE__

#include "tovrin-base/process_table.h"

#include <libproc.h>
#include <sys/proc.h>
#include <sys/proc_info.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace tovrin_base {

std::optional<ProcessInfo> read_process(std::int32_t pid) {
  if (pid <= 0) return std::nullopt;
  proc_bsdinfo bsd{};
  // A process is there exactly when the whole record comes back.
  if (::proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &bsd, PROC_PIDTBSDINFO_SIZE) != PROC_PIDTBSDINFO_SIZE) {
    return std::nullopt;
  }
  const pid_t session = ::getsid(pid);
  if (session < 0) return std::nullopt;
  return ProcessInfo{
      .pid = pid,
      .parent_pid = static_cast<std::int32_t>(bsd.pbi_ppid),
      .process_group = static_cast<std::int32_t>(bsd.pbi_pgid),
      .session_id = static_cast<std::int32_t>(session),
      .start_ticks = static_cast<std::uint64_t>(bsd.pbi_start_tvsec) * 1'000'000u +
                     static_cast<std::uint64_t>(bsd.pbi_start_tvusec),
      .zombie = bsd.pbi_status == SZOMB,
  };
}

std::vector<ProcessInfo> list_processes() {
  // Grow the buffer until the listing no longer fills it, so no process is cut off.
  std::vector<pid_t> pids(4096);
  int count = 0;
  for (;;) {
    const std::size_t bytes = std::min<std::size_t>(pids.size() * sizeof(pid_t), INT_MAX);
    count = std::max(::proc_listallpids(pids.data(), static_cast<int>(bytes)), 0);
    if (static_cast<std::size_t>(count) < pids.size()) break;
    pids.assign(pids.size() * 2, 0);
  }
  std::vector<ProcessInfo> processes;
  for (int index = 0; index < count; ++index) {
    if (std::optional<ProcessInfo> info = read_process(pids[static_cast<std::size_t>(index)])) {
      processes.push_back(*info);
    }
  }
  return processes;
}

}  // namespace tovrin_base

#endif  // __APPLE__
