/*
 * Checks how git processes are started, fed, read and ended. Most behaviour is observed through a
 * fake git that takes a subcommand such as record, stdin, fail or hang and leaves files in its
 * working folder, which the helpers then read; a few tests use the real git or plain sleep
 * processes. Results come in two layers: a run succeeds once git has ended, whatever its exit
 * status, and checked() turns a bad status into an error. Tests that change the process's own
 * environment, umask or current folder put them back, since these are shared by the whole test
 * program.
 */
#include "tovrin-git/process/git.h"

#include "support/temp_repository.h"
#include "tovrin-base/process_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::process::Environment;
using tovrin_git::process::Git;
using Kind = Error::Kind;

// The arguments are stored with a NUL after each one, so spaces, newlines and empty arguments
// survive. The bytes "a b\0\0-x\0" give "a b", "" and "-x"; anything after the last NUL is
// ignored.
std::vector<std::string> recorded_arguments(const std::filesystem::path& folder) {
  const std::string bytes = tovrin_test::read_file(folder / "arguments");
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
    words.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The recorded environment as name → value (the last entry of a name wins).
std::map<std::string, std::string> recorded_environment(const std::filesystem::path& folder) {
  std::istringstream lines(tovrin_test::read_file(folder / "environment"));
  std::map<std::string, std::string> variables;
  for (std::string line; std::getline(lines, line);) {
    // Splits at the first '=' only, so "A=b=c" gives the value "b=c". Lines without one are
    // skipped.
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) variables[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return variables;
}

// Waits for the fake git to write a file, which it does only once it is where the test needs it.
pid_t wait_for_pid_file(const std::filesystem::path& file) {
  // The deadline keeps a fake git that never gets there from hanging the test. On timeout the
  // result is -1, which callers can tell from a real process id.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > give_up) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The number is parsed as soon as the file exists, and std::stol throws on empty text. A writer
  // therefore has to make the file appear complete, for example by renaming it into place.
  return static_cast<pid_t>(std::stol(tovrin_test::read_file(file)));
}

// A killed grandchild is handed to the system's reaper, so it may linger as a zombie for a
// moment: ended either way.
bool has_ended(pid_t pid) {
  const auto info = tovrin_base::read_process(pid);
  return !info || info->zombie;
}

// googletest builds a new fixture for each test, so every test starts with an empty folder and
// can't find files recorded by another one.
class GitRunner : public testing::Test {
 protected:
  const std::filesystem::path& folder() const { return folder_.path(); }
  Git fake_ = Git(tovrin_git_test::fake_git());
  tovrin_test::TempFolder folder_;
};

TEST_F(GitRunner, RaisedFlagStartsNothing) {
  // The flag is up before any call. Each way of running must report Cancelled, and the missing
  // "arguments" file shows that the fake git was not started at all.
  Cancellation cancel;
  cancel.cancel();
  auto output = fake_.run(folder(), {"record"}, cancel);
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().kind(), Kind::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder() / "arguments"));
  auto stream = fake_.stream_stdout(folder(), {"record"}, cancel);
  ASSERT_FALSE(stream);
  EXPECT_EQ(stream.error().kind(), Kind::Cancelled);
  auto bounded = fake_.bounded_stdout(folder(), {"record"}, 10, "x", cancel);
  ASSERT_FALSE(bounded);
  EXPECT_EQ(bounded.error().kind(), Kind::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder() / "arguments"));
}

