#include "tovrin-base/process_table.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>

namespace tovrin_base {
namespace {

enum class Placement { Inherit, OwnGroup, OwnSession };

// A forked child that arranges itself as asked, says it is ready, and waits until released
// (its end of the release pipe closes) or killed. Reaped on destruction.
class Child {
 public:
  explicit Child(Placement placement, const char* name = nullptr) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      if (placement == Placement::OwnGroup && ::setpgid(0, 0) != 0) ::_exit(1);
      if (placement == Placement::OwnSession && ::setsid() < 0) ::_exit(1);
#ifdef __linux__
      if (name != nullptr) ::prctl(PR_SET_NAME, name, 0, 0, 0);
#else
      (void)name;
#endif
      const char byte = 'r';
      if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
      char ignored;
      while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte = 0;
    ssize_t count;
    while ((count = ::read(ready[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    if (count != 1) throw std::runtime_error("child did not start");
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { end(); }

  std::int32_t pid() const { return pid_; }

  // Releases the child and reaps it: afterwards its pid names no process of ours.
  void end() {
    if (pid_ <= 0) return;
    ::close(release_);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

TEST(ProcessTable, ReadsThisProcess) {
  const std::optional<ProcessInfo> self = read_process(::getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, ::getpid());
  EXPECT_EQ(self->parent_pid, ::getppid());
  EXPECT_EQ(self->process_group, ::getpgrp());
  EXPECT_EQ(self->session_id, ::getsid(0));
  EXPECT_GT(self->start_ticks, 0u);
}

TEST(ProcessTable, ChildrenReportTheirGroupAndSession) {
  const struct {
    const char* name;
    Placement placement;
    bool own_group;
    bool own_session;
  } cases[] = {
      {"inherits", Placement::Inherit, false, false},
      {"own group", Placement::OwnGroup, true, false},
      {"own session", Placement::OwnSession, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Child child(c.placement);
    const std::optional<ProcessInfo> info = read_process(child.pid());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->parent_pid, ::getpid());
    EXPECT_EQ(info->process_group, c.own_group ? child.pid() : ::getpgrp());
    EXPECT_EQ(info->session_id, c.own_session ? child.pid() : ::getsid(0));
    EXPECT_EQ(info->session_id, ::getsid(child.pid()));
  }
}

TEST(ProcessTable, CommandNamesWithSpacesAndParenthesesDoNotShiftFields) {
  for (const char* name : {"a b", "x) (y z", "))((", ") 1 2 3"}) {
    SCOPED_TRACE(name);
    Child child(Placement::OwnSession, name);
    const std::optional<ProcessInfo> info = read_process(child.pid());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pid, child.pid());
    EXPECT_EQ(info->parent_pid, ::getpid());
    EXPECT_EQ(info->process_group, child.pid());
    EXPECT_EQ(info->session_id, child.pid());
    EXPECT_EQ(info->start_ticks, read_process(child.pid())->start_ticks);
  }
}

TEST(ProcessTable, ListHoldsLiveChildrenAsReadOneByOne) {
  Child first(Placement::OwnGroup);
  Child second(Placement::OwnSession);
  const std::vector<ProcessInfo> processes = list_processes();
  for (const Child* child : {&first, &second}) {
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const ProcessInfo& p) { return p.pid == child->pid(); });
    ASSERT_NE(found, processes.end());
    EXPECT_EQ(*found, read_process(child->pid()));
  }
  EXPECT_NE(std::find_if(processes.begin(), processes.end(), [](const ProcessInfo& p) { return p.pid == ::getpid(); }),
            processes.end());
}

TEST(ProcessTable, EndedProcessIsGone) {
  Child child(Placement::Inherit);
  const std::int32_t pid = child.pid();
  ASSERT_TRUE(read_process(pid));
  child.end();
  EXPECT_FALSE(read_process(pid));
  const std::vector<ProcessInfo> processes = list_processes();
  EXPECT_EQ(std::find_if(processes.begin(), processes.end(), [&](const ProcessInfo& p) { return p.pid == pid; }),
            processes.end());
}

TEST(ProcessTable, NonsensePidsAreNoProcess) {
  for (const std::int32_t pid : {0, -1, -12345, 2147483647}) {
    SCOPED_TRACE(pid);
    EXPECT_FALSE(read_process(pid));
  }
}

TEST(ProcessTable, StartTimeTellsAReusedPidApart) {
  Child child(Placement::OwnSession);
  const std::optional<ProcessInfo> remembered = read_process(child.pid());
  ASSERT_TRUE(remembered);
  EXPECT_TRUE(is_same_process(*remembered));

  // What a reused pid looks like: the pid is alive, but it started at another time.
  ProcessInfo reused = *remembered;
  reused.start_ticks += 1;
  EXPECT_FALSE(is_same_process(reused));

  // A child started later never carries an earlier start time than one started before it.
  const std::optional<ProcessInfo> self = read_process(::getpid());
  ASSERT_TRUE(self);
  EXPECT_GE(remembered->start_ticks, self->start_ticks);

  child.end();
  EXPECT_FALSE(is_same_process(*remembered));
}

}  // namespace
}  // namespace tovrin_base
