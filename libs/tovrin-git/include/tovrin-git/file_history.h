#pragma once

#include "tovrin-git/error.h"
#include "tovrin-git/history.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin_git::file_history {

// One line of a blamed file.
struct BlameLine {
  history::ObjectId commit;                     // the commit that last changed the line
  std::string author;                           // empty when git gave none
  std::string text;                             // the line without its line break
  std::uint64_t line = 0;                       // in the blamed version, from 1

  friend bool operator==(const BlameLine&, const BlameLine&) = default;
};

// The lines of "blame --line-porcelain" output, in file order.
[[nodiscard]] Result<std::vector<BlameLine>> parse_blame(std::string_view output);

}  // namespace tovrin_git::file_history
