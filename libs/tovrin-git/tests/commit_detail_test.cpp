/*
 * Tests how commits and comparisons are turned into lists of files and diffs. The first two tests
 * feed hand-made bytes to the parsers, and the others build small histories with git and query
 * them through Repository. Together they fix which side of a change supplies the path, object and
 * mode, which parent a merge is compared with, and how size limits, bad paths and unknown commits
 * are reported.
 */
#include "tovrin-git/commit_detail.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::history::CommittedFile;
using tovrin_git::history::ObjectId;
using tovrin_git::process::Git;
using Kind = Error::Kind;
using Value = tovrin_git::working_tree::ChangeKind::Value;
using tovrin_git_test::TempRepository;
using tovrin_git_test::bytes;
constexpr auto id = &tovrin_git_test::object_id;

// Builds an expected entry; with a path alone it stands for a plain modification.
CommittedFile file(std::filesystem::path path, std::optional<std::filesystem::path> old_path = std::nullopt,
                   Value kind = Value::Modified) {
  return CommittedFile{.path = std::move(path), .old_path = std::move(old_path), .kind = kind};
}

class CommitDetails : public tovrin_git_test::RepositoryTest {};

TEST(ParseCommittedFiles, ReadsEveryKindAndRefusesTruncatedLists) {
  // Renames and copies carry two paths, the old one first, and the other kinds carry one. "R087"
  // followed by "old" and "new" therefore gives path "new" and old_path "old", and the digits
  // after the letter do not affect the kind.
  const std::string listing = bytes("A\0added\0R087\0old\0new\0C100\0from\0to\0T\0type\0X\0odd\0M\0tab\there\xff\0");
  auto files = tovrin_git::history::parse_committed_files(listing);
  ASSERT_TRUE(files) << files.error().message();
  ASSERT_EQ(files->size(), 6u);
  EXPECT_EQ((*files)[0], file("added", std::nullopt, Value::Added));
  EXPECT_EQ((*files)[1], file("new", std::filesystem::path("old"), Value::Renamed));
  EXPECT_EQ((*files)[2], file("to", std::filesystem::path("from"), Value::Copied));
  EXPECT_EQ((*files)[3].kind, Value::TypeChanged);
  // A letter outside the known set is kept instead of failing the list.
  EXPECT_EQ((*files)[4].kind, tovrin_git::working_tree::ChangeKind::from_letter('X'));
  // The tab and the invalid byte come through unchanged, without quoting or replacement.
  EXPECT_EQ((*files)[5].path.native(), "tab\there\xff");

  // `label` is the operation the error must name, which shows which check stopped the parser and
  // not merely that it failed.
  const struct {
    const char* name;
    std::string output;
    const char* label;
  } cases[] = {
      {"ends after the status", bytes("M\0"), "Git record fields"},
      {"empty status", bytes("\0a\0"), "name status"},
      {"empty path", bytes("M\0\0"), "empty file path"},
      {"rename without new path", bytes("R100\0old\0"), "Git record fields"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = tovrin_git::history::parse_committed_files(c.output);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().operation(), c.label);
  }
}

TEST(ParseRawFiles, KeepsTheNewSidesObjectAndExecutableBit) {
  const std::string zeros(40, '0');
  const std::string object(40, 'a');
  // Each record has the old and new modes, the old and new ids and the status letter, then the
  // path. The NULs are added as single characters because a string literal would end at them.
  const std::string raw = ":100644 100755 " + zeros + " " + object + " M" + '\0' + "run.sh" + '\0' + ":100644 000000 " +
                          object + " " + zeros + " D" + '\0' + "gone" + '\0';
  auto files = tovrin_git::history::parse_raw_files(raw);
  ASSERT_TRUE(files) << files.error().message();
  ASSERT_EQ(files->size(), 2u);
  // The mode changes from 100644 to 100755, and the new side decides.
  EXPECT_TRUE((*files)[0].second.executable);
  EXPECT_EQ((*files)[0].second.object, object);
  // A deleted file has no new side, so its object is the all-zero id and not the old content's id.
  EXPECT_EQ((*files)[1].second.object, zeros);
  EXPECT_EQ((*files)[1].first.kind, Value::Deleted);
  // The record stops after a single shortened id, so the second id and the status letter are
  // missing.
  auto broken = tovrin_git::history::parse_raw_files(bytes(":100644 100644 abc\0x\0"));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().operation(), "raw diff");
}

TEST_F(CommitDetails, RootCommitListsEveryFileAsAdded) {
  // A root commit has no parent to compare with, so its whole content counts as added. The second
  // name contains a tab and a byte that is not UTF-8, which must survive the trip through git.
  const std::string root = repo_.commit("Root subject\n\nBody line", {{"a.txt", "a\n"}, {"b\tname\xff", "b\n"}});
  auto detail = open().commit_detail(id(root), Cancellation{});
  ASSERT_TRUE(detail) << detail.error().message();
  EXPECT_EQ(detail->commit.subject, "Root subject");
  // Git ends the stored message with a newline that the given text did not have.
  EXPECT_EQ(detail->message, "Root subject\n\nBody line\n");
  ASSERT_EQ(detail->files.size(), 2u);
  EXPECT_EQ(detail->files[0], file("a.txt", std::nullopt, Value::Added));
  EXPECT_EQ(detail->files[1].path.native(), "b\tname\xff");
}

