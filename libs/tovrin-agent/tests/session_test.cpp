/*
 * Checks the values a session is made of, and how they turn into text and back. Ids and statuses
 * are strict and reject text they don't know, while a role accepts any text and keeps it. The
 * first group of tests uses the plain conversions; the second repeats the rules through JSON,
 * where the same names appear as quoted strings. No store or file is involved.
 */
#include "tovrin-agent/session.h"

#include <gtest/gtest.h>

namespace tovrin_agent::session {
namespace {

TEST(SessionId, RandomIsLowerCaseVersionFour) {
  const SessionId id = SessionId::random();
  ASSERT_EQ(id.text().size(), 36u);
  // The groups of 8 and 4 digits with their hyphens fill positions 0 to 13, so position 14 is the
  // first digit of the third group, which holds the UUID version.
  EXPECT_EQ(id.text()[14], '4');
  EXPECT_NE(SessionId::random(), id);
  EXPECT_EQ(SessionId::parse(id.text()), id);
}

TEST(SessionId, ParseTakesTheHyphenatedFormInEitherCase) {
  // An empty optional means that the text must be refused. The third row has the right length, 36,
  // but no hyphens; the fourth is one digit short; the fifth ends in a letter that isn't
  // hexadecimal.
  const struct {
    std::string_view text;
    std::optional<std::string_view> read;
  } cases[] = {
      {"0F0E0D0C-0B0A-4908-8706-050403020100", "0f0e0d0c-0b0a-4908-8706-050403020100"},
      {"0f0e0d0c-0b0a-4908-8706-050403020100", "0f0e0d0c-0b0a-4908-8706-050403020100"},
      {"0f0e0d0c0b0a490887060504030201000000", std::nullopt},
      {"0f0e0d0c-0b0a-4908-8706-05040302010", std::nullopt},
      {"0f0e0d0c-0b0a-4908-8706-05040302010g", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto id = SessionId::parse(c.text);
    // Comparing presence first, and stopping on a difference, makes it valid to dereference the
    // expected text below.
    ASSERT_EQ(id.has_value(), c.read.has_value());
    if (id) {
      EXPECT_EQ(id->text(), *c.read);
    }
  }
}

TEST(Role, ReadingNeverFailsAndWritesBackTheSameText) {
  // An empty id after \"custom:\" is still a custom role. Names are case-sensitive, so \"Review\"
  // is unrecognised and its whole text becomes the id, which lets name() return it unchanged.
  const struct {
    std::string_view text;
    Role::Kind kind;
    std::string_view id;
  } cases[] = {
      {"development", Role::Kind::development, ""}, {"design", Role::Kind::design, ""},
      {"custom:abc", Role::Kind::custom, "abc"},    {"custom:", Role::Kind::custom, ""},
      {"legacy", Role::Kind::unrecognised, "legacy"}, {"Review", Role::Kind::unrecognised, "Review"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Role role = Role::from(c.text);
    EXPECT_EQ(role.kind(), c.kind);
    EXPECT_EQ(role.id(), c.id);
    EXPECT_EQ(role.name(), c.text);
  }
}

TEST(Status, NamesReadBackAndUnknownOnesFail) {
  // The loop relies on the values running from 0 without gaps and on cleaned being the last. A
  // status added after it wouldn't be covered until this bound is moved.
  for (int index = 0; index <= static_cast<int>(Status::cleaned); ++index) {
    const auto status = static_cast<Status>(index);
    Status read{};
    ASSERT_TRUE(from_name(name(status), read)) << name(status);
    EXPECT_EQ(read, status);
  }
  Status read{};
  EXPECT_TRUE(from_name("cleaned", read));
  EXPECT_EQ(read, Status::cleaned);
  EXPECT_FALSE(from_name("done", read));
  EXPECT_FALSE(from_name("Working", read));
}

// Starts from a session that meets all the conditions and breaks one at a time, so each negative
// check points to a single condition.
TEST(Session, DocsProposalNeedsEveryCondition) {
  const SessionId parent = SessionId::random();
  const auto make = [&](Role::Kind role, bool has_parent, bool read_only) {
    Session session{.id = SessionId::random(), .title = "t"};
    session.role = Role(role);
    session.parent = has_parent ? std::optional(parent) : std::nullopt;
    session.read_only = read_only;
    // Set for each session made here, so the mark alone isn't enough in the failing cases. The
    // last case clears it to show that it is needed too.
    session.docs_proposal = true;
    return session;
  };
  EXPECT_TRUE(make(Role::Kind::documentation, true, false).is_docs_proposal());
  EXPECT_FALSE(make(Role::Kind::review, true, false).is_docs_proposal());
  EXPECT_FALSE(make(Role::Kind::documentation, false, false).is_docs_proposal());
  EXPECT_FALSE(make(Role::Kind::documentation, true, true).is_docs_proposal());
  Session unmarked = make(Role::Kind::documentation, true, false);
  unmarked.docs_proposal = false;
  EXPECT_FALSE(unmarked.is_docs_proposal());
}

}  // namespace
}  // namespace tovrin_agent::session

#include "tovrin-agent/session_json.h"

namespace tovrin_agent::session {
namespace {

namespace json = tovrin_base::json;

// Status and tool names must match exactly, so \"Cleaned\" fails, whereas an unknown role still
// reads and keeps its name.
TEST(SessionJson, EnumerationsAndIdsUseTheirStoredNames) {
  EXPECT_EQ(json::write(Status::permission_requested), R"("permission_requested")");
  EXPECT_EQ(json::write(Mode::terminal), R"("terminal")");
  EXPECT_EQ(json::write(AgentCli::claude_code), R"("claude_code")");
  EXPECT_EQ(json::write(Permission::auto_), R"("auto")");
  EXPECT_EQ(json::write(Role::custom("x")), R"("custom:x")");
  auto status = json::read<Status>(R"("cleaned")");
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, Status::cleaned);
  EXPECT_FALSE(json::read<Status>(R"("Cleaned")"));
  EXPECT_FALSE(json::read<AgentCli>(R"("gemini")"));
  auto role = json::read<Role>(R"("legacy")");
  ASSERT_TRUE(role);
  EXPECT_EQ(role->name(), "legacy");

  const SessionId id = SessionId::random();
  EXPECT_EQ(json::write(id), "\"" + id.text() + "\"");
  std::string upper = id.text();
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char may have.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto read = json::read<SessionId>("\"" + upper + "\"");
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, id);                         // either case reads; lower case is written
  auto bad = json::read<SessionId>(R"("not-an-id")");
  ASSERT_FALSE(bad);
  // A string that isn't an id is reported as an invalid value: the JSON itself is well formed, and
  // only its content is refused.
  EXPECT_EQ(bad.error().kind(), json::ErrorKind::InvalidValue);
}

}  // namespace
}  // namespace tovrin_agent::session
