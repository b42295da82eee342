// The file the store makes, as SQLite's own command-line tool sees it: an outside reader must
// find exactly the published tables, their columns in order, STRICT typing and the version.

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "store_fixture.h"
#include "tovrin-test/temp_folder.h"

namespace tovrin_agent::store {
namespace {

// The newline that ends the tool's output adds no empty last line, and empty text gives an empty
// list, so the sizes can be compared directly.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Needs the sqlite3 command-line tool on the machine. The file is opened read-only, so the checks
// cannot change what they look at. A failing query is recorded with its SQL, and whatever was
// printed is still returned.
std::string sqlite3_tool(const std::filesystem::path& file, const std::string& sql) {
  auto result = tovrin_test::run(file.parent_path(), {"sqlite3", "-readonly", "-batch", file.string(), sql});
  EXPECT_EQ(result.exit_code, 0) << sql;
  return result.output;
}

// The store is opened and dropped in a block of its own, so the tool reads a file that its maker
// has already closed.
TEST(SqliteTool, SeesTheTablesColumnsStrictnessAndVersion) {
  tovrin_test::TempFolder folder;
  const auto path = folder.path() / "sessions.db";
  { ASSERT_TRUE(testing::open_store(path)); }

  // Table name to column names in their declared order, joined by spaces. A migration that adds,
  // renames or moves a table or column has to change this map, and the version below with it.
  const std::map<std::string, std::string> expected = {
      {"sessions", "id title project worktree branch base cli role mode issue status created_unix run conversation "
                   "parent reviewed read_only model_choice permission"},
      {"messages", "id session kind body created_unix key open"},
      {"events", "id session kind body created_unix"},
      {"trusted_folders", "path created_unix"},
      {"review_comments", "id session path old_blob first_line last_line code body state created_unix"},
      {"queued_prompts", "session key place body source again created_unix"},
      {"session_cleanups", "session body"},
      {"roles", "id body place updated_unix"},
      {"session_roles", "session body"},
      {"docs_proposals", "session"},
      {"split_plans", "session body"},
      {"split_plan_proposals", "session body"},
      {"split_issue_publications", "session body"},
      {"split_runs", "session body"},
      {"split_worker_notices", "coordinator message"},
      {"bot_runs", "session template"},
      {"bot_schedules", "bot project body"},
      {"bot_schedule_slots", "bot day project session claimed"},
      {"bot_webhook_slots", "bot delivery repository issue project session claimed"},
      {"provider_conversations", "session cli conversation"},
  };

  EXPECT_EQ(sqlite3_tool(path, "PRAGMA user_version;"), "21\n");
  // Each line is the name and the strict flag, such as "sessions 1". Filtering on the type leaves
  // out views and virtual tables.
  const auto tables =
      lines_of(sqlite3_tool(path, "SELECT name || ' ' || strict FROM pragma_table_list WHERE schema = 'main' AND "
                                  "type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
  // Equal sizes here and a successful lookup for each name below together prove that the two sets
  // match; either check alone would miss an absent or an extra table.
  ASSERT_EQ(tables.size(), expected.size());
  for (const std::string& line : tables) {
    const std::string name = line.substr(0, line.find(' '));
    SCOPED_TRACE(name);
    EXPECT_EQ(line, name + " 1");                // every table is STRICT
    const auto found = expected.find(name);
    ASSERT_NE(found, expected.end());
    // Ordering by cid gives the declared order, so a column in the wrong place fails as much as a
    // missing one. A second call of the tool is made for each table.
    auto columns = lines_of(sqlite3_tool(path, "SELECT name FROM pragma_table_info('" + name + "') ORDER BY cid;"));
    std::string joined;
    for (const std::string& column : columns) joined += (joined.empty() ? "" : " ") + column;
    EXPECT_EQ(joined, found->second);
  }

  // The filter drops the indexes SQLite makes itself for keys and unique constraints. The rest are
  // sorted by name, so a new index belongs at its alphabetical place in the list.
  const auto indexes = lines_of(sqlite3_tool(
      path, "SELECT name FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
  EXPECT_EQ(indexes, (std::vector<std::string>{"bot_schedule_slots_by_project", "bot_webhook_slots_by_project",
                                               "events_by_session", "messages_by_key", "messages_by_session",
                                               "open_messages", "review_comments_by_session", "sessions_by_parent",
                                               "split_worker_notices_by_message"}));
  // Deleting a session must take its rows with it, so every reference cascades.
  EXPECT_EQ(sqlite3_tool(path, "SELECT count(*) FROM pragma_table_list AS t, pragma_foreign_key_list(t.name) AS f "
                               "WHERE t.schema = 'main' AND f.on_delete != 'CASCADE';"),
            "0\n");
}

}  // namespace
}  // namespace tovrin_agent::store
