#include "tovrin-git/remotes.h"

#include "support/remote_fixture.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>


#include <cstdlib>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::process::Git;
using tovrin_git::remotes::PushTarget;
using tovrin_git::remotes::Remote;
using Kind = Error::Kind;
using tovrin_git_test::line;
using tovrin_git_test::RemoteTest;
using tovrin_git_test::RepositoryTest;

const std::string commit_id = "0123456789abcdef0123456789abcdef01234567";

struct LinkCase {
  std::string url;
  std::optional<std::string> link;
};

TEST(CommitLink, FromOneUrl) {
  const LinkCase cases[] = {
      {"git@github.com:owner/repo.git", "https://github.com/owner/repo/commit/" + commit_id},
      {"https://github.com/owner/repo/", "https://github.com/owner/repo/commit/" + commit_id},
      {"https://user:secret@GitHub.com:8443/owner/repo.git", "https://github.com/owner/repo/commit/" + commit_id},
      {"ssh://git@github.com/owner/repo", "https://github.com/owner/repo/commit/" + commit_id},
      {"https://github.com/owner/group/repo", std::nullopt},
      {"https://gitlab.com/group/sub/project.git", "https://gitlab.com/group/sub/project/-/commit/" + commit_id},
      {"git@gitlab.com:group/project", "https://gitlab.com/group/project/-/commit/" + commit_id},
      {"https://example.com/owner/repo", std::nullopt},
      {"file:///github.com/owner/repo", std::nullopt},
      {"/local/path", std::nullopt},
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(tovrin_git::remotes::commit_link_for_url(c.url, tovrin_git_test::object_id(commit_id)), c.link) << c.url;
  }
}

TEST(DisplayUrl, LeavesOutUserAndPassword) {
  EXPECT_EQ(tovrin_git::remotes::display_url("https://user:token@example.com/a.git"), "https://example.com/a.git");
  EXPECT_EQ(tovrin_git::remotes::display_url("ssh://git@example.com:22/a"), "ssh://example.com:22/a");
  EXPECT_EQ(tovrin_git::remotes::display_url("git@example.com:a/b.git"), "example.com:a/b.git");
  EXPECT_EQ(tovrin_git::remotes::display_url("https://example.com/a@b"), "https://example.com/a@b");
  EXPECT_EQ(tovrin_git::remotes::display_url("/srv/repo@2:x"), "/srv/repo@2:x");
}

TEST_F(RepositoryTest, RemotesAddListRemoveAndLink) {
  Repository repository = open();
  auto none = repository.remotes(Cancellation{});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto no_link = repository.commit_link(tovrin_git_test::object_id(commit_id), Cancellation{});
  ASSERT_FALSE(no_link);
  EXPECT_EQ(no_link.error().kind(), Kind::NoCommitLink);

  ASSERT_TRUE(repository.add_remote("mirror", "https://gitlab.com/g/p.git", Cancellation{}));
  ASSERT_TRUE(repository.add_remote("origin", " https://user:secret@github.com/o/r.git ", Cancellation{}));
  repo_.git({"remote", "set-url", "--add", "mirror", "https://example.com/second.git"});
  auto listed = repository.remotes(Cancellation{});
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0], (Remote{"mirror", {"https://gitlab.com/g/p.git", "https://example.com/second.git"},
                                  {"https://gitlab.com/g/p.git", "https://example.com/second.git"}}));
  EXPECT_EQ((*listed)[1].fetch_urls, std::vector<std::string>{" https://github.com/o/r.git "});
  // The stored remote keeps what was typed, spaces and password included.
  EXPECT_EQ(repo_.git({"remote", "get-url", "origin"}), " https://user:secret@github.com/o/r.git \n");

  auto link = repository.commit_link(tovrin_git_test::object_id(commit_id), Cancellation{});
  ASSERT_TRUE(link) << link.error().message();
  EXPECT_EQ(*link, "https://github.com/o/r/commit/" + commit_id);   // origin first

  auto bad_url = repository.add_remote("x", "https://example.com/a\n", Cancellation{});
  ASSERT_FALSE(bad_url);
  EXPECT_EQ(bad_url.error().kind(), Kind::InvalidRemoteUrl);
  auto bad_name = repository.add_remote("-x", "https://example.com/a", Cancellation{});
  ASSERT_FALSE(bad_name);
  EXPECT_EQ(bad_name.error().kind(), Kind::InvalidReference);
  auto unknown = repository.set_remote_url("nowhere", "https://example.com/a", Cancellation{});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), Kind::NoRemote);

  ASSERT_TRUE(repository.set_remote_url("origin", "https://example.com/new.git", Cancellation{}));
  EXPECT_EQ(repo_.git({"remote", "get-url", "origin"}), "https://example.com/new.git\n");
  ASSERT_TRUE(repository.remove_remote("mirror", Cancellation{}));
  EXPECT_EQ(repo_.git({"remote"}), "origin\n");
}

