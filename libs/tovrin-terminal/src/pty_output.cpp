/*
 * Reads a child's terminal output and answers the status and cursor queries found in it. Each
 * successful read first brings the shadow screen to the shared size, then feeds it the bytes;
 * queries met on the way leave their replies in Reports, and read sends them through the shared
 * writer before it returns. The other read methods are loops over read, so they answer queries
 * too. Data passes to the caller unchanged, with the queries still in it.
 */
#include "tovrin-terminal/pty_output.h"

#include "control_scanner.h"
#include "screen_parser.h"
#include "tovrin-base/text.h"

#include <unistd.h>

#include <cerrno>

namespace tovrin_terminal {

Result<void> write_pty(PtyWriter& writer, std::string_view bytes) {
  // Held until the last byte is out, so that replies and other input sent through the same writer
  // cannot interleave, even when write accepts only a part at a time.
  const std::lock_guard guard(writer.lock_);
  while (!bytes.empty()) {
    const ssize_t written = ::write(writer.fd_.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::io("write", errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};   // a descriptor has nothing to flush
}

// Answers ESC [ 5 n with "ok" and ESC [ 6 n, or its ? form, with the cursor position. Replies are
// only collected here; PtyOutput::read takes and sends them.
void Reports::unhandled_csi(std::uint16_t row, std::uint16_t col, char first_intermediate, char second_intermediate,
                            const std::vector<std::vector<std::uint16_t>>& parameters, char final) {
  if (final != 'n' || second_intermediate != 0) return;
  // Exactly one plain number is accepted, so forms such as ESC [ 5;6 n or ESC [ 6:1 n get no
  // reply.
  if (parameters.size() != 1 || parameters[0].size() != 1) return;
  const std::uint16_t value = parameters[0][0];
  // The parser counts from 0 and the reply from 1: row 4, column 9 becomes "5;10R".
  const std::string position = std::to_string(row + 1) + ";" + std::to_string(col + 1) + "R";
  if (first_intermediate == 0 && value == 5) pending_ += "\x1b[0n";
  else if (first_intermediate == 0 && value == 6) pending_ += "\x1b[" + position;
  else if (first_intermediate == '?' && value == 6) pending_ += "\x1b[?" + position;
}

// The shadow screen: a parser of the terminal's size without scrollback, and the scanner that
// finds the queries in the same bytes. The parser's own replies are dropped: it would also
// answer device-attribute and mode queries, and answer malformed status queries.
struct PtyOutput::Shadow {
  Shadow(Size size) : vt(detail::make_parser(size.rows, size.cols, nullptr, nullptr)), size(size) {}

  void resize(Size wanted) {
    // Called for every chunk read, so an unchanged size must cost nothing.
    if (wanted == size) return;
    size = wanted;
    vterm_set_size(vt.get(), detail::at_least_one(wanted.rows), detail::at_least_one(wanted.cols));
  }

  // Splits the chunk at each status query, so that several queries in one chunk each see their own
  // cursor. With the cursor at the top left, "ab" followed by ESC [ 6 n is written up to the n,
  // the cursor stands at column 2, and the reply is ESC [ 1;3 R.
  void feed(std::string_view bytes) {
    std::size_t fed = 0;
    scanner.scan(bytes, [&](const detail::ControlSequence& sequence, std::size_t end) {
      if (sequence.final() != 'n') return;
      // The cursor as it stands when the query arrives: everything before it is parsed first.
      vterm_input_write(vt.get(), bytes.data() + fed, end - fed);
      fed = end;
      VTermPos cursor{};
      vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &cursor);
      std::vector<std::vector<std::uint16_t>> parameters;
      for (std::size_t index = 0; index < sequence.parameter_count(); ++index) {
        const auto values = sequence.parameter(index);
        parameters.emplace_back(values.begin(), values.end());
      }
      reports.unhandled_csi(static_cast<std::uint16_t>(cursor.row), static_cast<std::uint16_t>(cursor.col),
                            sequence.first_intermediate(), sequence.second_intermediate(), parameters,
                            sequence.final());
    });
    // The rest after the last query, or the whole chunk if there was none.
    if (fed < bytes.size()) vterm_input_write(vt.get(), bytes.data() + fed, bytes.size() - fed);
  }

  detail::VTermPointer vt;
  detail::ControlScanner scanner;
  Reports reports;
  Size size;
};

PtyOutput::PtyOutput(FileDescriptor reader, std::shared_ptr<PtyWriter> writer, std::shared_ptr<SharedSize> size,
                     Size initial)
    : shadow_(std::make_unique<Shadow>(initial)), reader_(std::move(reader)), writer_(std::move(writer)),
      size_(std::move(size)) {}

// Defined here because destroying the unique_ptr needs the complete Shadow type.
PtyOutput::PtyOutput(PtyOutput&&) noexcept = default;
PtyOutput& PtyOutput::operator=(PtyOutput&&) noexcept = default;
PtyOutput::~PtyOutput() = default;

Result<std::size_t> PtyOutput::read(std::span<char> buffer) {
  // For an empty buffer 0 does not mean the end of output.
  if (buffer.empty()) return 0;
  ssize_t got;
  do got = ::read(reader_.get(), buffer.data(), buffer.size());
  while (got < 0 && errno == EINTR);
  // Linux reports the closed child side of a pseudo-terminal as EIO: that is the end of output.
  if (got < 0 && errno == EIO) got = 0;
  if (got < 0) return std::unexpected(Error::io("read", errno));
  if (got == 0) return 0;

  // The size is applied before parsing, since line wrapping and thus the reported cursor depend on
  // it.
  shadow_->resize(size_->get());
  shadow_->feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  const std::string replies = shadow_->reports.take();
  if (!replies.empty()) {
    auto written = write_pty(*writer_, replies);
    if (!written) return std::unexpected(std::move(written).error());
  }
  return static_cast<std::size_t>(got);
}

// One read may return less than asked for, so the span shrinks until it is full. If the output
// ends early, the bytes already received stay in the buffer and the call fails.
Result<void> PtyOutput::read_exact(std::span<char> buffer) {
  while (!buffer.empty()) {
    auto got = read(buffer);
    if (!got) return std::unexpected(std::move(got).error());
    if (*got == 0) return std::unexpected(Error::unexpected_eof());
    buffer = buffer.subspan(*got);
  }
  return {};
}

// Appends to the string and returns only the number of bytes added. On an error, the chunks read
// before it remain in the string.
Result<std::size_t> PtyOutput::read_to_end(std::string& out) {
  const std::size_t before = out.size();
  char chunk[8192];
  for (;;) {
    auto got = read(chunk);
    if (!got) return std::unexpected(std::move(got).error());
    if (*got == 0) return out.size() - before;
    out.append(chunk, *got);
  }
}

Result<std::size_t> PtyOutput::read_to_string(std::string& out) {
  // Collected separately so that out stays untouched on failure, and checked as a whole because a
  // chunk border may split a multi-byte character.
  std::string read_bytes;
  auto got = read_to_end(read_bytes);
  if (!got) return std::unexpected(std::move(got).error());
  if (!tovrin_base::is_valid_utf8(read_bytes)) return std::unexpected(Error::invalid_data("stream did not contain valid UTF-8"));
  out += read_bytes;
  return *got;
}

}  // namespace tovrin_terminal
