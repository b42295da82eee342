/*
 * Tests reading and writing annotated tags, from the raw text of a tag object up to complete
 * writes in temporary repositories. The fixture starts with one commit, and its tests write tags
 * through Repository and compare the outcome with what plain git commands report. They cover exact
 * message bytes, refused writes, the recovery reference kept on a rewrite, and signing. A last
 * test repeats a write in a SHA-256 repository.
 */
#include "tovrin-git/annotated_tag.h"

#include "support/remote_fixture.h"
#include "tovrin-git/config.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::annotated_tag::AnnotatedTag;
using tovrin_git::annotated_tag::AnnotatedTagRequest;
using tovrin_git::annotated_tag::read_annotation;
using Kind = Error::Kind;
using tovrin_git_test::line;
using tovrin_git_test::object_id;
using tovrin_git_test::RepositoryTest;

// Ends with the blank line that separates the headers from the message, so whatever a test appends
// is the message.
const std::string header = "object 0123\ntype commit\ntag v1\ntagger A <a@b> 1 +0000\n\n";

TEST(ReadAnnotation, CutsAtTheFirstSignatureMarkerThatStartsALine) {
  // The blank lines around the text belong to the message and must not be trimmed.
  auto plain = read_annotation(header + "\nmessage\n\n");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->message, "\nmessage\n\n");
  EXPECT_FALSE(plain->signed_);

  // A marker in the middle of a line is ordinary text and does not make the tag signed.
  auto mentioned = read_annotation(header + "see -----BEGIN PGP SIGNATURE----- here\n");
  ASSERT_TRUE(mentioned);
  EXPECT_FALSE(mentioned->signed_);

  // With two markers the cut is at the earlier one, whatever its type, so only "text\n" remains.
  auto both = read_annotation(header + "text\n-----BEGIN SSH SIGNATURE-----\nx\n-----BEGIN PGP SIGNATURE-----\n");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->message, "text\n");
  EXPECT_TRUE(both->signed_);

  // A signature directly after the headers gives an empty message, not an error.
  auto only = read_annotation(header + "-----BEGIN PGP SIGNATURE-----\n");
  ASSERT_TRUE(only);
  EXPECT_EQ(only->message, "");

  // Without a blank line there is no place where the message starts. In the next check, byte 0xff
  // can never occur in UTF-8, and the text is refused rather than repaired.
  EXPECT_FALSE(read_annotation("no blank line\n"));
  EXPECT_FALSE(read_annotation(header + "\xff"));
}

class AnnotatedTags : public RepositoryTest {
 protected:
  // repo_ belongs to the base class and is therefore ready before head_ is initialised.
  AnnotatedTags() : head_(repo_.commit("base")) {}
  // By default a request is unsigned, creates a new tag and names no identity; tests set the other
  // fields as they need them.
  AnnotatedTagRequest request(std::string name, std::string message) const {
    return AnnotatedTagRequest{std::move(name), object_id(head_), std::move(message), std::nullopt, std::nullopt, false};
  }
  std::string object_message(const std::string& name) const {
    const std::string object = repo_.git({"cat-file", "tag", name});
    // Skips the two newlines of the first blank line. Later blank lines are part of the message,
    // as in "\n\ntitle".
    return object.substr(object.find("\n\n") + 2);
  }
  std::string head_;
};

TEST_F(AnnotatedTags, WritesTheMessageByteForByte) {
  Repository repository = open();
  const std::pair<std::string, std::string> cases[] = {
      {"no-final", "title"},
      {"final", "title\n"},
      {"blank-lines", "\n\ntitle\n\n  indented\n\n\n"},
  };
  for (const auto& [name, message] : cases) {
    auto written = repository.write_annotated_tag(request(name, message), Cancellation{});
    ASSERT_TRUE(written) << name << ": " << written.error().message();
    // For an annotated tag the reference holds the id of the tag object, and that is the id the
    // write returns; the commit is found only by peeling.
    EXPECT_EQ(line(repo_.git({"rev-parse", "refs/tags/" + name})), written->text());
    // A final newline is added only where it is missing: "title" is stored as "title\n", while
    // leading and repeated blank lines survive, which git's default message clean-up would remove.
    const std::string stored = message.ends_with('\n') ? message : message + "\n";
    EXPECT_EQ(object_message(name), stored) << name;
    auto read = repository.annotated_tag(name, Cancellation{});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->message, stored);
    EXPECT_FALSE(read->signed_);
    EXPECT_EQ(read->reference.peeled, std::optional(object_id(head_)));
  }
  // The tagger is git's committer identity.
  EXPECT_NE(repo_.git({"cat-file", "tag", "final"}).find("tagger Test Committer <committer@example.com> "),
            std::string::npos);
  // An identity given in the request takes the place of the committer in the tagger line.
  auto identity = tovrin_git::mutations::GitIdentity::new_("Ada", "ada@example.com");
  ASSERT_TRUE(identity);
  AnnotatedTagRequest with_identity = request("ada", "m");
  with_identity.identity = *identity;
  ASSERT_TRUE(repository.write_annotated_tag(with_identity, Cancellation{}));
  EXPECT_NE(repo_.git({"cat-file", "tag", "ada"}).find("tagger Ada <ada@example.com> "), std::string::npos);
}

