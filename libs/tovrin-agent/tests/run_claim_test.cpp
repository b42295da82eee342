/*
 * Checks how a store claims a session so that one instance at a time runs it. A claim writes the
 * store's run id into the session row, and that id also names a folder holding a lock. The row
 * alone doesn't prove a hold: the tests leave behind run ids of a killed process, of no folder and
 * of no valid form, and all can be taken over. The last tests cover the conditions a caller may
 * attach to a claim and the run folder's permissions and removal.
 */
#include <gtest/gtest.h>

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

// Answers the child sends to the parent. They are separate from its exit codes, 1 when the store
// won't open and 2 when the claim is refused.
enum Reply : std::int64_t { claimed = 1, running_here = 2, failed = 99 };

// Uses a real second process, since the point is what remains of a claim when its holder is killed
// without running destructors.
TEST(RunClaim, AnotherProcessHoldsTheSessionUntilItDies) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  const auto made = sample_session();
  // The session is stored before the child starts, because the child claims it straight away.
  ASSERT_NO_FATAL_FAILURE(testing::store_sessions(path, {made}));

  // The child claims the session, answers whether it runs it, then waits to be killed.
  Child child([&](int report, int command) {
    auto store = SessionStore::open(path);
    if (!store) return 1;
    if (!(*store)->claim_for(made.id, session::Mode::terminal, std::nullopt)) return 2;
    testing::report(report, claimed);
    // Each command received gives one report, so the two processes stay in step. A failed receive
    // ends the loop and lets the child exit normally.
    for (;;) {
      if (!testing::receive(command)) return 0;
      auto here = (*store)->is_running_here(made.id);
      testing::report(report, here && *here ? running_here : failed);
    }
  });
  ASSERT_TRUE(child.started());
  // Waiting for this report guarantees that the claim is in the file before the parent reads the
  // run id or tries a claim of its own.
  ASSERT_EQ(child.next_report(), claimed);
  std::string child_run;
  {
    auto connection = raw(path);
    // The run id is kept because it is both the column's value and the name of the child's folder,
    // and both are checked later.
    child_run = single(connection, "SELECT run FROM sessions");
  }

  auto store = open_store(path);
  ASSERT_TRUE(store);
  auto elsewhere = store->runs_elsewhere(made.id);
  ASSERT_TRUE(elsewhere);
  EXPECT_TRUE(*elsewhere);
  // The value sent isn't looked at; any command makes the child ask again. This shows that the
  // parent's look at the hold didn't break it.
  child.send(0);
  EXPECT_EQ(child.next_report(), running_here);

  auto refused = store->claim_for(made.id, session::Mode::chat, std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), StoreError::Kind::elsewhere);
  EXPECT_EQ(refused.error().message(), "Another Tovrin is running this session");
  {
    auto connection = raw(path);
    // A refused claim must change nothing: the row still has the child's run id and mode terminal,
    // not the chat mode the parent asked for.
    EXPECT_EQ(single(connection, "SELECT run || ' ' || mode FROM sessions"), child_run + " terminal");
  }

  child.kill();                                 // no clean-up: the lock goes with the process
  // The folder outlives the killed process, so its existence alone can't mean that the session is
  // held.
  EXPECT_TRUE(std::filesystem::exists(store->runs_folder() / child_run));
  auto taken = store->claim_for(made.id, session::Mode::chat, std::nullopt);
  ASSERT_TRUE(taken) << taken.error().message();
  EXPECT_EQ(*taken, session::Mode::terminal);   // the mode stored before
  auto here = store->is_running_here(made.id);
  ASSERT_TRUE(here);
  EXPECT_TRUE(*here);
  auto again = store->claim_for(made.id, session::Mode::chat, std::nullopt);
  EXPECT_TRUE(again);                           // its own run never counts as another

  // The next instance to make its run folder clears the dead one's away, and no living one.
  auto next = open_store(path);
  ASSERT_TRUE(next);
  // Making the folder is what triggers the clearing, so this call has to come before the two
  // existence checks.
  ASSERT_TRUE(next->run_folder());
  EXPECT_FALSE(std::filesystem::exists(store->runs_folder() / child_run));
  EXPECT_TRUE(std::filesystem::exists(store->runs_folder() / store->run_id() / "lock"));
  // The first store is still open and claimed the session above, so the newcomer is refused just
  // as the parent was by the child.
  auto still = next->claim_for(made.id, session::Mode::chat, std::nullopt);
  ASSERT_FALSE(still);
  EXPECT_EQ(still.error().kind(), StoreError::Kind::elsewhere);
}

