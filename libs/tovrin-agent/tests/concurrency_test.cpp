// Several instances on one file: the first opens race to create and migrate it, claims race for
// one session, and writers of different sessions wait for each other instead of failing.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "child_process.h"
#include "store_fixture.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {
namespace {

using testing::Child;
using testing::open_store;
using testing::raw;
using testing::sample_session;
using testing::single;

// Six child processes race to open a file that does not exist yet. Whichever order they win in,
// each open has to succeed and the file has to end at version 21, undamaged.
TEST(Concurrency, InstancesOpeningANewFileTogetherAllGetTheCurrentVersion) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  std::vector<std::unique_ptr<Child>> children;
  for (int index = 0; index < 6; ++index) {
    children.push_back(std::make_unique<Child>([&](int report, int command) {
      // The child blocks here until the parent sends its go-ahead, so the opens overlap instead of
      // following the slow start of each process.
      if (!testing::receive(command)) return 5;  // start together
      auto store = SessionStore::open(path);
      // The error kind is shifted by one so that a kind whose value is 0 cannot be mistaken for
      // the 0 that means success.
      testing::report(report, store ? 0 : static_cast<std::int64_t>(store.error().kind()) + 1);
      return 0;
    }));
    ASSERT_TRUE(children.back()->started());
  }
  // Sent in a loop of its own, after every child has started: sending from the first loop would
  // let early children finish before later ones exist.
  for (auto& child : children) child->send(0);
  for (auto& child : children) {
    EXPECT_EQ(child->next_report(), 0);
    EXPECT_EQ(child->wait(), 0);
  }
  auto connection = raw(path);
  EXPECT_EQ(single(connection, "PRAGMA user_version"), "21");
  EXPECT_EQ(single(connection, "PRAGMA integrity_check"), "ok");
}

// Each round makes a fresh session, so no earlier claim can decide the outcome and the race is run
// 20 times from the same starting point.
TEST(Concurrency, OfTwoInstancesClaimingOneSessionExactlyOneHoldsIt) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  auto first = open_store(path);
  auto second = open_store(path);
  ASSERT_TRUE(first && second);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const auto made = sample_session();
    ASSERT_TRUE(first->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
    // Both results begin as errors and are overwritten by the claims. The thread writes
    // claimed_first and this thread writes claimed_second, so neither needs a lock.
    StoreResult<session::Mode> claimed_first = std::unexpected(StoreError::missing());
    StoreResult<session::Mode> claimed_second = std::unexpected(StoreError::missing());
    std::thread racer([&] { claimed_first = first->claim_for(made.id, session::Mode::chat, std::nullopt); });
    claimed_second = second->claim_for(made.id, session::Mode::chat, std::nullopt);
    // The join has to come before claimed_first is read; until then the other thread may still be
    // writing it.
    racer.join();
    // Unequal flags mean one success and one refusal; two winners or two losers both fail here.
    ASSERT_NE(claimed_first.has_value(), claimed_second.has_value());
    const auto& refused = claimed_first ? claimed_second : claimed_first;
    EXPECT_EQ(refused.error().kind(), StoreError::Kind::elsewhere);
    auto connection = raw(path);
    // The row has to name the winner's run, which shows that the refused claim did not overwrite
    // the holder on its way out.
    const std::string holder = claimed_first ? first->run_id() : second->run_id();
    EXPECT_EQ(single(connection, "SELECT run FROM sessions WHERE id = '" + made.id.text() + "'"), holder);
  }
}

// Two processes each write 200 batches to their own session in the same file. A writer that failed
// on a busy database instead of waiting would report -1.
TEST(Concurrency, WritersOfTwoInstancesWaitForEachOther) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  const auto one = sample_session();
  const auto two = sample_session();
  ASSERT_NO_FATAL_FAILURE(testing::store_sessions(path, {one, two}));
  constexpr int batches = 200;
  const auto writer = [&](const session::Session& made) {
    // The returned function keeps references to path and to the session, both locals of the test
    // that outlive the children.
    return [&path, &made](int report, int) {
      auto store = SessionStore::open(path);
      // A failed open or claim exits without a report, so the parent sees both a missing count and
      // a nonzero exit code.
      if (!store || !(*store)->claim_for(made.id, session::Mode::chat, std::nullopt)) return 1;
      for (int number = 0; number < batches; ++number) {
        RecordBatch batch;
        batch.events = {{.kind = "tick", .body = std::to_string(number)}};
        batch.messages = {{.key = "m" + std::to_string(number), .kind = "text", .body = "{}"}};
        auto recorded = (*store)->record(made.id, batch);
        if (!recorded) {
          testing::report(report, -1);
          return 2;
        }
      }
      testing::report(report, batches);
      return 0;
    };
  };
  Child first(writer(one));
  Child second(writer(two));
  EXPECT_EQ(first.next_report(), batches);
  EXPECT_EQ(second.next_report(), batches);
  EXPECT_EQ(first.wait(), 0);
  EXPECT_EQ(second.wait(), 0);
  auto connection = raw(path);
  // Both sessions use the keys m0 to m199, so 400 rows also show that equal keys in different
  // sessions do not replace each other.
  EXPECT_EQ(single(connection, "SELECT count(*) FROM messages"), std::to_string(2 * batches));
  EXPECT_EQ(single(connection, "SELECT count(*) FROM events"), std::to_string(2 * batches));
}

}  // namespace
}  // namespace tovrin_agent::store

namespace tovrin_agent::store {
namespace {

// One store shared by the threads of one process: its lock serialises every operation.
TEST(Concurrency, ThreadsShareOneStore) {
  tovrin_test::TempFolder folder;
  auto store = testing::open_store(folder.path() / "sessions.db");
  ASSERT_TRUE(store);
  constexpr int writers = 4;
  constexpr int batches = 100;
  // Filled completely before the first thread starts and only read afterwards, so the threads can
  // index it without a lock.
  std::vector<session::Session> sessions;
  for (int index = 0; index < writers; ++index) {
    sessions.push_back(testing::sample_session("s" + std::to_string(index)));
    ASSERT_TRUE(store->insert_session(sessions.back(), std::nullopt, std::nullopt, std::nullopt));
    ASSERT_TRUE(store->set_running(sessions.back().id, true));
  }
  // The threads count failures here and the main thread asserts on the total once they have been
  // joined.
  std::atomic<int> failures = 0;
  std::vector<std::thread> threads;
  for (int index = 0; index < writers; ++index) {
    // The index is captured by value because the loop goes on changing it while the threads run;
    // the rest is shared by reference.
    threads.emplace_back([&, index] {
      for (int number = 0; number < batches; ++number) {
        RecordBatch batch;
        batch.messages = {{.key = "m" + std::to_string(number), .kind = "text", .body = "{}"}};
        if (!store->record(sessions[static_cast<std::size_t>(index)].id, batch)) ++failures;
        if (!store->messages(sessions[static_cast<std::size_t>(index)].id, std::nullopt, 20)) ++failures;
        // Batches 0, 10, up to 90 also list all sessions, which mixes ten reads across sessions
        // into each thread's writes.
        if (number % 10 == 0 && !store->sessions()) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  for (const auto& made : sessions) {
    // The limit of 1000 is well above the 100 messages expected, so it cannot hide a surplus.
    auto last = store->messages(made.id, std::nullopt, 1000);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->size(), static_cast<std::size_t>(batches));
  }
}

}  // namespace
}  // namespace tovrin_agent::store
