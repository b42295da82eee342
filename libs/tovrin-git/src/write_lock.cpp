/*
 * Provides locks, shared within the process, on a repository's folders. The lock_* functions pass
 * a folder and a kind to resource_lock, which finds or creates the shared LockObject, and
 * wait_lock then polls it until it is free or the job is cancelled. The resulting Guard is kept in
 * Locks. The table holds weak pointers, so a LockObject lives only as long as someone holds a
 * handle to it.
 */
#include "tovrin-git/write_lock.h"

#include "tovrin-git/repository.h"

#include <chrono>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tovrin_git::write_lock {
namespace {

struct ResourceHash {
  std::size_t operator()(const Resource& resource) const {
    // Equal paths (component-wise) hash alike: std::filesystem::hash_value follows operator==.
    return std::hash<int>()(static_cast<int>(resource.kind)) * 31u + std::filesystem::hash_value(resource.key);
  }
};

// The mutex protects the map alone and is not held while a job waits for a LockObject.
struct LockTable {
  std::mutex mutex;
  std::unordered_map<Resource, std::weak_ptr<LockObject>, ResourceHash> entries;
};

// The one table of the process: the locks must be shared by every job that opens a handle of
// the same repository, and handles are plain values.
LockTable& table() {
  static LockTable instance;
  return instance;
}

// Bounds how late a waiter notices a freed lock or a cancellation.
constexpr auto retry_interval = std::chrono::milliseconds(10);

}  // namespace

LockHandle resource_lock(const Resource& given) {
  // Repeated and trailing separators and "." components name the same folder.
  Resource resource{given.kind, given.key.lexically_normal()};
  // Normalising "/r/.git/" leaves the final slash, which parent_path removes. A bare root has no
  // relative part and stays as it is.
  if (!resource.key.has_filename() && resource.key.has_relative_path()) resource.key = resource.key.parent_path();
  LockTable& locks = table();
  std::lock_guard<std::mutex> held(locks.mutex);
  if (!locks.entries.empty()) {
    auto found = locks.entries.find(resource);
    if (found != locks.entries.end()) {
      // Lookup and creation happen under one table mutex, so two callers naming the same folder
      // get the same object.
      if (LockHandle live = found->second.lock()) return live;
    }
    std::erase_if(locks.entries, [](const auto& entry) { return entry.second.expired(); });
  }
  auto created = std::make_shared<LockObject>();
  locks.entries.insert_or_assign(resource, created);
  return created;
}

Guard& Guard::operator=(Guard&& other) noexcept {
  // Without this test a self-move would give up the lock.
  if (this != &other) {
    release();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

void Guard::release() {
  if (!handle_) return;
  // Unlock first: the handle may be the last owner, and a mutex must not be destroyed while
  // locked.
  handle_->mutex.unlock();
  handle_.reset();
}

Result<Guard> wait_lock(LockHandle handle, const Cancellation& cancel) {
  for (;;) {
    // Tested before the attempt, so a cancelled job does not take even a free lock.
    if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
    if (handle->mutex.try_lock()) return Guard(std::move(handle));
    std::this_thread::sleep_for(retry_interval);
  }
}

namespace {

Result<Guard> take(Resource::Kind kind, const std::filesystem::path& key, const Cancellation& cancel) {
  return wait_lock(resource_lock(Resource{kind, key}), cancel);
}

}  // namespace

Result<Locks> lock_worktree(const Repository& repository, const Cancellation& cancel) {
  auto guard = take(Resource::Kind::Worktree, repository.git_dir(), cancel);
  if (!guard) return std::unexpected(std::move(guard).error());
  Locks locks;
  locks.worktree_ = std::move(*guard);
  return locks;
}

Result<Locks> lock_repository(const Repository& repository, const Cancellation& cancel) {
  auto guard = take(Resource::Kind::Repository, repository.common_dir(), cancel);
  if (!guard) return std::unexpected(std::move(guard).error());
  Locks locks;
  locks.repository_ = std::move(*guard);
  return locks;
}

Result<Locks> lock_repository_and_worktree(const Repository& repository, const Cancellation& cancel) {
  // Repository first, then worktree. Code that needs both must keep this order, or two jobs could
  // each wait for the lock the other holds.
  auto locks = lock_repository(repository, cancel);
  if (!locks) return locks;
  auto guard = take(Resource::Kind::Worktree, repository.git_dir(), cancel);
  if (!guard) return std::unexpected(std::move(guard).error());
  locks->worktree_ = std::move(*guard);
  return locks;
}

}  // namespace tovrin_git::write_lock