// Writes run ids straight into the row that no living instance stands behind. Neither may block a
// claim, or the session could never be run again.
TEST(RunClaim, StaleOrForeignRunIdsAreNotHeld) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  auto store = open_store(path);
  ASSERT_TRUE(store);
  // The first run id has the right form but no folder; the second doesn't have the form of an id
  // at all.
  const struct {
    const char* name;
    std::string run;
  } cases[] = {
      {"RunWithoutFolder", session::SessionId::random().text()},
      {"NotARunId", "../../outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so a claim made in one can't influence the next.
    const auto made = sample_session();
    ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
    {
      auto connection = raw(path);
      auto update = connection.prepare("UPDATE sessions SET run = ?2 WHERE id = ?1");
      ASSERT_TRUE(update);
      ASSERT_TRUE(update->bind(1, std::string_view(made.id.text())));
      ASSERT_TRUE(update->bind(2, std::string_view(c.run)));
      ASSERT_TRUE(update->run());
    }
    auto elsewhere = store->runs_elsewhere(made.id);
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(*elsewhere);
    EXPECT_TRUE(store->claim_for(made.id, session::Mode::chat, std::nullopt));
  }
}

// A caller may pass the tool and conversation it last saw, and the claim goes through only if the
// row still has both. Each failing case differs from the stored session in one of them.
TEST(RunClaim, ExpectedToolAndConversationMustStillMatch) {
  tovrin_test::TempFolder folder;
  auto store = open_store(folder.path() / "sessions.db");
  ASSERT_TRUE(store);
  const auto made = sample_session();                      // codex, no conversation
  ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  const struct {
    const char* name;
    SessionStore::Expected expected;
    bool claims;
  } cases[] = {
      {"ConversationWasCleared", {.cli = AgentCli::codex, .conversation = "c1"}, false},
      {"ToolWasSwitched", {.cli = AgentCli::claude_code, .conversation = std::nullopt}, false},
      {"Unchanged", {.cli = AgentCli::codex, .conversation = std::nullopt}, true},
  };
  // The matching case has to stay last: it takes the session, and the cases before it check that
  // this store isn't running it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto claimed = store->claim_for(made.id, session::Mode::chat, c.expected);
    EXPECT_EQ(claimed.has_value(), c.claims);
    if (!c.claims) {
      ASSERT_FALSE(claimed);
      // A mismatch is reported with the same kind as a session held by another instance, although
      // nobody holds this one.
      EXPECT_EQ(claimed.error().kind(), StoreError::Kind::elsewhere);
      auto here = store->is_running_here(made.id);
      ASSERT_TRUE(here);
      EXPECT_FALSE(*here);
    }
  }
  auto missing = store->claim_for(session::SessionId::random(), session::Mode::chat, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), StoreError::Kind::missing);
  auto unknown = store->set_running(session::SessionId::random(), true);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), StoreError::Kind::missing);
}

// Follows a run folder from its creation to the end of its store, which removes it together with
// the file written into it.
TEST(RunFolder, IsPrivateAndGoesWithTheStore) {
  tovrin_test::TempFolder folder;
  std::filesystem::path own;
  {
    auto store = open_store(folder.path() / "data" / "sessions.db");
    ASSERT_TRUE(store);
    auto made = store->run_folder();
    ASSERT_TRUE(made);
    own = *made;
    EXPECT_EQ(own, folder.path() / "data" / "agent-runs" / store->run_id());
    // Reads the permission bits alone, so the comparisons below are exact: an extra bit for group
    // or others fails them.
    const auto mode = [](const std::filesystem::path& p) { return std::filesystem::status(p).permissions(); };
    EXPECT_EQ(mode(folder.path() / "data"), std::filesystem::perms::owner_all);
    EXPECT_EQ(mode(own.parent_path()), std::filesystem::perms::owner_all);
    EXPECT_EQ(mode(own), std::filesystem::perms::owner_all);
    EXPECT_EQ(mode(own / "lock"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const std::string bytes = "secret";
    const auto file = own / "hook.json";
    ASSERT_TRUE(run_folder::write_private(file, std::as_bytes(std::span(bytes.data(), bytes.size()))));
    EXPECT_EQ(mode(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string other = "other";
    auto again = run_folder::write_private(file, std::as_bytes(std::span(other.data(), other.size())));
    EXPECT_FALSE(again);                        // never over an existing file
    EXPECT_EQ(tovrin_test::read_file(file), "secret");
  }
  EXPECT_FALSE(std::filesystem::exists(own));
}

}  // namespace
}  // namespace tovrin_agent::store
