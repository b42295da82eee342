#pragma once

// Helpers shared by the store's tests: real files in a temporary folder, opened, closed and
// opened again.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tovrin-agent/session.h"
#include "tovrin-agent/store.h"
#include "tovrin-agent/store/schema.h"
#include "tovrin-agent/store/sqlite.h"
#include "tovrin-test/temp_folder.h"

namespace tovrin_agent::store::testing {

inline std::unique_ptr<SessionStore> open_store(const std::filesystem::path& path) {
  auto store = SessionStore::open(path);
  EXPECT_TRUE(store) << (store ? std::string() : store.error().message());
  return store ? std::move(*store) : nullptr;
}

// Writes these sessions into the file at `path` (made when missing) and closes it again, so
// that other instances and processes find them there.
inline void store_sessions(const std::filesystem::path& path, std::initializer_list<session::Session> sessions) {
  auto store = open_store(path);
  ASSERT_TRUE(store);
  for (const session::Session& made : sessions) {
    ASSERT_TRUE(store->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  }
}

// A raw connection of our wrapper, for making fixtures and looking behind the store's back.
inline sqlite::Connection raw(const std::filesystem::path& path) {
  auto connection = sqlite::Connection::open(path);
  EXPECT_TRUE(connection) << (connection ? std::string() : connection.error().text);
  return std::move(*connection);
}

inline void execute(sqlite::Connection& connection, std::string_view sql) {
  auto done = connection.execute(sql);
  ASSERT_TRUE(done) << done.error().text << " in " << sql;
}

// A file at `version`, made by running the first `version` migration steps as an older build did.
inline void make_file_at(const std::filesystem::path& path, std::int64_t version) {
  auto connection = raw(path);
  for (std::int64_t step = 0; step < version; ++step) {
    const std::string_view statements = schema::steps()[static_cast<std::size_t>(step)];
    if (!statements.empty()) execute(connection, statements);
  }
  execute(connection, "PRAGMA user_version = " + std::to_string(version));
}

// The first column of every row of a query, as text ("NULL" for NULL).
inline std::vector<std::string> column_of(sqlite::Connection& connection, std::string_view sql) {
  std::vector<std::string> values;
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement) << (statement ? std::string() : statement.error().text) << " in " << sql;
  if (!statement) return values;
  for (;;) {
    auto row = statement->step();
    EXPECT_TRUE(row) << (row ? std::string() : row.error().text);
    if (!row || !*row) break;
    switch (statement->type(0)) {
      case sqlite::Type::null: values.emplace_back("NULL"); break;
      case sqlite::Type::integer: values.push_back(std::to_string(statement->integer(0))); break;
      default: values.emplace_back(statement->text(0)); break;
    }
  }
  return values;
}

inline std::string single(sqlite::Connection& connection, std::string_view sql) {
  auto values = column_of(connection, sql);
  EXPECT_EQ(values.size(), 1u) << sql;
  return values.empty() ? std::string() : values.front();
}

}  // namespace tovrin_agent::store::testing

namespace tovrin_agent::store::testing {

inline session::Session sample_session(std::string title = "session") {
  session::Session made{.id = session::SessionId::random(), .title = std::move(title)};
  made.project = "/repo";
  made.worktree = "/repo/.worktrees/one";
  made.branch = "tovrin/one";
  made.base = "main";
  made.cli = AgentCli::codex;
  made.status = session::Status::working;
  made.created_unix = 100;
  return made;
}

// Every row of every table of the file, as text, table by table: two snapshots are equal
// exactly when no table changed.
inline std::vector<std::string> snapshot(sqlite::Connection& connection) {
  std::vector<std::string> rows;
  for (const std::string& table :
       column_of(connection, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name")) {
    auto select = connection.prepare("SELECT * FROM \"" + table + "\" ORDER BY rowid");
    if (!select) select = connection.prepare("SELECT * FROM \"" + table + "\"");
    EXPECT_TRUE(select) << table;
    if (!select) continue;
    for (;;) {
      auto row = select->step();
      if (!row || !*row) break;
      std::string line = table + ":";
      for (int column = 0; column < select->column_count(); ++column) {
        line += select->type(column) == sqlite::Type::null ? std::string("NULL")
                                                           : std::string(select->text(column));
        line += '|';
      }
      rows.push_back(std::move(line));
    }
  }
  return rows;
}

}  // namespace tovrin_agent::store::testing
