#pragma once

#include "tovrin-git/cancellation.h"
#include "tovrin-git/error.h"
#include "tovrin-git/history.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/working_tree.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// Submodules registered in the index (entries of mode 160000): listed with the commit each should
// be at, the commit its checkout is at and whether it holds changes; added, updated, synchronised
// and deinitialised. Around them stand the walks other parts share: opening an initialized
// checkout, visiting all nested checkouts, collecting their changes, checking a checkout can be
// removed, and the check that an update would overwrite no ignored file. The Repository methods
// are declared in repository.h.
namespace tovrin_git::submodules {

struct Submodule {
  std::filesystem::path path;                   // relative to the top-level folder
  std::optional<history::ObjectId> commit;      // what the index records; none while in conflict
  std::optional<history::ObjectId> head;        // what the checkout is at; none when not initialized
  bool dirty = false;                           // the checkout or a nested one has working changes

  friend bool operator==(const Submodule&, const Submodule&) = default;
};

enum class SubmoduleChange : std::uint8_t { Update = 0, Sync = 1, Deinit = 2 };

// One initialized checkout of a walk, with its path relative to where the walk started.
struct Checkout {
  Repository repository;
  std::filesystem::path path;
};

// The first protected path that writing `new_paths` (NUL-separated, relative to `top_level`)
// would overwrite: a new path, or one of its leading folders, that is on disk the same entry as a
// protected path, or a new path that is on disk a folder holding protected paths. None otherwise.
[[nodiscard]] Result<std::optional<std::filesystem::path>> find_path_collision(
    const std::filesystem::path& top_level, const std::vector<std::filesystem::path>& protected_paths,
    std::string_view new_paths, const Cancellation& cancel);

}  // namespace tovrin_git::submodules
