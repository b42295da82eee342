#pragma once

#include "tovrin-git/history.h"

#include <filesystem>
#include <string>
#include <vector>

// Documents proposals: a session whose worktree may change only files below the top-level
// "docs" folder proposes documentation for another session's branch. Applying an approved
// proposal (Repository::apply_docs_proposal, declared in repository.h) commits it, brings it
// onto the target branch and fast-forwards the target worktree.
namespace tovrin_git::session_changes {
struct SessionChanges;
}

namespace tovrin_git::docs_proposal {

// The caller's request.
struct DocsProposal {
  std::string branch;                           // the proposal branch, checked out in this worktree
  std::string target_branch;                    // checked out in the target worktree
  std::filesystem::path target_worktree;        // the target worktree's top level
  std::string reviewed;                         // the contents fingerprint the user reviewed
  std::string title;                            // the documents commit's title
  std::string message;                          // its body; may be empty
};

struct DocsApplied {
  history::ObjectId head;                       // the target worktree's HEAD after the fast-forward
  bool committed = false;                       // uncommitted documents were committed first
  bool rebased = false;                         // the proposal was rebased onto the target branch
};

// Whether a relative path lies inside the top-level "docs" folder: "docs" (exactly, case
// counts) followed by at least one plain name, and nothing but plain names. Purely lexical.
bool is_docs_path(const std::filesystem::path& path);

// The changed, former and uncommitted paths outside "docs", each once, in order of first
// appearance: changed files first, then uncommitted entries.
std::vector<std::filesystem::path> outside_docs(const session_changes::SessionChanges& changes);

}  // namespace tovrin_git::docs_proposal
