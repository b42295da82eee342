#pragma once

// Review comments: line comments the user writes on a session's changes, followed from writing
// through being sent inside a review prompt to being checked and resolved.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin_agent::store::review {

// The comment's row id, given by SQLite when the comment is added.
using CommentId = std::int64_t;

enum class CommentState : std::uint8_t { open, sent, to_check, resolved };

std::string_view name(CommentState state);
[[nodiscard]] bool from_name(std::string_view text, CommentState& state);

// What the user wrote and where.
struct CommentText {
  std::filesystem::path path{};                 // relative to the session worktree
  std::string code{};                           // the commented lines as shown when written
  std::string body{};
  std::optional<std::string> old_blob{};        // set when the comment sits on the old side
  std::uint64_t first_line = 0;
  std::uint64_t last_line = 0;
  friend bool operator==(const CommentText&, const CommentText&) = default;
};

struct ReviewComment {
  CommentId id = 0;
  CommentText text{};
  CommentState state = CommentState::open;
  std::int64_t created_unix = 0;
  friend bool operator==(const ReviewComment&, const ReviewComment&) = default;
};

}  // namespace tovrin_agent::store::review
