/*
 * Checks reading process information, one pid at a time and as a full list, against live child
 * processes. Each child first runs an optional arrangement that sets its group, session or command
 * name, then waits until the test ends it. Expected values come from system calls such as getsid
 * or from the child's pid. Later tests follow a child through exit, as a zombie and after reaping,
 * and check that a remembered entry stops matching.
 */
#include "tovrin-base/process_table.h"

#include "tovrin-test/waiting_child.h"

#include <gtest/gtest.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace tovrin_base {
namespace {

enum class Placement { Inherit, OwnGroup, OwnSession };

// What a child does before it waits: its placement, and optionally its command name.
std::function<bool()> arrange(Placement placement, const char* name = nullptr) {
  // The name is captured as a pointer, so the text must outlive the returned function; the callers
  // here pass string literals. Returning false reports that a step failed.
  return [placement, name] {
    // With both arguments 0 the caller becomes leader of a new group whose id is its own pid.
    if (placement == Placement::OwnGroup && ::setpgid(0, 0) != 0) return false;
    // A new session also brings a new group, both numbered by the caller's pid. The call fails for
    // a process that already leads a group, so it is not combined with setpgid.
    if (placement == Placement::OwnSession && ::setsid() < 0) return false;
#ifdef __linux__
    // Linux keeps at most 15 bytes of a command name; the names used below are shorter and arrive
    // whole.
    if (name != nullptr && ::prctl(PR_SET_NAME, name, 0, 0, 0) != 0) return false;
#else
    (void)name;
#endif
    return true;
  };
}

TEST(ProcessTable, ReadsThisProcess) {
  const std::optional<ProcessInfo> self = read_process(::getpid());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, ::getpid());
  // The system calls answer for the same process, so they serve as an independent source for the
  // fields.
  EXPECT_EQ(self->parent_pid, ::getppid());
  EXPECT_EQ(self->process_group, ::getpgrp());
  EXPECT_EQ(self->session_id, ::getsid(0));
  EXPECT_GT(self->start_ticks, 0u);
}

TEST(ProcessTable, ChildrenReportTheirGroupAndSession) {
  const struct {
    const char* name;
    Placement placement;
    // States whether the group id should be the child's own pid or the one inherited from this
    // process; own_session does the same for the session.
    bool own_group;
    bool own_session;
  } cases[] = {
      {"inherits", Placement::Inherit, false, false},
      {"own group", Placement::OwnGroup, true, false},
      {"own session", Placement::OwnSession, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_test::WaitingChild child(arrange(c.placement));
    const std::optional<ProcessInfo> info = read_process(child.pid());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->parent_pid, ::getpid());
    EXPECT_EQ(info->process_group, c.own_group ? child.pid() : ::getpgrp());
    EXPECT_EQ(info->session_id, c.own_session ? child.pid() : ::getsid(0));
    // Asks the kernel about the child directly, in addition to the value derived from the table.
    EXPECT_EQ(info->session_id, ::getsid(child.pid()));
  }
}

TEST(ProcessTable, CommandNamesWithSpacesAndParenthesesDoNotShiftFields) {
  // Linux shows the command name in parentheses, unescaped, ahead of the numeric fields in a
  // process's stat line. A name such as ") 1 2 3" therefore looks like the end of the name
  // followed by fields, and stopping at the first closing parenthesis would misread the parent and
  // group. On other systems the name is ignored and just the placement is checked.
  for (const char* name : {"a b", "x) (y z", "))((", ") 1 2 3"}) {
    SCOPED_TRACE(name);
    // The own session makes group and session equal the child's pid, values that a shifted field
    // would be unlikely to match.
    tovrin_test::WaitingChild child(arrange(Placement::OwnSession, name));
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
  tovrin_test::WaitingChild first(arrange(Placement::OwnGroup));
  tovrin_test::WaitingChild second(arrange(Placement::OwnSession));
  // The list is taken while both children are alive, as they last until the end of the test.
  const std::vector<ProcessInfo> processes = list_processes();
  for (const tovrin_test::WaitingChild* child : {&first, &second}) {
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const ProcessInfo& p) { return p.pid == child->pid(); });
    ASSERT_NE(found, processes.end());
    // Compares the whole entry, so the list and the single read must agree on all that equality
    // covers.
    EXPECT_EQ(*found, read_process(child->pid()));
  }
  EXPECT_NE(std::find_if(processes.begin(), processes.end(), [](const ProcessInfo& p) { return p.pid == ::getpid(); }),
            processes.end());
}

