#pragma once

#include "tovrin-git/history.h"

#include <cstdint>
#include <string>
#include <string_view>

// Stash entries: listed, saved, applied, popped and dropped. An action re-reads the list under
// the write locks and acts only while the chosen entry is still there under the same selector,
// so an entry that took the chosen position meanwhile is never acted on in its place. The
// Repository methods are declared in repository.h.
namespace tovrin_git::stash {

struct StashEntry {
  history::ObjectId id;
  std::string selector;                         // "stash@{0}" for the newest
  std::string subject;

  friend bool operator==(const StashEntry&, const StashEntry&) = default;
};

enum class StashAction : std::uint8_t { Apply = 0, Pop = 1, Drop = 2 };

// The label the stash view shows for an action ("Stash 적용", "적용 후 제거", "Stash 삭제").
std::string_view stash_action_label(StashAction action);

}  // namespace tovrin_git::stash
