/*
 * Pins down the JSON form of chat messages and the behaviour of the items inside them. Tables of
 * texts are read into a Message and written again: some must come back byte for byte, some in a
 * normal form, and some must fail with a given error. The same messages go through the row form of
 * the store, where to_parts splits off the kind and from_entry puts it back. Further tests cover
 * closing open items, assembling answers, comparing values and making a sent comment from a stored
 * one.
 */
#include "tovrin-agent/transcript/message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace {

namespace chat = tovrin_agent::chat;
namespace finish = tovrin_agent::chat::finish;
namespace json = tovrin_base::json;
using tovrin_agent::store::Entry;

// A message object that reads and is written back byte for byte.
struct RoundTrip {
  const char* name;
  std::string_view text;
  // What is_open must say of the item read. Prompts that wait, active text or thinking, running
  // tools and pending requests set it; the default fits the rest.
  bool open = false;
};

// Each text must already be in the written form: keys in the order of the writer, and optional
// keys left out where they hold their default. One raw string uses the delimiter j because its
// rule "Bash(rm:*)" contains the two characters that would end a plain raw string. In the clipped
// prompt, "at" is the place in the kept text where 100 bytes were left out, between "head" and
// "tail". The commit count of the full finish is 12 beside two listed commits, so it is a value of
// its own and not the length of the list.
const RoundTrip round_trips[] = {
    {"WaitingPrompt", R"({"kind":"user","text":{"text":"hi"},"state":"waiting"})", true},
    {"ReadPromptClipped", R"({"kind":"user","text":{"text":"headtail","cut":{"at":4,"bytes":100}},"state":"read"})"},
    {"ButtonPrompt", R"({"kind":"user","text":{"text":"commit"},"state":"read","source":{"from":"button"}})"},
    {"WorkerInboxPrompt", R"({"kind":"user","text":{"text":"news"},"state":"cancelled","source":{"from":"worker_inbox"}})"},
    {"FinishPrompt",
     R"({"kind":"user","text":{"text":"push"},"state":"read","source":{"from":"finish","step":"commit_and_push","branch":"tovrin/a","base":"main","pushed":["abc","def"]}})"},
    {"FinishPromptBare", R"({"kind":"user","text":{"text":"push"},"state":"undelivered","source":{"from":"finish","step":"update","branch":""}})"},
    {"ReviewPrompt",
     R"({"kind":"user","text":{"text":"fix"},"state":"read","source":{"from":"review","comments":[{"id":3,"path":"src/a.cc","first_line":4,"last_line":6,"deleted":true,"code":"int a;","body":"why?"},{"id":4,"path":"b","first_line":1,"last_line":1,"code":"","body":"ok"}]}})"},
    {"ReviewPromptNoComments", R"({"kind":"user","text":{"text":"fix"},"state":"read","source":{"from":"review","comments":[]}})"},
    {"StreamingText", R"({"kind":"text","text":"Hello","active":true})", true},
    {"EndedText", R"({"kind":"text","text":"Hello"})"},
    {"ChildText", R"({"parent":"toolu_1","kind":"text","text":"sub-agent"})"},
    {"StreamingThinking", R"({"kind":"thinking","text":"hmm","active":true})", true},
    {"EndedThinking", R"({"kind":"thinking","text":"hmm","tokens":12,"started_ms":1000,"ended_ms":2500})"},
    {"RunningTool", R"({"kind":"tool","name":"Bash","input":null,"state":"running","started_ms":5})", true},
    {"FinishedTool",
     R"({"parent":"toolu_0","kind":"tool","name":"Edit","input":{"file_path":"a.txt","old_string":"a"},"input_cut":true,"state":"succeeded","output":{"text":"ok"},"diff":{"path":"a.txt","added":1,"removed":1,"hunks":[{"lines":["-a","+b"]}]},"started_ms":5,"ended_ms":9})"},
    {"ToolStates", R"({"kind":"tool","name":"Bash","input":[1,2.5,"x"],"state":"no_result"})"},
    {"PendingPermission",
     R"j({"kind":"permission","call":"toolu_1","tool":"Bash","input":{"command":"rm -rf build"},"description":"Remove build","reason":"outside","blocked_path":"/etc","always":[{"grant":"exact","command":"rm -rf build"},{"grant":"prefix","prefix":"rm "},{"grant":"domain","domain":"example.com"},{"grant":"tool","tool":"WebFetch"},{"grant":"rule","rule":"Bash(rm:*)"},{"grant":"folder","path":"/tmp/x"},{"grant":"edits"}],"state":{"state":"pending"},"asked_ms":10})j",
     true},
    {"DeniedPermission", R"({"kind":"permission","tool":"Bash","input":{},"state":{"state":"denied","reason":null},"asked_ms":10,"closed_ms":11})"},
    {"DeniedWithReason", R"({"kind":"permission","tool":"Bash","input":{},"state":{"state":"denied","reason":"no"},"asked_ms":1})"},
    {"AllowedForSession",
     R"({"kind":"permission","tool":"Write","input":{"file_path":"a"},"input_cut":true,"diff":{"path":"a","created":true,"added":1,"removed":0,"hunks":[{"old_start":0,"new_start":1,"lines":["+x"]}]},"always":[{"grant":"edits"}],"state":{"state":"allowed_for_session"},"asked_ms":1,"closed_ms":2})"},
    {"PendingQuestion",
     R"({"kind":"question","call":"toolu_2","parts":[{"question":"Which?","header":"Pick","options":[{"label":"A","description":"first"},{"label":"B","description":""}],"multiSelect":true}],"state":"pending","asked_ms":1})",
     true},
    {"AnsweredQuestion",
     R"({"kind":"question","parts":[{"question":"Name?","header":"","options":[],"multiSelect":false,"answers":["Kim"]}],"state":"answered","asked_ms":1,"closed_ms":3})"},
    {"CompletedTurn",
     R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":900,"requests":2,"usage":{"input":10,"output":5,"cache_read":0,"cache_write":0}})"},
    {"FailedTurnWithCosts",
     R"({"kind":"turn","outcome":{"outcome":"failed","reason":"api_error","message":"overloaded"},"duration_ms":1,"requests":1,"usage":{"input":1,"output":2,"cache_read":3,"cache_write":4},"cost_usd":0.0123,"total_cost_usd":1.5,"context":{"used":1000,"window":200000}})"},
    {"InterruptedTurn",
     R"({"kind":"turn","outcome":{"outcome":"interrupted"},"duration_ms":0,"requests":0,"usage":{"input":0,"output":0,"cache_read":0,"cache_write":0},"total_cost_usd":2.0})"},
    {"NoticeWithoutText", R"({"kind":"notice","notice":"compacted"})"},
    {"ErrorNotice", R"({"kind":"notice","notice":"error","text":"작업을 시작하지 못했습니다"})"},
    {"FullFinish",
     R"({"kind":"finish","step":"open_pull","branch":"tovrin/a","base":"main","outcome":"done","remote":"origin/tovrin/a","commits":[{"hash":"abc","subject":"Fix"},{"hash":"def","subject":"Test"}],"commit_count":12,"pull":{"number":7,"title":"Fix it","url":"https://example.com/7","draft":true,"merged":true},"notes":[{"note":"conflicts","count":3},{"note":"other_branch","branch":null},{"note":"other_branch","branch":"main"},{"note":"pull_behind","number":7},{"note":"not_linked","issue":12},{"note":"denied"}]})"},
    {"BareFinish", R"({"kind":"finish","step":"merge","branch":"b","outcome":"not_done","commit_count":0})"},
    {"UnknownItem", R"({"kind":"unknown","raw":{"text":"{oops"}})"},
};

class MessageRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(MessageRoundTrip, WritesBackTheSameBytes) {
  const RoundTrip& c = GetParam();
  auto message = json::read<chat::Message>(c.text);
  // ASSERT, since the lines below use the message and there would be none after an error.
  ASSERT_TRUE(message) << message.error().message();
  EXPECT_EQ(json::write(*message), c.text);
  // Compared with the flag in the table, so a new case with an open item has to set it there.
  EXPECT_EQ(chat::is_open(message->item), c.open);
  // The key and the time are not part of the JSON text. They come from the columns of the store,
  // so a message read from text alone has neither.
  EXPECT_TRUE(message->key.empty());
  EXPECT_EQ(message->created_unix, 0);

  // Through the store's row form and back: the same kind, body and message.
  Entry entry{.id = 7, .key = std::string("k")};
  // Fills both columns of the entry from the returned pair, so that the entry looks like a row
  // written by the log.
  std::tie(entry.kind, entry.body) = message->to_parts();
  auto parsed = json::parse(c.text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(entry.kind, *parsed->find("kind")->if_string());
  // The kind has its own column and must not be kept a second time in the body. The search covers
  // the whole body, so a new case must not use "kind" inside a nested object or as a string value.
  EXPECT_EQ(entry.body.find("\"kind\""), std::string::npos);
  const chat::Message again = chat::Message::from_entry(entry);
  EXPECT_EQ(again.key, "k");
  EXPECT_EQ(again.to_parts(), std::pair(entry.kind, entry.body));
  // The body has its keys in another order than the text, because to_parts moves one of them.
  // Reading does not depend on the order, and writing restores the usual one.
  EXPECT_EQ(json::write(again), c.text);
}

// The case names become part of the test names. GoogleTest needs them to be unique and made of
// letters and digits only, so a new case must not have spaces or hyphens in its name.
INSTANTIATE_TEST_SUITE_P(Transcript, MessageRoundTrip, testing::ValuesIn(round_trips),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// A message object that reads, and is written back in its one written form.
struct Normalising {
  const char* name;
  std::string_view text;
  // The expected output. It must be a text that would also pass as a byte for byte case, because
  // the test reads it again and expects no further change.
  std::string_view written;
};

// The cases show the freedom a reader has to allow. Null counts as absent for optional values such
// as the parent, the source or the pull request; keys may come in any order, even with the tag of
// a union last; and unknown keys are ignored. A record may also be an array with its values in
// field order. The writer leaves out false flags and empty lists in many places, but always writes
// the reason of a denied state, the header and options of a question part, and the commit count.
const Normalising normalising[] = {
    {"NullParentLeftOut", R"({"parent":null,"kind":"text","text":"x"})", R"({"kind":"text","text":"x"})"},
    {"KeysInAnyOrder", R"({"state":"waiting","text":{"cut":null,"text":"hi"},"kind":"user"})",
     R"({"kind":"user","text":{"text":"hi"},"state":"waiting"})"},
    {"FalseActiveLeftOut", R"({"kind":"text","text":"x","active":false})", R"({"kind":"text","text":"x"})"},
    {"NullSourceLeftOut", R"({"kind":"user","text":{"text":"x"},"state":"read","source":null})",
     R"({"kind":"user","text":{"text":"x"},"state":"read"})"},
    {"UnknownKeysDropped", R"({"kind":"notice","notice":"retry","text":"","later":true})", R"({"kind":"notice","notice":"retry"})"},
    {"DeniedWithoutReason", R"({"kind":"permission","tool":"T","input":1,"state":{"reason":null,"state":"denied"},"asked_ms":1,"always":[]})",
     R"({"kind":"permission","tool":"T","input":1,"state":{"state":"denied","reason":null},"asked_ms":1})"},
    {"DeniedReasonAbsent", R"({"kind":"permission","tool":"T","input":1,"state":{"state":"denied"},"asked_ms":1})",
     R"({"kind":"permission","tool":"T","input":1,"state":{"state":"denied","reason":null},"asked_ms":1})"},
    {"StateExtraKeys", R"({"kind":"permission","tool":"T","input":1,"state":{"state":"allowed","by":"me"},"asked_ms":1,"input_cut":false})",
     R"({"kind":"permission","tool":"T","input":1,"state":{"state":"allowed"},"asked_ms":1})"},
    {"QuestionPartDefaults", R"({"kind":"question","parts":[{"question":"Q"}],"state":"declined","asked_ms":1})",
     R"({"kind":"question","parts":[{"question":"Q","header":"","options":[],"multiSelect":false}],"state":"declined","asked_ms":1})"},
    {"ChoiceDefaults", R"({"kind":"question","parts":[{"question":"Q","options":[{"label":"A"}],"answers":[]}],"state":"pending","asked_ms":1})",
     R"({"kind":"question","parts":[{"question":"Q","header":"","options":[{"label":"A","description":""}],"multiSelect":false}],"state":"pending","asked_ms":1})"},
    {"RecordsAsArrays", R"({"kind":"question","parts":[["Q","H",[["A","d"]],true,["A"]]],"state":"answered","asked_ms":1})",
     R"({"kind":"question","parts":[{"question":"Q","header":"H","options":[{"label":"A","description":"d"}],"multiSelect":true,"answers":["A"]}],"state":"answered","asked_ms":1})"},
    {"ButtonWithExtraKeys", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"step":"merge","from":"button"}})",
     R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"button"}})"},
    {"FinishSourceTagLast", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"branch":"b","step":"merge","base":null,"pushed":[],"from":"finish"}})",
     R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"finish","step":"merge","branch":"b"}})"},
    {"PlainNoteWithExtraKey", R"({"kind":"finish","step":"merge","branch":"b","outcome":"unknown","notes":[{"count":2,"note":"interrupted"}]})",
     R"({"kind":"finish","step":"merge","branch":"b","outcome":"unknown","commit_count":0,"notes":[{"note":"interrupted"}]})"},
    {"OtherBranchAbsent", R"({"kind":"finish","step":"merge","branch":"b","outcome":"unknown","commit_count":1,"notes":[{"note":"other_branch"}]})",
     R"({"kind":"finish","step":"merge","branch":"b","outcome":"unknown","commit_count":1,"notes":[{"note":"other_branch","branch":null}]})"},
    {"ReportOptionalsNull", R"({"kind":"finish","step":"merge","branch":"b","base":null,"outcome":"done","remote":null,"pull":null,"commits":[],"notes":[],"ignored":1})",
     R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","commit_count":0})"},
    {"PullDefaults", R"({"kind":"finish","step":"open_pull","branch":"b","outcome":"done","commit_count":0,"pull":{"number":1,"title":"T","draft":false,"merged":false,"url":null}})",
     R"({"kind":"finish","step":"open_pull","branch":"b","outcome":"done","commit_count":0,"pull":{"number":1,"title":"T"}})"},
    {"DeletedFalseLeftOut", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"review","comments":[{"id":-1,"path":"p","first_line":1,"last_line":2,"deleted":false,"code":"c","body":"b"}]}})",
     R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"review","comments":[{"id":-1,"path":"p","first_line":1,"last_line":2,"code":"c","body":"b"}]}})"},
};

