/*
 * Checks that a store writes a whole batch for a session, meaning events, messages, comment
 * states, queue, status and conversation, in one transaction or not at all. prepare_session builds
 * the stored state and batch_for the batch that changes it; the success test and the rollback test
 * share both. The other tests cover who may record, backwards paging and a database file that
 * can't grow. A session has to be inserted and then claimed or set running before record accepts a
 * batch for it. Results are often read through a reopened store or a raw connection, so they come
 * from the file.
 */
#include "tovrin-agent/store/records.h"

#include <gtest/gtest.h>

#include "store_fixture.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {
namespace {

using testing::column_of;
using testing::execute;
using testing::open_store;
using testing::raw;
using testing::sample_session;
using testing::single;
using testing::snapshot;

// What prepare_session stored, kept so that batch_for can refer to the same rows and the tests can
// compare them. The ids stay 0 when a preparation step failed.
struct Prepared {
  session::Session session = sample_session();
  review::CommentId comment = 0;
  review::CommentId edited_comment = 0;
  // The key of this prompt matters later: batch_for reuses it for the user message, which is how
  // the store finds the queued prompt to remove.
  queue::Queued prompt{"please review", chat::finish::Review{}};
  EntryId open_tool = 0;
};

// A claimed session with an open tool message, two review comments and a queued prompt.
Prepared prepare_session(SessionStore& store) {
  // The checks here are EXPECT, because the ASSERT macros return without a value and can't be used
  // in a function that returns one. The fallbacks below let preparation run on after a failed
  // step.
  Prepared prepared;
  EXPECT_TRUE(store.insert_session(prepared.session, std::nullopt, std::nullopt, std::nullopt));
  // The claim has to come before the record call below, since record refuses a session that this
  // store doesn't hold.
  EXPECT_TRUE(store.claim_for(prepared.session.id, session::Mode::chat, std::nullopt));
  auto comment = store.add_comment(prepared.session.id, {.path = "a.cc", .code = "x", .body = "rename this"});
  auto edited = store.add_comment(prepared.session.id, {.path = "b.cc", .code = "y", .body = "first words"});
  EXPECT_TRUE(comment && edited);
  prepared.comment = comment.value_or(0);
  prepared.edited_comment = edited.value_or(0);
  EXPECT_TRUE(store.change_queue(prepared.session.id, {queue::Add{prepared.prompt}}));
  RecordBatch first;
  // Left open at time 200. batch_for sends the same key with time 300, so the two times show which
  // one survives a replacement.
  first.messages.push_back({.key = "tool-1", .kind = "tool", .body = R"({"state":"running"})", .open = true,
                            .created_unix = 200});
  EXPECT_TRUE(store.record(prepared.session.id, first));
  auto open = store.open_messages(prepared.session.id);
  EXPECT_TRUE(open && open->size() == 1);
  // The row id is remembered so that a test can tell a replacement in place from a delete followed
  // by an insert.
  if (open && !open->empty()) prepared.open_tool = open->front().id;
  // Edited after the prompt was composed: it no longer says what the agent was sent.
  EXPECT_TRUE(store.edit_comment(prepared.edited_comment, "second words"));
  return prepared;
}

// Builds a batch that touches each thing prepare_session set up: it closes the tool message,
// delivers the queued prompt, reports two comments as sent, and sets the status and conversation
// before ending the run.
RecordBatch batch_for(const Prepared& prepared) {
  RecordBatch batch;
  batch.events = {{.kind = "claude_rate_limits", .body = "[]"}, {.kind = "usage", .body = R"({"tokens":5})"}};
  batch.messages.push_back({.key = "tool-1", .kind = "tool", .body = R"({"state":"done"})", .open = false,
                            .created_unix = 300});
  // The comments carry the text the agent was given. For the first it equals the stored body,
  // \"rename this\"; for the second it is \"first words\" while the store now holds \"second
  // words\", so only the first may become sent.
  batch.messages.push_back({.key = prepared.prompt.key,
                            .kind = "user",
                            .body = R"({"text":"please review"})",
                            .open = false,
                            .created_unix = 301,
                            .comments = {{prepared.comment, "rename this"}, {prepared.edited_comment, "first words"}}});
  batch.status = session::Status::waiting_for_input;
  batch.conversation = std::optional<std::string>("conversation-7");
  batch.ended = true;
  return batch;
}

// Records one batch, closes the store, and reads each part back through a new one. Reopening rules
// out results that lived only in the first store's memory.
TEST(Record, BatchReachesEveryTableInOneCommit) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  Prepared prepared;
  {
    auto store = open_store(path);
    ASSERT_TRUE(store);
    prepared = prepare_session(*store);
    auto recorded = store->record(prepared.session.id, batch_for(prepared));
    ASSERT_TRUE(recorded) << recorded.error().message();
  }
  auto store = open_store(path);                // closed and opened again before looking
  ASSERT_TRUE(store);
  const auto& id = prepared.session.id;

