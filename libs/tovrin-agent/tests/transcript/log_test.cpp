/*
 * Follows messages through the chat log from adding and editing to forgetting. Two consumers take
 * from the log independently: the view through take_unshown and the worker through take_unsaved. A
 * message is forgotten once it is closed, lies before the settled point and has been taken in its
 * latest form by both. The long test plays one conversation through both consumers and then into a
 * store; the short ones check duplicate keys, the rule for forgetting, and the comments a saved
 * row carries.
 */
#include "tovrin-agent/transcript/log.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../store_fixture.h"
#include "tovrin-agent/transcript/rows.h"

namespace {

namespace chat = tovrin_agent::chat;
namespace finish = tovrin_agent::chat::finish;
namespace json = tovrin_base::json;
namespace store = tovrin_agent::store;
using chat::log::Log;
using chat::log::Pending;
using chat::log::Which;

std::vector<std::string> keys_of(const std::vector<chat::Message>& messages) {
  std::vector<std::string> keys;
  for (const chat::Message& message : messages) keys.push_back(message.key);
  return keys;
}

std::vector<std::string> keys_of(const std::vector<store::MessageRow>& rows) {
  std::vector<std::string> keys;
  for (const store::MessageRow& row : rows) keys.push_back(row.key);
  return keys;
}

std::string written(const chat::Message& message) { return json::write(message); }

chat::Item prompt(std::string text, chat::PromptState state = chat::PromptState::waiting) {
  return chat::Prompt{.text = chat::Clip(text, chat::prompt_budget), .state = state};
}

// Does nothing for an item of another kind, so a wrong key in a test shows up later as missing
// text and not as an exception.
void append_text(chat::Item& item, std::string_view delta) {
  if (auto* text = std::get_if<chat::Text>(&item)) text->text.append(delta);
}

// One conversation as an adapter would log it, taken by the view and the worker as they go.
class LogSequence : public testing::Test {
 protected:
  Log log_;
  std::vector<store::MessageRow> saved_;        // everything the worker took, in order