TEST(ProcessTable, EndedProcessIsGone) {
  tovrin_test::WaitingChild child;
  // Kept aside so the lookups after release use the number the child had while it ran.
  const std::int32_t pid = child.pid();
  ASSERT_TRUE(read_process(pid));
  child.release();
  EXPECT_FALSE(read_process(pid));
  const std::vector<ProcessInfo> processes = list_processes();
  EXPECT_EQ(std::find_if(processes.begin(), processes.end(), [&](const ProcessInfo& p) { return p.pid == pid; }),
            processes.end());
}

TEST(ProcessTable, ZombieIsListedAsEndedAndNoLongerTheSameProcess) {
  tovrin_test::WaitingChild child(arrange(Placement::OwnSession));
  const std::optional<ProcessInfo> remembered = read_process(child.pid());
  ASSERT_TRUE(remembered);
  EXPECT_FALSE(remembered->zombie);
  EXPECT_TRUE(is_same_process(*remembered));

  // The child ends here but is not waited for, so the kernel keeps its entry.
  child.exit_unreaped();
  const std::optional<ProcessInfo> zombie = read_process(child.pid());
  ASSERT_TRUE(zombie);                            // not reaped: its pid and session stay taken
  EXPECT_TRUE(zombie->zombie);
  EXPECT_EQ(zombie->start_ticks, remembered->start_ticks);
  EXPECT_EQ(zombie->session_id, child.pid());
  // Pid and start time still match, so the zombie state alone must make the answer false.
  EXPECT_FALSE(is_same_process(*remembered));
  const std::vector<ProcessInfo> processes = list_processes();
  const auto found =
      std::find_if(processes.begin(), processes.end(), [&](const ProcessInfo& p) { return p.pid == child.pid(); });
  ASSERT_NE(found, processes.end());
  EXPECT_TRUE(found->zombie);
}

TEST(ProcessTable, NonsensePidsAreNoProcess) {
  // Zero and negative numbers have special meanings in some process calls but name no single
  // process here; the last value is the 32-bit maximum, above any pid Linux assigns.
  for (const std::int32_t pid : {0, -1, -12345, 2147483647}) {
    SCOPED_TRACE(pid);
    EXPECT_FALSE(read_process(pid));
  }
}

TEST(ProcessTable, StartTimeTellsAReusedPidApart) {
  tovrin_test::WaitingChild child(arrange(Placement::OwnSession));
  const std::optional<ProcessInfo> remembered = read_process(child.pid());
  ASSERT_TRUE(remembered);
  EXPECT_TRUE(is_same_process(*remembered));

  // What a reused pid looks like: the pid is alive, but it started at another time.
  ProcessInfo reused = *remembered;
  // One tick is the smallest possible difference, and the pid is left unchanged, so start time has
  // to decide.
  reused.start_ticks += 1;
  EXPECT_FALSE(is_same_process(reused));

  // A child started later never carries an earlier start time than one started before it.
  const std::optional<ProcessInfo> self = read_process(::getpid());
  ASSERT_TRUE(self);
  // Equality is allowed because both processes may start within the same tick.
  EXPECT_GE(remembered->start_ticks, self->start_ticks);

  // Once the child is gone, the remembered entry has no live process to match.
  child.release();
  EXPECT_FALSE(is_same_process(*remembered));
}

}  // namespace
}  // namespace tovrin_base
