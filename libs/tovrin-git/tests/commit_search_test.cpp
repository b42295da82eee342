/*
 * Runs commit searches against a throwaway git repository and checks which subjects come back, in
 * which order, and which error kind refuses a bad query. The fixture builds a small history on two
 * branches before each test and opens it; a helper then turns a successful search into a list of
 * subjects. Expected lists are newest first, so they rest on the dates and branches chosen in the
 * set-up. Day parsing is tested on its own, without a repository.
 */
#include "tovrin-git/commit_search.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::history::Commit;
using tovrin_git::history::CommitQuery;
using tovrin_git::process::Git;
using Kind = Error::Kind;
using tovrin_git_test::TempRepository;

std::vector<std::string> subjects(const std::vector<Commit>& commits) {
  std::vector<std::string> texts;
  for (const Commit& commit : commits) texts.push_back(commit.subject);
  return texts;
}

// Leap days follow the Gregorian rule: 2000 is divisible by 400 and has a 29 February, while 1900
// is divisible by 100 alone and has none.
TEST(SearchDate, AcceptsOnlyRealDays) {
  const struct {
    const char* day;
    bool valid;
  } cases[] = {
      {"2024-02-29", true},  {"2000-02-29", true},  {"2023-02-29", false}, {"1900-02-29", false},
      {"2024-04-31", false}, {"2024-13-01", false}, {"2024-01-00", false}, {"0000-01-01", false},
      {"2024-1-01", false},  {"2024/01/01", false}, {" 2024-12-31 ", true}, {"2024-12-31x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    auto day = tovrin_git::history::search_date(c.day);
    if (c.valid) {
      // The result tells whether parsing worked and the optional inside it whether a day was
      // given, hence the two steps to the value. " 2024-12-31 " goes in with 12 characters and
      // comes out with 10, so the blanks are trimmed.
      ASSERT_TRUE(day);
      EXPECT_EQ(day->value().size(), 10u);
    } else {
      ASSERT_FALSE(day);
      EXPECT_EQ(day.error().kind(), Kind::InvalidSearchDate);
    }
  }
  // Blank input is a success that holds no day, not an error, so an empty field can mean no limit.
  EXPECT_EQ(tovrin_git::history::search_date("  ").value(), std::nullopt);
}

class CommitSearch : public testing::Test {
 protected:
  // The set-up is here and not in a constructor because a fatal ASSERT needs a function returning
  // void.
  void SetUp() override {
    repo_.commit("Fix the parser", {{"a", "1"}}, "2024-01-10T12:00:00+00:00");
    // Calls git directly to commit as a different author. --date sets the author date and leaves
    // the committer date alone.
    repo_.git({"-c", "user.name=Other Person", "-c", "user.email=other@example.com", "commit", "-q", "--allow-empty",
               "-m", "Add docs", "--date=2024-01-11T00:30:00+09:00"});   // still the 10th in UTC
    repo_.commit("fix the lexer", {{"b", "2"}}, "2024-01-12T08:00:00-05:00");
    repo_.git({"checkout", "-q", "-b", "feature"});
    repo_.commit("Feature work", {{"c", "3"}}, "2024-01-13T09:00:00+00:00");
    // Going back to main leaves HEAD without "Feature work", so a search that finds it must look
    // beyond the checked-out branch.
    repo_.git({"checkout", "-q", "main"});
    auto opened = Repository::open(Git(), repo_.path(), Cancellation{});
    ASSERT_TRUE(opened) << opened.error().message();
    repository_ = std::move(*opened);
  }

  // A failed search is recorded as a test failure and then yields an empty list, so an expectation
  // of no matches can't hide an error.
  std::vector<std::string> search(const CommitQuery& query, std::size_t limit = 10) const {
    auto found = repository_->search_commits(query, limit, Cancellation{});
    EXPECT_TRUE(found) << found.error().message();
    return found ? subjects(*found) : std::vector<std::string>{};
  }

  TempRepository repo_;
  std::optional<Repository> repository_;
};

TEST_F(CommitSearch, FiltersByTextAuthorDaysAndBranch) {
  EXPECT_EQ(search({}), (std::vector<std::string>{"Feature work", "fix the lexer", "Add docs", "Fix the parser"}));
  EXPECT_EQ(search({}, 2).size(), 2u);
  EXPECT_EQ(search({.text = "  FIX  "}), (std::vector<std::string>{"fix the lexer", "Fix the parser"}));
  EXPECT_EQ(search({.text = "the.parser"}), std::vector<std::string>{});   // plain text, not a pattern
  EXPECT_EQ(search({.author = "other@"}), std::vector<std::string>{"Add docs"});
  // Both ends are inclusive, and a commit counts on the day of its own offset: 00:30 at +09:00 is
  // 15:30 UTC on the 10th, yet the commit is found for the 11th and left out by the until of the
  // 10th below.
  EXPECT_EQ(search({.since = "2024-01-11", .until = "2024-01-11"}), std::vector<std::string>{"Add docs"});
  EXPECT_EQ(search({.since = "2024-01-12"}), (std::vector<std::string>{"Feature work", "fix the lexer"}));
  EXPECT_EQ(search({.until = "2024-01-10"}), std::vector<std::string>{"Fix the parser"});
  EXPECT_EQ(search({.reference = "refs/heads/main"}),
            (std::vector<std::string>{"fix the lexer", "Add docs", "Fix the parser"}));
}

TEST_F(CommitSearch, IdPrefixIgnoresCase) {
  const std::string id = repo_.git({"rev-parse", "HEAD"}).substr(0, 40);
  std::string upper = id.substr(0, 8);
  // std::toupper is undefined for negative values other than EOF, hence the cast through unsigned
  // char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(search({.id_prefix = " " + upper + " "}), std::vector<std::string>{"fix the lexer"});
  EXPECT_EQ(search({.id_prefix = id}), std::vector<std::string>{"fix the lexer"});
}

TEST_F(CommitSearch, RefusesBadInputBeforeGitRuns) {
  const struct {
    const char* name;
    CommitQuery query;
    Kind kind;
  } cases[] = {
      {"prefix too long", {.id_prefix = std::string(65, 'a')}, Kind::InvalidCommitPrefix},
      {"prefix not hexadecimal", {.id_prefix = "abcg"}, Kind::InvalidCommitPrefix},
      {"bad day", {.since = "2024-02-30"}, Kind::InvalidSearchDate},
      {"since after until", {.since = "2024-01-12", .until = "2024-01-11"}, Kind::InvalidSearchDate},
      {"a tag", {.reference = "refs/tags/v1"}, Kind::InvalidReference},
      {"an option", {.reference = "--all"}, Kind::InvalidReference},
      {"bad branch name", {.reference = "refs/heads/a..b"}, Kind::InvalidReference},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Prefixes and days are checked even when the limit of 0 asks for no commits, so both limits
    // must give the same error for them.
    for (std::size_t limit : {std::size_t{0}, std::size_t{10}}) {
      auto found = repository_->search_commits(c.query, limit, Cancellation{});
      if (c.kind == Kind::InvalidReference && limit == 0) {
        EXPECT_TRUE(found);                     // the limit of 0 answers before the reference is looked at
        continue;
      }
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().kind(), c.kind);
    }
  }
  // A well-formed name of a branch that doesn't exist passes the input checks, so the error comes
  // from the log operation instead.
  auto missing = repository_->search_commits({.reference = "refs/heads/never-made"}, 10, Cancellation{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().operation(), "log");
}

// The 600 fillers are dated after the until day and lie in front of the matches. A search that
// gave up after a fixed window of fewer commits would return nothing here.
TEST_F(CommitSearch, PagesFarBackUntilItHasTheLimit) {
  for (int index = 0; index < 600; ++index) {
    repo_.git({"commit", "-q", "--allow-empty", "-m", "filler " + std::to_string(index), "--date=2024-02-01T00:00:00+00:00"});
  }
  EXPECT_EQ(search({.until = "2024-01-12"}, 2), (std::vector<std::string>{"fix the lexer", "Add docs"}));
}

}  // namespace
