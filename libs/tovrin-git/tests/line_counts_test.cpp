/*
 * Checks the per-file and per-line views of a repository: added and removed line counts, blame,
 * and the history of one file across renames. The parser tests pass raw git output and match each
 * malformed sample to the operation named in its error. The repository tests commit small files
 * whose counts can be worked out by hand. They also pass revisions that look like options, which
 * must fail instead of changing what git does.
 */
#include "tovrin-git/line_counts.h"

#include "support/temp_repository.h"
#include "tovrin-git/file_history.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::history::ObjectId;
using tovrin_git::line_counts::FileLines;
using tovrin_git::line_counts::LineCount;
using tovrin_git::process::Git;
using Kind = Error::Kind;
using tovrin_git_test::TempRepository;
using tovrin_git_test::bytes;
constexpr auto id = &tovrin_git_test::object_id;

class LineCounts : public tovrin_git_test::RepositoryTest {};

TEST(ParseNumstat, ReadsCountsBinaryAndRenames) {
  // The literal is split after "\0" because a digit following it would be read as part of the same
  // octal escape. In the third record the path after the tabs is empty, which announces a rename:
  // the old and new paths follow as fields of their own.
  auto entries = tovrin_git::line_counts::parse_numstat(bytes("3\t1\ta.txt\0-\t-\tpic.png\0" "0\t0\t\0old\0new\0"));
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->size(), 3u);
  // A FileLines holds the count, the current path and, for a rename, the old path. Git prints "-"
  // for both numbers of a binary file, which is kept apart from a count of zero.
  EXPECT_EQ((*entries)[0], (FileLines{LineCount::counted(3, 1), "a.txt", std::nullopt}));
  EXPECT_EQ((*entries)[1], (FileLines{LineCount::binary_file(), "pic.png", std::nullopt}));
  EXPECT_EQ((*entries)[2], (FileLines{LineCount::counted(0, 0), "new", std::filesystem::path("old")}));
  EXPECT_TRUE(tovrin_git::line_counts::parse_numstat("").value().empty());
  // The label tells two faults apart. A record with the wrong shape, or with a count that is not
  // made of digits, fails as "numstat record"; a rename whose path fields are there but empty
  // fails as "empty file path".
  const struct {
    const char* name;
    std::string output;
    const char* label;
  } cases[] = {
      {"a lone NUL", bytes("\0"), "numstat record"},
      {"no tabs", bytes("3 1 a\0"), "numstat record"},
      {"one tab", bytes("3\t1\0"), "numstat record"},
      {"letters", bytes("x\t1\ta\0"), "numstat record"},
      {"lone plus", bytes("+\t1\ta\0"), "numstat record"},
      {"rename at the end", bytes("1\t1\t"), "numstat record"},
      {"rename without paths", bytes("1\t1\t\0\0"), "empty file path"},
      {"rename without new path", bytes("1\t1\t\0old\0\0"), "empty file path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = tovrin_git::line_counts::parse_numstat(c.output);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().operation(), c.label);
  }
}

TEST_F(LineCounts, CommitCountsRenamesAndBinaries) {
  repo_.commit("base", {{"old.txt", "a line\nanother line\nthird\n"}});
  // The content stays the same, so git pairs the two names as a rename: zero lines each way, where
  // a separate delete and add would give three removed and three added.
  repo_.git({"mv", "old.txt", "new.txt"});
  const std::string rename = repo_.commit("rename only");
  // The NUL byte makes git treat the file as binary, so it has no line counts.
  const std::string binary = repo_.commit("binary", {{"pic.bin", bytes("\0\1\2")}});
  const Repository repository = open();
  auto renamed = repository.commit_line_counts(id(rename), Cancellation{});
  ASSERT_TRUE(renamed) << renamed.error().message();
  EXPECT_EQ(*renamed, (std::vector<FileLines>{{LineCount::counted(0, 0), "new.txt", std::filesystem::path("old.txt")}}));
  auto binaries = repository.commit_line_counts(id(binary), Cancellation{});
  ASSERT_TRUE(binaries) << binaries.error().message();
  EXPECT_EQ(*binaries, (std::vector<FileLines>{{LineCount::binary_file(), "pic.bin", std::nullopt}}));
}

