/*
 * Exercises the session records of a SessionStore against a real database file. The fixture opens
 * a fresh file for each test, and the tests write through the store, then check the result either
 * through the store's own reads or through a second raw SQLite connection on the same path. The
 * raw connection also plants rows and times that the store's calls would not produce on demand.
 * Where persistence matters, reopen() drops the store first, so what is compared afterwards was
 * read back from the file. The last test needs no store and checks the JSON form of a model
 * choice.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "store_fixture.h"
#include "tovrin-agent/session_json.h"
#include "tovrin-agent/store.h"

namespace tovrin_agent::store {
namespace {

using session::Session;
using testing::column_of;
using testing::execute;
using testing::open_store;
using testing::raw;
using testing::sample_session;
using testing::single;

class Sessions : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can dereference store_
  // without checking it.
  void SetUp() override {
    store_ = open_store(path_);
    ASSERT_TRUE(store_);
  }
  // Resets before opening, because a plain assignment would open the second store while the first
  // was still alive.
  void reopen() {
    store_.reset();
    store_ = open_store(path_);
    ASSERT_TRUE(store_);
  }
  using StoredSessionList = std::vector<session::StoredSession>;
  // Returns a value, so it cannot use ASSERT: a failed read is recorded with its message and
  // yields an empty list. Tests that index the result therefore check its size first.
  StoredSessionList listed() {
    auto sessions = store_->sessions();
    EXPECT_TRUE(sessions) << (sessions ? "" : sessions.error().message());
    return sessions ? *sessions : StoredSessionList{};
  }

  // Declaration order matters: path_ is built from folder_, and members are destroyed in reverse,
  // so the store closes before its folder goes.
  tovrin_test::TempFolder folder_;
  std::filesystem::path path_ = folder_.path() / "sessions.db";
  std::unique_ptr<SessionStore> store_;
};

// Sets the optional fields to values that differ from the sample's, so a column that is dropped or
// swapped shows up in the single comparison with made. The role body, first prompt and bot
// template travel beside the session in the same call and land in tables of their own.
TEST_F(Sessions, InsertKeepsEveryFieldAndItsCompanions) {
  Session made = sample_session("proposal");
  made.role = session::Role(session::Role::Kind::documentation);
  made.parent = session::SessionId::random();
  made.docs_proposal = true;
  made.issue = 42;
  made.mode = session::Mode::terminal;
  made.model_choice = session::ModelChoice{.model = "gpt-5", .effort = std::nullopt};
  made.permission = Permission::auto_;
  made.project = std::string("/repo/\xff\xfe-not-utf8");   // kept as raw bytes
  const queue::Queued prompt("first words");
  ASSERT_TRUE(store_->insert_session(made, std::string(R"({"name":"Docs"})"), prompt, std::string("nightly")));
  reopen();

  const auto sessions = listed();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].session, made);
  EXPECT_TRUE(sessions[0].session.is_docs_proposal());
  EXPECT_EQ(sessions[0].bot, (session::BotRecord{.template_ = "nightly"}));
  // With no message or event yet, the latest activity falls back to the creation time.
  EXPECT_EQ(sessions[0].active_unix, made.created_unix);
  EXPECT_EQ(sessions[0].run, session::RunPlace::none);
  auto queued = store_->queue(made.id);
  ASSERT_TRUE(queued);
  ASSERT_EQ(queued->size(), 1u);
  EXPECT_EQ(queued->front(), prompt);
  auto connection = raw(path_);
  EXPECT_EQ(single(connection, "SELECT place FROM queued_prompts"), "1");
  // The path is not valid UTF-8, so the column has to hold a blob for the bytes to come back
  // unchanged.
  EXPECT_EQ(single(connection, "SELECT typeof(project) FROM sessions"), "blob");
  EXPECT_EQ(single(connection, "SELECT model_choice FROM sessions"), R"({"model":"gpt-5","effort":null})");
  EXPECT_EQ(single(connection, "SELECT body FROM session_roles"), R"({"name":"Docs"})");
}

// The second insert reuses the id and so must fail as a whole. The first one passed no companions,
// so a single row in the three companion tables could only come from the failed call; the sum of
// their counts being 0 shows that the insert is all or nothing.
TEST_F(Sessions, DuplicateInsertLeavesNothingBehind) {
  const Session made = sample_session();
  ASSERT_TRUE(store_->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  Session again = made;
  again.title = "again";
  auto failed = store_->insert_session(again, std::string("{}"), queue::Queued("lost"), std::string("bot"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), StoreError::Kind::sqlite);
  auto connection = raw(path_);
  EXPECT_EQ(single(connection, "SELECT title FROM sessions"), "session");
  EXPECT_EQ(single(connection, "SELECT (SELECT count(*) FROM session_roles) + (SELECT count(*) FROM queued_prompts)"
                               " + (SELECT count(*) FROM bot_runs)"),
            "0");
}

// Order and activity are separate: the list sorts by creation time, while active_unix reports the
// latest row. "first" has activity at 170 and still comes after "second", whose activity is only
// its creation time of 100.
TEST_F(Sessions, ListingIsNewestFirstWithLatestActivity) {
  Session older = sample_session("older");
  Session first = sample_session("first");
  Session second = sample_session("second");
  older.created_unix = 50;
  first.created_unix = second.created_unix = 100;
  for (const Session& made : {older, first, second}) {
    ASSERT_TRUE(store_->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  }
  {
    // The block closes the raw connection before the store reads again.
    auto connection = raw(path_);
    // Works for both tables because messages and events share these four columns; ids follow the
    // order of the calls.
    const auto add = [&](std::string_view table, const Session& made, int time) {
      execute(connection, fmt::format("INSERT INTO {} (session, kind, body, created_unix) VALUES ('{}', 'k', '', {})",
                                      table, made.id.text(), time));
    };
    add("messages", first, 150);
    add("events", first, 170);
    add("events", older, 400);
    add("events", older, 60);                   // the newest row by id counts, not the latest time
  }
  const auto sessions = listed();
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0].session.title, "second");   // equal times: the later insert first
  EXPECT_EQ(sessions[1].session.title, "first");
  EXPECT_EQ(sessions[2].session.title, "older");
  EXPECT_EQ(sessions[0].active_unix, 100);
  // The event at 170 wins over the message at 150, while last_message_unix below looks at messages
  // alone and gives 150.
  EXPECT_EQ(sessions[1].active_unix, 170);
  EXPECT_EQ(sessions[2].active_unix, 60);
  auto last = store_->last_message_unix(first.id);
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, 150);
  // No messages is not an error: the call succeeds and holds an empty optional.
  auto none = store_->last_message_unix(second.id);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// The claim and the reviewed mark live in the session's row but are not part of the Session
// record. An update that wrote the whole row from the record would wipe them, so both are set
// first and looked up again after the reopen.
TEST_F(Sessions, UpdateRewritesOnlyTheRecordsFields) {
  const Session made = sample_session();
  ASSERT_TRUE(store_->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(store_->claim_for(made.id, session::Mode::chat, std::nullopt));
  ASSERT_TRUE(store_->set_reviewed(made.id, std::string("v1")));
  // The callback edits a Session, and the call returns the record as stored: created_unix stays at
  // the sample's 100 although the callback sets it to 1.
  auto changed = store_->update(made.id, [](Session& session) {
    session.title = "renamed";
    session.status = session::Status::archived;
    session.created_unix = 1;                   // not the change's to make
  });
  ASSERT_TRUE(changed);
  Session expected = made;
  expected.title = "renamed";
  expected.status = session::Status::archived;
  EXPECT_EQ(*changed, expected);
  reopen();
  ASSERT_EQ(listed().front().session, expected);
  auto reviewed = store_->reviewed(made.id);
  ASSERT_TRUE(reviewed);
  EXPECT_EQ(*reviewed, "v1");
  auto connection = raw(path_);
  // single() gives a NULL column as the text "NULL", so any other text means the claim is still
  // there.
  EXPECT_NE(single(connection, "SELECT run FROM sessions"), "NULL");

  auto missing = store_->update(session::SessionId::random(), [](Session&) {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), StoreError::Kind::missing);
}

// Two sessions get the same companions, so the checks tell a delete limited to one id from one
// that empties the tables.
TEST_F(Sessions, DeleteTakesEverythingOfTheSessionButBotSlots) {
  const Session made = sample_session();
  const Session other = sample_session("other");
  for (const Session& each : {made, other}) {
    ASSERT_TRUE(store_->insert_session(each, std::string("{}"), queue::Queued("q"), std::string("bot")));
    ASSERT_TRUE(store_->set_running(each.id, true));
    RecordBatch batch;
    batch.events = {{.kind = "k", .body = "b"}};
    batch.messages = {{.key = "m", .kind = "text", .body = "{}"}};
    ASSERT_TRUE(store_->record(each.id, batch));
    ASSERT_TRUE(store_->add_comment(each.id, {.path = "a", .code = "c", .body = "b"}));
  }
  {
    // Fills tables directly that the calls above do not reach. The doubled braces are fmt's escape
    // and store the text {}.
    auto connection = raw(path_);
    execute(connection, fmt::format("INSERT INTO bot_schedule_slots VALUES ('bot', 'day', '/repo', '{}', 1)",
                                    made.id.text()));
    execute(connection, fmt::format("INSERT INTO split_plans VALUES ('{}', 'plan')", made.id.text()));
    execute(connection, fmt::format("INSERT INTO split_runs VALUES ('{}', '{{}}')", made.id.text()));
    execute(connection, fmt::format("INSERT INTO session_cleanups VALUES ('{}', '{{}}')", made.id.text()));
    execute(connection, fmt::format("INSERT INTO docs_proposals VALUES ('{}')", made.id.text()));
    execute(connection, fmt::format("INSERT INTO provider_conversations VALUES ('{}', 'codex', 'c')", made.id.text()));
  }
  ASSERT_TRUE(store_->delete_(made.id));
  auto connection = raw(path_);
  // The table names come from the file itself, so a new table is covered without a change here. It
  // must have a session column, or be given its own column name below, or be excluded as
  // trusted_folders and roles are; otherwise its query fails.
  for (const std::string& table : column_of(connection, "SELECT name FROM pragma_table_list WHERE schema = 'main'"
                                                        " AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'bot_%'"
                                                        " AND name != 'trusted_folders' AND name != 'roles'")) {
    SCOPED_TRACE(table);
    const std::string column = table == "sessions" ? "id" : table == "split_worker_notices" ? "coordinator" : "session";
    EXPECT_EQ(single(connection, fmt::format("SELECT count(*) FROM {} WHERE {} = '{}'", table, column, made.id.text())),
              "0");
  }
  // The slot row outlives the session it names.
  EXPECT_EQ(single(connection, "SELECT count(*) FROM bot_schedule_slots"), "1");
  EXPECT_EQ(single(connection, "SELECT count(*) FROM messages"), "1");   // the other session's
  auto again = store_->delete_(made.id);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), StoreError::Kind::missing);
}

// The conversation belongs to the pair of session and tool. It is recorded under claude_code, is
// absent after the switch to codex, and returns on the switch back.
TEST_F(Sessions, SwitchingProviderKeepsEachToolsConversation) {
  Session made = sample_session();
  made.cli = AgentCli::claude_code;
  ASSERT_TRUE(store_->insert_session(made, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(store_->set_running(made.id, true));
  RecordBatch batch;
  batch.conversation = std::optional<std::string>("claude-1");
  // The run has to end before the switch, since a session in use is refused, as the last step of
  // this test shows.
  batch.ended = true;
  ASSERT_TRUE(store_->record(made.id, batch));

  const session::ModelChoice codex_choice{.model = "gpt-5", .effort = "high"};
  // The second argument is the tool the caller believes is current. The result has two layers: an
  // error when the switch cannot be made from this state, and an optional that holds the updated
  // session.
  auto to_codex = store_->switch_provider(made.id, AgentCli::claude_code, AgentCli::codex, codex_choice);
  ASSERT_TRUE(to_codex) << to_codex.error().message();
  ASSERT_TRUE(*to_codex);
  EXPECT_EQ((*to_codex)->cli, AgentCli::codex);
  EXPECT_EQ((*to_codex)->model_choice, codex_choice);
  auto codex_conversation = store_->conversation(made.id);
  ASSERT_TRUE(codex_conversation);
  EXPECT_FALSE(*codex_conversation);            // codex never ran this session

  // The session is already on codex, so the caller's claude_code no longer matches and the call
  // must fail rather than switch twice.
  auto stale = store_->switch_provider(made.id, AgentCli::claude_code, AgentCli::codex, codex_choice);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind(), StoreError::Kind::elsewhere);

  auto back = store_->switch_provider(made.id, AgentCli::codex, AgentCli::claude_code, {});
  ASSERT_TRUE(back);
  ASSERT_TRUE(*back);
  auto restored = store_->conversation(made.id);
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, "claude-1");

  // Now the expected tool is right, and the claim alone causes the refusal.
  ASSERT_TRUE(store_->claim_for(made.id, session::Mode::chat, std::nullopt));
  auto running = store_->switch_provider(made.id, AgentCli::claude_code, AgentCli::codex, codex_choice);
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error().kind(), StoreError::Kind::elsewhere);
}

// This refusal is an ordinary answer, not an error: the call succeeds with an empty optional and
// the stored tool stays as it was. A non-empty tools or denied list, or a read-only session, is
// enough to refuse; an empty list or null restricts nothing.
TEST_F(Sessions, SwitchingAwayFromClaudeIsRefusedForRolesOnlyItHonours) {
  const struct {
    const char* name;
    std::string role;
    bool read_only;
    bool refused;
  } cases[] = {
      {"DeniedTool", R"({"name":"r","denied":["Bash"]})", false, true},
      {"AllowedTools", R"({"name":"r","tools":["Read"]})", false, true},
      {"ReadOnly", R"({"name":"r"})", true, true},
      {"EmptyLists", R"({"name":"r","tools":[],"denied":null})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session made = sample_session();
    made.cli = AgentCli::claude_code;
    made.read_only = c.read_only;
    ASSERT_TRUE(store_->insert_session(made, c.role, std::nullopt, std::nullopt));
    auto switched = store_->switch_provider(made.id, AgentCli::claude_code, AgentCli::codex, {});
    ASSERT_TRUE(switched) << switched.error().message();
    EXPECT_EQ(!switched->has_value(), c.refused);
    auto sessions = listed();
    // The cases share one store, so the list grows with each turn and the session has to be found
    // by its id.
    const auto found = std::find_if(sessions.begin(), sessions.end(),
                                    [&](const session::StoredSession& s) { return s.session.id == made.id; });
    ASSERT_NE(found, sessions.end());
    EXPECT_EQ(found->session.cli, c.refused ? AgentCli::claude_code : AgentCli::codex);
  }
}

// The folder name holds \xc3 followed by "(", which is not valid UTF-8, so this also shows that
// trust is looked up by raw bytes.
TEST_F(Sessions, TrustKeepsTheFirstTime) {
  const std::filesystem::path folder = std::string("/work/\xc3\x28odd");
  auto before = store_->is_trusted(folder);
  ASSERT_TRUE(before);
  EXPECT_FALSE(*before);
  ASSERT_TRUE(store_->trust(folder));
  {
    auto connection = raw(path_);
    // A fixed 7 cannot be confused with the clock: had the second trust() rewritten the row, the
    // time would differ.
    execute(connection, "UPDATE trusted_folders SET created_unix = 7");
  }
  ASSERT_TRUE(store_->trust(folder));
  auto after = store_->is_trusted(folder);
  ASSERT_TRUE(after);
  EXPECT_TRUE(*after);
  auto connection = raw(path_);
  // single() also demands exactly one row, so trusting twice must not add another.
  EXPECT_EQ(single(connection, "SELECT created_unix || typeof(path) FROM trusted_folders"), "7blob");
}

// Reading is lenient about shape and strict about content: an object with absent fields, an array
// by position and unknown keys are accepted, while a repeated key or a wrong type is refused.
// Writing has one form, with both keys present and null for an unset one.
TEST(ModelChoice, JsonFormsFollowTheRecord) {
  const struct {
    const char* text;
    std::optional<session::ModelChoice> read;
    const char* written;
  } cases[] = {
      {R"({"model":"m"})", session::ModelChoice{.model = "m"}, R"({"model":"m","effort":null})"},
      {R"(["m","e"])", session::ModelChoice{.model = "m", .effort = "e"}, R"({"model":"m","effort":"e"})"},
      {R"({"effort":"e","extra":1})", session::ModelChoice{.effort = "e"}, R"({"model":null,"effort":"e"})"},
      {R"({"model":"a","model":"b"})", std::nullopt, ""},
      {R"({"model":5})", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = session::read_model_choice(c.text);
    ASSERT_EQ(read.has_value(), c.read.has_value());
    if (read) {
      EXPECT_EQ(*read, *c.read);
      EXPECT_EQ(session::write_json(*read), c.written);
    }
  }
}

}  // namespace
}  // namespace tovrin_agent::store
