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

// Sizes run from 200 to 899 bytes and then repeat: batch 0 gives 200, batch 699 gives 899, batch
// 700 gives 200 again. The changing length moves where each commit ends in the file.
std::string filler(std::int64_t batch) { return std::string(static_cast<std::size_t>(200 + batch % 700), 'x'); }

// Everything in a batch follows from its number, so stored rows can be traced back to it. Number 4
// gives events b4-e0 and b4-e1, messages b4-m0 and b4-m1, a live message with body 4, and the
// status working.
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
  // The status alternates with parity, so a status left over from the batch before is noticed.
  batch.status = number % 2 == 0 ? session::Status::working : session::Status::waiting_for_input;
  return batch;
}

// In each round a child process writes batches until it is killed at a random moment, then the
// parent compares the database with the numbers the child had reported. The same database goes
// through all 40 rounds, so damage from an early kill would still show later.
TEST(Crash, KilledWriterLosesNoCommittedBatch) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  const auto made = sample_session();
  ASSERT_NO_FATAL_FAILURE(testing::store_sessions(path, {made}));
  const unsigned seed = std::random_device{}();
  // The seed is part of every failure message, so the random choices of a failing run can be
  // repeated, though not the exact timing of the kill.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  // The number the next writer starts from. It has to stay above every stored batch, or a number
  // would be written twice.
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
      // The loop has no end of its own: the writer stops when it is killed or when a call fails.
      for (std::int64_t number = first;; ++number) {
        if (!(*store)->record(made.id, batch_number(number))) return 3;
        // Reported after record has returned, so a number in the pipe stands for a finished
        // commit. Reporting first would make the check for lost batches meaningless.
        if (!testing::report(report, number)) return 4;
      }
    });
    ASSERT_TRUE(child.started());
    // Waiting for 0 to 30 reports varies how much is written before the kill; 0 also allows a kill
    // while the child is still opening or claiming.
    const int wanted = std::uniform_int_distribution<int>(0, 30)(random);
    for (int count = 0; count < wanted; ++count) {
      auto number = child.next_report();
      ASSERT_TRUE(number) << "the writer stopped early";
      reported.insert(*number);
      next_batch = *number + 1;
    }
    // A further pause of up to 3 milliseconds lets the kill land inside a batch instead of right
    // after a report.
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
      // A multiset keeps repeats, so the rows of each batch can be counted. The tag b12 loses its
      // first letter and becomes 12.
      std::multiset<std::int64_t> numbers;
      for (const std::string& tag : column_of(connection, sql)) numbers.insert(std::stoll(tag.substr(1)));
      return numbers;
    };
    const auto messages =
        batches_with("SELECT substr(key, 1, instr(key, '-') - 1) FROM messages WHERE key != 'live'");
    // The text before the first dash is the tag: b12-e1 gives b12. The live message has no dash,
    // which is why the message query leaves it out.
    const auto events = batches_with("SELECT substr(body, 1, instr(body, '-') - 1) FROM events");
    const std::set<std::int64_t> present(messages.begin(), messages.end());
    for (const std::int64_t number : present) {
      ASSERT_EQ(messages.count(number), 2u) << "batch " << number << " half written";
      ASSERT_EQ(events.count(number), 2u) << "batch " << number << " half written";
    }
    // The loop above starts from the batches found in messages, so this comparison is what catches
    // a batch that has events but no messages.
    ASSERT_EQ(std::set<std::int64_t>(events.begin(), events.end()), present);
    for (const std::int64_t number : reported) ASSERT_TRUE(present.count(number)) << "batch " << number << " lost";
    if (!present.empty()) {
      // At most the batch in flight committed without being reported.
      const std::int64_t newest = *present.rbegin();
      // next_batch is one above the last report. If 17 was reported last it is 18: a stored 18 was
      // committed but not yet reported, while a stored 19 would be impossible.
      ASSERT_LE(newest, next_batch);
      // The message rewritten in place and the status have to belong to the newest batch too,
      // since they are part of the same commit.
      EXPECT_EQ(single(connection, "SELECT body FROM messages WHERE key = 'live'"), std::to_string(newest));
      EXPECT_EQ(single(connection, "SELECT status FROM sessions"), newest % 2 == 0 ? "working" : "waiting_for_input");
      // Continues after what is stored, not after what was reported. Otherwise an unreported batch
      // 18 would be recorded again and its events would be counted four times instead of twice.
      next_batch = newest + 1;
    }
  }
  // Guards against a run that passes because hardly anything was written before the kills; 40
  // rounds wait for about 600 reports on average.
  EXPECT_GT(reported.size(), 100u);
}

}  // namespace
}  // namespace tovrin_agent::store

