#include "tovrin-terminal/session.h"

#include "support/child_fixture.h"
#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tovrin_terminal {
namespace {

using namespace std::chrono_literals;

EndTexts texts() {
  return EndTexts{.closed = "closed", .ended = [](std::string_view status) { return "ended (" + std::string(status) + ")"; }};
}

// A session started on its threads, with the view's ends of both channels.
struct Session {
  explicit Session(Program program)
      : commands(tovrin_base::unbounded_channel<Command>()), event_channel(tovrin_base::bounded_channel<Event>(32)),
        input(commands.sender), events(event_channel.receiver) {
    auto started = start_pty(std::move(program), 24, 80, std::move(commands.receiver),
                             std::move(event_channel.sender), texts());
    EXPECT_TRUE(started);
    if (started) thread = std::move(*started);
  }

  // Applies events until the output holds `needle` or the session ended; false when it did not
  // show up within 10 s.
  bool wait_for_output(const std::string& needle) {
    while (output.find(needle) == std::string::npos && !ended) {
      if (!next(10s)) return false;
    }
    return output.find(needle) != std::string::npos;
  }
  // Applies events until the session's end; its text, or none after 10 s.
  std::optional<std::string> wait_for_end() {
    while (!ended) {
      if (!next(10s)) return std::nullopt;
    }
    return ended;
  }

  bool next(std::chrono::seconds timeout) {
    auto event = events.receive_for(timeout);
    if (!event) return false;
    if (auto* bytes = std::get_if<OutputEvent>(&*event)) {
      EXPECT_FALSE(bytes->bytes.empty());
      EXPECT_LE(bytes->bytes.size(), 8192u);
      output += bytes->bytes;
    } else {
      ended = std::get<EndedEvent>(*event).text;
    }
    return true;
  }

  tovrin_base::Channel<Command> commands;
  tovrin_base::Channel<Event> event_channel;
  tovrin_base::Sender<Command>& input;
  tovrin_base::Receiver<Event>& events;
  tovrin_base::NamedThread thread;
  std::string output;
  std::optional<std::string> ended;
};

TEST(Session, RunsTheChildUntilItExits) {
  tovrin_test::TempFolder folder;
  Session session(test::clean_shell(folder.path()));
  ASSERT_TRUE(session.input.send(InputCommand{.bytes = "stty size\r"}));
  EXPECT_TRUE(session.wait_for_output("24 80")) << session.output;
  ASSERT_TRUE(session.input.send(ResizeCommand{.rows = 40, .cols = 120}));
  ASSERT_TRUE(session.input.send(InputCommand{.bytes = "stty size; exit 2\r"}));
  EXPECT_TRUE(session.wait_for_output("40 120")) << session.output;
  EXPECT_EQ(session.wait_for_end(), "ended (Exited with code 2)");
}

TEST(Session, ClosingTheCommandsTerminatesTheChild) {
  tovrin_test::TempFolder folder;
  Session session(test::clean_shell(folder.path()));
  ASSERT_TRUE(session.input.send(InputCommand{.bytes = "echo \"rea\"\"dy\"\r"}));
  ASSERT_TRUE(session.wait_for_output("ready")) << session.output;
  session.input.close();
  EXPECT_EQ(session.wait_for_end(), "closed");
}

TEST(Session, AProgramThatCannotStartEndsAtOnceWithItsError) {
  tovrin_test::TempFolder folder;
  CommandBuilder command = test::clean_shell(folder.path());
  command.program = "/nonexistent/tool";
  Session session(command);
  const auto ended = session.wait_for_end();
  ASSERT_TRUE(ended);
  EXPECT_NE(ended->find("No such file or directory"), std::string::npos) << *ended;
}

TEST(Session, OutputNobodyReceivesIsReadToTheEnd) {
  tovrin_test::TempFolder folder;
  CommandBuilder command = test::clean_shell(folder.path());
  // Far more than the terminal and 32 events hold: the child would block if nobody read.
  command.arg("-c").arg("head -c 4000000 /dev/zero | tr '\\0' x; exit 0");
  Session session(command);
  session.events.close();   // the view is gone
  session.thread.join();   // returns once the child has exited and its output was drained
  SUCCEED();
}

TEST(Session, ShellNameIsTheStemOfShell) {
  const struct {
    const char* shell;   // nullptr: unset
    const char* name;
  } cases[] = {{nullptr, "sh"}, {"/bin/zsh", "zsh"}, {"/usr/local/bin/fish", "fish"}, {"bash", "bash"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.shell == nullptr) ::unsetenv("SHELL");
    else ::setenv("SHELL", c.shell, 1);
    EXPECT_EQ(shell_name(), c.name);
  }
}

}  // namespace
}  // namespace tovrin_terminal
