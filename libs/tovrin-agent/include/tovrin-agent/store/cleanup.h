#pragma once

// The progress record of cleaning up one finished session, saved before its first step and
// after every step, so an interrupted cleanup continues where it stopped; and the storage
// cleanup's one policy record, changed only inside a read-modify-write transaction.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tovrin-base/json/record.h"

namespace tovrin_agent::store::cleanup {

enum class CleanupStep : std::uint8_t { worktree, ports, branch, remote_branch };

struct CleanupRemote {
  std::string remote{};
  std::string oid{};                            // the remote branch is deleted only while it points here
  friend bool operator==(const CleanupRemote&, const CleanupRemote&) = default;
};

struct Cleanup {
  std::string branch{};
  std::string head{};                           // the branch is deleted only while it points here
  std::optional<CleanupRemote> remote{};
  bool ignored = false;                         // ignored files in the worktree may go with it
  std::vector<CleanupStep> done{};              // in the order they finished
  std::optional<std::string> problem{};         // the last failed step's message
  std::uint64_t started_unix = 0;
  friend bool operator==(const Cleanup&, const Cleanup&) = default;
};

struct StoragePolicy {
  std::array<bool, 3> rules{};                  // merged, unchanged, inactive for 30 days
  bool protect_ignored = true;
  bool notify = true;
  bool workers = false;
  bool automation = false;
  std::uint64_t next_run = 0;
  std::uint64_t next_notice = 0;
  std::string last_result{};
  std::uint64_t last_run = 0;
  friend bool operator==(const StoragePolicy&, const StoragePolicy&) = default;
};

}  // namespace tovrin_agent::store::cleanup

template <>
struct tovrin_base::json::Enum<tovrin_agent::store::cleanup::CleanupStep> {
  using Step = tovrin_agent::store::cleanup::CleanupStep;
  static constexpr std::string_view expected = "a cleanup step";
  static constexpr std::pair<Step, std::string_view> values[] = {
      {Step::worktree, "worktree"}, {Step::ports, "ports"}, {Step::branch, "branch"}, {Step::remote_branch, "remote_branch"}};
};
template <>
struct tovrin_base::json::Record<tovrin_agent::store::cleanup::CleanupRemote> {
  using T = tovrin_agent::store::cleanup::CleanupRemote;
  static constexpr std::string_view expected = "a cleanup remote";
  static constexpr std::tuple fields{json::field("remote", &T::remote), json::field("oid", &T::oid)};
};
template <>
struct tovrin_base::json::Record<tovrin_agent::store::cleanup::Cleanup> {
  using T = tovrin_agent::store::cleanup::Cleanup;
  static constexpr std::string_view expected = "a session cleanup";
  static constexpr std::tuple fields{json::field("branch", &T::branch),
                                     json::field("head", &T::head),
                                     json::field("remote", &T::remote),
                                     json::field("ignored", &T::ignored).or_default(),
                                     json::field("done", &T::done).or_default(),
                                     json::field("problem", &T::problem),
                                     json::field("started_unix", &T::started_unix)};
};
template <>
struct tovrin_base::json::Record<tovrin_agent::store::cleanup::StoragePolicy> {
  using T = tovrin_agent::store::cleanup::StoragePolicy;
  static constexpr std::string_view expected = "a storage policy";
  static constexpr std::tuple fields{json::field("rules", &T::rules).or_default(),
                                     json::field("protect_ignored", &T::protect_ignored).or_default(),
                                     json::field("notify", &T::notify).or_default(),
                                     json::field("workers", &T::workers).or_default(),
                                     json::field("automation", &T::automation).or_default(),
                                     json::field("next_run", &T::next_run).or_default(),
                                     json::field("next_notice", &T::next_notice).or_default(),
                                     json::field("last_result", &T::last_result).or_default(),
                                     json::field("last_run", &T::last_run).or_default()};
};
