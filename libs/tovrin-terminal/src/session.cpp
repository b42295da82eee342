/*
 * Runs a shell or command in a pseudo-terminal on background threads and connects it to the rest
 * of the program through channels. start_pty starts the main thread, where run_pty alternates
 * between incoming commands and checks on the child, while a second thread forwards output as
 * events. However run_pty ends, its text goes out as an EndedEvent.
 */
#include "tovrin-terminal/session.h"

#include "tovrin-terminal/process.h"
#include "tovrin-base/text.h"

#include <chrono>
#include <cstdlib>

namespace tovrin_terminal {

namespace {

constexpr std::size_t read_size = 8192;
constexpr auto command_wait = std::chrono::milliseconds(50);

// The body of "tovrin-pty-output". Once nobody receives events any more the output is still read
// (and dropped) to its end, so the child never blocks on a full terminal.
void read_output(PtyOutput& output, tovrin_base::Sender<Event>& events) {
  std::string buffer(read_size, '\0');
  bool listening = true;
  for (;;) {
    auto got = output.read(std::span<char>(buffer.data(), buffer.size()));
    // An error and the end of output both finish the thread silently; run_pty reports how the
    // child ended.
    if (!got || *got == 0) return;
    // substr copies the bytes, so the buffer can be reused at once. After the first failed send,
    // the flag keeps further chunks from being copied.
    if (listening) listening = events.send(OutputEvent{.bytes = buffer.substr(0, *got)});
  }
}

}  // namespace

// Returns the text to show at the end; failures come back the same way, as their message. The
// output thread goes to the caller's variable, so this function can return while that thread is
// still reading.
std::string run_pty(const Program& program, std::uint16_t rows, std::uint16_t cols,
                    tovrin_base::Receiver<Command>& commands, const tovrin_base::Sender<Event>& events,
                    const EndTexts& texts, tovrin_base::NamedThread& output_thread) {
  auto spawned = std::holds_alternative<ShellProgram>(program)
                     ? Process::shell(std::get<ShellProgram>(program).folder, rows, cols)
                     : Process::spawn(std::get<CommandBuilder>(program), rows, cols);
  if (!spawned) return spawned.error().message();
  Process process = std::move(spawned->process);

  auto reader = tovrin_base::NamedThread::spawn(
      "tovrin-pty-output", [output = std::move(spawned->output), events = events]() mutable { read_output(output, events); });
  if (!reader) return reader.error().message();
  output_thread = std::move(*reader);

  for (;;) {
    // The wait limits how long an idle session takes to notice the child's exit: a timeout matches
    // neither branch and falls through to try_wait about every 50 ms.
    auto command = commands.receive_for(command_wait);
    if (command) {
      if (const auto* input = std::get_if<InputCommand>(&*command)) {
        auto sent = process.send(input->bytes);
        if (!sent) return sent.error().message();
      } else {
        const auto& resize = std::get<ResizeCommand>(*command);
        auto resized = process.resize(resize.rows, resize.cols);
        if (!resized) return resized.error().message();
      }
    } else if (command.error() == tovrin_base::ReceiveError::Closed) {
      // A closed channel means no further command can arrive, so the child is terminated.
      auto terminated = process.terminate();
      if (!terminated) return terminated.error().message();
      return texts.closed;
    }
    auto status = process.try_wait();
    if (!status) return status.error().message();
    // The outer result tells whether the check worked; the inner optional stays empty while the
    // child runs.
    if (*status) return texts.ended((*status)->to_string());
  }
}

// The returned error covers only the start of the thread; a failed spawn arrives later as the text
// of an EndedEvent. All arguments move into the thread, which therefore depends on nothing of the
// caller's.
std::expected<tovrin_base::NamedThread, std::error_code> start_pty(Program program, std::uint16_t rows,
                                                                   std::uint16_t cols,
                                                                   tovrin_base::Receiver<Command> commands,
                                                                   tovrin_base::Sender<Event> events, EndTexts texts) {
  return tovrin_base::NamedThread::spawn(
      "tovrin-pty", [program = std::move(program), rows, cols, commands = std::move(commands),
                     events = std::move(events), texts = std::move(texts)]() mutable {
        tovrin_base::NamedThread output_thread;
        std::string text = run_pty(program, rows, cols, commands, events, texts, output_thread);
        // The end comes first; the output thread may still be draining what the child left.
        (void)events.send(EndedEvent{.text = std::move(text)});
      });
}

// For "/usr/bin/fish" this gives "fish", and "sh" if SHELL is unset. A value without a file name,
// such as "/", has an empty stem and is returned whole.
std::string shell_name() {
  const char* shell = std::getenv("SHELL");
  if (shell == nullptr) return "sh";
  const std::string value = tovrin_base::decode_utf8_lossy(shell);
  const std::string stem = std::filesystem::path(value).stem().string();
  return stem.empty() ? value : stem;
}

}  // namespace tovrin_terminal
