#include "tovrin-terminal/process.h"

#include "support/child_fixture.h"
#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tovrin_terminal {
namespace {

using namespace std::chrono_literals;
using test::OutputCollector;

// Reads the decimal number that follows `label` in the output. The terminal echoes what is
// typed, so commands spell their labels split by quotes ("orph""an=") to be found only once.
std::optional<pid_t> number_after(OutputCollector& output, const std::string& label) {
  auto at = output.wait_for(label);
  if (!at) return std::nullopt;
  auto end = output.wait_for("\n", *at);
  if (!end) return std::nullopt;
  return static_cast<pid_t>(std::stol(output.text().substr(*at, *end - *at)));
}

// A started child with its output collected. The process comes last, so that it is ended before
// the collector waits for the end of output.
struct Running {
  explicit Running(Process::Spawned spawned)
      : output(std::move(spawned.output)), process(std::move(spawned.process)) {}
  OutputCollector output;
  Process process;
};

std::unique_ptr<Running> start(Result<Process::Spawned> spawned) {
  EXPECT_TRUE(spawned) << (spawned ? std::string() : spawned.error().message());
  if (!spawned) return nullptr;
  return std::make_unique<Running>(std::move(*spawned));
}

TEST(Process, RunsAShellThatReadsInputAndWritesOutput) {
  tovrin_test::TempFolder folder;
  auto running = start(Process::spawn(test::clean_shell(folder.path()), 24, 80));
  ASSERT_TRUE(running);
  auto& [output, process] = *running;
  ASSERT_TRUE(process.send("echo \"hello-$((40 + 2))\" \"$PWD\"\r"));
  EXPECT_TRUE(output.wait_for("hello-42 " + folder.path().string())) << output.text();
  // An input handle from another thread shares the same writer.
  const Input input = process.input();
  std::thread([input] { ASSERT_TRUE(input.send("echo from-$((1 + 1))-thread\r")); }).join();
  EXPECT_TRUE(output.wait_for("from-2-thread")) << output.text();
  ASSERT_TRUE(process.send("exit 3\r"));
  EXPECT_TRUE(output.wait_for_end());
  auto status = process.shutdown(3s);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(*status, (ExitStatus{.code = 3}));
  EXPECT_EQ(status->to_string(), "Exited with code 3");
}

TEST(Process, AnswersTheCursorPositionQueryOfAChild) {
  tovrin_test::TempFolder folder;
  CommandBuilder command = test::clean_shell(folder.path());
  // The child moves the cursor, asks where it is and prints the six bytes of the answer.
  command.arg("-c").arg("stty -icanon -echo min 6 time 0; printf '\\033[3;5H\\033[6n'; "
                        "dd bs=6 count=1 2>/dev/null | od -An -c");
  auto running = start(Process::spawn(command, 24, 80));
  ASSERT_TRUE(running);
  auto& [output, process] = *running;
  EXPECT_TRUE(output.wait_for("033   [   3   ;   5   R")) << output.text();
  EXPECT_TRUE(output.wait_for("\x1b[3;5H\x1b[6n")) << "the query itself is passed on";
  EXPECT_TRUE(output.wait_for_end());
  auto status = process.shutdown(3s);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_TRUE(status->success());
}

TEST(Process, ChildSeesTheSizeAndItsChanges) {
  tovrin_test::TempFolder folder;
  auto running = start(Process::spawn(test::clean_shell(folder.path()), 24, 80));
  ASSERT_TRUE(running);
  auto& [output, process] = *running;
  ASSERT_TRUE(process.send("stty size\r"));
  auto at = output.wait_for("24 80");
  EXPECT_TRUE(at) << output.text();
  ASSERT_TRUE(process.resize(30, 100));
  ASSERT_TRUE(process.send("stty size\r"));
  EXPECT_TRUE(output.wait_for("30 100", at.value_or(0))) << output.text();
  auto status = process.terminate();
  ASSERT_TRUE(status) << status.error().message();
}

TEST(Process, ShellFallsBackToBinShWithTermSet) {
  tovrin_test::TempFolder folder;
  ::unsetenv("SHELL");
  ::unsetenv("ENV");   // no rc file for an interactive sh
  ::setenv("PS1", "$ ", 1);
  auto running = start(Process::shell(folder.path(), 24, 80));
  ASSERT_TRUE(running);
  auto& [output, process] = *running;
  ASSERT_TRUE(process.send("echo \"[$0|$TERM|$PWD]\"\r"));
  EXPECT_TRUE(output.wait_for("[/bin/sh|xterm-256color|" + folder.path().string() + "]")) << output.text();
  auto status = process.terminate();
  ASSERT_TRUE(status) << status.error().message();
}

TEST(Process, ShutdownEndsTheWholeTreeWithinTheGracePeriod) {
  if (!test::become_subreaper()) GTEST_SKIP() << "needs a reaper for orphaned descendants";
  tovrin_test::TempFolder folder;
  auto running = start(Process::spawn(test::clean_shell(folder.path()), 24, 80));
  ASSERT_TRUE(running);
  auto& [output, process] = *running;
  // A double-forked sleep (its parent exits at once, so it is nobody's child) and a sleep in a
  // session of its own; both ignore the hang-up signal the shell gets.
  ASSERT_TRUE(process.send("(trap '' HUP; sleep 300 & echo \"orph\"\"an=$!\")\r"));
  ASSERT_TRUE(process.send("(trap '' HUP; exec setsid -w sh -c 'echo \"sess\"\"ion=$$\"; exec sleep 301') &\r"));
  const auto orphan = number_after(output, "orphan=");
  const auto own_session = number_after(output, "session=");
  ASSERT_TRUE(orphan && own_session) << output.text();
  ASSERT_TRUE(test::is_running(*orphan));
  ASSERT_TRUE(test::is_running(*own_session));
  process.observe();

  auto status = process.shutdown(3s);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(status->signal.value_or(""), "SIGHUP") << "the shell ends on its hang-up signal";
  // The orphan is this process's to reap; the other one's parent (setsid -w, killed in the same
  // round) may have reaped it first.
  EXPECT_TRUE(test::was_killed(*orphan, test::Reaper::ThisProcess));
  EXPECT_TRUE(test::was_killed(*own_session, test::Reaper::MaybeParent));
  EXPECT_TRUE(output.wait_for_end());
}

TEST(Process, ShutdownOfAChildThatIgnoresHangUpTerminatesItAfterTheTimeOut) {
  tovrin_test::TempFolder folder;
  CommandBuilder command = test::clean_shell(folder.path());
  command.arg("-c").arg("trap '' HUP; echo ready; while :; do sleep 1; done");
  auto running = start(Process::spawn(command, 24, 80));
  ASSERT_TRUE(running);
  auto& [output, process] = *running;
  ASSERT_TRUE(output.wait_for("ready"));
  const auto started = std::chrono::steady_clock::now();
  auto status = process.shutdown(300ms);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
  EXPECT_EQ(*status, (ExitStatus{.code = 1, .signal = "SIGKILL"}));
  EXPECT_EQ(status->to_string(), "Terminated by SIGKILL");
}

TEST(Process, TerminateKillsTheForegroundJob) {
  if (!test::become_subreaper()) GTEST_SKIP() << "needs a reaper for orphaned descendants";
  tovrin_test::TempFolder folder;
  auto running = start(Process::spawn(test::clean_shell(folder.path()), 24, 80));
  ASSERT_TRUE(running);
  auto& [output, process] = *running;
  ASSERT_TRUE(process.send("sh -c 'trap \"\" HUP; echo \"j\"\"ob=$$\"; exec sleep 300'\r"));
  const auto job = number_after(output, "job=");
  ASSERT_TRUE(job) << output.text();
  auto status = process.terminate();
  ASSERT_TRUE(status) << status.error().message();
  // The shell may have reaped its job before it was killed itself.
  EXPECT_TRUE(test::was_killed(*job, test::Reaper::MaybeParent));
  EXPECT_FALSE(process.process_id()) << "the child is reaped";
}

TEST(Process, SpawnReportsAProgramThatCannotStart) {
  tovrin_test::TempFolder folder;
  const struct {
    const char* program;
    int code;
  } cases[] = {
      {"/nonexistent/program", ENOENT},
      {"no-such-program-on-the-path", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    CommandBuilder command = test::clean_shell(folder.path());
    command.program = c.program;
    auto spawned = Process::spawn(command, 24, 80);
    ASSERT_FALSE(spawned);
    EXPECT_EQ(spawned.error().kind(), Error::Kind::Io);
    EXPECT_EQ(spawned.error().code(), c.code);
  }
  CommandBuilder missing_folder = test::clean_shell(folder.path() / "missing");
  auto spawned = Process::spawn(missing_folder, 24, 80);
  ASSERT_FALSE(spawned);
  EXPECT_EQ(spawned.error().code(), ENOENT);
}

TEST(ExitStatus, UsesTheLibrarysWording) {
  EXPECT_EQ((ExitStatus{}).to_string(), "Success");
  EXPECT_EQ((ExitStatus{.code = 2}).to_string(), "Exited with code 2");
  EXPECT_EQ((ExitStatus{.code = 1, .signal = "SIGTERM"}).to_string(), "Terminated by SIGTERM");
}

}  // namespace
}  // namespace tovrin_terminal
