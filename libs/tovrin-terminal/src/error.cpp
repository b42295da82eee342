/*
 * Builds the library's error values through named constructors and turns them back into readable
 * text; kinds other than Io carry a code of 0.
 */
#include "tovrin-terminal/error.h"

#include <fmt/format.h>

#include <system_error>
#include <utility>

namespace tovrin_terminal {

Error Error::io(std::string_view operation, int code) { return Error(Kind::Io, code, std::string(operation)); }

Error Error::invalid_input(std::string text) { return Error(Kind::InvalidInput, 0, std::move(text)); }

Error Error::invalid_data(std::string text) { return Error(Kind::InvalidData, 0, std::move(text)); }

Error Error::unexpected_eof() { return Error(Kind::UnexpectedEof, 0, "failed to fill whole buffer"); }

std::string Error::message() const {
  switch (kind_) {
    // The code is taken as an errno value: text "open" with code 2 reads "open: No such file or
    // directory (os error 2)".
    case Kind::Io: return fmt::format("{}: {} (os error {})", text_, std::error_code(code_, std::generic_category()).message(), code_);
    case Kind::InvalidInput:
    case Kind::InvalidData:
    case Kind::UnexpectedEof: return text_;
  }
  std::unreachable();
}

}  // namespace tovrin_terminal
