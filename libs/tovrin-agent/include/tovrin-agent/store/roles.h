#pragma once

#include <optional>
#include <string>

#include "tovrin-agent/session.h"

namespace tovrin_agent::store::roles {

// A saved role definition as listed. The definition is the role's JSON text, kept whole; it is
// absent when the stored text is not a readable definition.
struct SavedRole {
  session::Role role{};
  std::optional<std::string> spec{};
  friend bool operator==(const SavedRole&, const SavedRole&) = default;
};

}  // namespace tovrin_agent::store::roles
