/*
 * Exercises locks identified by a kind and a path. resource_lock gives the shared lock object for
 * a resource, and wait_lock returns a guard on it, or an error once the cancellation is raised.
 * The tests use different paths, so a lock from one cannot affect another.
 */
#include "tovrin-git/write_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::write_lock::Resource;
using tovrin_git::write_lock::resource_lock;
using tovrin_git::write_lock::wait_lock;
using Kind = Resource::Kind;

TEST(WriteLock, OneResourceSharesOneLockWhileItIsHeld) {
  auto first = resource_lock({Kind::Worktree, "/repo/.git"});
  auto again = resource_lock({Kind::Worktree, "/repo//.git/"});
  EXPECT_EQ(first, again);
  // The same folder as the other kind is another lock.
  EXPECT_NE(first, resource_lock({Kind::Repository, "/repo/.git"}));
}

TEST(WriteLock, ADroppedLockIsReplacedByAFreshOne) {
  // The returned shared pointer is a temporary, so its last owner is gone when this statement
  // ends.
  std::weak_ptr<tovrin_git::write_lock::LockObject> first = resource_lock({Kind::Repository, "/dropped"});
  EXPECT_TRUE(first.expired());                 // the table alone keeps nothing alive
  auto other = resource_lock({Kind::Repository, "/other"});     // prunes the dead entry
  auto fresh = resource_lock({Kind::Repository, "/dropped"});
  EXPECT_EQ(fresh.use_count(), 1);
  EXPECT_TRUE(wait_lock(fresh, Cancellation{}));
}

TEST(WriteLock, SecondHolderWaitsForTheFirst) {
  auto handle = resource_lock({Kind::Worktree, "/wait"});
  auto held = wait_lock(handle, Cancellation{});
  ASSERT_TRUE(held);
  std::atomic<bool> taken = false;
  std::thread other([&] {
    auto second = wait_lock(resource_lock({Kind::Worktree, "/wait"}), Cancellation{});
    taken = second.has_value();
  });
  // Gives the other thread time to reach its wait. If it starts late, the check below still
  // passes, so a slow machine cannot cause a false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(taken);
  held = std::unexpected(Error::cancelled());   // releases the first guard
  other.join();
  EXPECT_TRUE(taken);
}

TEST(WriteLock, CancelledWaiterGivesUp) {
  auto handle = resource_lock({Kind::Worktree, "/cancel"});
  auto held = wait_lock(handle, Cancellation{});
  ASSERT_TRUE(held);
  Cancellation cancel;
  // cancel is captured by copy, so this works only because copies share one flag.
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cancel.cancel();
  });
  // This same thread keeps the guard in held, so only the cancellation can end the wait.
  auto waited = wait_lock(handle, cancel);
  canceller.join();
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().kind(), Error::Kind::Cancelled);
}

TEST(WriteLock, RaisedFlagFailsEvenOnAFreeLock) {
  Cancellation cancel;
  cancel.cancel();
  auto waited = wait_lock(resource_lock({Kind::Worktree, "/free"}), cancel);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error().kind(), Error::Kind::Cancelled);
}

}  // namespace
