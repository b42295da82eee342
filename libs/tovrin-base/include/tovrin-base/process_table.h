#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tovrin_base {

// One process as the system reports it at the moment of reading.
//
// `start_ticks` tells two processes apart that had the same pid at different times: a pid is
// given again once its process is gone, the start time is not. Compare it only for equality with
// a value read earlier on the same machine. On Linux it is the start time in clock ticks after
// boot (field 22 of /proc/<pid>/stat); on macOS it is the start time in microseconds since the
// epoch (pbi_start_tvsec, pbi_start_tvusec).
//
// A zombie has ended but is not reaped yet: it keeps its pid, group and session (so none of them
// can be given again while it stays), but it runs nothing and no signal reaches it. Orphans stay
// zombies for good where the process that adopts them never reaps, so anything that waits for a
// group or session to empty must not count them.
struct ProcessInfo {
  std::int32_t pid = 0;
  std::int32_t parent_pid = 0;
  std::int32_t process_group = 0;
  std::int32_t session_id = 0;
  std::uint64_t start_ticks = 0;
  bool zombie = false;                          // ended, waiting to be reaped

  friend bool operator==(const ProcessInfo&, const ProcessInfo&) = default;
};

// Every process of the system, in the order the system lists them, zombies included. Processes
// that are reaped while the table is read are left out; when the system's listing itself cannot be read the list is empty,
// so callers treat "cannot tell" as "nothing there". Never signal a pid from this list without
// checking its start time again (`is_same_process`) right before.
//
// The Linux build reads /proc; the macOS build uses libproc (proc_listallpids, proc_pidinfo).
[[nodiscard]] std::vector<ProcessInfo> list_processes();

// The process with this pid (a zombie too), or none when no such process exists (or it cannot be
// read).
[[nodiscard]] std::optional<ProcessInfo> read_process(std::int32_t pid);

// Whether the process remembered in `remembered` is still running: a process with that pid
// exists, started at the same time and is no zombie. False once it has ended and once the pid has
// been given to another process.
[[nodiscard]] bool is_same_process(const ProcessInfo& remembered);

}  // namespace tovrin_base
