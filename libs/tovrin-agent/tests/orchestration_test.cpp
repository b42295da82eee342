/*
 * Exercises what the store keeps for a coordinator session that splits its work: the plan text,
 * the run begun from it with its merge receipts, the lease on that run, the worker sessions and
 * the progress of publishing tasks as issues. The fixture provides a fresh database with one
 * coordinator; tests act through the store and use a second, raw connection to inspect or damage
 * rows. Plan, receipts and publication change by compare-and-set: the caller passes the value it
 * read, and a stale one is refused. Such a refusal is a successful result holding false or
 * nothing, while an unknown session or an unreadable row is an error.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {
namespace {

using orchestration::SplitRun;
using publication::Created;
using publication::Linked;
using publication::Sending;
using publication::SplitIssuePublication;
using testing::execute;
using testing::open_store;
using testing::raw;
using testing::sample_session;
using testing::single;

// The member order matters: path_ is built from folder_, and store_ comes last so that it is
// destroyed first, closing the database before the folder object goes.
class Plans : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = open_store(path_);
    ASSERT_TRUE(store_);
    ASSERT_TRUE(store_->insert_session(coordinator_, std::nullopt, std::nullopt, std::nullopt));
  }
  // A failed read and an absent plan both come back as nullopt, but the failed read also marks the
  // test as failed, so the two are not confused.
  std::optional<std::string> plan() {
    auto stored = store_->split_plan(coordinator_.id);
    EXPECT_TRUE(stored);
    return stored ? *stored : std::nullopt;
  }
  // Passing nullopt as previous means that no plan is expected yet. The result is true only when
  // the text was written; an error is recorded as a failure, so a test expecting a refusal cannot
  // pass because of one.
  bool save(std::optional<std::string> previous, std::string text) {
    auto saved = store_->save_split_plan(coordinator_.id, previous, text);
    EXPECT_TRUE(saved) << (saved ? "" : saved.error().message());
    return saved && *saved;
  }

  tovrin_test::TempFolder folder_;
  std::filesystem::path path_ = folder_.path() / "sessions.db";
  session::Session coordinator_ = sample_session("coordinator");
  std::unique_ptr<SessionStore> store_;
};

TEST_F(Plans, SavesAreCompareAndSetOnTheWholeText) {
  EXPECT_FALSE(save("anything", "plan"));       // nothing to replace
  EXPECT_EQ(plan(), std::nullopt);
  EXPECT_TRUE(save(std::nullopt, "plan 1\n"));
  EXPECT_FALSE(save(std::nullopt, "other"));     // a first save over an existing plan
  EXPECT_FALSE(save("plan 1", "stale"));         // differs by the trailing line break
  EXPECT_TRUE(save("plan 1\n", "plan 2"));
  EXPECT_FALSE(save("plan 1\n", "plan 3"));      // two saves from one read: the second loses
  EXPECT_EQ(plan(), "plan 2");
  EXPECT_TRUE(save("plan 2", "plan 2"));         // an equal text still counts as written

  // An unknown session is an error, unlike a stale previous text, which is an ordinary refusal.
  auto missing = store_->save_split_plan(session::SessionId::random(), std::nullopt, "plan");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), StoreError::Kind::missing);
  auto all = store_->split_plans();
  ASSERT_TRUE(all);
  // One entry shows that neither the refused saves nor the unknown session left a plan behind.
  EXPECT_EQ(all->size(), 1u);
  EXPECT_EQ(all->at(coordinator_.id), "plan 2");
}

// A run can begin only from the exact stored plan. Once it has begun, repeating the same call
// returns the same run and the plan can no longer be replaced.
TEST_F(Plans, ARunFreezesThePlanAndKeepsItsFirstStart) {
  ASSERT_TRUE(save(std::nullopt, "plan"));
  // The trailing space makes the text differ from the stored plan, so no run begins, and the
  // result is empty without being an error.
  auto wrong_text = store_->begin_split_run(coordinator_.id, "plan ", "main");
  ASSERT_TRUE(wrong_text);
  EXPECT_FALSE(*wrong_text);
  auto first = store_->begin_split_run(coordinator_.id, "plan", "feature");
  ASSERT_TRUE(first);
  ASSERT_TRUE(*first);
  EXPECT_EQ((*first)->parent_branch, "feature");
  EXPECT_TRUE((*first)->started_unix);
  // Same plan and same branch: the stored run comes back with its first start time, so a caller
  // may repeat the call after an interruption.
  auto again = store_->begin_split_run(coordinator_.id, "plan", "feature");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  // The existing run belongs to another branch, so it is neither returned nor changed.
  auto other_branch = store_->begin_split_run(coordinator_.id, "plan", "main");
  ASSERT_TRUE(other_branch);
  EXPECT_FALSE(*other_branch);
  EXPECT_FALSE(save("plan", "changed"));
  EXPECT_EQ(plan(), "plan");
  auto connection = raw(path_);
  // The doubled braces are literal braces to the formatter. The stored text also shows that an
  // unset last merge time is left out instead of being written as null.
  EXPECT_EQ(single(connection, "SELECT body FROM split_runs"),
            fmt::format(R"({{"parent_branch":"feature","merged":{{}},"started_unix":{}}})", *(*first)->started_unix));
}

TEST_F(Plans, MergeReceiptsAreCompareAndSet) {
  ASSERT_TRUE(save(std::nullopt, "plan"));
  auto begun = store_->begin_split_run(coordinator_.id, "plan", "feature");
  ASSERT_TRUE(begun && *begun);
  // The first dereference opens the result, the second the optional run inside it.
  const SplitRun previous = **begun;

  SplitRun moved = previous;
  moved.started_unix = 1;                       // not the caller's to change
  auto unchanged = store_->save_split_merge_receipt(coordinator_.id, previous, moved);
  ASSERT_TRUE(unchanged && *unchanged);
  EXPECT_EQ((*unchanged)->started_unix, previous.started_unix);
  EXPECT_EQ((*unchanged)->last_merge_unix, std::nullopt);   // same merges: no new merge time

  // Built on the run the store returned, because the comparison is against what is stored.
  SplitRun merged = **unchanged;
  merged.merged["task-a"] = "abc";
  auto first = store_->save_split_merge_receipt(coordinator_.id, **unchanged, merged);
  ASSERT_TRUE(first && *first);
  EXPECT_TRUE((*first)->last_merge_unix);
  // Starts from the same reading as the first receipt. Accepting it would write a run without
  // task-a and lose that merge.
  SplitRun rival = **unchanged;
  rival.merged["task-b"] = "def";
  auto second = store_->save_split_merge_receipt(coordinator_.id, **unchanged, rival);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);                        // read before the first was written
  auto runs = store_->split_runs();
  ASSERT_TRUE(runs);
  EXPECT_EQ(runs->at(coordinator_.id), **first);
}

// Bodies are written straight into the table to fix what the reader takes: unknown keys are
// ignored and times may be absent, but merged is required and a repeated key is refused.
TEST_F(Plans, RunBodiesFollowTheirRecord) {
  ASSERT_TRUE(save(std::nullopt, "plan"));
  const struct {
    const char* name;
    const char* body;
    bool readable;
  } cases[] = {
      {"ExtraKey", R"({"parent_branch":"p","merged":{},"later":1})", true},
      {"NoTimes", R"({"parent_branch":"p","merged":{"a":"1"}})", true},
      {"NoMerged", R"({"parent_branch":"p"})", false},
      {"Twice", R"({"parent_branch":"p","parent_branch":"q","merged":{}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block closes the raw connection before the store reads the row.
      auto connection = raw(path_);
      execute(connection, "DELETE FROM split_runs");
      execute(connection, fmt::format("INSERT INTO split_runs VALUES ('{}', '{}')", coordinator_.id.text(), c.body));
    }
    auto runs = store_->split_runs();
    // One unreadable body fails the whole listing; it is not skipped.
    EXPECT_EQ(runs.has_value(), c.readable);
    if (!runs) {
      EXPECT_EQ(runs.error().kind(), StoreError::Kind::sqlite);
    }
  }
}

// The refusals are separated one by one: first a planning session that nobody has claimed, then a
// claimed session with the wrong role.
TEST_F(Plans, OnlyARunningPlanningChatOfThisInstanceProposes) {
  session::Session planner = sample_session("planner");
  planner.role = session::Role(session::Role::Kind::planning);
  ASSERT_TRUE(store_->insert_session(planner, std::nullopt, std::nullopt, std::nullopt));
  auto unheld = store_->propose_split_plan(planner.id, "p1");
  ASSERT_TRUE(unheld);
  EXPECT_FALSE(*unheld);
  ASSERT_TRUE(store_->claim_for(planner.id, session::Mode::chat, std::nullopt));
  // Two proposals in a row are both accepted and the later one replaces the earlier, with no
  // comparison as there is for the plan itself.
  auto first = store_->propose_split_plan(planner.id, "p1");
  auto second = store_->propose_split_plan(planner.id, "p2");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(*first && *second);
  auto proposal = store_->split_plan_proposal(planner.id);
  ASSERT_TRUE(proposal);
  EXPECT_EQ(*proposal, "p2");
  // The coordinator is claimed first, so that its role is the one condition left to cause the
  // refusal.
  ASSERT_TRUE(store_->claim_for(coordinator_.id, session::Mode::chat, std::nullopt));
  auto not_planning = store_->propose_split_plan(coordinator_.id, "p");
  ASSERT_TRUE(not_planning);
  EXPECT_FALSE(*not_planning);

  // Deleting the session takes its proposal along; reading it afterwards gives nothing, not an
  // error.
  ASSERT_TRUE(store_->delete_(planner.id));
  auto gone = store_->split_plan_proposal(planner.id);
  ASSERT_TRUE(gone);
  EXPECT_FALSE(*gone);
}

// The second request comes from the same store on the same thread, so waiting for the first lease
// would hang the test forever. It has to return empty at once.
TEST_F(Plans, LeaseExcludesEveryOtherHolderAndNeverWaits) {
  auto first = store_->lease_split_run(coordinator_.id);
  ASSERT_TRUE(first);
  ASSERT_TRUE(*first);
  auto second = store_->lease_split_run(coordinator_.id);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  // Dropping the held lease is what releases it; no call on the store is needed.
  first->reset();
  auto third = store_->lease_split_run(coordinator_.id);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third);
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "split-run-locks" / coordinator_.id.text()));
}

// All four sessions have the coordinator as parent. One is left out for its project and one for
// being a docs proposal, which leaves two workers.
TEST_F(Plans, WorkersAreTheCoordinatorsChildrenInItsProject) {
  session::Session first = sample_session("first");
  session::Session second = sample_session("second");
  session::Session elsewhere = sample_session("elsewhere");
  session::Session proposal = sample_session("proposal");
  first.parent = second.parent = elsewhere.parent = proposal.parent = coordinator_.id;
  // Equal creation times force a tie, and the expected order is then the order of insertion.
  first.created_unix = second.created_unix = 200;
  elsewhere.project = "/other";
  proposal.docs_proposal = true;
  for (const auto& made : {first, second, elsewhere, proposal}) {
    ASSERT_TRUE(store_->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  }
  const auto titles = [&](std::optional<session::SessionId> only, std::uint64_t limit) {
    std::vector<std::string> listed;
    auto workers = store_->workers(coordinator_.id, only, limit);
    EXPECT_TRUE(workers);
    if (workers) {
      for (const auto& worker : *workers) listed.push_back(worker.session.title);
    }
    return listed;
  };
  EXPECT_EQ(titles(std::nullopt, 101), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(titles(second.id, 101), (std::vector<std::string>{"second"}));
  // Asking for one session by id narrows the list but does not lift the project condition: this
  // child exists and is still not returned.
  EXPECT_EQ(titles(elsewhere.id, 101), std::vector<std::string>{});
  // A limit of 0 means no rows, not an unlimited list.
  EXPECT_EQ(titles(std::nullopt, 0), std::vector<std::string>{});
}

// Has one task in each state. Tasks b and c share the number 12, so a different answer for them
// can only come from the state.
SplitIssuePublication sample_publication() {
  return {.target = {.repository = "o/r", .account = "me", .parent = 5, .parent_id = 900},
          .tasks = {{"a", Sending{}}, {"b", Created{.id = 7, .number = 12}}, {"c", Linked{.number = 12}}}};
}

// A publication is tied to the exact plan text like a run, blocks later saves of the plan, and is
// then replaced as a whole by compare-and-set.
TEST_F(Plans, PublicationsFreezeThePlanAndChangeByCompareAndSet) {
  ASSERT_TRUE(save(std::nullopt, "plan"));
  const SplitIssuePublication initial = sample_publication();
  auto wrong = store_->begin_split_issue_publication(coordinator_.id, "plam", initial);
  ASSERT_TRUE(wrong);
  EXPECT_FALSE(*wrong);
  auto begun = store_->begin_split_issue_publication(coordinator_.id, "plan", initial);
  ASSERT_TRUE(begun);
  EXPECT_TRUE(*begun);
  SplitIssuePublication other = initial;
  other.target.parent_id = 901;
  EXPECT_NE(other.target, initial.target);
  // The plan text is right this time, but a publication already exists, so one with a different
  // target is refused and the first stays.
  auto twice = store_->begin_split_issue_publication(coordinator_.id, "plan", other);
  ASSERT_TRUE(twice);
  EXPECT_FALSE(*twice);
  EXPECT_FALSE(save("plan", "changed"));
  {
    auto connection = raw(path_);
    // Fixes the stored form: a task being sent is a bare string, while the other two states are
    // objects keyed by the state and holding its values.
    EXPECT_EQ(single(connection, "SELECT body FROM split_issue_publications"),
              R"({"target":{"repository":"o/r","account":"me","parent":5,"parent_id":900},)"
              R"("tasks":{"a":"sending","b":{"created":{"id":7,"number":12}},"c":{"linked":{"number":12}}}})");
  }
  SplitIssuePublication next = initial;
  next.tasks["a"] = Created{.id = 8, .number = 13};
  auto first = store_->update_split_issue_publication(coordinator_.id, initial, next);
  // Compares with initial, which the update before it has just replaced, so this one is refused.
  auto second = store_->update_split_issue_publication(coordinator_.id, initial, other);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(*first);
  EXPECT_FALSE(*second);
  // Writing the value that is already stored still counts as a successful update.
  auto same = store_->update_split_issue_publication(coordinator_.id, next, next);
  ASSERT_TRUE(same);
  EXPECT_TRUE(*same);
  auto stored = store_->split_issue_publication(coordinator_.id);
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(**stored, next);
  // Only the linked task yields an issue number. Task b has one too but is merely created, and C
  // finds nothing because task names are case-sensitive.
  EXPECT_EQ((*stored)->issue("c"), 12u);
  EXPECT_EQ((*stored)->issue("b"), std::nullopt);
  EXPECT_EQ((*stored)->issue("C"), std::nullopt);
}

TEST_F(Plans, PublicationProgressReadsOnlyItsForms) {
  ASSERT_TRUE(save(std::nullopt, "plan"));
  // The target is valid in each case, so a failed read can only come from the task.
  const std::string target = R"("target":{"repository":"r","account":"a","parent":1,"parent_id":2})";
  const struct {
    const char* name;
    const char* task;
    bool readable;
  } cases[] = {
      {"SendingString", R"("sending")", true},
      {"SendingObjectWithNull", R"({"sending":null})", true},
      {"SendingObjectWithValue", R"({"sending":1})", false},
      {"BareLinked", R"("linked")", false},
      {"UnknownVariant", R"("queued")", false},
      {"LinkedWithExtraKey", R"({"linked":{"number":3,"url":"x"}})", true},
      {"CreatedWithoutNumber", R"({"created":{"id":3}})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto connection = raw(path_);
      execute(connection, "DELETE FROM split_issue_publications");
      // After the doubled braces are reduced, the first case stores the target followed by
      // "tasks":{"t":"sending"} inside one object.
      execute(connection, fmt::format(R"(INSERT INTO split_issue_publications VALUES ('{}', '{{{},"tasks":{{"t":{}}}}}'))",
                                      coordinator_.id.text(), target, c.task));
    }
    auto read = store_->split_issue_publication(coordinator_.id);
    EXPECT_EQ(read.has_value(), c.readable);
    if (!read) {
      EXPECT_EQ(read.error().kind(), StoreError::Kind::sqlite);
    }
  }
}

}  // namespace
}  // namespace tovrin_agent::store
