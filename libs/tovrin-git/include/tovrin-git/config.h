#pragma once

#include "tovrin-git/error.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Writes to the repository configuration file and the commit-signing settings kept there. Every
// write edits a copy with git and moves it over the file only while git's own "config.lock" is
// held and only when nobody changed the file meanwhile, so a failed write leaves the file byte
// for byte as it was. The Repository methods are declared in repository.h.
namespace tovrin_git::config {

// One key to change: a non-empty value sets the key to that one value, an empty value removes
// every value of the key.
struct ConfigEdit {
  std::string key;
  std::string value;
};

enum class SigningFormat : std::uint8_t { OpenPgp, Ssh };

struct SigningPreferences {
  std::string format = "openpgp";               // as configured, "x509" included
  std::string signing_key;
  std::string allowed_signers_file;
  bool sign_commits = false;
  bool sign_tags = false;

  friend bool operator==(const SigningPreferences&, const SigningPreferences&) = default;
};

// An unsigned or badly signed object is an answer, not an error.
struct SignatureResult {
  std::string output;                           // git's standard error, without trailing white space
  bool verified = false;
};

// git's lock file of the configuration while this process holds it; removed when destroyed.
class ConfigLock {
 public:
  [[nodiscard]] static Result<ConfigLock> acquire(const std::filesystem::path& path);
  ConfigLock(ConfigLock&& other) noexcept;
  ConfigLock& operator=(ConfigLock&&) = delete;
  ConfigLock(const ConfigLock&) = delete;
  ~ConfigLock();

 private:
  ConfigLock(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace tovrin_git::config