TEST_F(AnnotatedTags, RefusalsLeaveTheTagAsItWas) {
  Repository repository = open();
  // A lightweight tag points straight at the commit and has no tag object, so it is reported with
  // the same kind as a tag that does not exist.
  repo_.git({"tag", "light"});
  auto light = repository.annotated_tag("light", Cancellation{});
  ASSERT_FALSE(light);
  EXPECT_EQ(light.error().kind(), Kind::NoTagAnnotation);
  auto absent = repository.annotated_tag("absent", Cancellation{});
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind(), Kind::NoTagAnnotation);

  // A request without `previous` may only create: the existing name makes it fail and the
  // reference keeps its commit.
  auto taken = repository.write_annotated_tag(request("light", "m"), Cancellation{});
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().operation(), "publish annotated tag");
  EXPECT_EQ(line(repo_.git({"rev-parse", "refs/tags/light"})), head_);

  // A message of white space alone counts as empty.
  auto empty = repository.write_annotated_tag(request("new", " \n "), Cancellation{});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().kind(), Kind::InvalidCommitMessage);

  ASSERT_TRUE(repository.write_annotated_tag(request("v1", "first"), Cancellation{}));
  auto reviewed = repository.annotated_tag("v1", Cancellation{});
  ASSERT_TRUE(reviewed);
  // Moves the tag after it was read, so `reviewed` describes an object the reference no longer
  // holds. The rewrite must then fail and leave the other tag in place.
  repo_.git({"tag", "-f", "-a", "-m", "someone else", "v1"});
  const std::string moved = line(repo_.git({"rev-parse", "refs/tags/v1"}));
  AnnotatedTagRequest rewrite = request("v1", "second");
  rewrite.previous = *reviewed;
  auto stale = repository.write_annotated_tag(rewrite, Cancellation{});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().kind(), Kind::ChangedSincePreview);
  EXPECT_EQ(line(repo_.git({"rev-parse", "refs/tags/v1"})), moved);
}

TEST_F(AnnotatedTags, RewritingTakesARecoveryPointFirst) {
  Repository repository = open();
  ASSERT_TRUE(repository.write_annotated_tag(request("v1", "first\n"), Cancellation{}));
  auto reviewed = repository.annotated_tag("v1", Cancellation{});
  ASSERT_TRUE(reviewed);
  // This is the id of the tag object, not of the commit it points to; the rewrite replaces the
  // object while the commit stays the same.
  const std::string old_object = reviewed->reference.target.text();
  AnnotatedTagRequest rewrite = request("v1", "second\n");
  rewrite.previous = *reviewed;
  auto rewritten = repository.write_annotated_tag(rewrite, Cancellation{});
  ASSERT_TRUE(rewritten) << rewritten.error().message();
  EXPECT_EQ(object_message("v1"), "second\n");
  // The old tag object is kept by the recovery point's target reference.
  const std::string saved = repo_.git({"for-each-ref", "--format=%(objectname)", "refs/tovrin/recovery/"});
  EXPECT_NE(saved.find(old_object), std::string::npos) << saved;
}

TEST_F(AnnotatedTags, SignedTagsNeedANewSignature) {
  tovrin_test::TempFolder keys;
  const std::filesystem::path key = keys.path() / "id";
  // The empty passphrase lets the key sign without a prompt.
  tovrin_test::run(keys.path(), {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "t", "-f", key.native()});
  // An allowed signers line is an identity followed by a public key. The address has to be the
  // committer's, because verification looks the key up by the tagger.
  tovrin_test::write_file(keys.path() / "allowed",
                          "committer@example.com " + tovrin_test::read_file(key.native() + ".pub"));
  Repository repository = open();
  ASSERT_TRUE(repository.configure_signing(tovrin_git::config::SigningFormat::Ssh, key.native() + ".pub",
                                           (keys.path() / "allowed").native(), false, false, Cancellation{}));
  AnnotatedTagRequest signed_request = request("signed", "release\n");
  signed_request.sign = true;
  ASSERT_TRUE(repository.write_annotated_tag(signed_request, Cancellation{}));
  auto reviewed = repository.annotated_tag("signed", Cancellation{});
  ASSERT_TRUE(reviewed);
  EXPECT_TRUE(reviewed->signed_);
  // The signature is stored after the message in the object but is not returned as part of it.
  EXPECT_EQ(reviewed->message, "release\n");
  auto verified = repository.verify_tag_signature("signed", Cancellation{});
  ASSERT_TRUE(verified);
  EXPECT_TRUE(verified->verified) << verified->output;

  // Rewriting a signed tag without signing would silently drop its signature, so the request is
  // refused.
  AnnotatedTagRequest unsigned_rewrite = request("signed", "changed\n");
  unsigned_rewrite.previous = *reviewed;
  auto refused = repository.write_annotated_tag(unsigned_rewrite, Cancellation{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::SignedTagRequiresSignature);
  // The same `previous` still works here because the refusal left the tag unchanged.
  unsigned_rewrite.sign = true;
  EXPECT_TRUE(repository.write_annotated_tag(unsigned_rewrite, Cancellation{}));
}

TEST(AnnotatedTagsSha256, UseAStoreOfTheSameObjectFormat) {
  tovrin_test::TempFolder folder;
  // The test makes its own repository because the object format is chosen when a repository is
  // created.
  tovrin_git_test::git(folder.path(), {"init", "-q", "--object-format=sha256", "-b", "main", "repo"});
  const std::filesystem::path path = folder.path() / "repo";
  tovrin_git_test::git(path, {"commit", "-q", "--allow-empty", "-m", "base"});
  const std::string head = line(tovrin_git_test::git(path, {"rev-parse", "HEAD"}));
  auto repository = Repository::open(tovrin_git::process::Git(), path, Cancellation{});
  ASSERT_TRUE(repository);
  auto written = repository->write_annotated_tag(
      AnnotatedTagRequest{"v1", object_id(head), "m", std::nullopt, std::nullopt, false}, Cancellation{});
  ASSERT_TRUE(written) << written.error().message();
  // A SHA-256 id has 64 hexadecimal digits, against 40 for SHA-1.
  EXPECT_EQ(written->text().size(), 64u);
}

}  // namespace
