#pragma once

#include "tovrin-git/history.h"
#include "tovrin-git/repository.h"
#include "tovrin-test/temp_folder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Repositories made by the real git in temporary folders. The test program's environment is
// isolated before any test runs (HOME in a temporary folder, no system or global config, a fixed
// identity), so the machine's git configuration never reaches a test.
namespace tovrin_git_test {

// Runs git in `folder` with `arguments`; fails the current test when git fails. Gives stdout.
std::string git(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

class TempRepository {
 public:
  TempRepository();                             // git init on branch "main", no commit
  const std::filesystem::path& path() const { return path_; }

  std::string git(const std::vector<std::string>& arguments) const { return tovrin_git_test::git(path_, arguments); }
  void write(const std::filesystem::path& relative, std::string_view contents) const;
  // Writes the files, stages everything and commits; gives the new commit's id.
  std::string commit(const std::string& message, const std::map<std::string, std::string>& files = {},
                     const std::string& date = "2024-01-02T03:04:05+00:00") const;

 private:
  tovrin_test::TempFolder folder_;
  std::filesystem::path path_;
};

// A test with a fresh repository and a way to open it with the real git.
class RepositoryTest : public testing::Test {
 protected:
  tovrin_git::Repository open() const;
  TempRepository repo_;
};

// An id the test knows to be well formed.
tovrin_git::history::ObjectId object_id(const std::string& text);

// The fake git script's path (tests/scripts/fake-git).
std::filesystem::path fake_git();

// A literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// One line of text: the output without its final newlines.
std::string line(std::string text);

}  // namespace tovrin_git_test