TEST_F(GitRunner, GivesGitTheFixedOptionsAndEnvironment) {
  ::setenv("GIT_DIR", "/app/own/git-dir", 1);
  ::setenv("GIT_WORK_TREE", "/app/own/work-tree", 1);
  // The variables come from two sides, the app's own environment set above and this list from the
  // caller. The list tries to override fixed settings, to point git at another repository, and to
  // name one variable twice.
  const Environment environment = {
      {"LC_ALL", "de_DE.UTF-8"}, {"GIT_TERMINAL_PROMPT", "1"}, {"GIT_DIFF_OPTS", "-u9"},
      {"GIT_INDEX_FILE", "/caller/index"}, {"GIT_DIR", "/caller/git-dir"}, {"TOVRIN_PROBE", "first"},
      {"TOVRIN_PROBE", "second"},
  };
  auto output = fake_.run_with_env(folder(), {"record", "a b", "--", "-x"}, environment, Cancellation{});
  ::unsetenv("GIT_DIR");
  ::unsetenv("GIT_WORK_TREE");
  ASSERT_TRUE(output) << output.error().message();
  // The two fixed options stand before the subcommand, as git requires for its global options. The
  // caller's words follow unchanged: "a b" stays one argument and "-x" stays behind "--".
  EXPECT_EQ(recorded_arguments(folder()),
            (std::vector<std::string>{"--no-pager", "--literal-pathspecs", "record", "a b", "--", "-x"}));
  const auto variables = recorded_environment(folder());
  EXPECT_EQ(variables.at("LC_ALL"), "C");
  EXPECT_EQ(variables.at("GIT_TERMINAL_PROMPT"), "0");
  EXPECT_EQ(variables.at("TOVRIN_PROBE"), "second");
  EXPECT_EQ(variables.at("HOME"), std::getenv("HOME"));   // the rest of the app's environment passes
  // These are dropped whether they come from the app or from the caller. GIT_DIR, for instance,
  // was set on both sides, and if it got through, git would work on that repository instead of the
  // one in the working folder.
  for (const char* name : {"GIT_DIFF_OPTS", "GIT_DIR", "GIT_COMMON_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE",
                           "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_PREFIX",
                           "GIT_NAMESPACE", "GIT_QUARANTINE_PATH", "GIT_SHALLOW_FILE", "GIT_IMPLICIT_WORK_TREE"}) {
    EXPECT_FALSE(variables.contains(name)) << name;
  }
}

TEST_F(GitRunner, StandardInputIsTheNullDeviceUnlessInputIsGiven) {
  // The null device reads as empty at once, so a git command that reads its input ends instead of
  // waiting on the app's terminal.
  ASSERT_TRUE(fake_.run(folder(), {"stdin"}, Cancellation{}));
  EXPECT_EQ(tovrin_test::read_file(folder() / "input"), "");
  // The input holds a NUL in the middle, so its length is given: 4 + 1 + 3 = 8 bytes.
  ASSERT_TRUE(fake_.run_with_input_and_env(folder(), {"stdin"}, std::string("line\0two", 8), {}, Cancellation{}));
  EXPECT_EQ(tovrin_test::read_file(folder() / "input"), std::string("line\0two", 8));
}

