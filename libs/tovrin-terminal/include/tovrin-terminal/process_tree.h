#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovrin_terminal::process_tree {

// What ending a child must also end: its descendants, and the processes that left its process
// group or session (a tool that starts a daemon in a session of its own, a shell job with its own
// session). The tree remembers the child (the root) with its start time and the sessions that
// belong to it, learns new sessions while the child runs (`observe`), and at the end kills every
// member, checking each process's start time first so that a pid the system has meanwhile given
// to an unrelated process is never signalled.
//
// Start times are the process table's (`tovrin_base::ProcessInfo::start_ticks`): compared only for
// equality. A process is alive when the table has it and it is no zombie (ended, not reaped yet).
//
// Used by the thread of its owner only; no locks. `members`, `sweep`, `end` and the once-a-second
// part of `observe` list the system's processes (a scan of /proc on Linux, some milliseconds);
// the part of `observe` that runs at every poll reads only the root's children.

struct Member {
  std::uint64_t start = 0;
  std::int32_t pid = 0;
  bool operator==(const Member&) const = default;
};

struct Session {
  std::optional<std::uint64_t> start;   // the leader's start time when the session was learnt
  std::int32_t sid = 0;
  bool operator==(const Session&) const = default;
};

class Tree {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts following the child `pid`, a session leader; its own session is the first known.
  explicit Tree(std::int32_t pid);

  // Every live process of the known sessions except the root, and every live descendant of the
  // root and of those processes whatever their session. Sessions met among them are learnt;
  // sessions whose leader's pid was given to another process are forgotten (after more than 4 s
  // without a call, also those whose leader has died).
  [[nodiscard]] std::vector<Member> members();
  // Learns the sessions of the root's direct children on every call, and once a second at most
  // runs a full pass (`members`) and forgets sessions that have no live process left.
  void observe();
  // `members` for its effect on the known sessions.
  void sweep();
  // SIGKILL to every member (start time checked right before each signal), round after round
  // 2 ms apart, until none is left or 1 s has passed. Blocks for that long at most.
  void end();

  std::int32_t root() const { return root_; }
  const std::optional<std::uint64_t>& root_start() const { return root_start_; }
  const std::vector<Session>& sessions() const { return sessions_; }

 private:
  void forget_reused();
  void learn(std::int32_t sid);

  std::int32_t root_;
  std::optional<std::uint64_t> root_start_;
  std::vector<Session> sessions_;
  Clock::time_point listed_at_;
  std::optional<Clock::time_point> scanned_at_;
};

// The start time of `pid`, or none when it is not alive.
[[nodiscard]] std::optional<std::uint64_t> start_time(std::int32_t pid);
// The pids whose parent is `pid`: on Linux from the process's own /proc entry, elsewhere (or when
// that cannot be read) from the process listing.
[[nodiscard]] std::vector<std::int32_t> children(std::int32_t pid);
// Every pid of the system.
[[nodiscard]] std::vector<std::int32_t> processes();

}  // namespace tovrin_terminal::process_tree
