/*
 * Checks how chat messages are stored in, paged from and summed out of the messages table of a
 * session store. The usual path is JSON text parsed into a message, written with put_message, then
 * read back through chat, chat_before, last_finish or totals and compared as JSON text or by
 * field. Some tests open a second connection to the same database file, to look at stored columns
 * or to insert rows that put_message did not write. Whether this instance has claimed the session
 * changes what the reads return, so the place of claim() in a test matters.
 */
#include "tovrin-agent/transcript/rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../store_fixture.h"
#include "tovrin-agent/transcript/log.h"

namespace {

namespace chat = tovrin_agent::chat;
namespace finish = tovrin_agent::chat::finish;
namespace json = tovrin_base::json;
namespace store = tovrin_agent::store;
namespace session = tovrin_agent::session;
using store::testing::execute;
using store::testing::raw;
using store::testing::single;

// Key and time are passed separately because the JSON form carries neither. A parse failure is
// recorded without stopping, since a fatal assertion cannot be used in a function that returns a
// value; the test then goes on with a default message.
chat::Message message(std::string key, std::string_view text, std::int64_t created_unix = 100) {
  auto read = json::read<chat::Message>(text);
  EXPECT_TRUE(read) << read.error().message() << " in " << text;
  chat::Message made = read ? std::move(*read) : chat::Message{};
  made.key = std::move(key);
  made.created_unix = created_unix;
  return made;
}

// Drops the row ids. The JSON also leaves out key and created_unix, so tests that care about those
// check them on the items themselves.
std::vector<std::string> written(const chat::rows::Page& page) {
  std::vector<std::string> texts;
  for (const auto& [id, item] : page) texts.push_back(json::write(item));
  return texts;
}

std::vector<std::string> written(const std::vector<chat::Message>& messages) {
  std::vector<std::string> texts;
  for (const chat::Message& item : messages) texts.push_back(json::write(item));
  return texts;
}

// Tests compare these strings with json::write output character for character, so field order and
// the explicit null input must stay as the writer produces them.
constexpr std::string_view waiting_prompt = R"({"kind":"user","text":{"text":"hi"},"state":"waiting"})";
constexpr std::string_view running_tool = R"({"kind":"tool","name":"Bash","input":null,"state":"running","started_ms":5})";
// The source object with "from":"finish" is what sets this prompt apart from an ordinary user
// message; last_finish looks for it.
constexpr std::string_view finish_prompt =
    R"({"kind":"user","text":{"text":"push it"},"state":"read","source":{"from":"finish","step":"commit_and_push","branch":"tovrin/a","base":"main"}})";

// The costs text is spliced in right after the usage object closes, so any fields in it must start
// with a comma. Output and cache counts are fixed, which makes expected sums simple multiples of
// the number of turns.
std::string turn(std::string_view costs, std::uint64_t input = 1) {
  return R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":100,"requests":1,"usage":{"input":)" +
         std::to_string(input) + R"(,"output":2,"cache_read":3,"cache_write":4})" + std::string(costs) + "}";
}

class TranscriptRows : public testing::Test {
 protected:
  // The session must exist before messages are put under its id. A fatal failure here keeps the
  // test body from running.
  void SetUp() override {
    store_ = store::testing::open_store(path_);
    ASSERT_TRUE(store_);
    ASSERT_TRUE(store_->insert_session(session_, std::nullopt, std::nullopt, std::nullopt));
  }

  // A failed assertion returns from this helper alone; the calling test carries on with the
  // failure recorded.
  void put(const chat::Message& item) {
    auto stored = chat::rows::put_message(*store_, session_.id, item);
    ASSERT_TRUE(stored) << stored.error().message();
  }

  // Makes this instance the one running the session. Until then, reads treat open items as left
  // over from a run that is gone.
  void claim() { ASSERT_TRUE(store_->claim_for(session_.id, session::Mode::chat, std::nullopt)); }

