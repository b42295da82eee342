#pragma once

#include "tovrin-git/cancellation.h"
#include "tovrin-git/error.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

// In-process write locks: every changing operation of the git layer holds one while its git
// commands run, so two background jobs never change the same repository state at once. There is
// no lock file: between processes only git's own lock files apply.
//
// Two kinds of resource: a worktree (keyed by its own git directory: index, HEAD, working files)
// and a repository (keyed by the common git directory: references, configuration, objects).
// Where both are needed the repository lock is taken first and released last.
namespace tovrin_git {
class Repository;
}

namespace tovrin_git::write_lock {

struct Resource {
  enum class Kind : std::uint8_t { Worktree, Repository };
  Kind kind;
  std::filesystem::path key;                   // the git directory or the common git directory

  // Paths compare component by component.
  friend bool operator==(const Resource&, const Resource&) = default;
};

// A mutex that guards no data; callers share it through a reference-counted handle.
struct LockObject {
  std::mutex mutex;
};
using LockHandle = std::shared_ptr<LockObject>;

// The live lock of the resource, or a new one. The process-wide table holds only weak
// references, so a lock nobody holds is dropped at the next lookup that misses. Never fails.
LockHandle resource_lock(const Resource& resource);

// A held lock; released when destroyed.
class Guard {
 public:
  Guard(Guard&& other) noexcept : handle_(std::move(other.handle_)) {}
  Guard& operator=(Guard&& other) noexcept;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard() { release(); }

 private:
  friend Result<Guard> wait_lock(LockHandle handle, const Cancellation& cancel);
  friend class Locks;
  Guard() = default;
  explicit Guard(LockHandle handle) : handle_(std::move(handle)) {}
  void release();
  LockHandle handle_;                           // held (locked) while not null
};

// Takes the lock, trying every 10 ms so that the job's flag is seen; Cancelled when it is raised,
// also when the lock is free.
[[nodiscard]] Result<Guard> wait_lock(LockHandle handle, const Cancellation& cancel);

// The locks of one operation: the repository's taken first, the worktree's released first.
class Locks {
 public:
  Locks(Locks&&) noexcept = default;
  Locks& operator=(Locks&&) noexcept = default;
  ~Locks() = default;

 private:
  friend Result<Locks> lock_worktree(const Repository&, const Cancellation&);
  friend Result<Locks> lock_repository(const Repository&, const Cancellation&);
  friend Result<Locks> lock_repository_and_worktree(const Repository&, const Cancellation&);
  Locks() = default;
  Guard repository_;
  Guard worktree_;                              // declared last: released first
};

[[nodiscard]] Result<Locks> lock_worktree(const Repository& repository, const Cancellation& cancel);
[[nodiscard]] Result<Locks> lock_repository(const Repository& repository, const Cancellation& cancel);
[[nodiscard]] Result<Locks> lock_repository_and_worktree(const Repository& repository, const Cancellation& cancel);

}  // namespace tovrin_git::write_lock