TEST_F(GitRunner, PermissionsLimitTheFilesGitCreates) {
  // Under the mask 022 a file created with mode 0666 would get 0644. The expected 0600 can thus
  // only come from the permissions passed to the run.
  const mode_t previous = ::umask(022);
  auto output = fake_.run_with_input_and_permissions(folder(), {"create"}, "", 0600, Cancellation{});
  ::umask(previous);
  ASSERT_TRUE(output) << output.error().message();
  EXPECT_EQ(std::filesystem::status(folder() / "created").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // umask() returns the mask it replaces, so setting the same value again is a way to read it.
  EXPECT_EQ(::umask(previous), previous);       // the app's own mask is untouched
}

TEST_F(GitRunner, RunAtIndexPassesTheIndexFile) {
  // GIT_INDEX_FILE is dropped when it comes in a caller's environment list, as checked above; this
  // call takes the index path as an argument of its own and does pass it on.
  auto output = fake_.run_at_index(folder(), "/some/index", {"stdin"}, std::string("in"), Cancellation{});
  ASSERT_TRUE(output) << output.error().message();
  EXPECT_EQ(recorded_environment(folder()).at("GIT_INDEX_FILE"), "/some/index");
  EXPECT_EQ(tovrin_test::read_file(folder() / "input"), "in");
}

TEST_F(GitRunner, NetworkRunsPassTheKeyOnlyThroughAVariable) {
  // Without a key none of the three variables is set, so git's own choice of ssh command stays in
  // force.
  ASSERT_TRUE(fake_.run_network(folder(), {"record"}, {}, std::nullopt, Git::BatchMode::Yes, Cancellation{}));
  auto variables = recorded_environment(folder());
  EXPECT_FALSE(variables.contains("GIT_SSH_COMMAND"));
  EXPECT_FALSE(variables.contains("GIT_SSH_VARIANT"));
  EXPECT_FALSE(variables.contains("TOVRIN_SSH_IDENTITY"));

  // A path with a space, a semicolon and a dollar sign. Git hands GIT_SSH_COMMAND to a shell, so a
  // path pasted into it would be split and run as commands. The command refers to a quoted
  // variable instead; the shell expands that once and doesn't interpret the result, so the path
  // stays one argument.
  const std::filesystem::path key = "/keys/my key; rm -rf $HOME";
  ASSERT_TRUE(fake_.run_network(folder(), {"record"}, {}, key, Git::BatchMode::Yes, Cancellation{}));
  variables = recorded_environment(folder());
  EXPECT_EQ(variables.at("GIT_SSH_COMMAND"), "ssh -o BatchMode=yes -o IdentitiesOnly=yes -i \"$TOVRIN_SSH_IDENTITY\"");
  EXPECT_EQ(variables.at("GIT_SSH_COMMAND").size(), 68u);
  EXPECT_EQ(variables.at("GIT_SSH_VARIANT"), "ssh");
  EXPECT_EQ(variables.at("TOVRIN_SSH_IDENTITY"), key.native());

  ASSERT_TRUE(fake_.run_network(folder(), {"record"}, {}, key, Git::BatchMode::No, Cancellation{}));
  // Without batch mode the command lacks "-o BatchMode=yes " with its trailing space, which is 17
  // characters: 68 - 17 = 51. ssh may then ask the user questions.
  EXPECT_EQ(recorded_environment(folder()).at("GIT_SSH_COMMAND").size(), 51u);
}

TEST_F(GitRunner, MissingProgramIsMissingGit) {
  // A name without a slash is looked up on the search path; the message repeats the name that was
  // tried.
  auto output = Git("tovrin-no-such-git").run(folder(), {"x"}, Cancellation{});
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().kind(), Kind::MissingGit);
  EXPECT_EQ(output.error().message(), "Git executable was not found: tovrin-no-such-git");

  // Copied into a string because the pointer from getenv() may no longer be valid once setenv()
  // has replaced the variable.
  const std::string path = std::getenv("PATH");
  ::setenv("PATH", folder().c_str(), 1);        // a search path without git
  auto default_output = Git::default_().run(folder(), {"version"}, Cancellation{});
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_FALSE(default_output);
  EXPECT_EQ(default_output.error().kind(), Kind::MissingGit);
  EXPECT_EQ(default_output.error().path(), "git");
}

TEST_F(GitRunner, WorkingFolderMustBeAFolder) {
  tovrin_test::write_file(folder() / "file", "x");
  // An existing file and a missing path give the same error. It names the working folder, so a bad
  // folder is not mistaken for a missing git program.
  for (const auto& bad : {folder() / "file", folder() / "missing"}) {
    SCOPED_TRACE(bad.string());
    auto output = fake_.run(bad, {"record"}, Cancellation{});
    ASSERT_FALSE(output);
    EXPECT_EQ(output.error().kind(), Kind::InvalidDirectory);
    EXPECT_EQ(output.error().path(), bad);
  }
}

