/*
 * Reads and changes git configuration, chiefly the settings for signing, and lets git verify the
 * signatures of tags and commits. A change is not made on the live file: git edits a copy, and
 * under config.lock the live file is compared with the bytes first read before the copy is renamed
 * over it. Other readers therefore see the old configuration or the new one, not a mixture.
 * configure_signing sends its edits down this path while holding the repository locks, and
 * signing_preferences reads the same five keys back.
 */
#include "tovrin-git/config.h"

#include "text.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

#include "tovrin-base/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tovrin_git::config {
namespace {

std::string random_suffix() {
  static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  // sizeof counts the terminating zero and the distribution includes both ends: 36 characters give
  // a size of 37, so the last index is 37 - 2 = 35.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 2);
  std::string suffix;
  for (int index = 0; index < 6; ++index) suffix.push_back(alphabet[pick(device)]);
  return suffix;
}

// Gives the whole file or an error; bytes collected before a failed read are dropped.
Result<std::string> read_bytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::io_errno(errno));
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0) {
      // A signal interrupted the call before it read anything, which is no failure of the file, so
      // the read is repeated.
      if (errno == EINTR) continue;
      // close may overwrite errno, so the cause is saved first.
      const int saved = errno;
      ::close(fd);
      return std::unexpected(Error::io_errno(saved));
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// The copy being edited; removed unless it was moved into place.
class ConfigCopy {
 public:
  ConfigCopy() = default;
  // Two owners of one path would be wrong: the first to be destroyed would unlink the file the
  // other still needs.
  ConfigCopy(const ConfigCopy&) = delete;
  ConfigCopy& operator=(const ConfigCopy&) = delete;
  ~ConfigCopy() {
    // An empty path means that no file was created or that it was already moved into place.
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // The copy is made in the folder it is given, which for the caller is the folder of the config
  // itself: the later rename then stays within one folder and replaces the file in one step. path_
  // is set as soon as the file exists, so the destructor also removes a copy whose writing failed.
  [[nodiscard]] Result<void> create(const std::filesystem::path& folder, std::string_view bytes) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      const std::filesystem::path candidate = folder / ("tovrin-config-" + random_suffix());
      // O_EXCL refuses a name that exists, so a file of somebody else is not overwritten. Only
      // that case leads to another name, for at most 100 tries. Mode 0600 keeps the contents
      // private during the edit; write_repository_config sets the final mode.
      fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) path_ = candidate;
      else if (errno != EEXIST) return std::unexpected(Error::io_errno(errno));
    }
    if (fd < 0) return std::unexpected(Error::io_errno(EEXIST));
    // write may take fewer bytes than offered, so each round drops what was written and offers the
    // rest.
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        const std::error_code code(errno, std::generic_category());
        ::close(fd);
        return std::unexpected(Error::io(code, path_.native() + ": " + code.message()));
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    ::close(fd);
    return {};
  }

  const std::filesystem::path& path() const { return path_; }
  // Call this once the rename has succeeded: the file then belongs to its new name and the
  // destructor must leave it alone.
  void placed() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

// The existence of the file is the lock. Creating it with O_EXCL succeeds for one holder, and a
// second caller gets EEXIST at once instead of waiting.
Result<ConfigLock> ConfigLock::acquire(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(Error::io_errno(errno));
  return ConfigLock(path, fd);
}

ConfigLock::ConfigLock(ConfigLock&& other) noexcept : path_(std::move(other.path_)), fd_(other.fd_) {
  // A moved-from path has an unspecified value, so it is cleared here. Otherwise the destructor of
  // the old object could unlink a lock that the new one holds.
  other.path_.clear();
  other.fd_ = -1;
}

