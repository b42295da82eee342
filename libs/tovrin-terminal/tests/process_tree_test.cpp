#include "tovrin-terminal/process_tree.h"

#include "support/child_fixture.h"
#include "tovrin-base/process_table.h"
#include "tovrin-test/waiting_child.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>

namespace tovrin_terminal::process_tree {
namespace {

using namespace std::chrono_literals;

// Starts `/bin/sh -c script` as the leader of a new session, its output into a pipe.
struct Leader {
  explicit Leader(const std::string& script) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid = ::fork();
    if (pid == 0) {
      ::setsid();
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
      ::execle("/bin/sh", "sh", "-c", script.c_str(), nullptr, envp);
      ::_exit(127);
    }
    ::close(out[1]);
    output = out[0];
  }
  ~Leader() {
    ::kill(-pid, SIGKILL);   // the leader's group: whatever of it a test left running
    ::kill(pid, SIGKILL);
    test::reap(pid, 2s);
    ::close(output);
  }
  // The next line the script prints.
  std::string line() {
    std::string text;
    char c;
    while (::read(output, &c, 1) == 1 && c != '\n') text.push_back(c);
    return text;
  }

  pid_t pid = -1;
  int output = -1;
};

bool has_member(const std::vector<Member>& members, pid_t pid) {
  return std::any_of(members.begin(), members.end(), [pid](const Member& member) { return member.pid == pid; });
}

TEST(ProcessTree, StartsWithTheRootsOwnSession) {
  Leader leader("echo up; exec sleep 300");
  ASSERT_EQ(leader.line(), "up");
  Tree tree(leader.pid);
  EXPECT_EQ(tree.root(), leader.pid);
  ASSERT_TRUE(tree.root_start());
  EXPECT_EQ(tree.root_start(), start_time(leader.pid));
  EXPECT_EQ(tree.sessions(), (std::vector<Session>{Session{.start = tree.root_start(), .sid = leader.pid}}));
  EXPECT_TRUE(tree.members().empty()) << "the root is never its own member";
  EXPECT_FALSE(start_time(-5));
}

TEST(ProcessTree, ListsChildrenAndEveryProcess) {
  Leader leader("echo up; exec sleep 300");
  ASSERT_EQ(leader.line(), "up");
  const auto mine = children(::getpid());
  EXPECT_NE(std::find(mine.begin(), mine.end(), leader.pid), mine.end());
  const auto all = processes();
  EXPECT_NE(std::find(all.begin(), all.end(), ::getpid()), all.end());
}

TEST(ProcessTree, FindsDescendantsInOtherSessionsAndNeverTheAppsOwn) {
  // sh -> sleep in the root's session, and sh -> sh in a session of its own -> sleep.
  Leader leader("sleep 300 & echo \"near=$!\"; setsid sh -c 'echo \"far=$$\"; sleep 301' & wait");
  const std::string near = leader.line(), far = leader.line();
  ASSERT_TRUE(near.starts_with("near=") && far.starts_with("far=")) << near << far;
  const pid_t near_pid = std::stoi(near.substr(5)), far_pid = std::stoi(far.substr(4));
  Tree tree(leader.pid);
  const auto members = tree.members();
  EXPECT_TRUE(has_member(members, near_pid));
  EXPECT_TRUE(has_member(members, far_pid));
  EXPECT_FALSE(has_member(members, ::getpid()));
  const auto& sessions = tree.sessions();
  EXPECT_TRUE(std::any_of(sessions.begin(), sessions.end(), [&](const Session& s) { return s.sid == far_pid; }));
  EXPECT_FALSE(std::any_of(sessions.begin(), sessions.end(),
                           [](const Session& s) { return s.sid == ::getsid(0) || s.sid == 1; }));
  tree.end();
  EXPECT_FALSE(test::is_running(near_pid));
  EXPECT_FALSE(test::is_running(far_pid));
}

TEST(ProcessTree, EndKillsADescendantThatLeftTheTreeAfterItWasLearnt) {
  if (!test::become_subreaper()) GTEST_SKIP() << "needs a reaper for orphaned descendants";
  // The root starts a session leader and dies; its child is re-parented and now only its
  // session ties it to the tree.
  Leader leader("setsid sh -c 'echo \"daemon=$$\"; exec sleep 300' & wait");
  const std::string daemon = leader.line();
  ASSERT_TRUE(daemon.starts_with("daemon=")) << daemon;
  const pid_t daemon_pid = std::stoi(daemon.substr(7));
  Tree tree(leader.pid);
  tree.observe();   // meets it as the root's child and learns its session
  ::kill(leader.pid, SIGKILL);
  ASSERT_TRUE(test::reap(leader.pid, 2s));
  ASSERT_TRUE(test::is_running(daemon_pid));
  tree.end();
  EXPECT_TRUE(test::was_killed(daemon_pid, test::Reaper::ThisProcess));
}

TEST(ProcessTree, AZombieIsNoMember) {
  // A root whose child has exited and that never reaps it, as an orphan stays under a reaper
  // that does not reap.
  tovrin_test::WaitingChild root([] {
    if (::setsid() < 0) return false;
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    return child > 0;
  });
  const auto below = children(root.pid());
  ASSERT_EQ(below.size(), 1u);
  const pid_t zombie = below.front();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::optional<tovrin_base::ProcessInfo> info;
  while ((info = tovrin_base::read_process(zombie)) && !info->zombie && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(info && info->zombie);

  Tree tree(root.pid());
  EXPECT_FALSE(start_time(zombie));
  EXPECT_FALSE(has_member(tree.members(), zombie));
  EXPECT_TRUE(tree.members().empty());
}

TEST(ProcessTree, ObserveForgetsSessionsWithNoProcessLeft) {
  Leader leader("setsid sh -c 'echo \"brief=$$\"; exec sleep 300' & wait; sleep 300");
  const std::string brief = leader.line();
  ASSERT_TRUE(brief.starts_with("brief=")) << brief;
  const pid_t brief_pid = std::stoi(brief.substr(6));
  Tree tree(leader.pid);
  tree.observe();
  ASSERT_EQ(tree.sessions().size(), 2u);
  ::kill(brief_pid, SIGKILL);   // the root reaps it
  // The next full scan (at most once a second) drops the dead session; wait for it to come.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (tree.sessions().size() != 1 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);   // the pace of a real owner's polling
    tree.observe();
  }
  EXPECT_EQ(tree.sessions().size(), 1u);
}

}  // namespace
}  // namespace tovrin_terminal::process_tree
