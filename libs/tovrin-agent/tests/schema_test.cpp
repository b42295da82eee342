/*
 * Checks how opening a store brings its file to schema version 21, whatever state the file is in.
 * A new file is created, an older one is migrated in place, a current one is left as it is, and a
 * newer or damaged one is refused. The tests build a starting file, close it, open it through the
 * store, and then look with a raw connection. Migration runs in one transaction, so a failing step
 * leaves the old version number and tables.
 */
#include "tovrin-agent/store/schema.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store_fixture.h"
#include "tovrin-agent/store.h"
#include "tovrin-test/temp_folder.h"

namespace tovrin_agent::store {
namespace {

using testing::column_of;
using testing::execute;
using testing::make_file_at;
using testing::open_store;
using testing::raw;
using testing::single;

// Fixed ids, so they can be written into SQL text and compared with what the migration stores.
constexpr std::string_view id_a = "00000000-0000-4000-8000-00000000000a";
constexpr std::string_view id_b = "00000000-0000-4000-8000-00000000000b";
constexpr std::string_view id_c = "00000000-0000-4000-8000-00000000000c";
// Stored in each legacy session's prompt below, so the sessions differ only in role and read-only
// flag when the migration picks out proposals.
constexpr std::string_view proposal_sentence = "This session proposes changes to the documents of a branch.";

// Every table and index of the current version, as the whole file lists them.
std::vector<std::string> schema_of(const std::filesystem::path& path) {
  auto connection = raw(path);
  // In SQL, joining a text with NULL gives NULL, so coalesce keeps an entry without SQL text in
  // the list. SQLite's own objects are filtered out, and sorting by name makes the result
  // independent of creation order.
  return column_of(connection,
                   "SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_schema "
                   "WHERE name NOT LIKE 'sqlite_%' ORDER BY name");
}

TEST(Schema, NewFileIsCreatedPrivateAtTheCurrentVersion) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  {
    auto store = open_store(path);
    ASSERT_TRUE(store);
  }
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions, read and write for
  // the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  auto connection = raw(path);
  EXPECT_EQ(single(connection, "PRAGMA user_version"), "21");
  EXPECT_EQ(single(connection, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(single(connection, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'sessions'"), "1");
  // The storage policy's table is made on first use, never by a migration.
  EXPECT_EQ(single(connection, "SELECT count(*) FROM sqlite_schema WHERE name = 'storage_policy'"), "0");
}

// Migrates files from several old versions and requires the same schema text as a freshly created
// file. A migration step that differs from the creation path, even in wording, shows up here.
TEST(Schema, OlderFileIsMigratedInPlaceKeepingItsRows) {
  tovrin_test::TempFolder folder;
  const auto fresh = folder.path() / "fresh.db";
  { ASSERT_TRUE(open_store(fresh)); }
  const auto expected_schema = schema_of(fresh);

  for (std::int64_t start : {1, 7, 10, 16, 20}) {
    SCOPED_TRACE(start);
    const auto path = folder.path() / ("at-" + std::to_string(start) + ".db");
    make_file_at(path, start);
    {
      auto connection = raw(path);
      // The row is written while the file still has the old version, so it passes through each
      // later step. It uses only columns that exist at version 1, the earliest start.
      execute(connection, fmt::format("INSERT INTO sessions (id, title, project, worktree, cli, role, mode, status, "
                                      "created_unix) VALUES ('{}', 'kept', '/p', '/w', 'codex', 'review', 'chat', "
                                      "'working', 5)",
                                      id_a));
    }
    {
      auto store = open_store(path);
      ASSERT_TRUE(store);
    }
    auto connection = raw(path);
    EXPECT_EQ(single(connection, "PRAGMA user_version"), "21");
    EXPECT_EQ(single(connection, "SELECT title FROM sessions"), "kept");
    EXPECT_EQ(schema_of(path), expected_schema);
  }
}

// Starts at version 10, before proposals and bot records had tables, and checks what the migration
// derives from the rows it finds.
TEST(Schema, MigrationMarksLegacyDocumentsProposalsAndBotRecords) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  make_file_at(path, 10);
  {
    auto connection = raw(path);
    // The parent is pasted in as a piece of SQL, so the caller supplies either a quoted id or the
    // bare word NULL. The doubled braces in the second statement are how fmt writes single ones,
    // giving {\"prompt\":\"...\"}.
    const auto insert = [&](std::string_view id, std::string_view role, std::string_view parent, int read_only) {
      execute(connection, fmt::format("INSERT INTO sessions (id, title, project, worktree, cli, role, mode, status, "
                                      "created_unix, parent, read_only) VALUES ('{}', 't', '/p', '/w', 'codex', "
                                      "'{}', 'chat', 'working', 1, {}, {})",
                                      id, role, parent, read_only));
      execute(connection, fmt::format("INSERT INTO session_roles (session, body) VALUES ('{}', '{{\"prompt\":\"{}\"}}')",
                                      id, proposal_sentence));
    };
    insert(id_a, "documentation", fmt::format("'{}'", id_c), 0);  // a proposal
    insert(id_b, "documentation", fmt::format("'{}'", id_c), 1);  // read-only: not one
    insert(id_c, "review", "NULL", 0);                            // the wrong role
  }
  { ASSERT_TRUE(open_store(path)); }
  auto connection = raw(path);
  // Comparing the whole column also proves that the other two sessions weren't marked.
  EXPECT_EQ(column_of(connection, "SELECT session FROM docs_proposals"), std::vector<std::string>{std::string(id_a)});
  // Every session older than bot records gets one without a template.
  EXPECT_EQ(single(connection, "SELECT count(*) FROM bot_runs WHERE template IS NULL"), "3");
}

// Adds a table the schema doesn't know and opens the file again. The table would vanish if the
// store rebuilt a current file.
TEST(Schema, CurrentFileIsLeftAlone) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  { ASSERT_TRUE(open_store(path)); }
  {
    auto connection = raw(path);
    execute(connection, "CREATE TABLE marker (x INTEGER) STRICT");
  }
  // Listed after the marker is added, so the comparison covers the marker as well as the regular
  // tables.
  const auto before = schema_of(path);
  { ASSERT_TRUE(open_store(path)); }
  EXPECT_EQ(schema_of(path), before);
  auto connection = raw(path);
  EXPECT_EQ(single(connection, "PRAGMA user_version"), "21");
}

TEST(Schema, NewerFileIsRefusedAndLeftByteForByte) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  make_file_at(path, 21);
  {
    auto connection = raw(path);
    // Only the version number is raised; the tables are those of version 21. The refusal therefore
    // rests on the number alone.
    execute(connection, "PRAGMA user_version = 22");
  }
  // Read after the raw connection has closed, so the bytes aren't changed afterwards by the test
  // itself.
  const std::string before = tovrin_test::read_file(path);
  auto store = SessionStore::open(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().kind(), StoreError::Kind::newer);
  EXPECT_EQ(store.error().message(), "The session file has version 22, but this version of Tovrin reads up to 21");
  EXPECT_EQ(tovrin_test::read_file(path), before);
}

// Makes a late migration step fail and checks that the earlier ones are undone with it. A file
// with some steps applied but the old number would fail on the next opening, when those steps ran
// again.
TEST(Schema, FailingStepLeavesTheFileAtItsOldVersion) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  make_file_at(path, 10);
  {
    // Step 15 will find its table taken, after steps 11 to 14 ran in the same transaction.
    auto connection = raw(path);
    execute(connection, "CREATE TABLE split_runs (x INTEGER)");
  }
  auto store = SessionStore::open(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().kind(), StoreError::Kind::sqlite);
  auto connection = raw(path);
  EXPECT_EQ(single(connection, "PRAGMA user_version"), "10");
  // A count of 0 shows that no table from the undone steps stayed behind. The test's own
  // split_runs is left out of the query because it was there before.
  EXPECT_EQ(single(connection, "SELECT count(*) FROM sqlite_schema WHERE name IN ('docs_proposals', 'split_plans')"),
            "0");
}

TEST(Schema, FileThatIsNoDatabaseIsDamaged) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  // The content has no SQLite header, so SQLite rejects it as not being a database.
  tovrin_test::write_file(path, std::string(4096, 'x'));
  auto store = SessionStore::open(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().kind(), StoreError::Kind::damaged);
  // Only the store's own opening words are compared, so the detail after them can change freely.
  EXPECT_TRUE(store.error().message().starts_with("The session file is damaged: ")) << store.error().message();
}

}  // namespace
}  // namespace tovrin_agent::store
