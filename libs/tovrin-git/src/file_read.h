#pragma once

// Reading whole files of a bounded size, shared by the sources of the git layer.

#include "tovrin-git/error.h"

#include <cstddef>
#include <optional>
#include <string>

namespace tovrin_git {

// Reads an open file to its end but at most limit + 1 bytes; none when it holds more than
// `limit` (it grew past what was expected). A limit of SIZE_MAX reads everything.
[[nodiscard]] Result<std::optional<std::string>> read_bounded(int fd, std::size_t limit);

}  // namespace tovrin_git
