#pragma once

#include <filesystem>

#include "tovrin-base/files.h"

// Private to the library and its tests.
namespace tovrin_base::detail {

// The move rename_no_replace falls back to where the file system refuses a no-replace rename:
// a hard link at `to` (which fails when anything is there), then the removal of `from`.
[[nodiscard]] FileResult<void> rename_by_link(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tovrin_base::detail
