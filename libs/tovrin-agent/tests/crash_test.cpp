// A writer killed at any moment loses at most the batch it was writing: every batch it had
// reported committed is there, whole, and nothing of a batch is there in part.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "child_process.h"
#include "store_fixture.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {
namespace {

using testing::Child;
using testing::column_of;
using testing::open_store;
using testing::raw;
using testing::sample_session;
using testing::single;

std::string filler(std::int64_t batch) { return std::string(static_cast<std::size_t>(200 + batch % 700), 'x'); }

RecordBatch batch_number(std::int64_t number) {
  const std::string tag = "b" + std::to_string(number);
  RecordBatch batch;
  batch.events = {{.kind = "usage", .body = tag + "-e0"}, {.kind = "usage", .body = tag + "-e1"}};
  batch.messages = {
      {.key = tag + "-m0", .kind = "text", .body = filler(number), .created_unix = number},
      {.key = tag + "-m1", .kind = "text", .body = filler(number + 1), .created_unix = number},
      // One message that every batch rewrites in place, as a running tool's is.
      {.key = "live", .kind = "tool", .body = std::to_string(number), .open = true, .created_unix = number},
  };
  batch.status = number % 2 == 0 ? session::Status::working : session::Status::waiting_for_input;
  return batch;
}

TEST(Crash, KilledWriterLosesNoCommittedBatch) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  const auto made = sample_session();
  {
    auto store = open_store(path);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  std::int64_t next_batch = 0;
  std::set<std::int64_t> reported;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::int64_t first = next_batch;
    Child child([&](int report, int) {
      auto store = SessionStore::open(path);
      if (!store) return 1;
      // The previous writer was killed holding the session: its claim is stale.
      if (!(*store)->claim_for(made.id, session::Mode::chat, std::nullopt)) return 2;
      for (std::int64_t number = first;; ++number) {
        if (!(*store)->record(made.id, batch_number(number))) return 3;
        if (!testing::report(report, number)) return 4;
      }
    });
    ASSERT_TRUE(child.started());
    const int wanted = std::uniform_int_distribution<int>(0, 30)(random);
    for (int count = 0; count < wanted; ++count) {
      auto number = child.next_report();
      ASSERT_TRUE(number) << "the writer stopped early";
      reported.insert(*number);
      next_batch = *number + 1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
    child.kill();
    // Reports already in the pipe are commits too.
    while (auto number = child.next_report()) {
      reported.insert(*number);
      next_batch = *number + 1;
    }

    auto connection = raw(path);
    ASSERT_EQ(single(connection, "PRAGMA integrity_check"), "ok");
    const auto batches_with = [&](std::string_view sql) {
      std::multiset<std::int64_t> numbers;
      for (const std::string& tag : column_of(connection, sql)) numbers.insert(std::stoll(tag.substr(1)));
      return numbers;
    };
    const auto messages =
        batches_with("SELECT substr(key, 1, instr(key, '-') - 1) FROM messages WHERE key != 'live'");
    const auto events = batches_with("SELECT substr(body, 1, instr(body, '-') - 1) FROM events");
    const std::set<std::int64_t> present(messages.begin(), messages.end());
    for (const std::int64_t number : present) {
      ASSERT_EQ(messages.count(number), 2u) << "batch " << number << " half written";
      ASSERT_EQ(events.count(number), 2u) << "batch " << number << " half written";
    }
    ASSERT_EQ(std::set<std::int64_t>(events.begin(), events.end()), present);
    for (const std::int64_t number : reported) ASSERT_TRUE(present.count(number)) << "batch " << number << " lost";
    if (!present.empty()) {
      // At most the batch in flight committed without being reported.
      const std::int64_t newest = *present.rbegin();
      ASSERT_LE(newest, next_batch);
      EXPECT_EQ(single(connection, "SELECT body FROM messages WHERE key = 'live'"), std::to_string(newest));
      EXPECT_EQ(single(connection, "SELECT status FROM sessions"), newest % 2 == 0 ? "working" : "waiting_for_input");
      next_batch = newest + 1;
    }
  }
  EXPECT_GT(reported.size(), 100u);
}

}  // namespace
}  // namespace tovrin_agent::store