TEST(Message, ReadsOtherFormsAndWritesItsOwn) {
  for (const Normalising& c : normalising) {
    SCOPED_TRACE(c.name);
    auto message = json::read<chat::Message>(c.text);
    ASSERT_TRUE(message) << message.error().message();
    EXPECT_EQ(json::write(*message), c.written);
    // Reads the normal form once more. If writing it gave something else again, a stored message
    // would change each time it is loaded and saved.
    auto again = json::read<chat::Message>(c.written);
    ASSERT_TRUE(again) << again.error().message();
    EXPECT_EQ(json::write(*again), c.written);
  }
}

// A message object that does not read: the error kind and the key or name it is about.
struct Unreadable {
  const char* name;
  std::string_view text;
  json::ErrorKind error;
  // What the error must name: the missing or repeated key, or for an unknown variant the name that
  // was found. Left empty where the error is about a type or a range, and then not compared.
  std::string_view key = {};
};

// Each text has one fault, so that the error cannot come from somewhere else. Names are compared
// with their case, so "Text" and "Done" are unknown. An error in a nested object names the inner
// key: a turn without usage reports "usage", a usage without its last count reports "cache_write".
// A tool must have the key "input" even though its value may be null. The list "pushed" is the
// other way round: it may be absent but not null. Negative numbers are out of range for durations
// and issue numbers.
const Unreadable unreadable[] = {
    {"NoKind", R"({"text":"x"})", json::ErrorKind::MissingField, "kind"},
    {"ForeignKind", R"({"kind":"tool_use","text":"x"})", json::ErrorKind::UnknownVariant, "tool_use"},
    {"CapitalKind", R"({"kind":"Text","text":"x"})", json::ErrorKind::UnknownVariant, "Text"},
    {"KindTwice", R"({"kind":"text","text":"x","kind":"text"})", json::ErrorKind::DuplicateField, "kind"},
    {"ParentTwice", R"({"parent":"a","parent":"b","kind":"text","text":"x"})", json::ErrorKind::DuplicateField, "parent"},
    {"ParentNumber", R"({"parent":5,"kind":"text","text":"x"})", json::ErrorKind::InvalidType},
    {"NotAnObject", R"(["text","x"])", json::ErrorKind::InvalidType},
    {"TextMissing", R"({"kind":"text"})", json::ErrorKind::MissingField, "text"},
    {"TextKeyTwice", R"({"kind":"text","text":"x","text":"y"})", json::ErrorKind::DuplicateField, "text"},
    {"PromptStateUnknown", R"({"kind":"user","text":{"text":"x"},"state":"sent"})", json::ErrorKind::UnknownVariant, "sent"},
    {"CutWithoutBytes", R"({"kind":"user","text":{"text":"x","cut":{"at":1}},"state":"read"})", json::ErrorKind::MissingField, "bytes"},
    {"TurnWithoutUsage", R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":1,"requests":1})", json::ErrorKind::MissingField, "usage"},
    {"UsageWithoutCacheWrite", R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":1,"requests":1,"usage":{"input":1,"output":1,"cache_read":0}})",
     json::ErrorKind::MissingField, "cache_write"},
    {"FailedWithoutMessage", R"({"kind":"turn","outcome":{"outcome":"failed","reason":"x"},"duration_ms":1,"requests":1,"usage":{"input":1,"output":1,"cache_read":0,"cache_write":0}})",
     json::ErrorKind::MissingField, "message"},
    {"NegativeDuration", R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":-1,"requests":1,"usage":{"input":1,"output":1,"cache_read":0,"cache_write":0}})",
     json::ErrorKind::OutOfRange},
    {"ToolStateUnknown", R"({"kind":"tool","name":"x","input":null,"state":"done"})", json::ErrorKind::UnknownVariant, "done"},
    {"ToolWithoutInput", R"({"kind":"tool","name":"x","state":"running"})", json::ErrorKind::MissingField, "input"},
    {"DiffWithoutHunks", R"({"kind":"tool","name":"x","input":null,"state":"running","diff":{"path":"a","added":0,"removed":0}})",
     json::ErrorKind::MissingField, "hunks"},
    {"PermissionWithoutState", R"({"kind":"permission","tool":"T","input":1,"asked_ms":1})", json::ErrorKind::MissingField, "state"},
    {"PermissionStateWithoutTag", R"({"kind":"permission","tool":"T","input":1,"state":{},"asked_ms":1})", json::ErrorKind::MissingField, "state"},
    {"PermissionStateAsString", R"({"kind":"permission","tool":"T","input":1,"state":"pending","asked_ms":1})", json::ErrorKind::InvalidType},
    {"GrantPrefixMissing", R"({"kind":"permission","tool":"T","input":1,"always":[{"grant":"prefix"}],"state":{"state":"pending"},"asked_ms":1})",
     json::ErrorKind::MissingField, "prefix"},
    {"GrantFolderSpelledFolder", R"({"kind":"permission","tool":"T","input":1,"always":[{"grant":"folder","folder":"/x"}],"state":{"state":"pending"},"asked_ms":1})",
     json::ErrorKind::MissingField, "path"},
    {"QuestionStateUnknown", R"({"kind":"question","parts":[],"state":"open","asked_ms":1})", json::ErrorKind::UnknownVariant, "open"},
    {"QuestionPartWithoutQuestion", R"({"kind":"question","parts":[{"header":"h"}],"state":"pending","asked_ms":1})",
     json::ErrorKind::MissingField, "question"},
    {"ChoiceWithoutLabel", R"({"kind":"question","parts":[{"question":"q","options":[{}]}],"state":"pending","asked_ms":1})",
     json::ErrorKind::MissingField, "label"},
    {"NoticeKindUnknown", R"({"kind":"notice","notice":"note"})", json::ErrorKind::UnknownVariant, "note"},
    {"SourceWithoutFrom", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"step":"merge"}})", json::ErrorKind::MissingField, "from"},
    {"SourceOther", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"other"}})", json::ErrorKind::UnknownVariant, "other"},
    {"SourceCapitalFinish", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"Finish","step":"merge","branch":"b"}})",
     json::ErrorKind::UnknownVariant, "Finish"},
    {"SourceFromTwice", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"button","from":"button"}})",
     json::ErrorKind::DuplicateField, "from"},
    {"FinishSourceWithoutBranch", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"finish","step":"merge"}})",
     json::ErrorKind::MissingField, "branch"},
    {"FinishSourceWithoutStep", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"finish","branch":"b"}})",
     json::ErrorKind::MissingField, "step"},
    {"FinishSourcePushedNull", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"finish","step":"merge","branch":"b","pushed":null}})",
     json::ErrorKind::InvalidType},
    {"ReviewWithoutComments", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"review"}})", json::ErrorKind::MissingField, "comments"},
    {"CommentWithoutBody", R"({"kind":"user","text":{"text":"x"},"state":"read","source":{"from":"review","comments":[{"id":1,"path":"p","first_line":1,"last_line":1,"code":""}]}})",
     json::ErrorKind::MissingField, "body"},
    {"ReportWithoutOutcome", R"({"kind":"finish","step":"merge","branch":"b"})", json::ErrorKind::MissingField, "outcome"},
    {"ReportOutcomeCapital", R"({"kind":"finish","step":"merge","branch":"b","outcome":"Done"})", json::ErrorKind::UnknownVariant, "Done"},
    {"ReportStepTwice", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","step":"merge"})", json::ErrorKind::DuplicateField, "step"},
    {"ReportNoteUnknown", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","notes":[{"note":"fine"}]})",
     json::ErrorKind::UnknownVariant, "fine"},
    {"NoteCapital", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","notes":[{"note":"Denied"}]})",
     json::ErrorKind::UnknownVariant, "Denied"},
    {"ConflictsWithoutCount", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","notes":[{"note":"conflicts"}]})",
     json::ErrorKind::MissingField, "count"},
    {"ClosesWithoutIssue", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","notes":[{"note":"closes"}]})",
     json::ErrorKind::MissingField, "issue"},
    {"ClosesNegativeIssue", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","notes":[{"note":"closes","issue":-1}]})",
     json::ErrorKind::OutOfRange},
    {"NoteNameNotAString", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","notes":[{"note":3}]})", json::ErrorKind::InvalidType},
    {"CommitWithoutSubject", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","commits":[{"hash":"a"}]})",
     json::ErrorKind::MissingField, "subject"},
    {"PullWithoutTitle", R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","pull":{"number":1}})", json::ErrorKind::MissingField, "title"},
    {"UnknownWithoutRaw", R"({"kind":"unknown"})", json::ErrorKind::MissingField, "raw"},
};

