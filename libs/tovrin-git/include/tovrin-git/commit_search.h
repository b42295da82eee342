#pragma once

#include "tovrin-git/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovrin_git::history {

// A commit search as the user typed it; the search trims every field itself.
struct CommitQuery {
  std::string text = {};                        // words of the message; empty for none
  std::string id_prefix = {};                   // leading hexadecimal digits of the id
  std::string author = {};                      // a part of the author's name or e-mail
  std::string since = {};                       // first author day, YYYY-MM-DD
  std::string until = {};                       // last author day, YYYY-MM-DD
  std::optional<std::string> reference = std::nullopt;   // "refs/heads/…" or "refs/remotes/…"; none: everything
};

// One day field: none when empty, the trimmed text when it is an existing day in the form
// YYYY-MM-DD, else InvalidSearchDate.
[[nodiscard]] Result<std::optional<std::string>> search_date(std::string_view field);

}  // namespace tovrin_git::history
