#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tovrin_terminal {

// The one error class of the terminal layer: every failure is an input/output error of the
// pseudo-terminal, of a child process or of a stream, with the operating system's error number
// where there is one.
class Error {
 public:
  enum class Kind : std::uint8_t {
    Io,             // a system call failed; `code()` holds errno
    InvalidInput,   // an argument the system could not take (a NUL byte in an argument, …)
    InvalidData,    // a stream that does not hold what was asked of it (invalid UTF-8)
    UnexpectedEof,  // the stream ended before the bytes asked for
  };

  // `operation` names the step that failed ("openpty", "fork", "read"); it is a constant.
  static Error io(std::string_view operation, int code);
  static Error invalid_input(std::string text);
  static Error invalid_data(std::string text);
  static Error unexpected_eof();

  Kind kind() const { return kind_; }
  int code() const { return code_; }
  std::string message() const;

 private:
  Error(Kind kind, int code, std::string text) : kind_(kind), code_(code), text_(std::move(text)) {}
  Kind kind_;
  int code_ = 0;
  std::string text_;
};

template <class T>
using Result = std::expected<T, Error>;

}  // namespace tovrin_terminal
