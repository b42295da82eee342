#pragma once

// The session file's tables and how a file is brought to them. The file's user_version is the
// number of migration steps applied; every step runs inside one transaction with the others, so
// a file is always exactly at one version.

#include <cstdint>
#include <span>
#include <string_view>

#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store::schema {

inline constexpr std::int64_t current_version = 21;

// The statements of each step, step 1 first. A file at version v has had the first v applied.
std::span<const std::string_view> steps();

// Brings the file to the current version in one immediate transaction, or refuses a newer file
// with `newer` and leaves it untouched. Foreign keys must be off while it runs.
[[nodiscard]] StoreResult<void> migrate(sqlite::Connection& connection);
[[nodiscard]] StoreResult<std::int64_t> version(sqlite::Connection& connection);

}  // namespace tovrin_agent::store::schema
