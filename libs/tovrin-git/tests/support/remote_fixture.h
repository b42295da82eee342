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

// The path of the real git on the search path, for wrapper scripts that run it.
std::string real_git();
// Writes an executable shell script `folder`/`name` running `body` and gives its path.
std::filesystem::path write_script(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& body);

}  // namespace tovrin_git_test
