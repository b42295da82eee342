/*
 * Exercises Git LFS support: reading the JSON file list, reporting status, enabling the filter,
 * tracking patterns and pulling content. The parser test needs no repository, while the others run
 * a real git with its LFS extension, or a wrapper that hides the extension. The pull test leads
 * from a source repository through a bare remote to a clone that holds only a pointer, and needs
 * enable_lfs on the clone before the pull.
 */
#include "tovrin-git/lfs.h"

#include "support/remote_fixture.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>


namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::lfs::LfsFile;
using tovrin_git::lfs::parse_lfs_list;
using Kind = Error::Kind;
using tovrin_git_test::line;
using tovrin_git_test::RepositoryTest;

// A record may be an object with its keys in any order, or an array read by position as name, oid,
// size, checkout. Unknown keys such as "downloaded" are ignored, and space after the document is
// allowed.
TEST(ParseLfsList, ReadsRecordsByTheJsonRules) {
  auto listed = parse_lfs_list(
      R"({"files":[{"oid":"ab","size":3,"checkout":true,"name":"a.bin","downloaded":true},["b.bin","cd",0,false]]} )");
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, (std::vector<LfsFile>{{"a.bin", "ab", 3, true}, {"b.bin", "cd", 0, false}}));
  // A null or absent "files" means that there are no files, not that the output is malformed.
  for (const char* none : {R"({"files":null})", "{}", R"({"other":1})"}) {
    auto empty = parse_lfs_list(none);
    ASSERT_TRUE(empty) << none;
    EXPECT_TRUE(empty->empty());
  }
  // Refused in turn: a missing "checkout", a repeated key in a record, a negative size, text after
  // the document, a repeated "files", an array at the top level, and text that is not JSON. They
  // share one kind and operation, so callers need a single check.
  for (const char* bad : {R"({"files":[{"name":"a","oid":"b","size":1}]})",
                          R"({"files":[{"name":"a","name":"x","oid":"b","size":1,"checkout":true}]})",
                          R"({"files":[{"name":"a","oid":"b","size":-1,"checkout":true}]})",
                          R"({"files":[]} x)", R"({"files":[],"files":[]})", "[]", "not json"}) {
    auto refused = parse_lfs_list(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind(), Kind::InvalidOutput);
    EXPECT_EQ(refused.error().operation(), "LFS file list");
  }
}

class Lfs : public RepositoryTest {};

TEST_F(Lfs, StatusEnableTrackAndList) {
  repo_.commit("base");
  Repository repository = open();
  auto fresh = repository.lfs_status(Cancellation{});
  ASSERT_TRUE(fresh) << fresh.error().message();
  EXPECT_TRUE(fresh->version.starts_with("git-lfs/"));
  EXPECT_FALSE(fresh->filter_configured);
  EXPECT_TRUE(fresh->files.empty());
  auto no_remotes = repository.pull_lfs(std::nullopt, Cancellation{});
  ASSERT_FALSE(no_remotes);
  EXPECT_EQ(no_remotes.error().kind(), Kind::NoRemote);

  ASSERT_TRUE(repository.enable_lfs(Cancellation{}));
  ASSERT_TRUE(repository.set_lfs_tracking(" *.bin", true, Cancellation{}));
  EXPECT_NE(tovrin_test::read_file(repo_.path() / ".gitattributes").find("*.bin filter=lfs"), std::string::npos);
  // .gitattributes holds one rule per line, so a pattern with a line break in it could not be
  // written as one rule and is refused.
  auto line_break = repository.set_lfs_tracking("*.bin\n", true, Cancellation{});
  ASSERT_FALSE(line_break);
  EXPECT_EQ(line_break.error().kind(), Kind::InvalidLfsPattern);
  ASSERT_TRUE(repository.set_lfs_tracking(" *.bin", false, Cancellation{}));
  // The pattern has to be tracked again before the commit, or data.bin would be stored as an
  // ordinary file and the list below would be empty.
  ASSERT_TRUE(repository.set_lfs_tracking("*.bin", true, Cancellation{}));
  repo_.commit("data", {{"data.bin", "binary content\n"}});

  auto status = repository.lfs_status(Cancellation{});
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(status->filter_configured);
  ASSERT_EQ(status->files.size(), 1u);
  EXPECT_EQ(status->files[0].name, "data.bin");
  // "binary content" has 14 characters and the line feed makes 15: the size is that of the real
  // content, not of the pointer stored in git.
  EXPECT_EQ(status->files[0].size, 15u);
  EXPECT_TRUE(status->files[0].checkout);
}

