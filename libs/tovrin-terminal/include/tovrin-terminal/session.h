#pragma once

// The threads behind a terminal tab: "tovrin-pty" owns the `Process`, writes input, resizes and
// polls the child; "tovrin-pty-output" reads its output. The view talks to them through two
// channels: `Command`s in (unbounded, so the UI thread never blocks), `Event`s out (bounded by the
// caller, so a child that prints faster than the UI applies it is slowed, never cut).

#include "tovrin-base/channel.h"
#include "tovrin-base/thread.h"
#include "tovrin-terminal/pty.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace tovrin_terminal {

// What a tab runs: the user's shell in a folder, or a prepared command.
struct ShellProgram {
  std::filesystem::path folder;
};
using Program = std::variant<ShellProgram, CommandBuilder>;

struct InputCommand {
  std::string bytes;
};
struct ResizeCommand {
  std::uint16_t rows = 0, cols = 0;
};
using Command = std::variant<InputCommand, ResizeCommand>;

struct OutputEvent {
  std::string bytes;   // 1 to 8,192 bytes, in the order read
};
struct EndedEvent {
  std::string text;    // why the session ended; the last event of a session
};
using Event = std::variant<OutputEvent, EndedEvent>;

// The two texts of an end the app translates: "세션이 종료되었습니다" (the session was closed from
// this side) and "세션 종료 ({status})" filled with the child's exit status.
struct EndTexts {
  std::string closed;
  std::function<std::string(std::string_view status)> ended;
};

// The body of "tovrin-pty": starts the program at `rows` × `cols`, starts the output thread
// (handed back through `output_thread`, to be joined once the end is reported), then applies
// commands until the channel closes (the child is terminated) or the child exits. The result is
// the text of the end: a success text, or the message of the first failure.
[[nodiscard]] std::string run_pty(const Program& program, std::uint16_t rows, std::uint16_t cols,
                                  tovrin_base::Receiver<Command>& commands, const tovrin_base::Sender<Event>& events,
                                  const EndTexts& texts, tovrin_base::NamedThread& output_thread);

// Starts "tovrin-pty" running `run_pty`; once it returns, the thread sends its text as the
// `EndedEvent`, waiting for room. The error is the thread-creation error.
[[nodiscard]] std::expected<tovrin_base::NamedThread, std::error_code> start_pty(
    Program program, std::uint16_t rows, std::uint16_t cols, tovrin_base::Receiver<Command> commands,
    tovrin_base::Sender<Event> events, EndTexts texts);

// The name of the user's shell for menus and tab buttons: the file stem of SHELL, the whole value
// when it has none, "sh" when it is not set.
[[nodiscard]] std::string shell_name();

}  // namespace tovrin_terminal
