/*
 * Checks the thin SQLite wrapper on its own, below the store: how bound values are stored, which
 * error codes come back, and what state a cached statement is in when handed out again. Each test
 * makes its own small database in a temporary folder and drives it through a raw connection.
 */
#include "tovrin-agent/store/sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "store_fixture.h"

namespace tovrin_agent::store::sqlite {
namespace {

// An ANY column in a STRICT table stores a value just as it was bound, without converting it, so
// typeof shows what the wrapper really passed to SQLite.
TEST(Sqlite, ValuesKeepTheirStorageClass) {
  tovrin_test::TempFolder folder;
  auto connection = testing::raw(folder.path() / "x.db");
  testing::execute(connection, "CREATE TABLE t (v ANY) STRICT");
  auto insert = connection.prepare("INSERT INTO t (v) VALUES (?1)");
  ASSERT_TRUE(insert);
  const auto put = [&](auto bind) {
    // SQLite refuses to bind to a statement that has run and was not reset, so every round starts
    // with this.
    insert->reset();
    ASSERT_TRUE(bind(*insert));
    ASSERT_TRUE(insert->run());
  };
  put([](Statement& s) { return s.bind_blob(1, {}); });                 // an empty blob, not NULL
  // A default string_view has a null data pointer, and SQLite binds a null pointer as NULL, so the
  // wrapper has to treat the empty case apart.
  put([](Statement& s) { return s.bind(1, std::string_view()); });      // an empty text, not NULL
  put([](Statement& s) { return s.bind(1, std::optional<std::string>()); });
  put([](Statement& s) { return s.bind(1, std::int64_t{-5}); });
  EXPECT_EQ(testing::column_of(connection, "SELECT typeof(v) FROM t ORDER BY rowid"),
            (std::vector<std::string>{"blob", "text", "null", "integer"}));
}

// An extended code keeps its primary code in the low byte: SQLITE_CONSTRAINT_PRIMARYKEY is 1555,
// and 1555 & 255 is 19, SQLITE_CONSTRAINT.
TEST(Sqlite, FailuresCarryExtendedCodes) {
  tovrin_test::TempFolder folder;
  auto connection = testing::raw(folder.path() / "x.db");
  testing::execute(connection, "PRAGMA foreign_keys = ON; CREATE TABLE p (id TEXT PRIMARY KEY) STRICT;"
                               "CREATE TABLE c (p TEXT REFERENCES p (id)) STRICT");
  auto orphan = connection.execute("INSERT INTO c VALUES ('none')");
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error().code, SQLITE_CONSTRAINT_FOREIGNKEY);
  testing::execute(connection, "INSERT INTO p VALUES ('a')");
  // Preparing succeeds because the conflict only arises when the row is written; the syntax error
  // below already fails in prepare.
  auto twice = connection.prepare("INSERT INTO p VALUES ('a')");
  ASSERT_TRUE(twice);
  auto failed = twice->run();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().code, SQLITE_CONSTRAINT_PRIMARYKEY);
  EXPECT_EQ(failed.error().primary(), SQLITE_CONSTRAINT);
  auto bad = connection.prepare("SELEKT 1");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().primary(), SQLITE_ERROR);
}

TEST(Sqlite, CachedStatementsComeBackResetAndWithoutValues) {
  tovrin_test::TempFolder folder;
  auto connection = testing::raw(folder.path() / "x.db");
  testing::execute(connection, "CREATE TABLE t (v INTEGER) STRICT; INSERT INTO t VALUES (1), (2), (3)");
  constexpr std::string_view sql = "SELECT v, ?1 FROM t ORDER BY v";
  {
    // The scope hands both statements back to the cache, the first one in the worst state: in the
    // middle of its rows and with 7 bound.
    auto first = connection.prepare_cached(sql);
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->bind(1, std::int64_t{7}));
    ASSERT_TRUE(first->step());                 // left in the middle of its rows
    {
      // In use, so a second use of the same text gets a statement of its own.
      auto second = connection.prepare_cached(sql);
      ASSERT_TRUE(second);
      auto row = second->step();
      ASSERT_TRUE(row && *row);
      EXPECT_EQ(second->integer(0), 1);
    }
  }
  auto again = connection.prepare_cached(sql);
  ASSERT_TRUE(again);
  auto row = again->step();
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(again->integer(0), 1);              // from the start
  // Resetting a SQLite statement keeps its bindings, so they have to be cleared separately; an
  // unbound ?1 reads as NULL.
  EXPECT_EQ(again->type(1), Type::null);        // the old value is gone
  EXPECT_FALSE(connection.in_transaction());
}

}  // namespace
}  // namespace tovrin_agent::store::sqlite