TEST_F(GitRunner, RelativeProgramWithAFolderIsResolvedAgainstTheAppsFolder) {
  tovrin_test::TempFolder app;
  std::filesystem::create_directories(app.path() / "bin");
  // The program exists only under the app's folder, while the run takes place in folder(). If
  // "bin/git" were looked up after the change to the working folder, it would not be found.
  std::filesystem::copy_file(tovrin_git_test::fake_git(), app.path() / "bin" / "git");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(app.path());
  auto output = Git("bin/git").run(folder(), {"record"}, Cancellation{});
  // Put back before the assertions, because a failing ASSERT would leave the test with the current
  // folder still changed.
  std::filesystem::current_path(previous);
  ASSERT_TRUE(output) << output.error().message();
  EXPECT_TRUE(std::filesystem::exists(folder() / "arguments"));
}

TEST_F(GitRunner, CheckedTurnsFailuresIntoCommand) {
  // Exit status 1 still counts as a completed run, with its output available. Only checked() makes
  // an error of it, adding the operation's name, the exit code and the error text without its
  // trailing newlines.
  auto failed = fake_.run(folder(), {"fail", "1", "bad things\\n\\n"}, Cancellation{});
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->stdout_, "output\n");
  auto checked = std::move(*failed).checked("probe");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().kind(), Kind::Command);
  EXPECT_EQ(checked.error().operation(), "probe");
  EXPECT_EQ(checked.error().code(), 1);
  EXPECT_EQ(checked.error().text(), "bad things");

  // Octal 377 is the byte FF, which never occurs in valid UTF-8. It is replaced by U+FFFD, the
  // bytes EF BF BD, so the error text is always valid.
  auto invalid = fake_.run(folder(), {"fail", "2", "caf\\0377!"}, Cancellation{});
  ASSERT_TRUE(invalid);
  EXPECT_EQ(invalid->checked("probe").error().text(), "caf\xEF\xBF\xBD!");

  // A process ended by a signal has no exit code, so the code stays empty instead of being given a
  // made-up number. It wrote no error text either, which is why the message stops after the colon.
  auto killed = fake_.run(folder(), {"signal"}, Cancellation{});
  ASSERT_TRUE(killed);
  EXPECT_FALSE(killed->status.code);
  auto killed_checked = killed->checked("probe");
  ASSERT_FALSE(killed_checked);
  EXPECT_EQ(killed_checked.error().code(), std::nullopt);
  EXPECT_EQ(killed_checked.error().message(), "Git probe failed: ");
}

TEST_F(GitRunner, RealGitOutsideARepositoryIsNotARepository) {
  auto output = Git::default_().run(folder(), {"rev-parse", "--show-toplevel"}, Cancellation{});
  ASSERT_TRUE(output) << output.error().message();
  auto checked = std::move(*output).checked("rev-parse");
  ASSERT_FALSE(checked);
  // Git uses status 128 for many fatal errors, so the code alone doesn't tell this case;
  // is_not_repository() is checked as well.
  EXPECT_EQ(checked.error().code(), 128);
  EXPECT_TRUE(checked.error().is_not_repository()) << checked.error().message();
}

TEST_F(GitRunner, CancellationEndsGitAndItsProcessGroup) {
  Cancellation cancel;
  // run() blocks until git ends, so it needs a thread of its own while this one raises the flag.
  auto running = std::async(std::launch::async, [&] { return fake_.run(folder(), {"hang"}, cancel); });
  // Waiting for both process ids makes sure that git and its child are running before the flag
  // goes up. Otherwise the run might be cancelled before there is a group to end.
  const pid_t git = wait_for_pid_file(folder() / "pid");
  const pid_t grandchild = wait_for_pid_file(folder() / "grandchild");
  ASSERT_GT(git, 0);
  ASSERT_GT(grandchild, 0);
  cancel.cancel();
  auto output = running.get();
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().kind(), Kind::Cancelled);
  // Checked without any waiting: by the time run() returns, the whole group must already have been
  // ended.
  EXPECT_TRUE(has_ended(git));
  EXPECT_TRUE(has_ended(grandchild));
}