  auto events = store->events(id, std::nullopt, 10);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ((*events)[0].kind, "claude_rate_limits");
  EXPECT_EQ((*events)[1].body, R"({"tokens":5})");
  // The events in the batch were given no key, and they read back without one rather than with an
  // empty text.
  EXPECT_FALSE((*events)[0].key);

  auto messages = store->messages(id, std::nullopt, 10);
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages->size(), 2u);
  // The open tool message was replaced in place: same id, first time kept, new body, closed.
  EXPECT_EQ((*messages)[0], (Entry{.id = prepared.open_tool, .key = "tool-1", .kind = "tool",
                                   .body = R"({"state":"done"})", .created_unix = 200}));
  // The prompt had no message row before, so it is appended after the tool message and keeps its
  // own time, 301.
  EXPECT_EQ((*messages)[1].key, prepared.prompt.key);
  EXPECT_EQ((*messages)[1].created_unix, 301);
  auto open = store->open_messages(id);
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->empty());

  auto comments = store->comments(id);
  ASSERT_TRUE(comments);
  ASSERT_EQ(comments->size(), 2u);
  EXPECT_EQ((*comments)[0].state, review::CommentState::sent);
  EXPECT_EQ((*comments)[1].state, review::CommentState::open);   // edited since: not what was sent

  auto queued = store->queue(id);
  ASSERT_TRUE(queued);
  EXPECT_TRUE(queued->empty());                 // delivered in the same transaction

  auto listed = store->sessions();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().session.status, session::Status::waiting_for_input);
  EXPECT_EQ(listed->front().run, session::RunPlace::none);       // the run ended
  auto conversation = store->conversation(id);
  ASSERT_TRUE(conversation);
  EXPECT_EQ(*conversation, "conversation-7");
}

// Forces an error at the status update, when other tables have already been written, and compares
// the file's contents before and after. Without one enclosing transaction the earlier writes would
// remain.
TEST(Record, FailureInTheMiddleLeavesEveryTableUnchanged) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  Prepared prepared;
  std::vector<std::string> before;
  {
    auto store = open_store(path);
    ASSERT_TRUE(store);
    prepared = prepare_session(*store);
    {
      // Fails the batch at its status update, after events, messages, comments and the queue.
      auto connection = raw(path);
      // The trigger is created after the preparation, so it can't disturb that. It fires only for
      // updates that name the status column, and its text, 'forced', comes back as the error
      // message checked below.
      execute(connection,
              "CREATE TRIGGER fail_late BEFORE UPDATE OF status ON sessions BEGIN SELECT RAISE(ABORT, 'forced'); END");
      // Taken once the trigger exists and just before record, so a difference later can only come
      // from the failed batch or the set_reviewed call after it.
      before = snapshot(connection);
    }
    auto recorded = store->record(prepared.session.id, batch_for(prepared));
    ASSERT_FALSE(recorded);
    EXPECT_EQ(recorded.error().kind(), StoreError::Kind::sqlite);
    EXPECT_EQ(recorded.error().message(), "forced");
    // The same connection goes on working after the rollback.
    EXPECT_TRUE(store->set_reviewed(prepared.session.id, std::nullopt));
  }
  auto connection = raw(path);
  EXPECT_EQ(snapshot(connection), before);
  // Guards the comparison above: two empty or nearly empty snapshots would be equal too and prove
  // nothing.
  EXPECT_GT(before.size(), 5u);
}

// Tries the same batch in three situations: a session nobody claimed, an id that isn't stored, and
// a session another store holds. The first two give missing and the third gives elsewhere.
TEST(Record, OnlyTheHoldingInstanceRecords) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  auto store = open_store(path);
  ASSERT_TRUE(store);
  const auto made = sample_session();
  ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  RecordBatch batch;
  batch.events = {{.kind = "k", .body = "b"}};

  auto unclaimed = store->record(made.id, batch);
  ASSERT_FALSE(unclaimed);
  EXPECT_EQ(unclaimed.error().kind(), StoreError::Kind::missing);
  auto unknown = store->record(session::SessionId::random(), batch);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), StoreError::Kind::missing);

  // A second store on the same file counts as another instance, even inside one process, because
  // the hold belongs to the store and not to the process.
  auto other = open_store(path);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->claim_for(made.id, session::Mode::chat, std::nullopt));
  auto held = store->record(made.id, batch);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().kind(), StoreError::Kind::elsewhere);
  // Reading needs no claim. The empty list shows that none of the refused calls left its event
  // behind.
  auto events = store->events(made.id, std::nullopt, 10);
  ASSERT_TRUE(events);
  EXPECT_TRUE(events->empty());
}

