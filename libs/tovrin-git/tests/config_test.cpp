/*
 * Checks that repository configuration is written completely or not at all, and that signing
 * settings survive the round trip through it. The write tests compare the raw bytes of the config
 * file before and after a refused, locked, cancelled or raced write, and look for stray files in
 * the git directory. The signing tests save preferences through the same repository object, read
 * them back, and finally make a commit with a freshly generated SSH key to see its signature
 * verified.
 */
#include "tovrin-git/config.h"

#include "support/remote_fixture.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::config::SigningFormat;
using tovrin_git::config::SigningPreferences;
using Kind = Error::Kind;
using tovrin_git_test::line;
using tovrin_git_test::RepositoryTest;

class Config : public RepositoryTest {
 protected:
  std::filesystem::path config_file() const { return repo_.path() / ".git" / "config"; }
  std::string config_bytes() const { return tovrin_test::read_file(config_file()); }
  // True if a write left its working copy or git's own lock behind. A stale config.lock would make
  // later git config writes fail.
  bool leftovers() const {
    for (const auto& entry : std::filesystem::directory_iterator(repo_.path() / ".git")) {
      if (entry.path().filename().native().starts_with("tovrin-config-")) return true;
    }
    return std::filesystem::exists(repo_.path() / ".git" / "config.lock");
  }
};

TEST_F(Config, WritesAndRemovesKeysAndKeepsThePermissions) {
  Repository repository = open();
  ::chmod(config_file().c_str(), 0640);
  ASSERT_TRUE(repository.write_repository_config({{"tovrin.one", "1"}, {"tovrin.two", "two words"}}, Cancellation{}));
  EXPECT_EQ(line(repo_.git({"config", "tovrin.two"})), "two words");
  // An empty value removes the key, and removing one that was not set counts as success. The
  // listing below therefore shows tovrin.two alone.
  ASSERT_TRUE(repository.write_repository_config({{"tovrin.one", ""}, {"tovrin.never", ""}}, Cancellation{}));
  EXPECT_EQ(repo_.git({"config", "--get-regexp", "^tovrin\\."}), "tovrin.two two words\n");
  struct stat metadata {};
  ASSERT_EQ(::stat(config_file().c_str(), &metadata), 0);
  // The mask drops the file type and keeps the permission bits. The mode was set to 0640 before
  // the writes, so a replacement file that didn't copy it would be noticed.
  EXPECT_EQ(metadata.st_mode & 07777, 0640u);
  EXPECT_FALSE(leftovers());
}

TEST_F(Config, FailedWritesLeaveTheFileByteIdentical) {
  Repository repository = open();
  const std::string before = config_bytes();

  // git refuses the edit of the copy.
  auto refused = repository.write_repository_config({{"tovrin.fine", "1"}, {"no-section", "x"}}, Cancellation{});
  // "no-section" has no dot and so names no section, which git rejects. The other pair is valid,
  // so the unchanged bytes show that one bad key discards the whole batch.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().operation(), "prepare repository configuration");
  EXPECT_EQ(config_bytes(), before);
  EXPECT_FALSE(leftovers());

  // Another writer holds git's lock.
  tovrin_test::write_file(repo_.path() / ".git" / "config.lock", "");
  auto locked = repository.write_repository_config({{"tovrin.fine", "1"}}, Cancellation{});
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().kind(), Kind::Io);
  EXPECT_EQ(config_bytes(), before);
  // The lock belongs to the pretended other writer and is still there after the refusal. It has to
  // go before leftovers() runs, which counts it as a stray file.
  std::filesystem::remove(repo_.path() / ".git" / "config.lock");
  EXPECT_FALSE(leftovers());

  Cancellation cancel;
  // The token is cancelled before the call, so the write has to notice it without being
  // interrupted midway.
  cancel.cancel();
  auto cancelled = repository.write_repository_config({{"tovrin.fine", "1"}}, cancel);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind(), Kind::Cancelled);
  EXPECT_EQ(config_bytes(), before);
  EXPECT_FALSE(leftovers());
}

TEST_F(Config, AChangeByAnotherProgramMeanwhileSurvives) {
  // A git that changes the configuration itself while the copy is being edited.
  tovrin_test::TempFolder tools;
  const std::string real = tovrin_git_test::real_git();
  // When the arguments contain --file, the script first sets tovrin.other in the repository's own
  // configuration, then runs the real git with the arguments unchanged. The original file thus
  // changes between the copy being taken and being put in place.
  const std::filesystem::path wrapper = tovrin_git_test::write_script(
      tools.path(), "git", "case \"$*\" in *--file*) " + real + " config --local tovrin.other yes;; esac\nexec " + real +
                               " \"$@\"\n");
  auto repository = Repository::open(tovrin_git::process::Git(wrapper), repo_.path(), Cancellation{});
  ASSERT_TRUE(repository);
  auto raced = repository->write_repository_config({{"tovrin.mine", "1"}}, Cancellation{});
  ASSERT_FALSE(raced);
  // The write gives up its own key rather than replace the file with a copy that lacks the other
  // program's change.
  EXPECT_EQ(raced.error().kind(), Kind::ChangedSincePreview);
  EXPECT_EQ(repo_.git({"config", "--get-regexp", "^tovrin\\."}), "tovrin.other yes\n");
  EXPECT_FALSE(leftovers());
}

