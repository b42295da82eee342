/*
 * Turns git's log and ref listings into typed commits and references. log_arguments fixes the
 * record layout that fields_per_commit, nul_fields and parse_commit rely on, so a change to one
 * needs a change to the others. Repository methods put revisions after those arguments and open a
 * CommitHistory, from which commits are pulled page by page until a page comes back empty. Parsing
 * works on views into the raw output and copies the text into the results, so the buffer can be
 * reused for the next commit.
 */
#include "tovrin-git/history.h"

#include "text.h"
#include "tovrin-git/repository.h"

#include <utility>

namespace tovrin_git::history {
namespace {

// Must equal the number of placeholders in log_arguments: id, parents, author name, email, date
// and subject. page() reads this many terminated fields for one commit, and parse_commit consumes
// as many.
constexpr std::size_t fields_per_commit = 6;
// Sets how many commits rebase_range asks for at a time, not how many it returns.
constexpr std::size_t range_page_size = 250;

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The app's own recovery and rewrite references: never part of a listing or a fingerprint.
bool is_own_reference_line(std::string_view line) {
  // Looks only at the start of the line, so it works both with and without the closing newline.
  return line.starts_with("refs/tovrin/recovery/") || line.starts_with("refs/tovrin/rewrite/");
}

}  // namespace

// Takes full ids only, 40 or 64 digits, and folds them to lower case, so that one object has one
// text whichever way it was written.
Result<ObjectId> ObjectId::from_str(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return std::unexpected(Error::invalid_output("object id"));
  std::string digits(text);
  for (char& c : digits) {
    if (!is_hex_digit(c)) return std::unexpected(Error::invalid_output("object id"));
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return ObjectId(std::move(digits));
}

Result<ObjectId> parse_oid(std::string_view bytes) {
  // Hexadecimal digits are ASCII, so bytes that are not UTF-8 fail the digit check as well.
  return ObjectId::from_str(bytes);
}

// Callers append their own options, then revisions, then "--". With -z a commit ends in NUL
// instead of a newline, so the subject is closed just like the five fields before it. Signatures
// and notes are switched off because a user's configuration could otherwise add output between the
// fields.
process::Arguments log_arguments() {
  return {"--no-optional-locks", "log", "-z", "--no-show-signature", "--no-notes", "--encoding=UTF-8", "--topo-order",
          "--format=%H%x00%P%x00%an%x00%ae%x00%aI%x00%s"};
}

std::vector<std::string_view> nul_fields(std::string_view record) {
  std::vector<std::string_view> fields;
  if (record.empty()) return fields;
  // The last NUL closes a field and does not start another, so exactly one is dropped. An empty
  // last field survives: "a\0\0" gives "a" and "", which is what a commit without a subject needs.
  if (record.back() == '\0') record.remove_suffix(1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = record.find('\0', start);
    if (end == std::string_view::npos) {
      fields.push_back(record.substr(start));
      return fields;
    }
    fields.push_back(record.substr(start, end - start));
    start = end + 1;
  }
}

// Running out of fields is an error and not an empty value, so a truncated record cannot pass as a
// commit with blank fields.
Result<std::string_view> Fields::required() {
  if (next_ == fields_.size()) return std::unexpected(Error::invalid_output("Git record fields"));
  return fields_[next_++];
}

std::string display(std::string_view bytes) { return text::lossy_utf8(bytes); }

// Consumes exactly six fields on success, so repeated calls walk through a list of commits. After
// a failure the cursor may stand in the middle of a record, and the callers here give up instead
// of going on.
Result<Commit> parse_commit(Fields& fields) {
  auto id_field = fields.required();
  if (!id_field) return std::unexpected(std::move(id_field).error());
  auto parents_field = fields.required();
  if (!parents_field) return std::unexpected(std::move(parents_field).error());
  std::vector<ObjectId> parents;
  std::string_view rest = *parents_field;
  // A root commit has an empty parents field and skips the loop. For a merge the ids stay in git's
  // order, first parent first.
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view piece = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    if (piece.empty()) continue;
    auto parent = parse_oid(piece);
    if (!parent) return std::unexpected(std::move(parent).error());
    parents.push_back(std::move(*parent));
  }
  auto id = parse_oid(*id_field);
  if (!id) return std::unexpected(std::move(id).error());
  // Filled in the order of the log format: name, email, date, subject.
  std::string texts[4];
  for (std::string& field : texts) {
    auto bytes = fields.required();
    if (!bytes) return std::unexpected(std::move(bytes).error());
    field = display(*bytes);
  }
  return Commit{.id = std::move(*id), .parents = std::move(parents), .author_name = std::move(texts[0]),
                .author_email = std::move(texts[1]), .date = std::move(texts[2]), .subject = std::move(texts[3])};
}

// Expects "<name>\0<target>\0<peeled>\0<symref>". All three NULs are required even where the last
// two fields are empty, as in "refs/heads/main\0<id>\0\0", which gives neither a peeled id nor a
// symbolic target.
Result<Reference> parse_ref(std::string_view line) {
  const std::size_t name_end = line.find('\0');
  const std::string_view name = line.substr(0, name_end);
  ReferenceKind kind;
  if (name.starts_with("refs/heads/")) {
    kind = ReferenceKind::Branch;
  } else if (name.starts_with("refs/remotes/")) {
    kind = ReferenceKind::RemoteTracking;
  } else if (name.starts_with("refs/tags/")) {
    kind = ReferenceKind::Tag;
  } else {
    return std::unexpected(Error::invalid_output("ref namespace"));
  }
  if (name_end == std::string_view::npos) return std::unexpected(Error::invalid_output("Git record fields"));
  const std::string_view after_name = line.substr(name_end + 1);
  const std::size_t target_end = after_name.find('\0');
  if (target_end == std::string_view::npos) return std::unexpected(Error::invalid_output("Git record fields"));
  const std::string_view after_target = after_name.substr(target_end + 1);
  const std::size_t peeled_end = after_target.find('\0');
  if (peeled_end == std::string_view::npos) return std::unexpected(Error::invalid_output("Git record fields"));
  auto target = parse_oid(after_name.substr(0, target_end));
  if (!target) return std::unexpected(std::move(target).error());
  std::optional<ObjectId> peeled;
  // Only an annotated tag fills this field: its target is the tag object, and the peeled id is the
  // object the tag points to.
  if (peeled_end > 0) {
    auto parsed = parse_oid(after_target.substr(0, peeled_end));
    if (!parsed) return std::unexpected(std::move(parsed).error());
    peeled = std::move(*parsed);
  }
  const std::string_view symbolic = after_target.substr(peeled_end + 1);
  return Reference{.name = display(name), .target = std::move(*target), .peeled = std::move(peeled),
                   .symbolic = symbolic.empty() ? std::nullopt : std::optional<std::string>(display(symbolic)),
                   .kind = kind};
}

// "refs/heads/feature/x" becomes "feature/x". The view points into `name`, so it must not outlive
// this Reference.
std::string_view Reference::display_name() const {
  const std::string_view prefix = kind == ReferenceKind::Branch           ? "refs/heads/"
                                  : kind == ReferenceKind::RemoteTracking ? "refs/remotes/"
                                                                          : "refs/tags/";
  const std::string_view whole = name;
  return whole.starts_with(prefix) ? whole.substr(prefix.size()) : whole;
}

// Pulls up to `count` commits from the running git. A shorter page means that the log has ended,
// and later calls return empty pages; a count of 0 returns an empty page without saying anything
// about the end.
Result<std::vector<Commit>> CommitHistory::page(std::size_t count) {
  std::vector<Commit> commits;
  if (count == 0) return commits;
  while (commits.size() < count) {
    // Once the stream is gone (the end, or a cancellation already reported) every page is empty.
    if (!stream_) return commits;
    // Checked before each commit and not once per page, so a large page can be stopped midway.
    if (cancel_.is_cancelled()) {
      stream_.reset();                          // stops git
      return std::unexpected(Error::cancelled());
    }
    // Holds the raw bytes of one commit, all six fields with their terminators, which nul_fields
    // then cuts apart.
    buffer_.clear();
    bool ended = false;
    for (std::size_t field = 0; field < fields_per_commit; ++field) {
      auto read = stream_->read_until('\0', buffer_);
      if (!read) return std::unexpected(std::move(read).error());
      // Nothing left to read. At the first field this is the regular end; at a later one the
      // buffer already holds part of a commit.
      if (*read == 0) {
        ended = true;
        break;
      }
      // Bytes without a closing NUL mean that the output stopped inside a field.
      if (buffer_.back() != '\0') return std::unexpected(Error::invalid_output("commit record terminator"));
    }
    if (ended) {
      // Git's exit is looked at before the leftover bytes, so that a failed log is reported as
      // such and not as the cut record it may have caused.
      auto finished = stream_->finish("log");
      if (!finished) return std::unexpected(std::move(finished).error());
      if (!buffer_.empty()) return std::unexpected(Error::invalid_output("commit fields"));
      stream_.reset();
      return commits;
    }
    Fields fields(nul_fields(buffer_));
    auto commit = parse_commit(fields);
    if (!commit) return std::unexpected(std::move(commit).error());
    commits.push_back(std::move(*commit));
  }
  return commits;
}

}  // namespace tovrin_git::history