TEST_F(CommitDetails, MergeIsAgainstItsFirstParentAndRenamesPair) {
  repo_.commit("base", {{"keep.txt", "k\n"}, {"old.txt", "a long enough line\nanother line\nthird line\n"}});
  repo_.git({"checkout", "-q", "-b", "side"});
  repo_.commit("side", {{"side.txt", "s\n"}});
  repo_.git({"checkout", "-q", "main"});
  repo_.git({"mv", "old.txt", "new.txt"});
  const std::string renamed = repo_.commit("rename");
  // Main has the rename and side has the new file, so the two parents differ from the merge in
  // different files.
  repo_.git({"merge", "-q", "--no-ff", "-m", "merge", "side"});
  const Repository repository = open();
  const std::string merge = repository.head(Cancellation{}).value().resolved()->id.text();
  auto detail = repository.commit_detail(id(merge), Cancellation{});
  ASSERT_TRUE(detail) << detail.error().message();
  // The rename is already in the first parent, so only the file brought in from the side branch is
  // listed.
  ASSERT_EQ(detail->files.size(), 1u);
  EXPECT_EQ(detail->files[0], file("side.txt", std::nullopt, Value::Added));

  auto rename = repository.commit_detail(id(renamed), Cancellation{});
  ASSERT_TRUE(rename) << rename.error().message();
  ASSERT_EQ(rename->files.size(), 1u);
  EXPECT_EQ(rename->files[0], file("new.txt", std::filesystem::path("old.txt"), Value::Renamed));
  // The diff needs both names of the entry; with the new one alone git could not report a rename.
  auto diff = repository.commit_diff(id(renamed), rename->files[0], Cancellation{});
  ASSERT_TRUE(diff) << diff.error().message();
  EXPECT_NE(diff->find("rename from old.txt"), std::string::npos);
  // Ten bytes cannot hold this diff. Going over the limit gives an empty optional and not an error
  // or a shortened text.
  auto bounded = repository.commit_diff_bounded(id(renamed), rename->files[0], 10, Cancellation{});
  ASSERT_TRUE(bounded) << bounded.error().message();
  EXPECT_EQ(*bounded, std::nullopt);
}

TEST_F(CommitDetails, ComparisonsListAndDiffFiles) {
  // The second commit changes a.txt, deletes b.txt and adds c.txt, one case of each kind, and the
  // list comes back in path order.
  const std::string from = repo_.commit("from", {{"a.txt", "1\n"}, {"b.txt", "b\n"}});
  repo_.write("a.txt", "2\n");
  std::filesystem::remove(repo_.path() / "b.txt");
  const std::string to = repo_.commit("to", {{"c.txt", "c\n"}});
  const Repository repository = open();
  auto files = repository.compare_commits(id(from), id(to), Cancellation{});
  ASSERT_TRUE(files) << files.error().message();
  ASSERT_EQ(files->size(), 3u);
  EXPECT_EQ((*files)[0], file("a.txt"));
  EXPECT_EQ((*files)[1], file("b.txt", std::nullopt, Value::Deleted));
  EXPECT_EQ((*files)[2], file("c.txt", std::nullopt, Value::Added));
  auto diff = repository.comparison_diff(id(from), id(to), (*files)[0], Cancellation{});
  ASSERT_TRUE(diff) << diff.error().message();
  EXPECT_NE(diff->find("-1\n+2\n"), std::string::npos);
  // The limit equals the exact size of the diff, which shows that the limit itself is still
  // allowed.
  auto whole = repository.comparison_diff_bounded(id(from), id(to), (*files)[0], diff->size(), Cancellation{});
  ASSERT_TRUE(whole) << whole.error().message();
  EXPECT_EQ(*whole, *diff);
  // The old path is checked as well as the new one, and the error names the path that was refused.
  auto refused = repository.comparison_diff(id(from), id(to), file("a.txt", std::filesystem::path("/etc/passwd")),
                                            Cancellation{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::InvalidPath);
  EXPECT_EQ(refused.error().path(), "/etc/passwd");
}

TEST_F(CommitDetails, UnknownCommitIsACommandError) {
  repo_.commit("first");
  // The id is well formed but names no object, so it gets as far as git, and the failure is that
  // of the "show" command.
  auto detail = open().commit_detail(id(std::string(40, '1')), Cancellation{});
  ASSERT_FALSE(detail);
  EXPECT_EQ(detail.error().kind(), Kind::Command);
  EXPECT_EQ(detail.error().operation(), "show");
}

TEST_F(CommitDetails, CommittedFilesAreTheRegularFilesAtHead) {
  // value() would throw on an error, so this also proves that a repository without commits is a
  // normal, empty case.
  EXPECT_TRUE(open().committed_files(Cancellation{}).value().empty());   // no commit yet: no error
  repo_.write("plain.txt", "p\n");
  repo_.write("tool.sh", "#!/bin/sh\n");
  // An executable file still counts as a regular one and must be listed.
  std::filesystem::permissions(repo_.path() / "tool.sh", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  // The link is committed with the other files but must be absent from the result.
  std::filesystem::create_symlink("plain.txt", repo_.path() / "link");
  repo_.commit("files", {{"sub dir/\xff.txt", "x\n"}});
  auto paths = open().committed_files(Cancellation{});
  ASSERT_TRUE(paths) << paths.error().message();
  EXPECT_EQ(*paths, (std::vector<std::filesystem::path>{"plain.txt", std::string("sub dir/\xff.txt"), "tool.sh"}));
}

}  // namespace