TEST_F(RemoteTest, CurrentBranchUpstreamAndSetUpstream) {
  Repository repository = open();
  auto branch = repository.current_branch(Cancellation{});
  ASSERT_TRUE(branch);
  EXPECT_EQ(branch->full, "refs/heads/main");
  EXPECT_EQ(branch->short_name, "main");
  auto tracked = repository.upstream("main", Cancellation{});
  ASSERT_TRUE(tracked);
  EXPECT_EQ(tracked->remote, "origin");
  EXPECT_EQ(tracked->merge, "refs/heads/main");

  repo_.git({"switch", "-q", "-c", "topic"});
  repo_.git({"config", "branch.topic.remote", "origin"});
  auto no_merge = repository.upstream("topic", Cancellation{});
  ASSERT_FALSE(no_merge);
  EXPECT_EQ(no_merge.error().kind(), Kind::MissingUpstream);

  auto never_fetched = repository.set_upstream("origin", "topic", Cancellation{});
  ASSERT_FALSE(never_fetched);
  EXPECT_EQ(never_fetched.error().kind(), Kind::MissingUpstream);
  ASSERT_TRUE(repository.set_upstream("origin", "main", Cancellation{}));
  EXPECT_EQ(line(repo_.git({"config", "branch.topic.merge"})), "refs/heads/main");

  repo_.git({"switch", "-q", "--detach"});
  auto detached = repository.current_branch(Cancellation{});
  ASSERT_FALSE(detached);
  EXPECT_EQ(detached.error().kind(), Kind::DetachedHead);
}

TEST_F(RemoteTest, FetchAndFastForwardPull) {
  Repository repository = open();
  const auto other = other_clone();
  tovrin_test::write_file(other / "f.txt", "two\n");
  tovrin_git_test::git(other, {"commit", "-q", "-am", "remote change"});
  tovrin_git_test::git(other, {"push", "-q"});
  const std::string remote_head = line(tovrin_git_test::git(other, {"rev-parse", "HEAD"}));

  ASSERT_TRUE(repository.fetch(std::string("origin"), Cancellation{}));
  EXPECT_EQ(line(repo_.git({"rev-parse", "origin/main"})), remote_head);
  ASSERT_TRUE(repository.pull(Cancellation{}));
  EXPECT_EQ(line(repo_.git({"rev-parse", "HEAD"})), remote_head);

  auto unknown = repository.fetch(std::string("nowhere"), Cancellation{});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind(), Kind::NoRemote);
  ASSERT_TRUE(repository.fetch_in_background(Cancellation{}));
}

TEST_F(RemoteTest, PullRefusesDivergedHistories) {
  Repository repository = open();
  const auto other = other_clone();
  tovrin_test::write_file(other / "g.txt", "remote\n");
  tovrin_git_test::git(other, {"add", "g.txt"});
  tovrin_git_test::git(other, {"commit", "-q", "-m", "remote"});
  tovrin_git_test::git(other, {"push", "-q"});
  const std::string local = repo_.commit("local", {{"h.txt", "local\n"}});
  repo_.git({"config", "pull.rebase", "true"});

  auto pulled = repository.pull(Cancellation{});
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().operation(), "pull");
  EXPECT_EQ(line(repo_.git({"rev-parse", "HEAD"})), local);
  EXPECT_FALSE(std::filesystem::exists(repo_.path() / "g.txt"));
}

