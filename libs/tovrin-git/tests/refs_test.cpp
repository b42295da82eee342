#include "support/remote_fixture.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::history::Reference;
using Kind = Error::Kind;
using tovrin_git_test::line;
using tovrin_git_test::RemoteTest;

class Refs : public RemoteTest {
 protected:
  Reference tag(const Repository& repository, const std::string& full) {
    auto snapshot = repository.reference_snapshot(Cancellation{});
    EXPECT_TRUE(snapshot);
    for (const Reference& reference : snapshot->references) {
      if (reference.name == full) return reference;
    }
    ADD_FAILURE() << "no reference " << full;
    return snapshot->references.front();
  }
};

TEST_F(Refs, BranchNamesAreCheckedBeforeGitRuns) {
  Repository repository = open();
  for (const char* bad : {"", "-x", "a..b", "a b"}) {
    auto refused = repository.create_branch(bad, std::nullopt, Cancellation{});
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind(), Kind::InvalidReference) << bad;
  }
  EXPECT_EQ(line(repo_.git({"branch", "--format=%(refname:short)"})), "main");
}

TEST_F(Refs, BranchCreateRenameSwitchAndDelete) {
  Repository repository = open();
  ASSERT_TRUE(repository.create_branch("feature", std::nullopt, Cancellation{}));
  EXPECT_EQ(line(repo_.git({"rev-parse", "feature"})), base_);
  ASSERT_TRUE(repository.rename_branch("feature", "topic", Cancellation{}));
  ASSERT_TRUE(repository.switch_branch("topic", Cancellation{}));
  EXPECT_EQ(line(repo_.git({"symbolic-ref", "HEAD"})), "refs/heads/topic");
  const std::string second = repo_.commit("second");
  ASSERT_TRUE(repository.switch_branch("main", Cancellation{}));

  // Not merged: git's refusal.
  auto unmerged = repository.delete_branch("topic", Cancellation{});
  ASSERT_FALSE(unmerged);
  EXPECT_EQ(unmerged.error().kind(), Kind::Command);
  EXPECT_EQ(unmerged.error().operation(), "branch delete");
  EXPECT_EQ(line(repo_.git({"rev-parse", "topic"})), second);

  ASSERT_TRUE(repository.detach_head(tovrin_git_test::object_id(second), Cancellation{}));
  EXPECT_EQ(line(repo_.git({"rev-parse", "HEAD"})), second);
  ASSERT_TRUE(repository.switch_branch("main", Cancellation{}));
  ASSERT_TRUE(repository.create_branch("merged", std::nullopt, Cancellation{}));
  ASSERT_TRUE(repository.delete_branch("merged", Cancellation{}));
}

TEST_F(Refs, SwitchNeverMakesABranchFromARemoteOne) {
  const auto other = other_clone();
  tovrin_git_test::git(other, {"switch", "-q", "-c", "only-remote"});
  tovrin_git_test::git(other, {"push", "-q", "origin", "only-remote"});
  repo_.git({"fetch", "-q", "origin"});
  Repository repository = open();
  auto switched = repository.switch_branch("only-remote", Cancellation{});
  ASSERT_FALSE(switched);
  EXPECT_EQ(switched.error().operation(), "switch");
}

TEST_F(Refs, TagCreateNeverOverwritesAndMoveAndDeleteNeedTheOldValue) {
  Repository repository = open();
  ASSERT_TRUE(repository.create_tag("v1", std::nullopt, Cancellation{}));
  const std::string second = repo_.commit("second");
  auto exists = repository.create_tag("v1", std::string("HEAD"), Cancellation{});
  ASSERT_FALSE(exists);
  EXPECT_EQ(exists.error().operation(), "tag create");
  EXPECT_EQ(line(repo_.git({"rev-parse", "v1"})), base_);

  Reference listed = tag(repository, "refs/tags/v1");
  ASSERT_TRUE(repository.move_tag(listed, std::string("main"), Cancellation{}));
  EXPECT_EQ(line(repo_.git({"rev-parse", "v1"})), second);

  // Moved by another program since the listing: both refuse and the tag stays.
  Reference moved = tag(repository, "refs/tags/v1");
  repo_.git({"tag", "-f", "v1", base_});
  auto stale_move = repository.move_tag(moved, std::nullopt, Cancellation{});
  ASSERT_FALSE(stale_move);
  EXPECT_EQ(stale_move.error().operation(), "tag move");
  Reference now = tag(repository, "refs/tags/v1");
  repo_.git({"tag", "-f", "v1", second});
  auto stale_delete = repository.delete_tag(now, Cancellation{});
  ASSERT_FALSE(stale_delete);
  EXPECT_EQ(stale_delete.error().operation(), "tag delete");
  EXPECT_EQ(line(repo_.git({"rev-parse", "v1"})), second);
  ASSERT_TRUE(repository.delete_tag(tag(repository, "refs/tags/v1"), Cancellation{}));
  EXPECT_EQ(repo_.git({"tag"}), "");

  auto not_commit = repository.create_tag("v2", std::string("HEAD^{tree}"), Cancellation{});
  ASSERT_FALSE(not_commit);
  EXPECT_EQ(not_commit.error().operation(), "tag target");
}

TEST_F(Refs, AnnotatedTagsDoNotMoveAndBranchesAreNoTags) {
  repo_.git({"tag", "-a", "-m", "note", "v1"});
  Repository repository = open();
  auto moved = repository.move_tag(tag(repository, "refs/tags/v1"), std::nullopt, Cancellation{});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), Kind::AnnotatedTagMove);
  auto not_tag = repository.delete_tag(tag(repository, "refs/heads/main"), Cancellation{});
  ASSERT_FALSE(not_tag);
  EXPECT_EQ(not_tag.error().kind(), Kind::InvalidReference);
  EXPECT_EQ(line(repo_.git({"rev-parse", "main"})), base_);
}

TEST_F(Refs, PushTagSendsTheListedTagOnly) {
  Repository repository = open();
  ASSERT_TRUE(repository.create_tag("v1", std::nullopt, Cancellation{}));
  Reference listed = tag(repository, "refs/tags/v1");
  auto no_remote = repository.push_tag(listed, "nowhere", Cancellation{});
  ASSERT_FALSE(no_remote);
  EXPECT_EQ(no_remote.error().kind(), Kind::NoRemote);

  repo_.commit("second");
  repo_.git({"tag", "-f", "v1"});
  auto moved = repository.push_tag(listed, "origin", Cancellation{});
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind(), Kind::ChangedSincePreview);
  EXPECT_EQ(tovrin_git_test::git(bare(), {"tag"}), "");

  ASSERT_TRUE(repository.push_tag(tag(repository, "refs/tags/v1"), "origin", Cancellation{}));
  EXPECT_EQ(tovrin_git_test::git(bare(), {"tag"}), "v1\n");
}

}  // namespace
