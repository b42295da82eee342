#pragma once

#include <optional>
#include <string>

#include "tovrin-agent/session.h"
#include "tovrin-agent/store/sqlite.h"
#include "tovrin-agent/store/store_error.h"

namespace tovrin_agent::store {

// The run id recorded for the session; `missing` when there is no such session.
[[nodiscard]] StoreResult<std::optional<std::string>> saved_run(sqlite::Connection& connection,
                                                                const session::SessionId& id);

}  // namespace tovrin_agent::store
