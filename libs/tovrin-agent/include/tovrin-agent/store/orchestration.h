#pragma once

// Split runs: the record of a coordinator's run (the parent branch and the merges approved so
// far) and the lease that lets one holder at a time start or advance it. The run is written
// only by compare-and-set against its exact stored text, which the one serialiser keeps stable.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tovrin-agent/session_json.h"
#include "tovrin-base/files.h"

namespace tovrin_agent::store::orchestration {

struct SplitRun {
  std::string parent_branch{};
  std::map<std::string, std::string> merged{};  // lower-case task branch -> merged commit id
  std::optional<std::uint64_t> started_unix{};
  std::optional<std::uint64_t> last_merge_unix{};
  friend bool operator==(const SplitRun&, const SplitRun&) = default;
};

// The open, exclusively locked file of one coordinator's run; dropping it releases the lock.
class SplitRunLease {
 public:
  explicit SplitRunLease(tovrin_base::LockFile lock) : lock_(std::move(lock)) {}

 private:
  tovrin_base::LockFile lock_;
};

}  // namespace tovrin_agent::store::orchestration

template <>
struct tovrin_base::json::Record<tovrin_agent::store::orchestration::SplitRun> {
  using SplitRun = tovrin_agent::store::orchestration::SplitRun;
  static constexpr std::string_view expected = "a split run";
  static constexpr std::tuple fields{json::field("parent_branch", &SplitRun::parent_branch),
                                     json::field("merged", &SplitRun::merged),
                                     json::field("started_unix", &SplitRun::started_unix).omit_when_empty(),
                                     json::field("last_merge_unix", &SplitRun::last_merge_unix).omit_when_empty()};
};
