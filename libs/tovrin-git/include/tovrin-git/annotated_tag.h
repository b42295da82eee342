#pragma once

#include "tovrin-git/error.h"
#include "tovrin-git/history.h"
#include "tovrin-git/mutations.h"

#include <optional>
#include <string>
#include <string_view>

// Annotated tags, read for review and written new or rewritten, optionally signed. The tag object
// is made by git in a throw-away bare store that borrows the repository's objects, copied byte
// for byte into the repository, and only then is the reference created or moved, guarded by the
// old value the user reviewed. The Repository methods are declared in repository.h.
namespace tovrin_git::annotated_tag {

struct AnnotatedTag {
  history::Reference reference;
  std::string message;                          // exactly, up to the signature block
  bool signed_ = false;

  friend bool operator==(const AnnotatedTag&, const AnnotatedTag&) = default;
};

struct AnnotatedTagRequest {
  std::string name;                             // short, without "refs/tags/"
  history::ObjectId target;
  std::string message;
  std::optional<AnnotatedTag> previous;         // the tag as reviewed, when one is rewritten
  std::optional<mutations::GitIdentity> identity;   // the tagger; none: git's committer identity
  bool sign = false;
};

struct Annotation {
  std::string message;
  bool signed_ = false;
};

// The message and signature flag of a raw tag object; InvalidOutput "tag annotation" when it is
// not UTF-8 or has no blank line after its header.
[[nodiscard]] Result<Annotation> read_annotation(std::string_view object);

}  // namespace tovrin_git::annotated_tag
