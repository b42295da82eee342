#pragma once

#include "tovrin-git/cancellation.h"
#include "tovrin-git/error.h"
#include "tovrin-git/process/git.h"

#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The records in which the git layer reports history, and the record helpers that parse git's
// NUL-separated log output. The queries that produce them are methods of Repository.
namespace tovrin_git::history {

// A git object id: 40 (SHA-1) or 64 (SHA-256) lower-case hexadecimal digits.
class ObjectId {
 public:
  // Accepts either case and keeps the digits lower-cased; anything else is InvalidOutput "object id".
  [[nodiscard]] static Result<ObjectId> from_str(std::string_view text);

  const std::string& text() const { return text_; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
  friend auto operator<=>(const ObjectId&, const ObjectId&) = default;

 private:
  explicit ObjectId(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Bytes of git output as an id; they must also be UTF-8.
[[nodiscard]] Result<ObjectId> parse_oid(std::string_view bytes);

// One commit of a history listing.
struct Commit {
  ObjectId id;
  std::vector<ObjectId> parents;                // first parent first; empty for a root commit
  std::string author_name;
  std::string author_email;
  std::string date;                             // the author date in strict ISO 8601, the author's zone
  std::string subject;

  friend bool operator==(const Commit&, const Commit&) = default;
};

// The eight arguments every history listing starts with.
process::Arguments log_arguments();

// A running git log, read page by page. One reader at a time; dropping it stops git.
class CommitHistory {
 public:
  CommitHistory(std::optional<process::GitStream> stream, Cancellation cancel)
      : stream_(std::move(stream)), cancel_(std::move(cancel)) {}

  // At most `count` commits; an empty page means the history is exhausted. Blocks while it
  // reads git's output. A page that reaches the end of the output also checks git's exit.
  [[nodiscard]] Result<std::vector<Commit>> page(std::size_t count);

 private:
  std::string buffer_;                          // the record being read, reused
  std::optional<process::GitStream> stream_;
  Cancellation cancel_;
};

enum class ReferenceKind : std::uint8_t { Branch, RemoteTracking, Tag };

// One branch, remote-tracking branch or tag.
struct Reference {
  std::string name;                             // the full reference name
  ObjectId target;
  std::optional<ObjectId> peeled;               // an annotated tag: what it finally points at
  std::optional<std::string> symbolic;          // a symbolic reference: the name it points at
  ReferenceKind kind;

  // The name less its kind's prefix ("refs/heads/", "refs/remotes/", "refs/tags/").
  std::string_view display_name() const;
  friend bool operator==(const Reference&, const Reference&) = default;
};

// Every reference, plus git's whole listing as the fingerprint of a refresh: compare `raw`
// of two snapshots to tell whether any reference moved. The app's own recovery and rewrite
// references are in neither.
struct ReferenceSnapshot {
  std::vector<Reference> references;
  std::shared_ptr<const std::string> raw;

  bool same_references_as(const ReferenceSnapshot& other) const {
    return raw == other.raw || (raw && other.raw && *raw == *other.raw);
  }
};

// Record helpers shared by the queries that read NUL-separated git records.
// The fields of one record: one final NUL dropped, split at every NUL; an empty record has none.
std::vector<std::string_view> nul_fields(std::string_view record);

// Walks the fields of one record.
class Fields {
 public:
  explicit Fields(std::vector<std::string_view> fields) : fields_(std::move(fields)) {}
  bool empty() const { return next_ == fields_.size(); }
  // The next field, or InvalidOutput "Git record fields".
  [[nodiscard]] Result<std::string_view> required();

 private:
  std::vector<std::string_view> fields_;
  std::size_t next_ = 0;
};

// Field bytes as text, invalid UTF-8 replaced by U+FFFD.
std::string display(std::string_view bytes);

// A Commit from the six fields of one log record (later fields are left for the caller).
[[nodiscard]] Result<Commit> parse_commit(Fields& fields);

// One line of the reference listing.
[[nodiscard]] Result<Reference> parse_ref(std::string_view line);

}  // namespace tovrin_git::history