  // Declaration order matters: path_ is built from folder_, and members are destroyed in reverse,
  // so the store goes before the folder that holds its file.
  tovrin_test::TempFolder folder_;
  std::filesystem::path path_ = folder_.path() / "sessions.db";
  std::unique_ptr<store::SessionStore> store_;
  session::Session session_ = store::testing::sample_session();
};

// No rows is a success with empty results for all three reads, not an error.
TEST_F(TranscriptRows, AnEmptySessionHasNothing) {
  auto page = chat::rows::chat(*store_, session_.id, std::nullopt, 100);
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_TRUE(page->empty());
  auto totals = chat::rows::totals(*store_, session_.id);
  ASSERT_TRUE(totals);
  EXPECT_EQ(*totals, finish::Totals{});
  auto last = chat::rows::last_finish(*store_, session_.id);
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->empty());
}

TEST_F(TranscriptRows, StoresTheBodyItWritesAndReadsItBack) {
  put(message("p", waiting_prompt));
  put(message("t", running_tool));
  auto connection = raw(path_);
  // The kind is kept in its own column and left out of the body. The body's keys are also in a
  // different order from the JSON form, state before text here.
  EXPECT_EQ(single(connection, "SELECT body FROM messages WHERE key = 'p'"), R"({"state":"waiting","text":{"text":"hi"}})");
  EXPECT_EQ(single(connection, "SELECT kind || ' ' || open FROM messages WHERE key = 't'"), "tool 1");

  // No run of this instance holds the session: open items are shown closed, rows untouched.
  auto page = chat::rows::chat(*store_, session_.id, std::nullopt, 100);
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_EQ(written(*page), (std::vector<std::string>{
                                R"({"kind":"user","text":{"text":"hi"},"state":"undelivered"})",
                                R"({"kind":"tool","name":"Bash","input":null,"state":"interrupted","started_ms":5})"}));
  // Both rows are still open after the read, which shows that the closing happens in the returned
  // items.
  EXPECT_EQ(single(connection, "SELECT count(*) FROM messages WHERE open"), "2");

  // While this instance runs it, they are shown as stored.
  claim();
  page = chat::rows::chat(*store_, session_.id, std::nullopt, 100);
  ASSERT_TRUE(page);
  EXPECT_EQ(written(*page), (std::vector<std::string>{std::string(waiting_prompt), std::string(running_tool)}));
  EXPECT_EQ((*page)[0].second.key, "p");
  EXPECT_EQ((*page)[0].second.created_unix, 100);
}

// The second put of "a" replaces the body and clears open, as the new text is no longer active,
// but keeps the row's id and time: "a" still sorts before "b" and stays at 100, not 200.
TEST_F(TranscriptRows, PutTwiceKeepsThePlaceAndTheFirstTime) {
  put(message("a", R"({"kind":"text","text":"one","active":true})", 100));
  put(message("b", R"({"kind":"notice","notice":"info","text":"between"})", 150));
  put(message("a", R"({"kind":"text","text":"one two"})", 200));
  auto connection = raw(path_);
  EXPECT_EQ(store::testing::column_of(connection, "SELECT key || ' ' || body || ' ' || open || ' ' || created_unix FROM messages ORDER BY id"),
            (std::vector<std::string>{R"(a {"text":"one two"} 0 100)", R"(b {"text":"between","notice":"info"} 0 150)"}));
}

TEST_F(TranscriptRows, PagesBackwards) {
  for (int index = 0; index < 5; ++index) {
    put(message("m" + std::to_string(index), R"({"kind":"text","text":")" + std::to_string(index) + "\"}"));
  }
  // The limit takes from the newest end, yet the page itself runs oldest first: of m0 to m4, a
  // limit of 2 gives m3, then m4.
  auto newest = chat::rows::chat(*store_, session_.id, std::nullopt, 2);
  ASSERT_TRUE(newest);
  ASSERT_EQ(newest->size(), 2u);
  EXPECT_EQ((*newest)[0].second.key, "m3");
  EXPECT_EQ((*newest)[1].second.key, "m4");
  // The bound is exclusive, so the page before m3 is m1 and m2, without m3 itself.
  auto before = chat::rows::chat_before(*store_, session_.id, "m3", 2);
  ASSERT_TRUE(before) << before.error().message();
  ASSERT_EQ(before->size(), 2u);
  EXPECT_EQ((*before)[0].second.key, "m1");
  EXPECT_EQ((*before)[1].second.key, "m2");
  auto oldest = chat::rows::chat(*store_, session_.id, std::nullopt, 100);
  ASSERT_TRUE(oldest);
  // Row ids from a page serve as the cursor for the next one. The id of m0 leads to an empty page,
  // which is how a caller learns it has reached the start.
  auto nothing_before = chat::rows::chat(*store_, session_.id, oldest->front().first, 100);
  ASSERT_TRUE(nothing_before);
  EXPECT_TRUE(nothing_before->empty());
  auto none = chat::rows::chat(*store_, session_.id, std::nullopt, 0);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  // An unknown key is an error of kind missing, so it can be told apart from the start of the
  // transcript.
  auto missing = chat::rows::chat_before(*store_, session_.id, "never", 2);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), store::StoreError::Kind::missing);
}