TEST_F(RemoteTest, PushWithoutForce) {
  Repository repository = open();
  const std::string second = repo_.commit("second");
  ASSERT_TRUE(repository.push(std::nullopt, Cancellation{}));
  EXPECT_EQ(line(tovrin_git_test::git(bare(), {"rev-parse", "main"})), second);

  // A branch without upstream needs a target; with the flag it becomes the upstream.
  repo_.git({"switch", "-q", "-c", "topic"});
  auto no_upstream = repository.push(std::nullopt, Cancellation{});
  ASSERT_FALSE(no_upstream);
  EXPECT_EQ(no_upstream.error().kind(), Kind::MissingUpstream);
  ASSERT_TRUE(repository.push(PushTarget{"origin", true}, Cancellation{}));
  EXPECT_EQ(line(repo_.git({"config", "branch.topic.merge"})), "refs/heads/topic");

  // The remote moved on: a push that is not a fast-forward is refused.
  repo_.git({"switch", "-q", "main"});
  const auto other = other_clone();
  tovrin_git_test::git(other, {"commit", "-q", "--allow-empty", "-m", "remote"});
  tovrin_git_test::git(other, {"push", "-q"});
  const std::string remote_head = line(tovrin_git_test::git(bare(), {"rev-parse", "main"}));
  repo_.commit("diverged");
  auto rejected = repository.push(std::nullopt, Cancellation{});
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().operation(), "push");
  EXPECT_EQ(line(tovrin_git_test::git(bare(), {"rev-parse", "main"})), remote_head);
}

TEST_F(RepositoryTest, FetchOfAllWithoutRemotesStartsNoTransfer) {
  Repository repository = open();
  auto fetched = repository.fetch(std::nullopt, Cancellation{});
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().kind(), Kind::NoRemote);
}

// A git that logs its arguments and the SSH variables, then runs the real git; and an ssh that
// logs its arguments one a line and fails.
class SshKey : public RemoteTest {
 protected:
  SshKey() {
    log_ = tools_.path() / "log";
    const std::string log = "'" + log_.native() + "'";
    tovrin_git_test::write_script(tools_.path(), "git",
                                  "printf 'git' >> " + log + "\nprintf ' [%s]' \"$@\" >> " + log + "\necho >> " + log +
                                      "\nenv | grep -E '^(GIT_SSH_COMMAND|GIT_SSH_VARIANT|TOVRIN_SSH_IDENTITY)=' >> " +
                                      log + "\nexec " + tovrin_git_test::real_git() + " \"$@\"\n");
    tovrin_git_test::write_script(tools_.path(), "ssh",
                                  "for a in \"$@\"; do printf 'ssh-arg %s\\n' \"$a\"; done >> " + log + "\nexit 1\n");
    key_ = tools_.path() / "key with spaces $(x)";
    tovrin_test::write_file(key_, "not a real key\n");
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    ::setenv("PATH", (tools_.path().native() + ":" + saved_path_).c_str(), 1);
  }
  ~SshKey() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  Repository open_wrapped() const {
    auto opened = Repository::open(Git(tools_.path() / "git"), repo_.path(), Cancellation{});
    if (!opened) throw std::runtime_error(opened.error().message());
    return std::move(*opened);
  }
  std::string log() const { return std::filesystem::exists(log_) ? tovrin_test::read_file(log_) : ""; }

  tovrin_test::TempFolder tools_;
  std::filesystem::path log_;
  std::filesystem::path key_;
  std::string saved_path_;
};

TEST_F(SshKey, ReachesGitOnlyThroughTheEnvironment) {
  Repository repository = open_wrapped();
  ASSERT_TRUE(repository.fetch(std::string("origin"), Cancellation{}));
  EXPECT_EQ(log().find("GIT_SSH"), std::string::npos);
  EXPECT_EQ(log().find("TOVRIN_SSH_IDENTITY"), std::string::npos);

  ASSERT_TRUE(repository.set_ssh_identity(key_, Cancellation{}));
  auto read = repository.ssh_identity(Cancellation{});
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::optional<std::filesystem::path>(key_));
  std::filesystem::remove(log_);
  ASSERT_TRUE(repository.fetch(std::string("origin"), Cancellation{}));
  const std::string fetched = log();
  EXPECT_NE(fetched.find("git [--no-pager] [--literal-pathspecs] [fetch] [--] [origin]\n"), std::string::npos) << fetched;
  EXPECT_NE(fetched.find("GIT_SSH_COMMAND=ssh -o IdentitiesOnly=yes -i \"$TOVRIN_SSH_IDENTITY\"\n"), std::string::npos);
  EXPECT_NE(fetched.find("GIT_SSH_VARIANT=ssh\n"), std::string::npos);
  EXPECT_NE(fetched.find("TOVRIN_SSH_IDENTITY=" + key_.native() + "\n"), std::string::npos);
  // The path is in no command line.
  for (std::size_t start = 0; start < fetched.size();) {
    const std::size_t end = fetched.find('\n', start);
    const std::string entry = fetched.substr(start, end - start);
    if (entry.starts_with("git ") && !entry.starts_with("git [--no-pager] [--literal-pathspecs] [config]")) {
      EXPECT_EQ(entry.find("key with spaces"), std::string::npos) << entry;
    }
    start = end + 1;
  }
}

