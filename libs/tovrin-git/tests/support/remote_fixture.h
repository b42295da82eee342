#pragma once

#include "support/temp_repository.h"

#include <filesystem>
#include <string>

namespace tovrin_git_test {

// A repository with a bare repository as its "origin": one commit on "main", pushed, with
// "main" tracking "origin/main".
class RemoteTest : public RepositoryTest {
 protected:
  RemoteTest();
  const std::filesystem::path& bare() const { return bare_; }
  // A second clone of the bare repository, to change the remote from elsewhere.
  std::filesystem::path other_clone(const std::string& name = "other") const;

  std::string base_;                            // the first commit
  tovrin_test::TempFolder remote_folder_;
  std::filesystem::path bare_;
};

// One line of text: the output without its final newlines.
std::string line(std::string text);

}  // namespace tovrin_git_test
