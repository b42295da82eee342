/*
 * Checks what the store keeps beside a session's messages: its queue of prompts, its review
 * comments and its reviewed mark. Each test begins with a fresh database and one session, acts
 * through the store and reads the result back, using a raw connection to see stored places or to
 * damage a row. A queue change is a list applied in order and as a whole, so a failing step undoes
 * the steps before it. Damage is treated in two ways: a prompt with an unreadable source is listed
 * without it, while a comment with an unreadable state fails the listing.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {
namespace {

using queue::Add;
using queue::Edit;
using queue::Queued;
using queue::Remove;
using queue::Reorder;
using testing::column_of;
using testing::execute;
using testing::open_store;
using testing::raw;
using testing::sample_session;

// The store is declared after the folder and so is destroyed before it, which closes the database
// first.
class Stored : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = open_store(folder_.path() / "sessions.db");
    ASSERT_TRUE(store_);
    ASSERT_TRUE(store_->insert_session(session_, std::nullopt, std::nullopt, std::nullopt));
  }
  // A failed listing gives an empty vector but also marks the test as failed, so it cannot pass
  // for an empty queue.
  std::vector<std::string> texts() {
    auto listed = store_->queue(session_.id);
    EXPECT_TRUE(listed);
    std::vector<std::string> result;
    if (listed) {
      for (const Queued& prompt : *listed) result.push_back(prompt.text);
    }
    return result;
  }
  // Reads the stored place numbers, which the listing does not show, as text such as a@1. Rowid
  // breaks ties, so equal places come out in insertion order.
  std::vector<std::string> places() {
    auto connection = raw(folder_.path() / "sessions.db");
    return column_of(connection, "SELECT body || '@' || place FROM queued_prompts ORDER BY place, rowid");
  }

  tovrin_test::TempFolder folder_;
  session::Session session_ = sample_session();
  std::unique_ptr<SessionStore> store_;
};

TEST_F(Stored, QueueChangesApplyInOrder) {
  const Queued a("a"), b("b"), c("c"), d("d");
  ASSERT_TRUE(store_->change_queue(session_.id, {}));            // an empty batch changes nothing
  ASSERT_TRUE(store_->change_queue(session_.id, {Add{a}, Add{b}, Add{c}}));
  // An added prompt gets a place one above the highest, starting at 1 in an empty queue.
  EXPECT_EQ(places(), (std::vector<std::string>{"a@1", "b@2", "c@3"}));
  ASSERT_TRUE(store_->change_queue(session_.id, {Reorder{{c.key, a.key, b.key}}, Add{d}}));
  // The reorder numbers its keys from 0, giving c 0, a 1 and b 2. The add that follows in the same
  // batch already sees this and puts d at 3.
  EXPECT_EQ(places(), (std::vector<std::string>{"c@0", "a@1", "b@2", "d@3"}));
  // A partial reorder leaves the others; equal places list in insertion order.
  ASSERT_TRUE(store_->change_queue(session_.id, {Reorder{{d.key}}}));
  // Here d moves to place 0, which c already holds. Since c was inserted before d it stays in
  // front, followed by a at 1 and b at 2.
  EXPECT_EQ(texts(), (std::vector<std::string>{"c", "d", "a", "b"}));
  // Changes to keys that are not queued are no errors.
  ASSERT_TRUE(store_->change_queue(session_.id, {Edit{"nope", "x"}, Remove{b.key}, Remove{"nope"}}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"c", "d", "a"}));
}

TEST_F(Stored, FailedQueueBatchLeavesTheQueueAsItWas) {
  const Queued a("a"), b("b");
  ASSERT_TRUE(store_->change_queue(session_.id, {Add{a}}));
  // The first step would succeed, but the second adds a key that is already queued. The whole
  // batch is undone: b is not kept and the removal of a does not happen.
  auto failed = store_->change_queue(session_.id, {Add{b}, Add{a}, Remove{a.key}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), StoreError::Kind::sqlite);
  EXPECT_EQ(texts(), (std::vector<std::string>{"a"}));
  // An unknown session is reported as missing, unlike an unknown prompt key inside a batch, which
  // is passed over.
  auto unknown = store_->change_queue(session::SessionId::random(), {Add{b}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), StoreError::Kind::missing);
}

// Queues one prompt for each kind of source and one without any. The comparison covers whole
// prompts, so a field lost on the way to the database or back would show.
TEST_F(Stored, SourcesComeBackAsTheyWereQueued) {
  chat::finish::Review review;
  review.comments.push_back({.id = 4, .path = "src/a.cpp", .first_line = 3, .last_line = 5, .code = "x", .body = "why?"});
  const Queued from_review("fix these", review);
  const Queued finishing("finish", chat::finish::FinishRequest{.step = chat::finish::FinishStep::merge,
                                                               .branch = "tovrin/one",
                                                               .base = "main",
                                                               .pushed = {"abc"}});
  const Queued from_button("go", chat::finish::Button{});
  const Queued typed("typed");
  ASSERT_TRUE(store_->change_queue(session_.id, {Add{from_review}, Add{finishing}, Add{from_button}, Add{typed}}));
  auto listed = store_->queue(session_.id);
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, (std::vector<Queued>{from_review, finishing, from_button, typed}));
  auto connection = raw(folder_.path() / "sessions.db");
  // The source is stored as JSON with its kind under from, which is the field the damaged cases of
  // the next test rely on.
  EXPECT_EQ(testing::single(connection, "SELECT source ->> '$.from' FROM queued_prompts WHERE body = 'finish'"),
            "finish");
}

TEST_F(Stored, DamagedSourcesListAsNone) {
  const struct {
    const char* name;
    const char* stored;
  } cases[] = {
      {"cut-off JSON", R"({"from":)"},
      {"unknown kind", R"({"from":"somewhere"})"},
      {"review without its comments", R"({"from":"review"})"},
      {"not an object", R"("button")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Queued prompt("damaged");
    ASSERT_TRUE(store_->change_queue(session_.id, {Add{prompt}}));
    auto connection = raw(folder_.path() / "sessions.db");
    // The damage is written past the store, which offers no way to save such a source itself.
    execute(connection, fmt::format("UPDATE queued_prompts SET source = '{}' WHERE key = '{}'", c.stored, prompt.key));
    auto listed = store_->queue(session_.id);
    ASSERT_TRUE(listed);                          // the prompt still lists, without its source
    ASSERT_EQ(listed->size(), 1u);
    // The prompt was created without a source, so equality means that the damaged one was read as
    // none and the rest is unchanged.
    EXPECT_EQ(listed->front(), prompt);
    // Clears the queue for the next case, which again expects exactly one prompt.
    ASSERT_TRUE(store_->change_queue(session_.id, {Remove{prompt.key}}));
  }
}

// An edited prompt is no longer the text its source produced, nor a repeat of the earlier one, so
// the edit replaces the text and drops both links while the key stays.
TEST_F(Stored, EditClearsSourceAndAgain) {
  Queued from_review("fix these", chat::finish::Review{});
  from_review.again = "earlier-key";
  ASSERT_TRUE(store_->change_queue(session_.id, {Add{from_review}}));
  auto listed = store_->queue(session_.id);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0], from_review);
  ASSERT_TRUE(store_->change_queue(session_.id, {Edit{from_review.key, "fixed"}}));
  listed = store_->queue(session_.id);
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0].text, "fixed");
  EXPECT_FALSE((*listed)[0].source);
  EXPECT_FALSE((*listed)[0].again);
}

TEST_F(Stored, OnlyAUserMessageWithItsKeyDeliversAPrompt) {
  const Queued a("a"), b("b");
  ASSERT_TRUE(store_->change_queue(session_.id, {Add{a}, Add{b}}));
  ASSERT_TRUE(store_->set_running(session_.id, true));
  RecordBatch batch;
  // Each message meets one half of the condition: the first has the prompt's key but is not from
  // the user, the second is from the user but has another key. Neither removes anything.
  batch.messages = {{.key = a.key, .kind = "text", .body = "{}"}, {.key = "other", .kind = "user", .body = "{}"}};
  ASSERT_TRUE(store_->record(session_.id, batch));
  EXPECT_EQ(texts(), (std::vector<std::string>{"a", "b"}));
  // Key and kind now match in one message, so recording it takes b out of the queue and leaves a.
  batch.messages = {{.key = b.key, .kind = "user", .body = "{}"}};
  ASSERT_TRUE(store_->record(session_.id, batch));
  EXPECT_EQ(texts(), (std::vector<std::string>{"a"}));
}

// Follows two comments through their states. The second is left out of the first steps, to show
// that a change to one does not spill over to the other.
TEST_F(Stored, CommentStatesMoveAsTheReviewGoes) {
  auto first = store_->add_comment(session_.id, {.path = "src/a.cc", .code = "int x;", .body = "why?",
                                                 .old_blob = "abc123", .first_line = 3, .last_line = 4});
  auto second = store_->add_comment(session_.id, {.path = "b.cc", .code = "", .body = "ok"});
  ASSERT_TRUE(first && second);
  EXPECT_LT(*first, *second);

  ASSERT_TRUE(store_->set_comment_state({*first}, review::CommentState::sent));
  // Moves the session's sent comments on to to_check. The second comment is still open and has to
  // stay so.
  ASSERT_TRUE(store_->check_sent_comments(session_.id));
  ASSERT_TRUE(store_->check_sent_comments(session_.id));   // nothing sent left: no error
  auto listed = store_->comments(session_.id);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0].state, review::CommentState::to_check);
  EXPECT_EQ((*listed)[0].text.old_blob, "abc123");
  EXPECT_EQ((*listed)[0].text.last_line, 4u);
  EXPECT_EQ((*listed)[1].state, review::CommentState::open);

  // Both are resolved first, so the edit's reopening is visible on the first comment, and the
  // second gives the failed update below a state it could wrongly change.
  ASSERT_TRUE(store_->set_comment_state({*first, *second}, review::CommentState::resolved));
  ASSERT_TRUE(store_->edit_comment(*first, "why, really?"));    // an edit reopens
  listed = store_->comments(session_.id);
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[0].state, review::CommentState::open);
  EXPECT_EQ((*listed)[0].text.body, "why, really?");

  // One unknown id among known ones changes none of them.
  auto partly = store_->set_comment_state({*second, 999999}, review::CommentState::open);
  ASSERT_FALSE(partly);
  EXPECT_EQ(partly.error().kind(), StoreError::Kind::missing);
  listed = store_->comments(session_.id);
  ASSERT_TRUE(listed);
  EXPECT_EQ((*listed)[1].state, review::CommentState::resolved);
  // An empty list of ids has nothing that could be missing, so it succeeds.
  EXPECT_TRUE(store_->set_comment_state({}, review::CommentState::open));

  ASSERT_TRUE(store_->delete_comment(*second));
  // Both calls run before the loop body does, and both address the comment just deleted, so each
  // has to report it as missing.
  for (auto failed : {store_->delete_comment(*second), store_->edit_comment(*second, "x")}) {
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), StoreError::Kind::missing);
  }
  auto unknown_session = store_->add_comment(session::SessionId::random(), {.path = "a"});
  ASSERT_FALSE(unknown_session);
  EXPECT_EQ(unknown_session.error().kind(), StoreError::Kind::missing);
}

TEST_F(Stored, UnreadableCommentStateFailsTheListing) {
  ASSERT_TRUE(store_->add_comment(session_.id, {.path = "a", .body = "b"}));
  {
    auto connection = raw(folder_.path() / "sessions.db");
    // A state the reader does not know is an error here: the comment is neither skipped nor given
    // a default state.
    execute(connection, "UPDATE review_comments SET state = 'forgotten'");
  }
  auto listed = store_->comments(session_.id);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind(), StoreError::Kind::sqlite);
}

TEST_F(Stored, ReviewedMarkIsKeptAsGiven) {
  // The mark is plain text to the store, which returns it exactly as it was set.
  ASSERT_TRUE(store_->set_reviewed(session_.id, std::string("tree:abc")));
  auto marked = store_->reviewed(session_.id);
  ASSERT_TRUE(marked);
  EXPECT_EQ(*marked, "tree:abc");
  ASSERT_TRUE(store_->set_reviewed(session_.id, std::nullopt));
  auto cleared = store_->reviewed(session_.id);
  ASSERT_TRUE(cleared);
  // A cleared mark is a successful result holding nothing, which keeps it apart from an unknown
  // session, where the read fails as missing.
  EXPECT_FALSE(*cleared);
  for (auto failed : {store_->set_reviewed(session::SessionId::random(), std::nullopt)}) {
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), StoreError::Kind::missing);
  }
  auto unknown = store_->reviewed(session::SessionId::random());
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), StoreError::Kind::missing);
}

}  // namespace
}  // namespace tovrin_agent::store
