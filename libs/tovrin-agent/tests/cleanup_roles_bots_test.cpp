/*
 * Tests how the session store keeps cleanups, the storage policy, roles, bot schedules and bot
 * slots. Each test gets a new database file in its own temporary folder; calls go through the
 * store, while raw SQL on a second connection checks or spoils the rows behind it. Rows supplies
 * that setup, and Bots adds helpers that reserve a slot and then create the session for it. Inside
 * a test the steps build on one another, so their order matters.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "store_fixture.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {
namespace {

using cleanup::Cleanup;
using cleanup::CleanupStep;
using cleanup::StoragePolicy;
using testing::execute;
using testing::open_store;
using testing::raw;
using testing::sample_session;
using testing::single;

class Rows : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = open_store(path_);
    ASSERT_TRUE(store_);
    ASSERT_TRUE(store_->insert_session(session_, std::nullopt, std::nullopt, std::nullopt));
  }
  std::string sql(std::string_view query) {
    auto connection = raw(path_);
    return single(connection, query);
  }
  void run_sql(std::string_view statement) {
    auto connection = raw(path_);
    execute(connection, statement);
  }

  // Declared first: path_ is built from it, and members are destroyed in reverse order, so the
  // store goes before the folder does.
  tovrin_test::TempFolder folder_;
  std::filesystem::path path_ = folder_.path() / "sessions.db";
  session::Session session_ = sample_session();
  std::unique_ptr<SessionStore> store_;
};

// The record belongs to the session's id, so a later save replaces it. finish_cleanup marks the
// session as cleaned but leaves the record readable; deleting the session takes it away.
TEST_F(Rows, CleanupIsSavedAfterEveryStepAndFinishedWithTheStatus) {
  Cleanup record{.branch = "tovrin/one", .head = "abc", .started_unix = 9};
  ASSERT_TRUE(store_->save_cleanup(session_.id, record));
  EXPECT_EQ(sql("SELECT body FROM session_cleanups"),
            R"({"branch":"tovrin/one","head":"abc","remote":null,"ignored":false,"done":[],"problem":null,)"
            R"("started_unix":9})");
  record.done = {CleanupStep::worktree, CleanupStep::remote_branch};
  record.remote = cleanup::CleanupRemote{.remote = "origin", .oid = "def"};
  ASSERT_TRUE(store_->save_cleanup(session_.id, record));
  EXPECT_EQ(sql("SELECT count(*) FROM session_cleanups"), "1");
  ASSERT_TRUE(store_->finish_cleanup(session_.id, record));
  EXPECT_EQ(sql("SELECT status FROM sessions"), "cleaned");
  auto all = store_->cleanups();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->at(session_.id), record);

  // A random id matches no stored session, so both calls must fail as missing and add no row.
  const auto unknown = session::SessionId::random();
  for (auto failed : {store_->save_cleanup(unknown, record), store_->finish_cleanup(unknown, record)}) {
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), StoreError::Kind::missing);
  }
  EXPECT_EQ(sql("SELECT count(*) FROM session_cleanups"), "1");
  ASSERT_TRUE(store_->delete_(session_.id));
  all = store_->cleanups();
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->empty());
}

// Absent optional members are filled in, but a missing required one or an unknown step name fails
// the whole read.
TEST_F(Rows, CleanupBodiesFollowTheirRecord) {
  const struct {
    const char* name;
    const char* body;
    bool readable;
  } cases[] = {
      {"OnlyRequired", R"({"branch":"b","head":"h","started_unix":1})", true},
      {"NoHead", R"({"branch":"b","started_unix":1})", false},
      {"UnknownStep", R"({"branch":"b","head":"h","started_unix":1,"done":["trash"]})", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves one row in the table per case, so the result of cleanups() depends on that body
    // alone.
    run_sql("DELETE FROM session_cleanups");
    run_sql(fmt::format("INSERT INTO session_cleanups VALUES ('{}', '{}')", session_.id.text(), c.body));
    auto all = store_->cleanups();
    EXPECT_EQ(all.has_value(), c.readable);
  }
}

// The callback gets the stored policy, or defaults if there is no row, and its return value is
// passed back to the caller.
TEST_F(Rows, StoragePolicyIsReadModifyWriteAndNeverWritesWhatItDidNotChange) {
  auto read = store_->storage_policy([](StoragePolicy& policy) { return policy; });
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, StoragePolicy{});
  EXPECT_TRUE(read->protect_ignored);
  EXPECT_EQ(sql("SELECT count(*) FROM storage_policy"), "0");   // made, left empty

  auto claimed = store_->storage_policy([](StoragePolicy& policy) {
    // Claims a run: next_run starts at 0, so this call sets it to 200 and returns true. The next
    // callback then sees 200, which is past 100, and returns false.
    if (policy.next_run > 100) return false;
    policy.next_run = 200;
    return true;
  });
  ASSERT_TRUE(claimed);
  EXPECT_TRUE(*claimed);
  auto again = store_->storage_policy([](StoragePolicy& policy) { return policy.next_run <= 100; });
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  ASSERT_TRUE(store_->storage_policy([](StoragePolicy& policy) { policy.last_result = "freed 2 GB"; }));
  EXPECT_EQ(sql("SELECT count(*) || ' ' || id FROM storage_policy"), "1 1");

  run_sql(R"(UPDATE storage_policy SET body = '{"notify":false,"later":1}')");
  auto extra = store_->storage_policy([](StoragePolicy& policy) {
    policy.workers = true;
    return policy.notify;
  });
  ASSERT_TRUE(extra);
  EXPECT_FALSE(*extra);
  // The whole record is written back: members absent from the stored text get their defaults, and
  // the unknown `later` is gone.
  EXPECT_EQ(sql("SELECT body FROM storage_policy"),
            R"({"rules":[false,false,false],"protect_ignored":true,"notify":false,"workers":true,)"
            R"("automation":false,"next_run":0,"next_notice":0,"last_result":"","last_run":0})");

  // An unreadable policy is never replaced by one built from defaults.
  run_sql(R"(UPDATE storage_policy SET body = '{"rules":[true,true]}')");
  // Two rules where the record holds three make the body unreadable. The read fails before the
  // callback runs, which this flag proves.
  bool called = false;
  auto refused = store_->storage_policy([&](StoragePolicy& policy) {
    called = true;
    policy.notify = true;
  });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), StoreError::Kind::sqlite);
  EXPECT_FALSE(called);
  EXPECT_EQ(sql("SELECT body FROM storage_policy"), R"({"rules":[true,true]})");
}

// A role takes the next place when first saved, and saving it again changes the spec but not the
// place.
TEST_F(Rows, SavedRolesKeepTheirPlaces) {
  const session::Role review(session::Role::Kind::review);
  const session::Role custom = session::Role::custom("abc");
  ASSERT_TRUE(store_->save_role(review, R"({"name":"Review"})"));
  ASSERT_TRUE(store_->save_role(custom, R"({"name":"Mine"})"));
  ASSERT_TRUE(store_->save_role(review, R"({"name":"Review 2"})"));
  EXPECT_EQ(sql("SELECT group_concat(id || '@' || place, ' ') FROM (SELECT * FROM roles ORDER BY place)"),
            "review@1 custom:abc@2");
  run_sql("UPDATE roles SET body = '{broken' WHERE id = 'custom:abc'");
  run_sql("INSERT INTO roles VALUES ('legacy', '{}', 2, 0)");
  auto listed = store_->roles();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0], (roles::SavedRole{.role = review, .spec = R"({"name":"Review 2"})"}));
  EXPECT_EQ((*listed)[1], (roles::SavedRole{.role = custom, .spec = std::nullopt}));   // still listed
  EXPECT_EQ((*listed)[2].role.kind(), session::Role::Kind::unrecognised);        // equal places: by id

  ASSERT_TRUE(store_->delete_role(custom));
  // Deleting it a second time is an error, unlike deleting an unknown bot schedule, which
  // succeeds.
  auto missing = store_->delete_role(custom);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), StoreError::Kind::missing);

  auto none = store_->session_role(session_.id);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  session::Session with_role = sample_session();
  // No saved role has this spec, so session_role must read what was stored with the session.
  ASSERT_TRUE(store_->insert_session(with_role, std::string(R"({"name":"R"})"), std::nullopt, std::nullopt));
  auto copied = store_->session_role(with_role.id);
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, R"({"name":"R"})");
}

class Bots : public Rows {
 protected:
  bot_schedules::SavedBotSchedule schedule(std::string bot) {
    return {.bot = std::move(bot),
            .project = "/repo",
            .schedule = {.minute = 540, .zone = "Asia/Seoul", .base = "main", .model = {.model = "m"},
                         .prompt = "go", .after = 0}};
  }
  // A store error fails the test, while an empty inner value is a refusal and comes back as none,
  // so the tests can expect refusals without hiding errors.
  std::optional<session::SessionId> reserve(const bot_schedules::SavedBotSchedule& saved, std::string_view day,
                                            std::int64_t claimed, std::uint8_t limit) {
    auto reserved = store_->reserve_bot_schedule(saved, day, claimed, limit);
    EXPECT_TRUE(reserved) << (reserved ? "" : reserved.error().message());
    return reserved ? *reserved : std::nullopt;
  }
  // Makes the session a reservation gave, as the app does, started by that bot.
  void start(const session::SessionId& id, const std::string& bot, session::Status status, bool held) {
    session::Session made = sample_session(bot);
    // The slot was reserved under this id, so the session has to carry it for the store to link
    // the two.
    made.id = id;
    made.status = status;
    ASSERT_TRUE(store_->insert_bot_session(made, std::nullopt, bot));
    if (held) {
      ASSERT_TRUE(store_->set_running(id, true));
    }
  }
};

TEST_F(Bots, SchedulesAreStoredWholeAndReadInBotOrder) {
  ASSERT_TRUE(store_->save_bot_schedule(schedule("b")));
  ASSERT_TRUE(store_->save_bot_schedule(schedule("a")));
  auto replaced = schedule("a");
  replaced.schedule.prompt = "again";
  ASSERT_TRUE(store_->save_bot_schedule(replaced));
  auto listed = store_->bot_schedules();
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, (std::vector{replaced, schedule("b")}));
  EXPECT_EQ(sql("SELECT body FROM bot_schedules WHERE bot = 'b'"),
            R"({"minute":540,"zone":"Asia/Seoul","base":"main","model":{"model":"m","effort":null},)"
            R"("prompt":"go","after":0})");
  ASSERT_TRUE(store_->delete_bot_schedule("nobody"));
  // One body lacking required members fails the whole list, unlike roles(), which lists such an
  // entry without its spec.
  run_sql(R"(UPDATE bot_schedules SET body = '{"minute":1}' WHERE bot = 'b')");
  auto broken = store_->bot_schedules();
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), StoreError::Kind::sqlite);
}

TEST_F(Bots, OneSlotPerBotAndDayAgainstTheStoredSchedule) {
  const auto saved = schedule("nightly");
  ASSERT_TRUE(store_->save_bot_schedule(saved));
  // The limit of 5 is out of reach here, so the refusals below come from the used day or the
  // schedule check.
  const auto first = reserve(saved, "2026-12-31", 1000, 5);
  ASSERT_TRUE(first);
  start(*first, "nightly", session::Status::completed, false);
  EXPECT_FALSE(reserve(saved, "2026-12-31", 2000, 5));   // even after its session ended
  ASSERT_TRUE(store_->delete_(*first));
  EXPECT_FALSE(reserve(saved, "2026-12-31", 3000, 5));   // or was deleted
  // Minute 541 differs from the stored 540. The day tried next is still free, so the refusal comes
  // from that difference.
  auto changed = saved;
  changed.schedule.minute = 541;
  EXPECT_FALSE(reserve(changed, "2027-01-01", 3000, 5));   // not the stored schedule
  ASSERT_TRUE(store_->delete_bot_schedule("nightly"));
  EXPECT_FALSE(reserve(saved, "2027-01-01", 3000, 5));
  // The one session made from a slot was deleted, so none is left to list, though its day stays
  // used.
  auto scheduled = store_->scheduled_bot_sessions();
  ASSERT_TRUE(scheduled);
  EXPECT_TRUE(scheduled->empty());
}

TEST_F(Bots, ProjectLimitCountsPendingAndRunningSlots) {
  const auto a = schedule("a");
  const auto b = schedule("b");
  ASSERT_TRUE(store_->save_bot_schedule(a));
  ASSERT_TRUE(store_->save_bot_schedule(b));
  // Both schedules use /repo, so with a limit of 1 this slot blocks the other bot. It never gets a
  // session, and age alone frees it: b is refused after 1799 and granted after 1801.
  const auto pending = reserve(a, "d1", 10000, 1);
  ASSERT_TRUE(pending);
  EXPECT_FALSE(reserve(b, "d1", 10000 + 1799, 1));        // a's session may still be coming
  const auto later = reserve(b, "d1", 10000 + 1801, 1);
  ASSERT_TRUE(later);
  start(*later, "b", session::Status::working, true);
  // By 20000 both slots are well past that age, so the running session is what blocks.
  EXPECT_FALSE(reserve(a, "d2", 20000, 1));               // b's session runs and counts
  // The session is still marked as running; the change of status alone frees its place.
  ASSERT_TRUE(store_->update(*later, [](session::Session& s) { s.status = session::Status::completed; }));
  EXPECT_TRUE(reserve(a, "d2", 20000, 1));                // a completed session no longer counts
  auto scheduled = store_->scheduled_bot_sessions();
  ASSERT_TRUE(scheduled);
  // Slots that got no session, like the first one, are left out.
  EXPECT_EQ(*scheduled, (std::unordered_set<session::SessionId>{*later}));
}

TEST_F(Bots, ActiveRunBlocksTheBotAndDeliveriesStartOnce) {
  const auto a = schedule("a");
  ASSERT_TRUE(store_->save_bot_schedule(a));
  const auto first = reserve(a, "d1", 100, 9);
  ASSERT_TRUE(first);
  start(*first, "a", session::Status::working, true);
  EXPECT_FALSE(reserve(a, "d2", 100, 9));                 // its previous session still runs
  const bot_schedules::WebhookDelivery delivery{.delivery = "x1", .repository = 7, .issue = 8};
  // The block covers webhooks too, not just the daily schedule.
  auto blocked = store_->reserve_bot_webhook("a", "/repo", delivery, 100, 9);
  ASSERT_TRUE(blocked);
  EXPECT_FALSE(*blocked);

  // Another bot may take the same delivery, and needs no saved schedule for it.
  auto hook = store_->reserve_bot_webhook("hook", "/repo", delivery, 100, 9);
  ASSERT_TRUE(hook);
  EXPECT_TRUE(*hook);
  // Both repeats are refused: the first has the same delivery id, the second a new id for the same
  // issue.
  auto repeated = store_->reserve_bot_webhook("hook", "/repo", delivery, 200, 9);
  auto same_issue = store_->reserve_bot_webhook("hook", "/repo", {.delivery = "x2", .repository = 7, .issue = 8},
                                                200, 9);
  ASSERT_TRUE(repeated && same_issue);
  EXPECT_FALSE(*repeated);
  EXPECT_FALSE(*same_issue);
  EXPECT_EQ(sql("SELECT repository || '/' || issue FROM bot_webhook_slots"), "7/8");
}

}  // namespace
}  // namespace tovrin_agent::store
