#pragma once

// Helpers shared by the store's tests: real files in a temporary folder, opened, closed and
// opened again.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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