TEST_F(GitRunner, ReleasingAHalfReadStreamLeavesNoProcess) {
  // Declared outside the block so that the ids outlive the stream, whose destructor has to end
  // both processes.
  pid_t git = -1;
  pid_t grandchild = -1;
  {
    auto stream = fake_.stream_stdout(folder(), {"hang"}, Cancellation{});
    ASSERT_TRUE(stream) << stream.error().message();
    std::string line;
    // The line comes back with its delimiter. One line is read and the rest left, so the stream is
    // released while git is still running.
    ASSERT_TRUE(stream->read_until('\n', line));
    EXPECT_EQ(line, "ready\n");
    git = wait_for_pid_file(folder() / "pid");
    grandchild = wait_for_pid_file(folder() / "grandchild");
  }
  EXPECT_TRUE(has_ended(git));
  EXPECT_TRUE(has_ended(grandchild));
}

TEST_F(GitRunner, CancellingAStreamEndsItsOutputAndFinishReportsIt) {
  Cancellation cancel;
  auto stream = fake_.stream_stdout(folder(), {"hang"}, cancel);
  ASSERT_TRUE(stream) << stream.error().message();
  std::string all;
  ASSERT_TRUE(stream->read_until('\n', all));
  wait_for_pid_file(folder() / "pid");
  cancel.cancel();
  // Zero bytes means the end of the output, not an error. A reader can't tell a cancelled stream
  // from a complete one here, so finish() has to be called to learn which it was.
  auto rest = stream->read_until('\n', all);   // git's death closes the pipe
  ASSERT_TRUE(rest);
  EXPECT_EQ(*rest, 0u);
  auto finished = stream->finish("log");
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind(), Kind::Cancelled);
  EXPECT_TRUE(stream->finish("log"));           // the second call succeeds at once
}