namespace tovrin_git {

using history::CommitHistory;

Result<CommitHistory> Repository::open_history(process::Arguments arguments, const Cancellation& cancel) const {
  auto stream = git_.stream_stdout(top_level_, std::move(arguments), cancel);
  if (!stream) return std::unexpected(std::move(stream).error());
  return CommitHistory(std::move(*stream), cancel);
}

Result<CommitHistory> Repository::head_history(const Cancellation& cancel) const {
  auto current = head(cancel);
  if (!current) return std::unexpected(std::move(current).error());
  const Head::Resolved* resolved = current->resolved();
  if (resolved == nullptr) return CommitHistory(std::nullopt, cancel);   // unborn: nothing to run
  process::Arguments arguments = history::log_arguments();
  // The id just read is used instead of "HEAD", so the listing starts there even if HEAD moves
  // meanwhile.
  arguments.push_back(resolved->id.text());
  arguments.emplace_back("--");
  return open_history(std::move(arguments), cancel);
}

Result<process::Arguments> Repository::history_roots(const Cancellation& cancel) const {
  auto current = head(cancel);
  if (!current) return std::unexpected(std::move(current).error());
  // The order matters: --exclude applies to the --all that follows it. --single-worktree keeps the
  // other working trees' own refs, such as their HEAD, out of --all.
  process::Arguments roots = {"--single-worktree", "--exclude=refs/tovrin/recovery/*", "--exclude=refs/tovrin/rewrite/*",
                              "--all"};
  // An unborn HEAD is not named: git would refuse it.
  if (current->resolved() != nullptr) roots.emplace_back("HEAD");
  roots.emplace_back("--");
  return roots;
}

Result<CommitHistory> Repository::commit_history(const Cancellation& cancel) const {
  auto roots = history_roots(cancel);
  if (!roots) return std::unexpected(std::move(roots).error());
  process::Arguments arguments = history::log_arguments();
  // The roots already end in "--", so nothing may be added after them as an option or revision.
  arguments.insert(arguments.end(), std::make_move_iterator(roots->begin()), std::make_move_iterator(roots->end()));
  return open_history(std::move(arguments), cancel);
}

// Returns the commits that `tip` reaches and `base` does not, oldest first, which is the order for
// replaying them. For a line A, B, C with base A and tip C the result is B, C.
Result<std::vector<history::Commit>> Repository::rebase_range(const history::ObjectId& base, const history::ObjectId& tip,
                                                              const Cancellation& cancel) const {
  process::Arguments arguments = history::log_arguments();
  arguments.emplace_back("--reverse");
  arguments.push_back(base.text() + ".." + tip.text());
  arguments.emplace_back("--");
  auto range = open_history(std::move(arguments), cancel);
  if (!range) return std::unexpected(std::move(range).error());
  std::vector<history::Commit> commits;
  for (;;) {
    auto page = range->page(history::range_page_size);
    if (!page) return std::unexpected(std::move(page).error());
    // Only an empty page ends the loop: 300 commits arrive as pages of 250 and 50, and a third,
    // empty one.
    if (page->empty()) return commits;
    commits.insert(commits.end(), std::make_move_iterator(page->begin()), std::make_move_iterator(page->end()));
  }
}

// Criss-cross merges can leave several best common commits; without --all git prints one of them,
// and object_id_line reads that single id.
Result<history::ObjectId> Repository::merge_base(const history::ObjectId& left, const history::ObjectId& right,
                                                 const Cancellation& cancel) const {
  auto output = run_checked({"merge-base", left.text(), right.text()}, "find common commit", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  return object_id_line(std::move(*output));
}

// Asks the history first, where one commit is enough; this also finds a folder whose files have
// since been deleted. The index then covers files that were added but never committed, including
// those on a branch without commits, for which file_history returns an empty list.
Result<bool> Repository::knows_files_in(const std::filesystem::path& folder, const Cancellation& cancel) const {
  auto touched = file_history(folder, std::nullopt, 1, cancel);
  if (!touched) return std::unexpected(std::move(touched).error());
  if (!touched->empty()) return true;
  auto listed = git_.run(top_level_, {"--no-optional-locks", "ls-files", "-z", "--", folder.native()}, cancel);
  if (!listed) return std::unexpected(std::move(listed).error());
  auto output = std::move(*listed).checked("ls-files");
  if (!output) return std::unexpected(std::move(output).error());
  return !output->empty();
}

// Fills two views of one listing. `references` holds branches, remote-tracking refs and tags,
// while `raw` keeps every line but the app's own refs, so a change to refs/stash shows in `raw`
// alone.
Result<history::ReferenceSnapshot> Repository::reference_snapshot(const Cancellation& cancel) const {
  auto output = run_checked(
      {"--no-optional-locks", "for-each-ref", "--format=%(refname)%00%(objectname)%00%(*objectname)%00%(symref)"},
      "for-each-ref", cancel);
  if (!output) return std::unexpected(std::move(output).error());
  history::ReferenceSnapshot snapshot;
  bool has_own_lines = false;
  const std::string_view listing = *output;
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\n', start);
    const std::string_view line = listing.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? listing.size() : end + 1;
    if (history::is_own_reference_line(line)) has_own_lines = true;
    // Other namespaces are skipped before parsing, because parse_ref rejects them as invalid
    // output.
    if (!line.starts_with("refs/heads/") && !line.starts_with("refs/remotes/") && !line.starts_with("refs/tags/")) continue;
    auto reference = history::parse_ref(line);
    if (!reference) return std::unexpected(std::move(reference).error());
    snapshot.references.push_back(std::move(*reference));
  }
  if (!has_own_lines) {
    // With nothing to filter out, the output is moved instead of copied. `listing` points into it
    // and must not be used after this.
    snapshot.raw = std::make_shared<const std::string>(std::move(*output));
    return snapshot;
  }
  // The second pass copies whole lines with their newlines, so the text equals what git would
  // print without the app's refs. Adding or removing a recovery ref therefore leaves `raw`
  // unchanged.
  std::string kept;
  kept.reserve(listing.size());
  start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? listing.size() : end + 1;
    const std::string_view line_with_newline = listing.substr(start, next - start);
    if (!history::is_own_reference_line(line_with_newline)) kept.append(line_with_newline);
    start = next;
  }
  snapshot.raw = std::make_shared<const std::string>(std::move(kept));
  return snapshot;
}

}  // namespace tovrin_git