  // Plays the worker: it takes the rows first and then resets the pending mark, so a later look at
  // pending() tells only of changes made after this save. Rows are added to saved_ and never
  // merged, so a message that changed between two saves is in it twice.
  void save() {
    auto rows = log_.take_unsaved();
    log_.reset_pending();
    saved_.insert(saved_.end(), rows.begin(), rows.end());
  }
};

TEST_F(LogSequence, FollowsAConversation) {
  // A prompt is sent and read.
  log_.add("prompt-1", std::nullopt, 1'700'000'000'999, prompt("Add a test"));
  EXPECT_EQ(log_.pending(), Pending::urgent);
  EXPECT_TRUE(log_.changed());
  ASSERT_EQ(log_.take_unshown().size(), 1u);
  EXPECT_FALSE(log_.changed());
  save();
  ASSERT_EQ(saved_.size(), 1u);
  EXPECT_EQ(saved_[0].kind, "user");
  EXPECT_EQ(saved_[0].body, R"({"state":"waiting","text":{"text":"Add a test"}})");
  EXPECT_TRUE(saved_[0].open);
  // The log was given 1'700'000'000'999 milliseconds; the row holds whole seconds, cut off and not
  // rounded up to 1'700'000'001.
  EXPECT_EQ(saved_[0].created_unix, 1'700'000'000);
  // The edit marks the prompt as news again for both consumers, which is why it is shown and saved
  // a second time further down.
  EXPECT_TRUE(log_.edit("prompt-1", Pending::urgent,
                        [](chat::Item& item) { std::get<chat::Prompt>(item).state = chat::PromptState::read; }));

  // Streamed text raises the mark only to minor; the view sees the latest form once.
  log_.add("text-1", std::nullopt, 1'700'000'001'000, chat::Text{.text = "I will", .active = true});
  save();
  EXPECT_EQ(log_.pending(), Pending::none);
  // Two edits before the next look give the view one message with the joined text, not two steps.
  EXPECT_TRUE(log_.edit("text-1", Pending::minor, [](chat::Item& item) { append_text(item, " add"); }));
  EXPECT_TRUE(log_.edit("text-1", Pending::minor, [](chat::Item& item) { append_text(item, " it."); }));
  EXPECT_EQ(log_.pending(), Pending::minor);
  auto shown = log_.take_unshown();
  ASSERT_EQ(keys_of(shown), (std::vector<std::string>{"prompt-1", "text-1"}));
  EXPECT_EQ(written(shown[1]), R"({"kind":"text","text":"I will add it.","active":true})");
  EXPECT_TRUE(log_.take_unshown().empty());

  // A tool call opens, a sub-agent writes under it, and the call closes with its result.
  log_.add("toolu_1", std::nullopt, 1'700'000'002'000,
           chat::Box<chat::Tool>(chat::Tool{.name = "Write", .input = json::Value(nullptr), .started_ms = 1'700'000'002'000}));
  // The second argument is the key of the message this one belongs to. It decides below whether
  // the end of the turn closes the message.
  log_.add("sub-1", std::string("toolu_1"), 1'700'000'002'100, chat::Text{.text = "sub-agent", .active = true});
  EXPECT_EQ(log_.parent("sub-1"), "toolu_1");
  EXPECT_FALSE(log_.parent("toolu_1"));
  EXPECT_TRUE(log_.edit("toolu_1", Pending::urgent, [](chat::Item& item) {
    chat::Tool& tool = *std::get<chat::Box<chat::Tool>>(item);
    tool.state = chat::ToolState::succeeded;
    tool.output = chat::Clip("written", chat::text_budget);
    tool.diff = chat::Diff::of_new_file("test.cc", "int main() {}\n");
    tool.ended_ms = 1'700'000'003'000;
  }));
  // The call is closed and still held, because nothing has been settled yet.
  ASSERT_NE(log_.get("toolu_1"), nullptr);
  EXPECT_FALSE(chat::is_open(*log_.get("toolu_1")));

  // A permission request is asked and answered; a question is asked and answered.
  log_.add("perm-1", std::nullopt, 1'700'000'004'000,
           chat::Box<chat::Permission>(chat::Permission{.call = "toolu_2",
                                                        .tool = "Bash",
                                                        .input = json::Value(json::Value::Object{
                                                            {.key = "command", .value = "ctest", .key_position = {}}}),
                                                        .always = {chat::grant::Prefix{.prefix = "ctest"}},
                                                        .asked_ms = 1'700'000'004'000}));
  EXPECT_TRUE(log_.edit("perm-1", Pending::urgent, [](chat::Item& item) {
    chat::Permission& permission = *std::get<chat::Box<chat::Permission>>(item);
    permission.state = chat::permission_state::AllowedForSession{};
    permission.closed_ms = 1'700'000'004'500;
  }));
  log_.add("question-1", std::nullopt, 1'700'000'005'000,
           chat::Question{.parts = {{.question = "Which framework?", .options = {{.label = "gtest"}, {.label = "catch"}}}},
                          .asked_ms = 1'700'000'005'000});
  EXPECT_TRUE(log_.edit("question-1", Pending::urgent, [](chat::Item& item) {
    chat::Question& question = std::get<chat::Question>(item);
    // The list {0} picks the first option, "gtest", and the empty own text adds nothing to it. The
    // ASSERT below leaves only this lambda when it fails, not the whole test.
    const auto answers = chat::Reply::answers(question.parts, {{0}}, {""});
    ASSERT_TRUE(answers);
    question.parts[0].answers = (*answers)[0];
    question.state = chat::QuestionState::answered;
    question.closed_ms = 1'700'000'005'500;
  }));

  // A second tool call is still running when the turn ends: the turn's close leaves the
  // sub-agent's message open, the turn record is added and the turn is settled.
  log_.add("toolu_3", std::nullopt, 1'700'000'006'000,
           chat::Box<chat::Tool>(chat::Tool{.name = "Bash", .input = json::Value(nullptr)}));
  // This closes text-1 and toolu_3, the two open messages without a parent. The given tool state
  // can go only to the tool; the text just loses its active flag.
  log_.close_open(chat::ToolState::no_result, Which::without_parent, 1'700'000'007'000);
  EXPECT_EQ(written(chat::Message{.item = *log_.get("toolu_3")}),
            R"({"kind":"tool","name":"Bash","input":null,"state":"no_result","ended_ms":1700000007000})");
  EXPECT_EQ(written(chat::Message{.item = *log_.get("text-1")}), R"({"kind":"text","text":"I will add it."})");
  EXPECT_TRUE(chat::is_open(*log_.get("sub-1")));
  log_.add("turn-1", std::nullopt, 1'700'000'007'000,
           chat::Turn{.outcome = chat::outcome::Completed{}, .duration_ms = 5'000, .requests = 3,
                      .usage = {.input = 100, .output = 50, .cache_read = 10, .cache_write = 1}});
  // next() is the number the next new message will get, so every message added so far lies before
  // the settled point.
  log_.set_settled(log_.next());

  // The view takes its news. Only the prompt, which both have taken in its latest form, is
  // forgotten: the worker has not taken the others yet.
  shown = log_.take_unshown();
  // The order is that of adding, not of the last change: text-1 comes first although toolu_1 was
  // edited later. The prompt is missing because it has not changed since the view last took it.
  EXPECT_EQ(keys_of(shown), (std::vector<std::string>{"text-1", "toolu_1", "sub-1", "perm-1", "question-1", "toolu_3", "turn-1"}));
  EXPECT_EQ(log_.held_count(), 7u);
  EXPECT_EQ(log_.get("prompt-1"), nullptr);

  // Once the worker has taken them too, everything closed before the settled point is forgotten.
  save();
  EXPECT_EQ(keys_of(saved_), (std::vector<std::string>{"prompt-1", "prompt-1", "text-1", "text-1", "toolu_1", "sub-1",
                                                      "perm-1", "question-1", "toolu_3", "turn-1"}));
  // sub-1 is settled and taken by both but still open, and an open message must stay so that it
  // can be edited and closed.
  EXPECT_EQ(log_.held_count(), 1u);
  EXPECT_NE(log_.get("sub-1"), nullptr);
  EXPECT_EQ(log_.get("toolu_1"), nullptr);
  // contains() still knows the key of a forgotten message while get() no longer finds it. That
  // memory is what lets the log refuse the late duplicate below.
  EXPECT_TRUE(log_.contains("toolu_1"));

  // A late duplicate of a forgotten key is dropped and marks nothing.
  log_.add("toolu_1", std::nullopt, 1'700'000'008'000, chat::Text{.text = "late"});
  // A refused edit returns false without calling the function it was given.
  EXPECT_FALSE(log_.edit("toolu_1", Pending::urgent, [](chat::Item&) { ADD_FAILURE() << "edited a forgotten key"; }));
  EXPECT_EQ(log_.pending(), Pending::none);
  EXPECT_FALSE(log_.changed());
  EXPECT_EQ(log_.get("toolu_1"), nullptr);

  // The run ends: the sub-agent's message closes too.
  log_.close_open(chat::ToolState::interrupted, Which::all, 1'700'000'009'000);
  EXPECT_EQ(log_.pending(), Pending::urgent);
  save();
  ASSERT_EQ(saved_.back().key, "sub-1");
  EXPECT_FALSE(saved_.back().open);
  EXPECT_EQ(saved_.back().body, R"({"parent":"toolu_1","text":"sub-agent"})");
  (void)log_.take_unshown();
  // The view had to take the closed form of sub-1 too before the log could let it go.
  EXPECT_EQ(log_.held_count(), 0u);

  // What the worker took reaches the store and reads back as the view saw it.
  tovrin_test::TempFolder folder;
  auto opened = store::testing::open_store(folder.path() / "sessions.db");
  ASSERT_TRUE(opened);
  const auto session = store::testing::sample_session();
  ASSERT_TRUE(opened->insert_session(session, std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(opened->claim_for(session.id, tovrin_agent::session::Mode::chat, std::nullopt));
  // The batch holds eleven rows for eight keys, in the order they were taken. The store must let a
  // later row replace an earlier one with the same key, otherwise the page would not have eight
  // messages.
  auto recorded = opened->record(session.id, store::RecordBatch{.messages = saved_});
  ASSERT_TRUE(recorded) << recorded.error().message();
  auto page = chat::rows::chat(*opened, session.id, std::nullopt, 100);
  ASSERT_TRUE(page) << page.error().message();
  ASSERT_EQ(page->size(), 8u);
  // A message keeps the place of its first row: sub-1 stands fourth although its closed form was
  // saved last.
  const std::vector<std::string> expected = {
      R"({"kind":"user","text":{"text":"Add a test"},"state":"read"})",
      R"({"kind":"text","text":"I will add it."})",
      R"({"kind":"tool","name":"Write","input":null,"state":"succeeded","output":{"text":"written"},"diff":{"path":"test.cc","created":true,"added":1,"removed":0,"hunks":[{"old_start":0,"new_start":1,"lines":["+int main() {}"]}]},"started_ms":1700000002000,"ended_ms":1700000003000})",
      R"({"parent":"toolu_1","kind":"text","text":"sub-agent"})",
      R"({"kind":"permission","call":"toolu_2","tool":"Bash","input":{"command":"ctest"},"always":[{"grant":"prefix","prefix":"ctest"}],"state":{"state":"allowed_for_session"},"asked_ms":1700000004000,"closed_ms":1700000004500})",
      R"({"kind":"question","parts":[{"question":"Which framework?","header":"","options":[{"label":"gtest","description":""},{"label":"catch","description":""}],"multiSelect":false,"answers":["gtest"]}],"state":"answered","asked_ms":1700000005000,"closed_ms":1700000005500})",
      R"({"kind":"tool","name":"Bash","input":null,"state":"no_result","ended_ms":1700000007000})",
      R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":5000,"requests":3,"usage":{"input":100,"output":50,"cache_read":10,"cache_write":1}})",
  };
  for (std::size_t index = 0; index < expected.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(written((*page)[index].second), expected[index]);
  }
  EXPECT_EQ((*page)[0].second.key, "prompt-1");
  EXPECT_EQ((*page)[0].second.created_unix, 1'700'000'000);
}

TEST(Log, AddingAKeyTwiceKeepsTheFirst) {
  Log log;
  log.add("a", std::nullopt, 1'000, chat::Text{.text = "first"});
  (void)log.take_unshown();
  // Clears the mark left by the first add, so that the second add alone could raise it again. The
  // row is left with the worker; changed() speaks for the view only.
  log.reset_pending();
  log.add("a", std::nullopt, 2'000, chat::Text{.text = "second"});
  EXPECT_EQ(log.pending(), Pending::none);
  EXPECT_FALSE(log.changed());
  EXPECT_EQ(std::get<chat::Text>(*log.get("a")).text, "first");
  // The refused message used up no number.
  EXPECT_EQ(log.next(), 1u);
}

TEST(Log, KeepsWhatOneConsumerHasNotTaken) {
  Log log;
  log.add("a", std::nullopt, 1'000, chat::Text{.text = "done"});
  log.add("b", std::nullopt, 1'000, chat::Text{.text = "streaming", .active = true});
  // Both messages lie before this point, so from here on only their being open or not yet taken
  // can hold them.
  log.set_settled(log.next());
  (void)log.take_unshown();
  EXPECT_EQ(log.held_count(), 2u);            // the worker has not taken "a"
  (void)log.take_unsaved();
  EXPECT_EQ(log.held_count(), 1u);            // "b" is still open
  EXPECT_FALSE(log.contains("c"));
  // Messages at or after the settled point stay whatever their marks.
  log.add("c", std::nullopt, 1'000, chat::Text{.text = "after"});
  (void)log.take_unshown();
  (void)log.take_unsaved();
  // "c" is closed and taken by both, but it has number 2 and the settled point is 2, so it is not
  // before that point.
  EXPECT_NE(log.get("c"), nullptr);
}

TEST(Log, KeyedCarriesTheCommentsOfADeliveredReviewPrompt) {
  // A row carries comments only if the prompt came from a review and has been read. The test
  // changes one condition at a time: first the state is waiting, then read, and then the source is
  // a button.
  const finish::PromptSource review =
      finish::Review{{{.id = 4, .path = "a.cc", .code = "x", .body = "rename"}, {.id = 5, .path = "b.cc", .code = "y", .body = "split"}}};
  chat::Message message{.key = "p", .item = chat::Prompt{.text = chat::Clip("fix", 100), .state = chat::PromptState::waiting,
                                                         .source = review}};
  EXPECT_TRUE(chat::log::keyed(message).comments.empty());   // not delivered yet
  std::get<chat::Prompt>(message.item).state = chat::PromptState::read;
  const store::MessageRow row = chat::log::keyed(message);
  // Of each sent comment only the id and the body go into the row, in the order of the prompt.
  EXPECT_EQ(row.comments, (std::vector<std::pair<store::review::CommentId, std::string>>{{4, "rename"}, {5, "split"}}));
  EXPECT_FALSE(row.open);
  std::get<chat::Prompt>(message.item).source = finish::Button{};
  EXPECT_TRUE(chat::log::keyed(message).comments.empty());
}

}  // namespace