ConfigLock::~ConfigLock() {
  // Removing the file is what releases the lock for others.
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tovrin_git::config

namespace tovrin_git {

// Applies all the edits or none, since the live file is replaced only after the last edit has
// succeeded. On each early return the destructors remove the copy and, once taken, the lock.
Result<void> Repository::write_repository_config(const std::vector<config::ConfigEdit>& edits,
                                                 const Cancellation& cancel) const {
  const std::filesystem::path file = common_dir_ / "config";
  auto original = config::read_bytes(file);
  if (!original) return std::unexpected(std::move(original).error());
  config::ConfigCopy copy;
  if (auto created = copy.create(common_dir_, *original); !created) return created;

  for (const config::ConfigEdit& edit : edits) {
    process::Arguments arguments = {"config", "--file", copy.path().native()};
    // An empty value asks for the key to be removed. The "all" forms are needed because a key may
    // be set several times, which the plain forms of git config refuse to change.
    if (edit.value.empty()) {
      arguments.insert(arguments.end(), {"--unset-all", edit.key});
    } else {
      arguments.insert(arguments.end(), {"--replace-all", edit.key, edit.value});
    }
    auto output = git_.run_with_env(top_level_, std::move(arguments), {}, cancel);
    if (!output) return std::unexpected(std::move(output).error());
    if (edit.value.empty() && output->status.exited_with(5)) continue;     // was not set
    if (auto checked = std::move(*output).checked("prepare repository configuration"); !checked) {
      return std::unexpected(std::move(checked).error());
    }
  }

  // Git takes the same config.lock for its own edits, so both sides keep each other out. It is
  // taken after the git runs to hold it briefly, and must stay held through the comparison and the
  // rename, or an edit in between would be lost.
  auto lock = config::ConfigLock::acquire(common_dir_ / "config.lock");
  if (!lock) return std::unexpected(std::move(lock).error());
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto current = config::read_bytes(file);
  if (!current) return std::unexpected(std::move(current).error());
  // The copy started from the first read, made without the lock. If the bytes differ now, somebody
  // wrote in the meantime and the rename would wipe out that change.
  if (*current != *original) return std::unexpected(Error::changed_since_preview());
  struct stat metadata {};
  if (::stat(file.c_str(), &metadata) != 0) return std::unexpected(Error::io_errno(errno));
  // Gives the copy the permissions of the file it replaces. The mask drops the file type: 0100644
  // becomes 0644.
  if (::chmod(copy.path().c_str(), metadata.st_mode & 07777) != 0) return std::unexpected(Error::io_errno(errno));
  const int fd = ::open(copy.path().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Error::io_errno(errno));
  // The contents must reach the disk before the name points at them, or a crash after the rename
  // could leave a damaged config.
  const int synced = ::fsync(fd);
  const int sync_error = errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(Error::io_errno(sync_error));
  if (::rename(copy.path().c_str(), file.c_str()) != 0) return std::unexpected(Error::io_errno(errno));
  copy.placed();
  return {};
}

Result<std::optional<std::string>> Repository::config_value(std::string_view key, std::string_view operation,
                                                            const Cancellation& cancel) const {
  auto output = git_.run_with_env(top_level_, {"config", "--get", std::string(key)}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  // git config exits with 1 when the key is not set. That is an answer without a value, not an
  // error.
  if (output->status.exited_with(1)) return std::optional<std::string>();
  auto checked = std::move(*output).checked(operation);
  if (!checked) return std::unexpected(std::move(checked).error());
  auto line = text_line(std::move(*checked));
  if (!line) return std::unexpected(std::move(line).error());
  return std::optional<std::string>(std::move(*line));
}

// With --bool git turns yes, on and 1 into "true", so one comparison is enough. A key that is not
// set counts as false.
Result<bool> Repository::signing_flag(std::string_view key, const Cancellation& cancel) const {
  auto output = git_.run_with_env(top_level_, {"config", "--bool", "--get", std::string(key)}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  if (output->status.exited_with(1)) return false;
  auto checked = std::move(*output).checked("read signing flag");
  if (!checked) return std::unexpected(std::move(checked).error());
  auto line = text_line(std::move(*checked));
  if (!line) return std::unexpected(std::move(line).error());
  return *line == "true";
}

Result<config::SigningPreferences> Repository::signing_preferences(const Cancellation& cancel) const {
  config::SigningPreferences preferences;
  // Targets and keys are paired by position, so both arrays must change together. A key that is
  // not set leaves the default of its member.
  std::string* texts[] = {&preferences.format, &preferences.signing_key, &preferences.allowed_signers_file};
  const char* text_keys[] = {"gpg.format", "user.signingkey", "gpg.ssh.allowedsignersfile"};
  for (int index = 0; index < 3; ++index) {
    auto value = config_value(text_keys[index], "read signing configuration", cancel);
    if (!value) return std::unexpected(std::move(value).error());
    if (*value) *texts[index] = std::move(**value);
  }
  bool* flags[] = {&preferences.sign_commits, &preferences.sign_tags};
  const char* flag_keys[] = {"commit.gpgsign", "tag.gpgsign"};
  for (int index = 0; index < 2; ++index) {
    auto flag = signing_flag(flag_keys[index], cancel);
    if (!flag) return std::unexpected(std::move(flag).error());
    *flags[index] = *flag;
  }
  return preferences;
}

Result<void> Repository::configure_signing(config::SigningFormat format, std::string_view key,
                                           std::string_view allowed_signers, bool sign_commits, bool sign_tags,
                                           const Cancellation& cancel) const {
  // The length is needed: without it the view would end at the leading zero byte and be empty, and
  // the search would find nothing.
  constexpr std::string_view line_breaks("\0\n\r", 3);
  if (key.find_first_of(line_breaks) != std::string_view::npos ||
      allowed_signers.find_first_of(line_breaks) != std::string_view::npos) {
    return std::unexpected(Error::invalid_signing_settings());
  }
  // Held until the method returns, so the locks cover the whole rewrite of the config.
  auto locks = write_lock::lock_repository(*this, cancel);
  if (!locks) return std::unexpected(std::move(locks).error());
  // A blank key or signers file becomes empty by trimming, and so its setting is removed. The
  // flags are written as "false" rather than removed, so that a "true" in the user's global
  // configuration does not show through.
  const std::vector<config::ConfigEdit> edits = {
      {"gpg.format", format == config::SigningFormat::Ssh ? "ssh" : "openpgp"},
      {"user.signingkey", std::string(tovrin_base::trim_white_space(key))},
      {"gpg.ssh.allowedsignersfile", std::string(tovrin_base::trim_white_space(allowed_signers))},
      {"commit.gpgsign", sign_commits ? "true" : "false"},
      {"tag.gpgsign", sign_tags ? "true" : "false"},
  };
  return write_repository_config(edits, cancel);
}

Result<config::SignatureResult> Repository::verify_git_signature(std::string_view subcommand, std::string_view target,
                                                                 const Cancellation& cancel) const {
  auto output = git_.run_with_env(top_level_, {std::string(subcommand), "--", std::string(target)}, {}, cancel);
  if (!output) return std::unexpected(std::move(output).error());
  // Git writes its report on the signature to stderr. A signature that fails the check is still a
  // result, with the flag false; an error here means that git could not be run.
  std::string text = text::lossy_utf8(output->stderr_);
  text.resize(text::trim_end_white_space(text).size());
  return config::SignatureResult{std::move(text), output->status.success()};
}

Result<config::SignatureResult> Repository::verify_tag_signature(std::string_view name,
                                                                 const Cancellation& cancel) const {
  auto full = check_short_ref("tags", name, cancel);
  if (!full) return std::unexpected(std::move(full).error());
  return verify_git_signature("verify-tag", *full, cancel);
}

Result<config::SignatureResult> Repository::verify_commit_signature(std::string_view revision,
                                                                    const Cancellation& cancel) const {
  // Resolved first, so that git verifies one fixed commit even if a branch moves meanwhile.
  auto commit = resolve_commit(revision, cancel);
  if (!commit) return std::unexpected(std::move(commit).error());
  return verify_git_signature("verify-commit", commit->text(), cancel);
}

}  // namespace tovrin_git