TEST(Message, RefusesWhatDoesNotRead) {
  for (const Unreadable& c : unreadable) {
    SCOPED_TRACE(c.name);
    auto message = json::read<chat::Message>(c.text);
    // Must hold before error() is used below; there is no error in a result that has a value.
    ASSERT_FALSE(message);
    EXPECT_EQ(message.error().kind(), c.error) << message.error().message();
    if (!c.key.empty()) {
      EXPECT_EQ(message.error().key(), c.key);
    }
  }
}

// Every name of every enumeration and tagged union of the format, each in a message that is
// read and written back byte for byte.
TEST(Message, EveryNameRoundTrips) {
  std::vector<std::string> texts;
  // Each list of names is spelled out here and not taken from the enumerations, so a renamed value
  // fails the test instead of changing the stored format unnoticed.
  for (std::string_view state : {"waiting", "read", "cancelled", "undelivered"}) {
    texts.push_back(R"({"kind":"user","text":{"text":"x"},"state":")" + std::string(state) + "\"}");
  }
  for (std::string_view state : {"running", "succeeded", "failed", "denied", "interrupted", "no_result"}) {
    texts.push_back(R"({"kind":"tool","name":"x","input":null,"state":")" + std::string(state) + "\"}");
  }
  // The state "denied" is not in this list, because it is written with its reason and does not fit
  // this pattern. The table of byte for byte cases has it with a null reason and with a text.
  for (std::string_view state : {"pending", "allowed", "allowed_for_session", "unanswered"}) {
    texts.push_back(R"({"kind":"permission","tool":"x","input":null,"state":{"state":")" + std::string(state) +
                    R"("},"asked_ms":1})");
  }
  for (std::string_view state : {"pending", "answered", "declined", "unanswered"}) {
    texts.push_back(R"({"kind":"question","parts":[],"state":")" + std::string(state) + R"(","asked_ms":1})");
  }
  for (std::string_view notice : {"info", "warning", "error", "terminal", "terminal_unreadable", "compacted",
                                  "new_conversation", "retry", "usage_limit", "cli_failed", "background_task"}) {
    texts.push_back(R"({"kind":"notice","notice":")" + std::string(notice) + "\"}");
  }
  // Every step is combined with every outcome, which gives 4 times 3, or 12 texts.
  for (std::string_view step : {"commit_and_push", "merge", "open_pull", "update"}) {
    for (std::string_view outcome : {"done", "not_done", "unknown"}) {
      texts.push_back(R"({"kind":"finish","step":")" + std::string(step) + R"(","branch":"b","outcome":")" +
                      std::string(outcome) + R"(","commit_count":0})");
    }
  }
  // These notes consist of their name alone, so the name is all that goes between the quotes.
  for (std::string_view note : {"interrupted", "turn_failed", "denied", "rejected", "protected", "no_permission",
                                "signed_out", "no_connection", "operation_left", "no_commits", "push_hidden", "diverged",
                                "not_merged", "behind_base", "merge_unknown", "only_local", "no_pull", "pull_unknown"}) {
    texts.push_back(R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","commit_count":0,"notes":[{"note":")" +
                    std::string(note) + R"("}]})");
  }
  // These notes carry a value. Each string starts with the quoted name and ends with the value, so
  // the text around it adds only the opening key and the closing brackets.
  for (std::string_view note : {R"("conflicts","count":1)", R"("uncommitted","count":2)", R"("unpushed","count":3)",
                                R"("unfinished","count":4)", R"("other_branch","branch":"x")", R"("pull_behind","number":5)",
                                R"("closes","issue":6)", R"("closes_by_hand","issue":7)", R"("closes_perhaps","issue":8)",
                                R"("not_linked","issue":9)"}) {
    texts.push_back(R"({"kind":"finish","step":"merge","branch":"b","outcome":"done","commit_count":0,"notes":[{"note":)" +
                    std::string(note) + "}]}");
  }
  // Guards against a name lost from a list above; the last summand is the 18 plain notes and the
  // 10 with a value. A new name must be added to its list and to this sum.
  EXPECT_EQ(texts.size(), 4u + 6u + 4u + 4u + 11u + 12u + 28u);
  for (const std::string& text : texts) {
    // The texts have no case names, so the trace shows the whole text that failed.
    SCOPED_TRACE(text);
    auto message = json::read<chat::Message>(text);
    ASSERT_TRUE(message) << message.error().message();
    EXPECT_EQ(json::write(*message), text);
  }
}

