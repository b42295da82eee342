#pragma once

// The progress record of publishing a split plan as sub-issues, one entry per task, changed
// only by compare-and-set so that a retry never creates a task's issue twice.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "tovrin-base/json/record.h"

namespace tovrin_agent::store::publication {

struct SplitIssueTarget {
  std::string repository{};
  std::string account{};
  std::uint64_t parent = 0;                     // the parent issue's number
  std::uint64_t parent_id = 0;                  // the service's id of the parent issue
  friend bool operator==(const SplitIssueTarget&, const SplitIssueTarget&) = default;
};

// The create request was sent; whether the issue exists is not known.
struct Sending {
  friend bool operator==(const Sending&, const Sending&) = default;
};
struct Created {
  std::uint64_t id = 0;
  std::uint64_t number = 0;
  friend bool operator==(const Created&, const Created&) = default;
};
struct Linked {
  std::uint64_t number = 0;
  friend bool operator==(const Linked&, const Linked&) = default;
};
using SplitIssueProgress = std::variant<Sending, Created, Linked>;

struct SplitIssuePublication {
  SplitIssueTarget target{};
  std::map<std::string, SplitIssueProgress> tasks{};   // task branch as written in the plan
  // The issue number of a task whose entry is linked.
  std::optional<std::uint64_t> issue(std::string_view task) const;
  friend bool operator==(const SplitIssuePublication&, const SplitIssuePublication&) = default;
};

}  // namespace tovrin_agent::store::publication

template <>
struct tovrin_base::json::Record<tovrin_agent::store::publication::SplitIssueTarget> {
  using T = tovrin_agent::store::publication::SplitIssueTarget;
  static constexpr std::string_view expected = "a split issue target";
  static constexpr std::tuple fields{json::field("repository", &T::repository), json::field("account", &T::account),
                                     json::field("parent", &T::parent), json::field("parent_id", &T::parent_id)};
};
template <>
struct tovrin_base::json::Record<tovrin_agent::store::publication::Sending> {
  static constexpr std::string_view expected = "a sending progress";
  static constexpr std::tuple<> fields{};
};
template <>
struct tovrin_base::json::Record<tovrin_agent::store::publication::Created> {
  using T = tovrin_agent::store::publication::Created;
  static constexpr std::string_view expected = "a created issue";
  static constexpr std::tuple fields{json::field("id", &T::id), json::field("number", &T::number)};
};
template <>
struct tovrin_base::json::Record<tovrin_agent::store::publication::Linked> {
  using T = tovrin_agent::store::publication::Linked;
  static constexpr std::string_view expected = "a linked issue";
  static constexpr std::tuple fields{json::field("number", &T::number)};
};
template <>
struct tovrin_base::json::Union<tovrin_agent::store::publication::SplitIssueProgress> {
  static constexpr std::string_view expected = "a split issue progress";
  static constexpr Tagging tagging = json::externally_tagged;
  static constexpr std::string_view names[] = {"sending", "created", "linked"};
};
template <>
struct tovrin_base::json::Record<tovrin_agent::store::publication::SplitIssuePublication> {
  using T = tovrin_agent::store::publication::SplitIssuePublication;
  static constexpr std::string_view expected = "a split issue publication";
  static constexpr std::tuple fields{json::field("target", &T::target), json::field("tasks", &T::tasks)};
};