TEST_F(SshKey, APathWithSpacesIsOneArgumentAndBackgroundRunsInBatchMode) {
  Repository repository = open_wrapped();
  ASSERT_TRUE(repository.set_ssh_identity(key_, Cancellation{}));
  repo_.git({"remote", "set-url", "origin", "ssh://example.invalid/repo.git"});
  auto foreground = repository.fetch(std::string("origin"), Cancellation{});
  ASSERT_FALSE(foreground);
  EXPECT_NE(log().find("ssh-arg " + key_.native() + "\n"), std::string::npos) << log();
  EXPECT_EQ(log().find("ssh-arg BatchMode=yes"), std::string::npos);
  std::filesystem::remove(log_);
  auto background = repository.fetch_in_background(Cancellation{});
  ASSERT_FALSE(background);
  EXPECT_NE(log().find("ssh-arg BatchMode=yes\n"), std::string::npos) << log();
}

TEST_F(SshKey, SettingRulesAndClearing) {
  Repository repository = open();
  ASSERT_TRUE(repository.set_ssh_identity(std::nullopt, Cancellation{}));     // nothing set: still fine
  for (const std::filesystem::path& bad : {std::filesystem::path("relative/key"), tools_.path()}) {
    auto refused = repository.set_ssh_identity(bad, Cancellation{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), Kind::InvalidSshIdentity);
  }
  auto none = repository.ssh_identity(Cancellation{});
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  ASSERT_TRUE(repository.set_ssh_identity(key_, Cancellation{}));
  std::filesystem::remove(key_);                // still passed on: only the form is checked
  auto kept = repository.ssh_identity(Cancellation{});
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, std::optional<std::filesystem::path>(key_));
  ASSERT_TRUE(repository.set_ssh_identity(std::nullopt, Cancellation{}));
  EXPECT_FALSE(*repository.ssh_identity(Cancellation{}));
  repo_.git({"config", "tovrin.sshIdentity", "relative"});
  auto relative = repository.ssh_identity(Cancellation{});
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().kind(), Kind::InvalidSshIdentity);
}

class CloneAndInit : public testing::Test {
 protected:
  tovrin_test::TempFolder folder_;
};

TEST_F(CloneAndInit, InitNamesTheBranchMainWhateverTheConfigSays) {
  tovrin_git_test::git(folder_.path(), {"config", "--global", "init.defaultBranch", "trunk"});
  auto made = Git().init(folder_.path() / "new", Cancellation{});
  tovrin_git_test::git(folder_.path(), {"config", "--global", "init.defaultBranch", "main"});
  ASSERT_TRUE(made) << made.error().message();
  EXPECT_EQ(line(tovrin_git_test::git(folder_.path() / "new", {"symbolic-ref", "HEAD"})), "refs/heads/main");
  auto head = made->head(Cancellation{});
  ASSERT_TRUE(head);
  ASSERT_TRUE(head->unborn());
  EXPECT_EQ(head->unborn()->reference, "refs/heads/main");
  auto again = Git().init(folder_.path() / "new", Cancellation{});
  EXPECT_TRUE(again);

  auto empty = Git().init("", Cancellation{});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), Kind::Io);
  EXPECT_EQ(empty.error().message().find("cannot make an empty path absolute") != std::string::npos, true);
}

TEST_F(CloneAndInit, CloneIntoAFolderOfItsOwn) {
  tovrin_git_test::TempRepository source;
  source.commit("base", {{"f.txt", "one\n"}});
  auto bad = Git().clone_into(source.path().native() + "\n", folder_.path() / "bad", Cancellation{});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), Kind::InvalidRemoteUrl);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "bad"));

  auto missing_parent = Git().clone_into(source.path().native(), folder_.path() / "no" / "clone", Cancellation{});
  ASSERT_FALSE(missing_parent);
  EXPECT_EQ(missing_parent.error().kind(), Kind::InvalidDirectory);

  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  auto cloned = Git().clone_into(source.path().native(), "copy", Cancellation{});
  std::filesystem::current_path(saved);
  ASSERT_TRUE(cloned) << cloned.error().message();
  EXPECT_TRUE(cloned->top_level().is_absolute());
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "copy" / "f.txt"));

  auto not_empty = Git().clone_into(source.path().native(), folder_.path() / "copy", Cancellation{});
  ASSERT_FALSE(not_empty);
  EXPECT_EQ(not_empty.error().operation(), "clone");
}

}  // namespace