TEST_F(Config, SigningPreferencesDefaultsAndSaving) {
  Repository repository = open();
  auto defaults = repository.signing_preferences(Cancellation{});
  ASSERT_TRUE(defaults);
  // The test environment's global configuration sets commit.gpgsign=false.
  EXPECT_EQ(*defaults, SigningPreferences{});

  // The blanks around both paths are there to be trimmed. The two flags differ, and the second
  // save swaps them, so mixed-up commit and tag settings would show.
  ASSERT_TRUE(repository.configure_signing(SigningFormat::Ssh, "  /keys/id.pub ", " /keys/allowed ", true, false,
                                           Cancellation{}));
  auto saved = repository.signing_preferences(Cancellation{});
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, (SigningPreferences{"ssh", "/keys/id.pub", "/keys/allowed", true, false}));

  ASSERT_TRUE(repository.configure_signing(SigningFormat::OpenPgp, "   ", "", false, true, Cancellation{}));
  auto cleared = repository.signing_preferences(Cancellation{});
  ASSERT_TRUE(cleared);
  EXPECT_EQ(*cleared, (SigningPreferences{"openpgp", "", "", false, true}));
  // Looks at the raw file because a key stored with an empty value would read back as the same
  // empty string as a removed one.
  EXPECT_EQ(config_bytes().find("signingkey"), std::string::npos);

  const std::string before = config_bytes();
  // The line break is at the very end, where trimming could have swallowed it. It is refused
  // instead, and the file stays as it was.
  auto line_break = repository.configure_signing(SigningFormat::Ssh, "key\n", "", false, false, Cancellation{});
  ASSERT_FALSE(line_break);
  EXPECT_EQ(line_break.error().kind(), Kind::InvalidSigningSettings);
  EXPECT_EQ(config_bytes(), before);

  // These values are set behind the library's back: the format is handed on as text, and git's
  // "yes" reads as true.
  repo_.git({"config", "gpg.format", "x509"});
  repo_.git({"config", "tag.gpgsign", "yes"});
  auto other = repository.signing_preferences(Cancellation{});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->format, "x509");
  EXPECT_TRUE(other->sign_tags);
}

class Signing : public RepositoryTest {
 protected:
  Signing() {
    key_ = keys_.path() / "id";
    // The empty passphrase keeps ssh-keygen from prompting when the key signs.
    tovrin_test::run(keys_.path(), {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "test", "-f", key_.native()});
    const std::string public_key = tovrin_test::read_file(key_.native() + ".pub");
    // A line of an allowed signers file is a principal followed by a public key, which ssh-keygen
    // wrote next to the private one with the ending .pub.
    tovrin_test::write_file(keys_.path() / "allowed", "committer@example.com " + public_key);
  }
  tovrin_test::TempFolder keys_;
  std::filesystem::path key_;
};

TEST_F(Signing, VerifiesSshSignedAndUnsignedCommits) {
  repo_.commit("unsigned");
  Repository repository = open();
  auto unsigned_result = repository.verify_commit_signature("HEAD", Cancellation{});
  ASSERT_TRUE(unsigned_result) << unsigned_result.error().message();
  // A missing signature is an answer, not an error: the call succeeds and reports the commit as
  // not verified.
  EXPECT_FALSE(unsigned_result->verified);

  ASSERT_TRUE(repository.configure_signing(SigningFormat::Ssh, key_.native() + ".pub", (keys_.path() / "allowed").native(),
                                           true, true, Cancellation{}));
  // There is no -S here, so the signature comes from the commit setting just saved.
  repo_.git({"commit", "-q", "--allow-empty", "-m", "signed"});
  auto signed_result = repository.verify_commit_signature("HEAD", Cancellation{});
  ASSERT_TRUE(signed_result);
  EXPECT_TRUE(signed_result->verified) << signed_result->output;
  EXPECT_NE(signed_result->output.find("Good"), std::string::npos) << signed_result->output;

  auto missing = repository.verify_commit_signature("no-such-revision", Cancellation{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().operation(), "resolve commit");
  // A name with a leading dash could be read by git as an option, so it is refused as a reference.
  auto bad_tag = repository.verify_tag_signature("-x", Cancellation{});
  ASSERT_FALSE(bad_tag);
  EXPECT_EQ(bad_tag.error().kind(), Kind::InvalidReference);
}

}  // namespace