TEST_F(LineCounts, WorkingTreeAgainstHeadTheEmptyTreeOrABase) {
  repo_.write("a.txt", "1\n2\n");
  repo_.git({"add", "a.txt"});
  const Repository repository = open();
  // Without a first commit there is no HEAD to compare with, so the comparison is with the empty
  // tree and both staged lines count as added.
  auto unborn = repository.working_line_counts(std::nullopt, Cancellation{});
  ASSERT_TRUE(unborn) << unborn.error().message();
  EXPECT_EQ(*unborn, (std::vector<FileLines>{{LineCount::counted(2, 0), "a.txt", std::nullopt}}));

  const std::string first = repo_.commit("first");
  // Compared with "1, 2", the line "2" is gone while "changed" and "3" are new: two added, one
  // removed. The untracked file written next must not appear in the result.
  repo_.write("a.txt", "1\nchanged\n3\n");
  repo_.write("untracked.txt", "not counted\n");
  auto against_head = repository.working_line_counts(std::nullopt, Cancellation{});
  ASSERT_TRUE(against_head) << against_head.error().message();
  EXPECT_EQ(*against_head, (std::vector<FileLines>{{LineCount::counted(2, 1), "a.txt", std::nullopt}}));
  // The first commit is also HEAD here, so naming it as the base must give the same counts.
  auto against_base = repository.working_line_counts(first, Cancellation{});
  ASSERT_TRUE(against_base) << against_base.error().message();
  EXPECT_EQ(*against_base, *against_head);

  // A revision that looks like an option stays a revision.
  auto option = repository.working_line_counts("--output=/tmp/tovrin-should-not-exist", Cancellation{});
  ASSERT_FALSE(option);
  EXPECT_EQ(option.error().operation(), "count the lines of the working tree");
  // Had git taken the text as an option, it would have written its output to this file.
  EXPECT_FALSE(std::filesystem::exists("/tmp/tovrin-should-not-exist"));
}

TEST(ParseBlame, ReadsLinePorcelain) {
  const std::string a(40, 'A');
  const std::string b(40, 'b');
  // A header is the commit id, the line number in the original file, the line number in the final
  // file and an optional group size. The sample also has a blank header line, an author-mail line
  // that must not be taken for the author, and an end without a line feed.
  const std::string output = a + " 1 1 2\nauthor First Name\nauthor-mail <x>\n\nsummary s\n\tline one\n" + b +
                             " 5 2\nsummary t\n\tline two";
  auto lines = tovrin_git::file_history::parse_blame(output);
  ASSERT_TRUE(lines) << lines.error().message();
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].commit.text(), std::string(40, 'a'));
  EXPECT_EQ((*lines)[0].author, "First Name");
  EXPECT_EQ((*lines)[0].text, "line one");
  EXPECT_EQ((*lines)[0].line, 1u);
  EXPECT_EQ((*lines)[1].author, "");                    // no author line
  // The header says "5 2": the line was number 5 in its original file and is number 2 now. The
  // second number is the one reported.
  EXPECT_EQ((*lines)[1].line, 2u);
  EXPECT_EQ((*lines)[1].text, "line two");              // no final line feed
  // Each sample breaks one part of a record, and the label must name that part. A content line
  // starts with a tab, so a record that ends without one has lost its source line.
  const struct {
    const char* name;
    std::string output;
    const char* label;
  } cases[] = {
      {"header without words", " \n\tx", "blame object id"},
      {"short id", std::string(39, 'a') + " 1 1\n\tx", "object id"},
      {"no line number", a + " 1\n\tx", "blame line number"},
      {"bad line number", a + " 1 -\n\tx", "blame line number"},
      {"no content line", a + " 1 1\nauthor x", "blame source line"},
      {"header not UTF-8", a + " 1 1 \xff\n\tx", "blame header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = tovrin_git::file_history::parse_blame(c.output);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().operation(), c.label);
  }
}