namespace tovrin_agent::store {
namespace {

// The journal cut at every point between two known commits, as a power cut may leave it: the
// older batch is always intact and the newer one whole or absent.
TEST(Crash, CutJournalKeepsTheOlderBatchAndAllOrNothingOfTheNewer) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  // SQLite keeps its write-ahead log beside the database, under the same name with -wal added.
  const auto wal = std::filesystem::path(path.string() + "-wal");
  auto store = testing::open_store(path);
  ASSERT_TRUE(store);
  const auto made = testing::sample_session();
  ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(store->set_running(made.id, true));
  ASSERT_TRUE(store->record(made.id, batch_number(1)));
  // The length right after batch 1 was committed. Cuts start here, so every copy holds that batch
  // completely.
  const auto older_size = std::filesystem::file_size(wal);
  RecordBatch newer = batch_number(2);
  for (int extra = 0; extra < 20; ++extra) {           // long enough to span many pages
    newer.messages.push_back({.key = "b2-x" + std::to_string(extra), .kind = "text", .body = std::string(1500, 'y')});
  }
  ASSERT_TRUE(store->record(made.id, newer));
  // Both files are read while the store is still open: closing the last connection normally moves
  // the log into the database and removes it, leaving nothing to cut.
  const std::string database = tovrin_test::read_file(path);
  const std::string journal = tovrin_test::read_file(wal);
  // Confirms that the newer batch was appended to the log and is long enough for many cuts to fall
  // inside it.
  ASSERT_GT(journal.size(), older_size + 8192);

  int whole = 0;
  std::vector<std::size_t> cuts;
  // Steps of 509 bytes do not line up with database pages, so the cuts fall at varying offsets
  // within the log's frames.
  for (std::size_t cut = older_size; cut < journal.size(); cut += 509) cuts.push_back(cut);
  // The loop stops short of the full length, so the complete log is added as its own case.
  cuts.push_back(journal.size());
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // Each cut gets its own folder, so the log and any helper files SQLite makes for one copy
    // cannot affect another.
    const auto copy = folder.path() / ("cut-" + std::to_string(cut)) / "sessions.db";
    tovrin_test::write_file(copy, database);
    tovrin_test::write_file(copy.string() + "-wal", std::string_view(journal).substr(0, cut));
    auto connection = testing::raw(copy);
    ASSERT_EQ(testing::single(connection, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(testing::single(connection, "SELECT count(*) FROM messages WHERE key LIKE 'b1-%'"), "2");
    EXPECT_EQ(testing::single(connection, "SELECT count(*) FROM events WHERE body LIKE 'b1-%'"), "2");
    // Joins message count, event count, live body and status into one text, so a mixture of both
    // batches matches neither accepted value. Batch 1 alone gives 0,0,1,waiting_for_input; with
    // batch 2 it is 22,2,2,working, where 22 is its two usual messages plus the 20 extra ones.
    const std::string newer_rows = testing::single(
        connection, "SELECT (SELECT count(*) FROM messages WHERE key LIKE 'b2-%') ||"
                    " ',' || (SELECT count(*) FROM events WHERE body LIKE 'b2-%') ||"
                    " ',' || (SELECT body FROM messages WHERE key = 'live') || ',' || (SELECT status FROM sessions)");
    ASSERT_TRUE(newer_rows == "0,0,1,waiting_for_input" || newer_rows == "22,2,2,working") << newer_rows;
    whole += newer_rows.starts_with("22") ? 1 : 0;
  }
  EXPECT_GE(whole, 1);                          // the uncut journal has it
}

}  // namespace
}  // namespace tovrin_agent::store
