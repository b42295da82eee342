/*
 * Reads the message of an annotated tag and writes such tags, new or rewritten, in two stages. The
 * tag object is first built in a throw-away bare store that borrows the repository's objects, then
 * its bytes are saved into the repository, and the reference moves last. A failure on the way
 * therefore leaves the tag reference as it was, at worst with an unreferenced object or a recovery
 * point beside it. The write holds the repository and worktree locks from the comparison with the
 * previewed tag to the reference update, and uses the same reading code to see whether that tag
 * changed.
 */
#include "tovrin-git/annotated_tag.h"

#include "text.h"
#include "tovrin-git/recovery.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>

namespace tovrin_git::annotated_tag {
namespace {

// Each marker counts only at the start of a line; read_annotation cuts the message at the earliest
// one.
constexpr std::string_view signature_markers[] = {
    "-----BEGIN PGP SIGNATURE-----", "-----BEGIN SSH SIGNATURE-----", "-----BEGIN SIGNED MESSAGE-----"};

// Settings the throw-away store needs to sign as the repository would.
constexpr const char* signing_settings[] = {"gpg.format",       "gpg.program",      "gpg.openpgp.program",
                                            "gpg.ssh.program",  "gpg.x509.program", "user.signingkey"};

// Owns one folder below the system's temporary directory. path_ stays empty until create succeeds,
// so the destructor removes only a folder this object made. Copying is deleted because two owners
// would both remove the same folder.
class TemporaryStore {
 public:
  TemporaryStore() = default;
  TemporaryStore(const TemporaryStore&) = delete;
  TemporaryStore& operator=(const TemporaryStore&) = delete;
  ~TemporaryStore() {
    if (path_.empty()) return;
    // The error_code overload keeps a file-system failure from throwing out of the destructor;
    // what could not be removed stays on disk.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  [[nodiscard]] Result<void> create() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) return std::unexpected(Error::io(error));
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and afterwards the same
    // string holds the name of the folder it created.
    std::string pattern = (base / "tovrin-tag-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(Error::io_errno(errno));
    path_ = pattern;
    return {};
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

// Splits a raw tag object into message and signature. The first blank line ends the headers, so
// later blank lines belong to the message. The signature text itself is dropped and only its
// presence is returned.
Result<Annotation> read_annotation(std::string_view object) {
  if (!text::is_utf8(object)) return std::unexpected(Error::invalid_output("tag annotation"));
  const std::size_t blank = object.find("\n\n");
  if (blank == std::string_view::npos) return std::unexpected(Error::invalid_output("tag annotation"));
  const std::string_view body = object.substr(blank + 2);
  std::optional<std::size_t> start;
  // All markers are tried because the earliest in the body wins, not the first in the table. For
  // the body "v1\n-----BEGIN SSH SIGNATURE-----..." the newline is found at 2, start becomes 3 and
  // the message is "v1\n", its newline kept.
  for (std::string_view marker : signature_markers) {
    std::optional<std::size_t> position;
    // A marker at the very start of the body has no newline before it, so the search below would
    // miss it; the message is then empty.
    if (body.starts_with(marker)) {
      position = 0;
    } else if (const std::size_t found = body.find("\n" + std::string(marker)); found != std::string_view::npos) {
      position = found + 1;
    }
    if (position && (!start || *position < *start)) start = position;
  }
  if (!start) return Annotation{std::string(body), false};
  return Annotation{std::string(body.substr(0, *start)), true};
}

}  // namespace tovrin_git::annotated_tag

namespace tovrin_git {

using annotated_tag::AnnotatedTag;
using annotated_tag::AnnotatedTagRequest;

// The reference comes from one snapshot and the object is read by the id recorded there, not by
// name, so a tag that moves in between cannot pair one reference with another's message. A missing
// tag and a lightweight one, whose target is no tag object, both end as no_tag_annotation.
Result<AnnotatedTag> Repository::annotated_tag(std::string_view name, const Cancellation& cancel) const {
  auto full = check_short_ref("tags", name, cancel);
  if (!full) return std::unexpected(std::move(full).error());
  auto snapshot = reference_snapshot(cancel);
  if (!snapshot) return std::unexpected(std::move(snapshot).error());
  const history::Reference* found = nullptr;
  for (const history::Reference& reference : snapshot->references) {
    if (reference.name == *full) found = &reference;
  }
  if (found == nullptr) return std::unexpected(Error::no_tag_annotation());
  auto output = git_.run_with_env(top_level_, {"cat-file", "tag", found->target.text()}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (!output->status.success()) return std::unexpected(Error::no_tag_annotation());
  auto annotation = annotated_tag::read_annotation(output->stdout_);
  if (!annotation) return std::unexpected(std::move(annotation).error());
  return AnnotatedTag{*found, std::move(annotation->message), annotation->signed_};
}

// Returns the id of a tag object saved in the repository without creating a reference there. The
// name must already have passed check_short_ref, as write_annotated_tag ensures. The store is
// removed on every return.
Result<history::ObjectId> Repository::build_tag_object(const AnnotatedTagRequest& request,
                                                       const Cancellation& cancel) const {
  annotated_tag::TemporaryStore store;
  if (auto created = store.create(); !created) return std::unexpected(std::move(created).error());
  const std::string store_path = store.path().native();
  // A SHA-256 id has 64 hex digits and a SHA-1 id 40. The store must use the repository's format,
  // or it could not read the borrowed objects. The empty template keeps hooks and other template
  // files out of it.
  const bool sha256 = request.target.text().size() == 64;
  auto initialized = git_.run_with_env(top_level_,
                                       {"--git-dir", store_path, "init", "--bare", "--quiet", "--template=",
                                        sha256 ? "--object-format=sha256" : "--object-format=sha1"},
                                       {}, cancel);
  if (!initialized) return std::unexpected(std::move(initialized).error());
  if (auto checked = std::move(*initialized).checked("initialize isolated tag object store"); !checked) {
    return std::unexpected(std::move(checked).error());
  }

  std::error_code error;
  // git tag has to find the target object, so the store names the repository's object folder as an
  // alternate. The path is made absolute because git resolves a relative entry against the store's
  // own object folder, and a line break is refused because the file holds one path per line.
  const std::filesystem::path objects = std::filesystem::canonical(common_dir_ / "objects", error);
  if (error) return std::unexpected(Error::io(error));
  if (objects.native().find_first_of("\n\r") != std::string::npos) return std::unexpected(Error::invalid_path(objects));
  {
    std::ofstream alternates(store.path() / "objects" / "info" / "alternates", std::ios::binary | std::ios::trunc);
    alternates << objects.native() << '\n';
    // Flushing before the test makes a failed buffered write show here; the block then closes the
    // file before git reads it.
    alternates.flush();
    if (!alternates) return std::unexpected(Error::io(std::make_error_code(std::errc::io_error)));
  }

  // The store has its own configuration and would not see the repository's local signing settings,
  // so those that are set are passed with -c. Unset keys are skipped, which leaves git's defaults
  // in force.
  process::Arguments arguments = {"--git-dir", store_path};
  for (const char* key : annotated_tag::signing_settings) {
    auto value = config_value(key, "read signing configuration", cancel);
    if (!value) return std::unexpected(std::move(value).error());
    if (*value) arguments.insert(arguments.end(), {"-c", std::string(key) + "=" + **value});
  }

  std::string tagger_name;
  std::string tagger_email;
  if (request.identity) {
    tagger_name = request.identity->name();
    tagger_email = request.identity->email();
  } else {
    // The line has the form "Ann <mail> 1700000000 +0900". Cutting at the last '>' drops the time,
    // and the last " <" before it separates "Ann" from "mail".
    auto ident = run_checked({"var", "GIT_COMMITTER_IDENT"}, "read tag committer", cancel);
    if (!ident) return std::unexpected(std::move(ident).error());
    auto line = text_line(std::move(*ident));
    if (!line) return std::unexpected(std::move(line).error());
    const std::size_t close = line->rfind('>');
    if (close == std::string::npos) return std::unexpected(Error::invalid_identity());
    const std::string before = line->substr(0, close);
    const std::size_t open = before.rfind(" <");
    if (open == std::string::npos) return std::unexpected(Error::invalid_identity());
    tagger_name = before.substr(0, open);
    tagger_email = before.substr(open + 2);
  }

  arguments.emplace_back("tag");
  if (request.sign) {
    arguments.emplace_back("--sign");
  } else {
    // --no-sign overrides a tag.gpgSign setting, so an unsigned request stays unsigned.
    arguments.insert(arguments.end(), {"--annotate", "--no-sign"});
  }
  // Verbatim cleanup keeps lines starting with "#" and blank lines, which git's default cleanup
  // would strip or collapse.
  arguments.insert(arguments.end(), {"--cleanup=verbatim", "-F", "-", "--", request.name, request.target.text()});
  std::string message = request.message;
  // The final newline puts a following signature on its own line, where read_annotation looks for
  // it; "v1" is stored as "v1\n".
  if (message.empty() || message.back() != '\n') message.push_back('\n');
  auto tagged = git_.run_with_input_and_env(top_level_, std::move(arguments), message,
                                            {{"GIT_COMMITTER_NAME", tagger_name}, {"GIT_COMMITTER_EMAIL", tagger_email}},
                                            cancel);
  if (!tagged) return std::unexpected(std::move(tagged).error());
  if (auto checked = std::move(*tagged).checked("build annotated tag"); !checked) {
    return std::unexpected(std::move(checked).error());
  }

  // The raw bytes are carried over because the store vanishes on return. Hashing the same content
  // as a tag in the same object format gives the same id, and a signature stays valid.
  auto object = run_checked({"--git-dir", store_path, "cat-file", "tag", "refs/tags/" + request.name},
                            "read isolated tag object", cancel);
  if (!object) return std::unexpected(std::move(object).error());
  auto saved = git_.run_with_input_and_env(top_level_, {"hash-object", "--stdin", "-w", "-t", "tag"}, *object, {},
                                           cancel);
  if (!saved) return std::unexpected(std::move(saved).error());
  auto saved_output = std::move(*saved).checked("save annotated tag object");
  if (!saved_output) return std::unexpected(std::move(saved_output).error());
  return object_id_line(std::move(*saved_output));
}

// Creates the tag when request.previous is empty, otherwise replaces exactly the tag described
// there.
Result<history::ObjectId> Repository::write_annotated_tag(const AnnotatedTagRequest& request,
                                                          const Cancellation& cancel) const {
  if (text::trim_white_space(request.message).empty() || request.message.find('\0') != std::string::npos) {
    return std::unexpected(Error::invalid_commit_message());
  }
  auto full = check_short_ref("tags", request.name, cancel);
  if (!full) return std::unexpected(std::move(full).error());
  // Taken before the tag is read again, so no other locked operation in this process can change it
  // between the comparison and the update.
  auto locks = write_lock::lock_repository_and_worktree(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  if (request.previous) {
    if (request.previous->reference.name != *full) return std::unexpected(Error::changed_since_preview());
    auto current = annotated_tag(request.name, cancel);
    if (!current) return std::unexpected(std::move(current).error());
    if (*current != *request.previous) return std::unexpected(Error::changed_since_preview());
    // Rewriting a signed tag without a signature would silently lose it, so the request must ask
    // for signing.
    if (request.previous->signed_ && !request.sign) return std::unexpected(Error::signed_tag_requires_signature());
  }
  auto built = build_tag_object(request, cancel);
  if (!built) return std::unexpected(std::move(built).error());
  // An all-zero old value tells update-ref that the reference must not exist yet; its length
  // follows the id, 40 or 64 digits. For a rewrite the previewed tag's id replaces it, so the
  // update also fails if another process moved the tag.
  std::string old_value(built->text().size(), '0');
  if (request.previous) {
    // Made after the new object is built but before the reference moves, so a failure here still
    // leaves the old tag in place.
    auto point = create_recovery_with("주석 태그 재작성 전", *full, std::nullopt, cancel);
    if (!point) return std::unexpected(std::move(point).error());
    old_value = request.previous->reference.target.text();
  }
  // With --no-deref the named reference itself is changed, even if it is symbolic.
  auto published = run_checked({"update-ref", "--no-deref", *full, built->text(), old_value}, "publish annotated tag",
                               cancel);
  if (!published) return std::unexpected(std::move(published).error());
  return built;
}

}  // namespace tovrin_git