// Walks back through 120 messages in pages of 50. Each page holds the newest entries before the
// given id, yet lists them in ascending order.
TEST(Record, PagesGoBackwardsOldestFirst) {
  tovrin_test::TempFolder folder;
  auto store = open_store(folder.path() / "sessions.db");
  ASSERT_TRUE(store);
  const auto made = sample_session();
  ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  // Makes this store the holder, as a claim would, so that the record call below is accepted.
  ASSERT_TRUE(store->set_running(made.id, true));
  RecordBatch batch;
  for (int index = 1; index <= 120; ++index) {
    // The file is new and the messages go in by order, so message m1 gets id 1 and m120 gets id
    // 120. The expected ranges below rely on this.
    batch.messages.push_back({.key = "m" + std::to_string(index), .kind = "text", .body = "{}", .created_unix = index});
  }
  ASSERT_TRUE(store->record(made.id, batch));

  const auto ids = [](const std::vector<Entry>& entries) {
    std::vector<EntryId> listed;
    for (const Entry& entry : entries) listed.push_back(entry.id);
    return listed;
  };
  const auto range = [](EntryId first, EntryId last) {
    std::vector<EntryId> listed;
    for (EntryId id = first; id <= last; ++id) listed.push_back(id);
    return listed;
  };
  // Without a starting id the page ends at the newest entry: 120 - 50 + 1 = 71, so ids 71 to 120.
  auto newest = store->messages(made.id, std::nullopt, 50);
  ASSERT_TRUE(newest);
  EXPECT_EQ(ids(*newest), range(71, 120));
  // The given id is excluded. Passing the first id of the previous page, 71, therefore gives 21 to
  // 70 with no overlap and no gap.
  auto older = store->messages(made.id, EntryId{71}, 50);
  ASSERT_TRUE(older);
  EXPECT_EQ(ids(*older), range(21, 70));
  // Only 20 entries lie before id 21, so the last page is shorter than the limit and that isn't an
  // error.
  auto oldest = store->messages(made.id, EntryId{21}, 50);
  ASSERT_TRUE(oldest);
  EXPECT_EQ(ids(*oldest), range(1, 20));

  auto known = store->known_keys(made.id, {"m1", "m999", "m120"});
  ASSERT_TRUE(known);
  EXPECT_EQ(*known, (std::set<std::string>{"m1", "m120"}));
  // The result has two layers: the outer one says whether the query worked, the inner one whether
  // the key exists. An absent key is a success with nothing inside, as the last check shows.
  auto found = store->message(made.id, "m7");
  ASSERT_TRUE(found);
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->created_unix, 7);
  auto absent = store->message(made.id, "nope");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
}

}  // namespace
}  // namespace tovrin_agent::store

namespace tovrin_agent::store {
namespace {

// A full disk in the middle of a batch: the batch fails whole, what was there stays, and the
// store takes the next batch once there is room again.
TEST(Record, FullFileFailsTheBatchWholeAndRecovers) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  auto store = testing::open_store(path);
  ASSERT_TRUE(store);
  const auto made = testing::sample_session();
  ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(store->set_running(made.id, true));
  RecordBatch small;
  // This row is committed before the limit is set, so it must outlive the failed batch.
  small.messages = {{.key = "kept", .kind = "text", .body = "{}"}};
  ASSERT_TRUE(store->record(made.id, small));
  {
    // The inner block drops the connection handle before the store is used again.
    auto locked = store->connection();
    ASSERT_TRUE(locked->execute("PRAGMA max_page_count = 1"));   // no page beyond those in use
  }
  RecordBatch large;
  for (int index = 0; index < 50; ++index) {
    // Fifty bodies of 4000 bytes come to 200000 bytes, far more than the free room in the pages
    // already in use, so the batch has to ask for new pages and fails.
    large.messages.push_back({.key = "big" + std::to_string(index), .kind = "text", .body = std::string(4000, 'z')});
  }
  large.status = session::Status::completed;
  auto full = store->record(made.id, large);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind(), StoreError::Kind::sqlite);
  EXPECT_EQ(full.error().message(), "database or disk is full");
  auto listed = store->messages(made.id, std::nullopt, 100);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().key, "kept");
  {
    auto locked = store->connection();
    ASSERT_TRUE(locked->execute("PRAGMA max_page_count = 1000000"));
  }
  // The identical batch goes in now. Nothing of the first attempt is in the way, and the total
  // below would differ if some of it had stayed.
  ASSERT_TRUE(store->record(made.id, large));
  // Closes the store so that the checks below read the file on their own connection.
  store.reset();
  auto connection = testing::raw(path);
  EXPECT_EQ(testing::single(connection, "PRAGMA integrity_check"), "ok");
  // One kept message and 50 large ones make 51, and the status comes from the same batch, so a
  // single text checks both.
  EXPECT_EQ(testing::single(connection, "SELECT count(*) || ' ' || (SELECT status FROM sessions) FROM messages"),
            "51 completed");
}

}  // namespace
}  // namespace tovrin_agent::store