// Taking the kind out leaves a gap, which the last key fills while the others keep their places.
// For the turn the keys kind, outcome, duration_ms, requests, usage become usage, outcome,
// duration_ms, requests. With a parent in front, parent, kind, text, active become parent, active,
// text. Bodies are compared as exact text, so removing the kind and closing up the others would
// fail here.
TEST(Message, ToPartsMovesTheLastKeyIntoThePlaceOfKind) {
  const struct {
    const char* name;
    std::string_view text;
    std::string_view kind;
    std::string_view body;
  } cases[] = {
      {"Prompt", R"({"kind":"user","text":{"text":"hi"},"state":"waiting"})", "user", R"({"state":"waiting","text":{"text":"hi"}})"},
      {"WithParent", R"({"parent":"p","kind":"text","text":"x","active":true})", "text", R"({"parent":"p","active":true,"text":"x"})"},
      {"OneKeyAfterKind", R"({"kind":"notice","notice":"retry"})", "notice", R"({"notice":"retry"})"},
      {"Turn", R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":900,"requests":2,"usage":{"input":10,"output":5,"cache_read":0,"cache_write":0}})",
       "turn", R"({"usage":{"input":10,"output":5,"cache_read":0,"cache_write":0},"outcome":{"outcome":"completed"},"duration_ms":900,"requests":2})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = json::read<chat::Message>(c.text);
    ASSERT_TRUE(message) << message.error().message();
    const auto [kind, body] = message->to_parts();
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(body, c.body);
  }
}

// Reading an entry never fails: what cannot be read as a message becomes an unknown item that
// keeps the body as text. A bad row therefore still appears in the transcript in its place, with
// its key and time.
TEST(Message, FromEntryKeepsWhatDoesNotRead) {
  // Not JSON either, so it ends up as an unknown item, and it is longer than what such an item may
  // keep.
  const std::string long_body(100'000, 'x');
  const struct {
    const char* name;
    Entry entry;
    std::string_view kind;                      // of the message read
    std::string_view raw = {};                  // for an unknown item: the text it keeps
  } cases[] = {
      {"KindFromTheColumn", Entry{.id = 1, .key = "k", .kind = "text", .body = R"({"kind":"notice","text":"x"})", .created_unix = 5}, "text"},
      {"ForeignKind", Entry{.id = 2, .key = "k", .kind = "tool_use", .body = R"({"text":"x"})"}, "unknown", R"({"text":"x"})"},
      {"ArrayBody", Entry{.id = 3, .key = "k", .kind = "text", .body = "[1,2]"}, "unknown", "[1,2]"},
      {"NotJson", Entry{.id = 4, .key = "k", .kind = "text", .body = "not json"}, "unknown", "not json"},
      {"MissingRequiredKey", Entry{.id = 5, .key = "k", .kind = "turn", .body = R"({"duration_ms":1})"}, "unknown", R"({"duration_ms":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const chat::Message message = chat::Message::from_entry(c.entry);
    // In the first case the body claims to be a notice while the column says text. The column
    // decides, and the key in the body is ignored.
    EXPECT_EQ(chat::kind_of(message.item), c.kind);
    EXPECT_EQ(message.key, "k");
    // The time must survive for unknown items too; only the first case gives one, the others
    // compare the default.
    EXPECT_EQ(message.created_unix, c.entry.created_unix);
    if (c.kind != "unknown") continue;
    // An unknown item has no parent, as nothing in its body has been understood.
    EXPECT_FALSE(message.parent);
    const auto* unknown = std::get_if<chat::Unknown>(&message.item);
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->raw.text, c.raw);
    EXPECT_FALSE(unknown->raw.cut);
  }

  // Without a key the message gets one made from the row id. The body "{}" lacks the required
  // text, so this holds even for a row that does not read.
  const chat::Message keyless = chat::Message::from_entry(Entry{.id = 42, .kind = "text", .body = "{}"});
  EXPECT_EQ(keyless.key, "entry/42");

  const chat::Message clipped = chat::Message::from_entry(Entry{.id = 1, .key = "k", .kind = "text", .body = long_body});
  const auto& raw = std::get<chat::Unknown>(clipped.item).raw;
  // The kept text is 65'536 bytes: the first 49'152 and the last 16'384 of the body. The cut says
  // where the two pieces meet and how much is gone between them, here 100'000 - 65'536 = 34'464
  // bytes.
  EXPECT_EQ(raw.text.size(), 65'536u);
  ASSERT_TRUE(raw.cut);
  EXPECT_EQ(raw.cut->at, 49'152u);
  EXPECT_EQ(raw.cut->bytes, 34'464u);
}

// Each open text is closed twice from separate copies, once at time 77 and once without a time.
// With a time, thinking and tools get ended_ms, and permissions and questions get closed_ms;
// prompts and plain text have no such field. The tool state that is passed in matters to tools
// alone: a waiting prompt becomes undelivered, and pending requests become unanswered.
TEST(Item, OpenItemsCloseWithTheirTimes) {
  const struct {
    const char* name;
    std::string_view open;
    std::string_view closed;                    // by the chat log, at 77 with tool state interrupted
    std::string_view shown;                     // as a transcript whose run is gone shows it
  } cases[] = {
      {"Prompt", R"({"kind":"user","text":{"text":"x"},"state":"waiting"})", R"({"kind":"user","text":{"text":"x"},"state":"undelivered"})",
       R"({"kind":"user","text":{"text":"x"},"state":"undelivered"})"},
      {"Text", R"({"kind":"text","text":"x","active":true})", R"({"kind":"text","text":"x"})", R"({"kind":"text","text":"x"})"},
      {"Thinking", R"({"kind":"thinking","text":"x","started_ms":5,"active":true})", R"({"kind":"thinking","text":"x","started_ms":5,"ended_ms":77})",
       R"({"kind":"thinking","text":"x","started_ms":5})"},
      {"Tool", R"({"kind":"tool","name":"x","input":null,"state":"running"})", R"({"kind":"tool","name":"x","input":null,"state":"interrupted","ended_ms":77})",
       R"({"kind":"tool","name":"x","input":null,"state":"interrupted"})"},
      {"Permission", R"({"kind":"permission","tool":"T","input":1,"state":{"state":"pending"},"asked_ms":1})",
       R"({"kind":"permission","tool":"T","input":1,"state":{"state":"unanswered"},"asked_ms":1,"closed_ms":77})",
       R"({"kind":"permission","tool":"T","input":1,"state":{"state":"unanswered"},"asked_ms":1})"},
      {"Question", R"({"kind":"question","parts":[],"state":"pending","asked_ms":1})", R"({"kind":"question","parts":[],"state":"unanswered","asked_ms":1,"closed_ms":77})",
       R"({"kind":"question","parts":[],"state":"unanswered","asked_ms":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = json::read<chat::Message>(c.open);
    ASSERT_TRUE(message) << message.error().message();
    EXPECT_TRUE(chat::is_open(message->item));
    // Works on a copy, since the same open message is needed again for the second way of closing.
    chat::Message closed = *message;
    EXPECT_TRUE(chat::close(closed.item, chat::ToolState::interrupted, 77));
    EXPECT_EQ(json::write(closed), c.closed);
    EXPECT_FALSE(chat::is_open(closed.item));
    // Passes another state and another time on purpose. If a second close had an effect, the item
    // would now say 99 or no_result, and the first true ending would be lost.
    EXPECT_FALSE(chat::close(closed.item, chat::ToolState::no_result, 99));   // closed stays as it is
    EXPECT_EQ(json::write(closed), c.closed);
    chat::Message shown = *message;
    // No time is invented where the real end is not known: without one the closed item has no
    // ended_ms or closed_ms, but its state changes just the same.
    EXPECT_TRUE(chat::close(shown.item, chat::ToolState::interrupted, std::nullopt));
    EXPECT_EQ(json::write(shown), c.shown);
    EXPECT_EQ(json::write(*message), c.open);   // a copy is deep: the original is still open
  }
}

TEST(Item, ClosedKindsAreNeverOpen) {
  // Turns, notices, finish reports and unknown items have no open state at all. The failed tool
  // and the read prompt are of kinds that can be open but have already ended.
  for (std::string_view text : {R"({"kind":"turn","outcome":{"outcome":"completed"},"duration_ms":1,"requests":1,"usage":{"input":1,"output":1,"cache_read":0,"cache_write":0}})",
                                R"({"kind":"notice","notice":"info"})",
                                R"({"kind":"finish","step":"merge","branch":"b","outcome":"done"})",
                                R"({"kind":"unknown","raw":{"text":""}})", R"({"kind":"tool","name":"x","input":null,"state":"failed"})",
                                R"({"kind":"user","text":{"text":"x"},"state":"read"})"}) {
    SCOPED_TRACE(text);
    auto message = json::read<chat::Message>(text);
    ASSERT_TRUE(message) << message.error().message();
    EXPECT_FALSE(chat::is_open(message->item));
    // False tells the caller that nothing changed, so there is nothing new to show or save.
    EXPECT_FALSE(chat::close(message->item, chat::ToolState::interrupted, 1));
  }
}

TEST(Permission, ComparesEveryField) {
  // Returns a copy taken out of the Box, so the comparisons below are between the permissions
  // themselves. EXPECT is used because the lambda returns a value.
  auto read = [](std::string_view text) {
    auto message = json::read<chat::Message>(text);
    EXPECT_TRUE(message) << message.error().message();
    return *std::get<chat::Box<chat::Permission>>(message->item);
  };
  const chat::Permission base = read(R"({"kind":"permission","tool":"T","input":{"a":1},"always":[{"grant":"exact","command":"ls"}],"state":{"state":"denied","reason":null},"asked_ms":1})");
  // A reason that is absent and one that is null mean the same, so the two permissions are equal.
  EXPECT_EQ(base, read(R"({"kind":"permission","tool":"T","input":{"a":1},"always":[{"grant":"exact","command":"ls"}],"state":{"state":"denied"},"asked_ms":1})"));
  // From here each text differs from the base in one field: the input, the kind of grant with the
  // same "ls", the reason, and the call. A field left out of the comparison would make its line
  // fail.
  EXPECT_NE(base, read(R"({"kind":"permission","tool":"T","input":{"a":2},"always":[{"grant":"exact","command":"ls"}],"state":{"state":"denied"},"asked_ms":1})"));
  EXPECT_NE(base, read(R"({"kind":"permission","tool":"T","input":{"a":1},"always":[{"grant":"prefix","prefix":"ls"}],"state":{"state":"denied"},"asked_ms":1})"));
  EXPECT_NE(base, read(R"({"kind":"permission","tool":"T","input":{"a":1},"always":[{"grant":"exact","command":"ls"}],"state":{"state":"denied","reason":"no"},"asked_ms":1})"));
  EXPECT_NE(base, read(R"({"kind":"permission","call":"c","tool":"T","input":{"a":1},"always":[{"grant":"exact","command":"ls"}],"state":{"state":"denied"},"asked_ms":1})"));
}

TEST(Reply, AssemblesAnswersPartByPart) {
  // The labels are what an answer consists of; choices are given as positions in these lists,
  // starting at 0.
  const std::vector<chat::QuestionPart> parts{
      {.question = "A?", .options = {{.label = "zero"}, {.label = "one"}, {.label = "two"}}},
      {.question = "B?", .options = {{.label = "yes"}}},
  };
  // For each part there is a list of chosen positions and an own text. In the first part 0 and 2
  // give "zero" and "two", and the own text follows without the white space around it. In the
  // second part there is no option 7, so that choice is skipped and only "own" is left.
  const auto answers = chat::Reply::answers(parts, {{0, 2}, {7}}, {"  word \n", "own"});
  ASSERT_TRUE(answers);
  EXPECT_EQ(*answers, (std::vector<std::vector<std::string>>{{"zero", "two", "word"}, {"own"}}));
  // A part with no valid choice and only white space makes the whole question unanswerable.
  EXPECT_FALSE(chat::Reply::answers(parts, {{1}, {5}}, {"", " \t\u3000"}));
  // The walk ends with the shortest list: the second part is not looked at.
  const auto first_only = chat::Reply::answers(parts, {{1}}, {"", ""});
  // A missing list is not treated as an empty answer, which would have made the whole reply fail.
  // The result then has fewer entries than there are parts, so a caller must not index it by part
  // without checking.
  ASSERT_TRUE(first_only);
  EXPECT_EQ(*first_only, (std::vector<std::vector<std::string>>{{"one"}}));
}

TEST(PromptSource, ComparesVariantAndFields) {
  // The two comments differ in every field, so swapping them below really changes the list.
  const finish::SentComment a{.id = 1, .path = "a", .code = "x", .body = "b"};
  const finish::SentComment b{.id = 2, .path = "b", .code = "y", .body = "c"};
  EXPECT_EQ(finish::PromptSource(finish::Button{}), finish::PromptSource(finish::Button{}));
  EXPECT_NE(finish::PromptSource(finish::Button{}), finish::PromptSource(finish::WorkerInbox{}));
  EXPECT_EQ(finish::PromptSource(finish::Review{{a, b}}), finish::PromptSource(finish::Review{{a, b}}));
  // The order of the comments is part of the value: the same two the other way round are a
  // different source.
  EXPECT_NE(finish::PromptSource(finish::Review{{a, b}}), finish::PromptSource(finish::Review{{b, a}}));
  const finish::FinishRequest request{.step = finish::FinishStep::merge, .branch = "x", .pushed = {"1", "2"}};
  finish::FinishRequest other = request;
  // The same holds for the pushed list, where only the order differs from the original request.
  other.pushed = {"2", "1"};
  EXPECT_NE(finish::PromptSource(request), finish::PromptSource(other));
}

// The text must hold exactly one JSON value. White space after it is accepted, so a line feed at
// the end does no harm, but a second value or a stray character is an error and is not silently
// dropped.
TEST(PromptSource, ReadsTheQueuedColumnStrictly) {
  auto with_line_feed = json::read<finish::PromptSource>("{\"from\":\"button\"}\n");
  ASSERT_TRUE(with_line_feed) << with_line_feed.error().message();
  EXPECT_TRUE(std::holds_alternative<finish::Button>(*with_line_feed));
  auto second_value = json::read<finish::PromptSource>(R"({"from":"button"} {"from":"button"})");
  ASSERT_FALSE(second_value);
  EXPECT_EQ(second_value.error().kind(), json::ErrorKind::TrailingCharacters);
  auto other_character = json::read<finish::PromptSource>(R"({"from":"button"}x)");
  ASSERT_FALSE(other_character);
  // An absent base and an empty pushed list are left out, in line with the reader, which does not
  // ask for them. The comments of a review are written even when there are none, because the
  // reader requires that key.
  EXPECT_EQ(json::write(finish::PromptSource(finish::FinishRequest{.step = finish::FinishStep::merge, .branch = "b"})),
            R"({"from":"finish","step":"merge","branch":"b"})");
  EXPECT_EQ(json::write(finish::PromptSource(finish::Review{})), R"({"from":"review","comments":[]})");
}

TEST(SentComment, IsMadeFromAStoredComment) {
  tovrin_agent::store::review::ReviewComment comment{.id = 9};
  // The byte FF can never occur in UTF-8, while a path on disk may contain it. The letter n after
  // it is no hexadecimal digit, so the escape ends where it should.
  comment.text.path = std::filesystem::path(std::string("src/\xFFname.cc"));
  comment.text.first_line = 3;
  comment.text.last_line = 4;
  // Far longer than the limit for the code, to show that the body is not shortened by it.
  comment.text.body = std::string(5'000, 'b');
  // The code is limited to 2'000 bytes, but a character is never split. In the second case 1'999
  // bytes are followed by a character of three bytes, 2'002 in all; cutting at 2'000 would leave
  // its first byte alone, so the cut goes back to 1'999.
  const struct {
    const char* name;
    std::string code;
    std::size_t kept;
  } cases[] = {
      {"ExactlyTheLimit", std::string(2'000, 'c'), 2'000},
      {"CutBeforeACharacter", std::string(1'999, 'c') + "\xE2\x82\xAC", 1'999},
      {"Short", "int a;", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    comment.text.code = c.code;
    const finish::SentComment sent = finish::SentComment::from(comment);
    EXPECT_EQ(sent.code, c.code.substr(0, c.kept));
    EXPECT_EQ(sent.id, 9);
    // The bad byte is replaced by U+FFFD, which is EF BF BD in UTF-8, so the path can be written
    // as JSON text.
    EXPECT_EQ(sent.path, "src/\xEF\xBF\xBDname.cc");
    EXPECT_EQ(sent.body.size(), 5'000u);
    EXPECT_FALSE(sent.deleted);
  }
  // An old blob on the stored comment is what marks the sent one as deleted; without it, as in the
  // loop above, the flag is off.
  comment.text.old_blob = "abc";
  EXPECT_TRUE(finish::SentComment::from(comment).deleted);
}

TEST(FinishReport, ComparesNotesInOrder) {
  finish::FinishReport report{.step = finish::FinishStep::merge, .branch = "b", .outcome = finish::FinishOutcome::done};
  report.notes = {finish::note::Denied{}, finish::note::Conflicts{.count = 2}};
  finish::FinishReport reordered = report;
  // The same two notes in the other order. Their order is part of the report, so the two must not
  // be equal.
  reordered.notes = {finish::note::Conflicts{.count = 2}, finish::note::Denied{}};
  const finish::FinishReport copy = report;
  EXPECT_EQ(report, copy);
  EXPECT_NE(report, reordered);
  finish::FinishReport other_count = report;
  // The kind of note stays the same and only its count changes from 2 to 3, so comparing the kinds
  // alone would not notice the difference.
  other_count.notes[1] = finish::note::Conflicts{.count = 3};
  EXPECT_NE(report, other_count);
}

}  // namespace