TEST_F(LineCounts, BlameNamesTheCommitOfEachLine) {
  const std::string first = repo_.commit("first", {{"f.txt", "one\ntwo\n"}});
  // "one" is untouched and stays with the first commit, while the changed second line and the
  // added third line belong to this one.
  const std::string second = repo_.commit("second", {{"f.txt", "one\nTWO\nthree\n"}});
  const Repository repository = open();
  auto lines = repository.blame("f.txt", std::nullopt, Cancellation{});
  ASSERT_TRUE(lines) << lines.error().message();
  ASSERT_EQ(lines->size(), 3u);
  EXPECT_EQ((*lines)[0].commit.text(), first);
  EXPECT_EQ((*lines)[1].commit.text(), second);
  EXPECT_EQ((*lines)[1].text, "TWO");
  EXPECT_EQ((*lines)[2].line, 3u);
  EXPECT_EQ((*lines)[0].author, "Test Author");
  auto old = repository.blame("f.txt", first, Cancellation{});
  ASSERT_TRUE(old) << old.error().message();
  EXPECT_EQ(old->size(), 2u);
  // If "-L1,1" were passed on as an option, blame would succeed and show just the first line, so a
  // failure here shows that it was taken as a revision.
  for (const char* revision : {"-L1,1", "--output=x"}) {
    SCOPED_TRACE(revision);
    auto refused = repository.blame("f.txt", std::string(revision), Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().operation(), "blame");
  }
  auto bad_path = repository.blame("../f.txt", std::nullopt, Cancellation{});
  ASSERT_FALSE(bad_path);
  EXPECT_EQ(bad_path.error().kind(), Kind::InvalidPath);
}

TEST_F(LineCounts, FileHistoryFollowsRenames) {
  const Repository repository = open();
  // The handle is opened before the first commit and used throughout, so each call has to look at
  // the repository as it is then. With no commit at all the history is empty, not an error.
  EXPECT_TRUE(repository.file_history("a.txt", std::nullopt, 10, Cancellation{}).value().empty());   // unborn
  // The text is carried unchanged through both renames, which is what lets git match the old name
  // with the new one.
  const std::string first = repo_.commit("first", {{"a.txt", "content that stays\nmore lines\nand more\n"}});
  repo_.git({"mv", "a.txt", "b.txt"});
  const std::string second = repo_.commit("second");
  repo_.git({"mv", "b.txt", "c.txt"});
  const std::string third = repo_.commit("third");
  repo_.commit("unrelated", {{"other.txt", "x"}});
  auto history = repository.file_history("c.txt", std::nullopt, 200, Cancellation{});
  ASSERT_TRUE(history) << history.error().message();
  // Followed back from c.txt through b.txt to a.txt, this gives third, second and first. The
  // newest commit touches only other.txt and is left out.
  ASSERT_EQ(history->size(), 3u);
  EXPECT_EQ((*history)[0].id.text(), third);
  EXPECT_EQ((*history)[2].id.text(), first);
  EXPECT_EQ(repository.file_history("c.txt", std::nullopt, 1, Cancellation{}).value().size(), 1u);
  // A limit of zero means no commits, not an unlimited number.
  EXPECT_TRUE(repository.file_history("c.txt", std::nullopt, 0, Cancellation{}).value().empty());
  // The path must be the name the file had at the given revision, here b.txt. From there only
  // second and first remain.
  auto at_second = repository.file_history("b.txt", second, 200, Cancellation{});
  ASSERT_TRUE(at_second) << at_second.error().message();
  EXPECT_EQ(at_second->size(), 2u);
  // As an option, "--all" would widen the walk to every reference. It has to fail as a revision
  // instead.
  auto option = repository.file_history("c.txt", std::string("--all"), 200, Cancellation{});
  ASSERT_FALSE(option);
  EXPECT_EQ(option.error().operation(), "file history");
}

}  // namespace
