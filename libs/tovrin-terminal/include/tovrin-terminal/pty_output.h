#pragma once

#include "tovrin-terminal/error.h"
#include "tovrin-terminal/pty.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_terminal {

// The master side's writer, shared by a `Process`, its `Input`s and its `PtyOutput`.
class PtyWriter {
 public:
  explicit PtyWriter(FileDescriptor fd) : fd_(std::move(fd)) {}

 private:
  friend Result<void> write_pty(PtyWriter& writer, std::string_view bytes);
  std::mutex lock_;   // the input lock
  FileDescriptor fd_;
};

// Writes all of `bytes` under the input lock; the first error is the result.
[[nodiscard]] Result<void> write_pty(PtyWriter& writer, std::string_view bytes);

// A handle to a process's input; the writer stays open while any holder lives. Copyable, and
// usable from any thread.
class Input {
 public:
  explicit Input(std::shared_ptr<PtyWriter> writer) : writer_(std::move(writer)) {}
  [[nodiscard]] Result<void> send(std::string_view bytes) const { return write_pty(*writer_, bytes); }

 private:
  std::shared_ptr<PtyWriter> writer_;
};

struct Size {
  std::uint16_t rows = 0, cols = 0;
  bool operator==(const Size&) const = default;
};

// The terminal size shared by a `Process` and its `PtyOutput` (the size lock).
struct SharedSize {
  explicit SharedSize(Size size) : value(size) {}
  Size get() {
    const std::lock_guard guard(lock);
    return value;
  }
  void set(Size size) {
    const std::lock_guard guard(lock);
    value = size;
  }
  std::mutex lock;
  Size value;
};

// The replies of the shadow screen. Only the three status queries are answered, each when it has
// exactly one parameter holding exactly one value and no second intermediate:
//   ESC [ 5 n    device status       ESC [ 0 n
//   ESC [ 6 n    cursor position     ESC [ row ; col R
//   ESC [ ? 6 n  extended position   ESC [ ? row ; col R
// with row and column counted from 1 on the active grid.
class Reports {
 public:
  // One control sequence the parser does not answer itself; `row` and `col` are the cursor's,
  // counted from 0. `parameters` are the sequence's parameters, each a list of values.
  void unhandled_csi(std::uint16_t row, std::uint16_t col, char first_intermediate, char second_intermediate,
                     const std::vector<std::vector<std::uint16_t>>& parameters, char final);
  // Takes the replies gathered so far, leaving none.
  std::string take() { return std::exchange(pending_, {}); }

 private:
  std::string pending_;
};

// The reader of a child's output that `Process::spawn` hands out, meant for a thread of its own.
// It passes the bytes through unchanged (queries included) and keeps a private shadow screen,
// without scrollback, that answers the child's status and cursor-position queries at once on the
// reading thread, whether or not anything shows the output.
class PtyOutput {
 public:
  PtyOutput(FileDescriptor reader, std::shared_ptr<PtyWriter> writer, std::shared_ptr<SharedSize> size, Size initial);
  PtyOutput(PtyOutput&&) noexcept;
  PtyOutput& operator=(PtyOutput&&) noexcept;
  ~PtyOutput();

  // Blocks until output comes; 0 at the end (the child side is closed). Replies to the queries
  // in what was read are written before it returns; their write error is the read's error.
  [[nodiscard]] Result<std::size_t> read(std::span<char> buffer);
  // Reads exactly `buffer.size()` bytes; an end before that is an `UnexpectedEof` error.
  [[nodiscard]] Result<void> read_exact(std::span<char> buffer);
  // Reads until the end, appending to `out`; the number of bytes appended.
  [[nodiscard]] Result<std::size_t> read_to_end(std::string& out);
  // As `read_to_end`, but the whole text read must be UTF-8.
  [[nodiscard]] Result<std::size_t> read_to_string(std::string& out);

  struct Shadow;   // the shadow screen and its scanner

 private:
  std::unique_ptr<Shadow> shadow_;
  FileDescriptor reader_;
  std::shared_ptr<PtyWriter> writer_;
  std::shared_ptr<SharedSize> size_;
};

}  // namespace tovrin_terminal