TEST_F(Lfs, WithoutTheExtensionEverythingIsUnavailable) {
  tovrin_test::TempFolder tools;
  // The script runs the real git with a PATH that leads nowhere, so git itself works but does not
  // find git-lfs there. The folder object must outlive the repository, which starts git through
  // this script.
  const std::filesystem::path wrapper =
      tovrin_git_test::write_script(tools.path(), "git", "PATH=/nonexistent exec " + tovrin_git_test::real_git() + " \"$@\"\n");
  auto repository = Repository::open(tovrin_git::process::Git(wrapper), repo_.path(), Cancellation{});
  ASSERT_TRUE(repository);
  auto status = repository->lfs_status(Cancellation{});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().kind(), Kind::LfsUnavailable);
  auto enabled = repository->enable_lfs(Cancellation{});
  ASSERT_FALSE(enabled);
  EXPECT_EQ(enabled.error().kind(), Kind::LfsUnavailable);
}

TEST_F(Lfs, PullDownloadsAfterARecoveryPoint) {
  // A source with one LFS file, pushed to a bare repository; the clone gets only its pointer.
  Repository source = open();
  ASSERT_TRUE(source.enable_lfs(Cancellation{}));
  ASSERT_TRUE(source.set_lfs_tracking("*.bin", true, Cancellation{}));
  repo_.commit("data", {{"data.bin", "large content\n"}});
  tovrin_test::TempFolder remote;
  tovrin_git_test::git(remote.path(), {"init", "-q", "--bare", "-b", "main", "remote.git"});
  repo_.git({"remote", "add", "origin", (remote.path() / "remote.git").native()});
  repo_.git({"push", "-q", "origin", "main"});
  tovrin_git_test::git(remote.path(), {"clone", "-q", (remote.path() / "remote.git").native(), "clone"});
  auto clone = Repository::open(tovrin_git::process::Git(), remote.path() / "clone", Cancellation{});
  ASSERT_TRUE(clone);
  // The clone has not enabled LFS, so the checked-out file is the pointer text, which mentions
  // git-lfs.
  EXPECT_NE(tovrin_test::read_file(remote.path() / "clone" / "data.bin").find("git-lfs"), std::string::npos);

  auto unknown = clone->pull_lfs(std::string("nowhere"), Cancellation{});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), Kind::NoRemote);
  // An unknown remote is refused before anything is written: the app's folder inside .git does not
  // exist yet.
  EXPECT_FALSE(std::filesystem::exists(remote.path() / "clone" / ".git" / "tovrin"));

  // The presence of this file is what marks a merge in progress, so its content does not matter
  // here. It is removed again, since the pull below would be refused too.
  tovrin_test::write_file(remote.path() / "clone" / ".git" / "MERGE_HEAD", "x\n");
  auto merging = clone->pull_lfs(std::nullopt, Cancellation{});
  ASSERT_FALSE(merging);
  EXPECT_EQ(merging.error().kind(), Kind::OperationInProgress);
  std::filesystem::remove(remote.path() / "clone" / ".git" / "MERGE_HEAD");

  // The filter set up in the source repository does not travel with a clone, so the clone has to
  // enable it for itself.
  ASSERT_TRUE(clone->enable_lfs(Cancellation{}));
  auto pulled = clone->pull_lfs(std::string(""), Cancellation{});
  ASSERT_TRUE(pulled) << pulled.error().message();
  EXPECT_EQ(tovrin_test::read_file(remote.path() / "clone" / "data.bin"), "large content\n");
  // The pull replaces files in the working tree, so a recovery reference must exist afterwards.
  EXPECT_NE(tovrin_git_test::git(remote.path() / "clone", {"for-each-ref", "refs/tovrin/recovery/"}), "");
}

}  // namespace