// One unreadable row must not fail the whole page. Bodies that are not JSON objects come back as
// unknown items holding their raw text, in their usual place.
TEST_F(TranscriptRows, RowsWrittenElsewhereReadAsWellAsTheyCan) {
  auto connection = raw(path_);
  const std::string long_body(100'000, 'x');
  const std::string session = session_.id.text();
  execute(connection, "INSERT INTO messages (session, key, kind, body, open, created_unix) VALUES ('" + session +
                          "', 'array', 'text', '[1,2]', 0, 1), ('" + session + "', 'garbage', 'text', 'not json', 0, 2), ('" +
                          session + R"(', 'own-kind', 'text', '{"kind":"notice","text":"x"}', 0, 3), (')" + session +
                          "', NULL, 'notice', '{\"notice\":\"retry\"}', 0, 4), ('" + session + "', 'long', 'text', '" +
                          long_body + "', 0, 5)");
  auto page = chat::rows::chat(*store_, session_.id, std::nullopt, 100);
  ASSERT_TRUE(page) << page.error().message();
  ASSERT_EQ(page->size(), 5u);
  EXPECT_EQ(json::write((*page)[0].second), R"({"kind":"unknown","raw":{"text":"[1,2]"}})");
  EXPECT_EQ(json::write((*page)[1].second), R"({"kind":"unknown","raw":{"text":"not json"}})");
  // The kind column wins over a kind inside the body: the row says text and the body says notice,
  // and text is returned.
  EXPECT_EQ(json::write((*page)[2].second), R"({"kind":"text","text":"x"})");
  // A row with a NULL key gets one made from its row id, so it can still be addressed.
  EXPECT_EQ((*page)[3].second.key, "entry/" + std::to_string((*page)[3].first));
  EXPECT_EQ((*page)[3].second.created_unix, 4);
  const auto& raw_text = std::get<chat::Unknown>((*page)[4].second.item).raw;
  // Raw text is capped at 65,536 bytes and cut records how much was dropped: 100,000 - 65,536 =
  // 34,464.
  EXPECT_EQ(raw_text.text.size(), 65'536u);
  ASSERT_TRUE(raw_text.cut);
  EXPECT_EQ(raw_text.cut->bytes, 34'464u);
}

TEST_F(TranscriptRows, LastFinishWaitsForTheTurnThatAnswers) {
  put(message("old", finish_prompt));
  put(message("between", R"({"kind":"text","text":"older work"})"));
  put(message("request", finish_prompt));
  put(message("reply", R"({"kind":"text","text":"pushing"})"));
  claim();
  auto working = chat::rows::last_finish(*store_, session_.id);
  ASSERT_TRUE(working) << working.error().message();
  // The session is claimed and no turn follows the latest request, so the finish is still in
  // progress and nothing is listed. The earlier "old" request is not used as a fallback.
  EXPECT_TRUE(working->empty());

  put(message("turn", turn("")));
  auto answered = chat::rows::last_finish(*store_, session_.id);
  ASSERT_TRUE(answered);
  std::vector<std::string> keys;
  for (const chat::Message& item : *answered) keys.push_back(item.key);
  // The list starts at the latest finish request and runs to the end, leaving out "old" and
  // "between".
  EXPECT_EQ(keys, (std::vector<std::string>{"request", "reply", "turn"}));
  const auto& prompt = std::get<chat::Prompt>(answered->front().item);
  ASSERT_TRUE(prompt.source);
  const auto& request = std::get<finish::FinishRequest>(*prompt.source);
  EXPECT_EQ(request.base, "main");

  // The report is stored under the request's key; the list still starts at the request.
  const finish::FinishReport report{.step = finish::FinishStep::commit_and_push, .branch = "tovrin/a",
                                    .base = "main", .outcome = finish::FinishOutcome::done, .commit_count = 1};
  put(chat::Message{.key = "finish/request", .item = chat::Box<finish::FinishReport>(report), .created_unix = 300});
  auto with_report = chat::rows::last_finish(*store_, session_.id);
  ASSERT_TRUE(with_report);
  ASSERT_EQ(with_report->size(), 4u);
  EXPECT_EQ(*std::get<chat::Box<finish::FinishReport>>(with_report->back().item), report);
  EXPECT_EQ(written(*with_report).back(),
            R"({"kind":"finish","step":"commit_and_push","branch":"tovrin/a","base":"main","outcome":"done","commit_count":1})");
}

// Same lack of a turn as in the previous test, but without claim() no run here can still answer,
// so the request is listed at once.
TEST_F(TranscriptRows, LastFinishOfASessionNotRunningHere) {
  put(message("request", finish_prompt));
  auto listed = chat::rows::last_finish(*store_, session_.id);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 1u);
}

TEST_F(TranscriptRows, TotalsSumTheTurns) {
  put(message("t1", turn(R"(,"cost_usd":0.1)", 10)));
  put(message("t2", turn(R"(,"cost_usd":0.2,"total_cost_usd":9.0)", 20)));
  put(message("t3", turn(R"(,"total_cost_usd":5.0)", 30)));
  put(message("t4", turn("", 40)));
  put(message("text", R"({"kind":"text","text":"not a turn"})"));
  auto connection = raw(path_);
  // This row has the turn kind but lacks the fields of a turn. It is skipped entirely: the sums
  // below stay at 4 turns and 400 ms, not 5 and 401.
  execute(connection, "INSERT INTO messages (session, key, kind, body, open, created_unix) VALUES ('" + session_.id.text() +
                          "', 'bad', 'turn', '{\"duration_ms\":1}', 0, 1)");
  auto totals = chat::rows::totals(*store_, session_.id);
  ASSERT_TRUE(totals) << totals.error().message();
  ASSERT_TRUE(totals->cost_usd);
  EXPECT_EQ(*totals->cost_usd, 0.3);            // summed in micro-dollars: no 0.30000000000000004
  EXPECT_EQ(totals->turns, 4u);
  // The unpriced turn is t3, which has a total_cost_usd but no cost_usd. t4 has neither and is not
  // counted as unpriced, and the 9.0 and 5.0 totals never enter the sum.
  EXPECT_EQ(totals->unpriced_turns, 1u);
  EXPECT_EQ(totals->duration_ms, 400u);
  EXPECT_EQ(totals->usage, (chat::Usage{.input = 100, .output = 8, .cache_read = 12, .cache_write = 16}));

  // 1e300 dollars is far beyond what a 64-bit count of micro-dollars can hold.
  put(message("huge", turn(R"(,"cost_usd":1e300)")));
  totals = chat::rows::totals(*store_, session_.id);
  ASSERT_TRUE(totals);
  ASSERT_TRUE(totals->cost_usd);
  EXPECT_GT(*totals->cost_usd, 1e8);            // held at its bound, not wrapped around to a negative sum

  // Putting under existing keys replaces the earlier costs, so no turn has a cost_usd any more.
  // The sum is then absent rather than zero, and t2 and t3, with just a total, make up the two
  // unpriced turns.
  put(message("huge", turn("")));
  put(message("t1", turn("")));
  put(message("t2", turn(R"(,"total_cost_usd":1.0)")));
  totals = chat::rows::totals(*store_, session_.id);
  ASSERT_TRUE(totals);
  EXPECT_FALSE(totals->cost_usd);
  EXPECT_EQ(totals->unpriced_turns, 2u);
}

}  // namespace
