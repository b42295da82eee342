/*
 * Checks that a Cancellation starts unset, that copies and assigned values share one flag while
 * separately made ones stay apart, and that a flag raised on another thread is visible after the
 * join.
 */
#include "tovrin-base/cancellation.h"

#include <gtest/gtest.h>

#include <thread>

namespace tovrin_base {
namespace {

TEST(Cancellation, StartsLowered) {
  const Cancellation cancel;
  EXPECT_FALSE(cancel.is_cancelled());
}

TEST(Cancellation, CopiesShareOneFlag) {
  const Cancellation original;
  const Cancellation copy = original;
  Cancellation assigned;
  assigned = copy;
  // Raised through the middle copy, so it must reach both its source and its descendant.
  copy.cancel();
  EXPECT_TRUE(original.is_cancelled());
  EXPECT_TRUE(assigned.is_cancelled());
}

TEST(Cancellation, FreshValuesAreIndependent) {
  const Cancellation first;
  const Cancellation second;
  first.cancel();
  EXPECT_FALSE(second.is_cancelled());
}

TEST(Cancellation, RaisedOnAnotherThreadIsSeenHere) {
  const Cancellation cancel;
  std::thread raiser([copy = cancel] { copy.cancel(); });
  raiser.join();
  EXPECT_TRUE(cancel.is_cancelled());
}

}  // namespace
}  // namespace tovrin_base