TEST_F(GitRunner, BoundedRunsGiveAllOrNothing) {
  // The limit is 100 bytes. A result has two layers: the outer one fails when git fails, and the
  // inner one is empty when there was too much output. Exactly 100 bytes still fit and 101 do not.
  // Going over the limit outranks the exit status: 5000 bytes with status 1 give an empty value
  // and no Command error.
  const struct {
    const char* name;
    std::string count;
    std::string exit_code;
    bool fits;
    std::optional<int> error_code;
  } cases[] = {
      {"exactly the limit", "100", "0", true, std::nullopt},
      {"one byte over", "101", "0", false, std::nullopt},
      {"over the limit and failing", "5000", "1", false, std::nullopt},
      {"within the limit and failing", "10", "128", true, 128},
      {"empty", "0", "0", true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bounded = fake_.bounded_stdout(folder(), {"print", c.count, c.exit_code}, 100, "read staged diff", Cancellation{});
    if (c.error_code) {
      ASSERT_FALSE(bounded);
      EXPECT_EQ(bounded.error().kind(), Kind::Command);
      EXPECT_EQ(bounded.error().operation(), "read staged diff");
      EXPECT_EQ(bounded.error().code(), c.error_code);
      continue;
    }
    ASSERT_TRUE(bounded) << bounded.error().message();
    if (c.fits) {
      ASSERT_TRUE(bounded->has_value());
      EXPECT_EQ((*bounded)->size(), std::stoul(c.count));
    } else {
      // Nothing of the output is returned, not even the first 100 bytes, so a caller can't take a
      // cut-off diff for a whole one.
      EXPECT_FALSE(bounded->has_value());
    }
  }
}

// A child that leads a session of its own with a member in another process group of that
// session, as the setup runner starts its commands.
TEST_F(GitRunner, EndSessionReachesMembersInOtherGroups) {
  const std::string pid_file = (folder() / "member").string();
  // The id is written to a temporary name and then renamed, so the waiting test never reads a
  // half-written file. exec keeps the process id, so the recorded number is that of the sleep.
  const std::string script = "echo $$ > '" + pid_file + ".tmp' && mv '" + pid_file + ".tmp' '" + pid_file + "'; exec sleep 300";
  const pid_t leader = ::fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    ::setsid();
    // The inner child inherits the new session and then moves to a process group of its own. A
    // signal sent to the leader's group would not reach it.
    if (::fork() == 0) {
      ::setpgid(0, 0);
      ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  tovrin_git::process::Child child(leader);
  const pid_t member = wait_for_pid_file(pid_file);
  ASSERT_GT(member, 0);
  // Confirms the setup: same session as the leader, but a different group. Without this the test
  // could pass by ending the group alone.
  EXPECT_EQ(::getsid(member), leader);
  EXPECT_NE(::getpgid(member), leader);
  tovrin_git::process::ProcessTree::end_session(child);
  EXPECT_TRUE(child.reaped());
  EXPECT_TRUE(has_ended(member));
}

TEST_F(GitRunner, EndSessionOfALoneChildEndsIt) {
  // A session with no member besides its leader must end as well, and the child must be reaped so
  // that its status can be read.
  const pid_t leader = ::fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    ::setsid();
    ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  tovrin_git::process::Child child(leader);
  tovrin_git::process::ProcessTree::end_session(child);
  ASSERT_TRUE(child.reaped());
  // The status holds the signal that ended the process, which shows that sleep was killed and did
  // not exit by itself.
  EXPECT_EQ(child.status()->signal, SIGKILL);
}

TEST_F(GitRunner, VersionGate) {
  // The lowest accepted version is 2.31, compared as numbers: 10.1 passes although its text sorts
  // before "2.31". Major and minor are enough, and text after them is ignored. Missing or
  // non-numeric parts are refused, while a leading plus sign is accepted. 4294967296 is 2^32, one
  // more than an unsigned 32-bit number can hold, and is refused rather than wrapped around.
  const struct {
    const char* report;
    bool passes;
  } cases[] = {
      {"git version 2.31.0", true},
      {"git version 2.30.9", false},
      {"git version 3.0.0", true},
      {"git version 10.1", true},
      {"git version 1.99.0", false},
      {"git version 2.39.5 (Apple Git-154)", true},
      {"git version 2.45 (vendor build)", true},
      {"git version 2.30 (vendor build)", false},
      {"git version 2", false},
      {"git version 2..3", false},
      {"git version +2.+31", true},
      {"git version 2.x", false},
      {"git version 4294967296.0", false},
      {"hub version 2.45.0", false},
      {"  git version 2.40.1  \n\n", true},
  };
  // The check runs git in the app's own folder: make that the test's folder.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    ::setenv("FAKE_GIT_VERSION", c.report, 1);
    auto version = fake_.verify_version(Cancellation{});
    const std::string_view text = std::string_view(c.report);
    // Works out the trimmed report. For the last row the text runs from index 2 to index 19, so 19
    // - 2 + 1 = 18 characters remain: "git version 2.40.1".
    const std::string expected(text.substr(text.find_first_not_of(' '), text.find_last_not_of(" \n") - text.find_first_not_of(' ') + 1));
    if (c.passes) {
      ASSERT_TRUE(version) << version.error().message();
      EXPECT_EQ(*version, expected);
    } else {
      ASSERT_FALSE(version);
      EXPECT_EQ(version.error().kind(), Kind::UnsupportedVersion);
      EXPECT_EQ(version.error().message(), "Git 2.31 or later is required; found " + expected);
    }
  }
  ::unsetenv("FAKE_GIT_VERSION");
  std::filesystem::current_path(previous);
  // Each run replaces the record, so this shows the last row's run: one --version call with the
  // usual fixed options.
  EXPECT_EQ(recorded_arguments(folder()), (std::vector<std::string>{"--no-pager", "--literal-pathspecs", "--version"}));
}

// Needs an installed git that meets the minimum; it ties the parsing to what a real git prints.
TEST_F(GitRunner, RealGitPassesTheGate) {
  auto version = Git::default_().verify_version(Cancellation{});
  ASSERT_TRUE(version) << version.error().message();
  EXPECT_TRUE(version->starts_with("git version "));
}

}  // namespace
