/*
 * Gives a test a remote on the local disk: the constructor creates a bare repository, commits once
 * in the inherited repo_ and pushes, and other_clone clones that same bare repository. The two
 * free helpers find git and write executable shell scripts.
 */
#include "support/remote_fixture.h"

#include <sys/stat.h>

namespace tovrin_git_test {

// bare_ is built from remote_folder_, so the class must declare remote_folder_ first.
RemoteTest::RemoteTest() : bare_(remote_folder_.path() / "remote.git") {
  std::filesystem::create_directories(bare_);
  git(bare_, {"init", "-q", "--bare", "-b", "main"});
  base_ = repo_.commit("base", {{"f.txt", "one\n"}});
  repo_.git({"remote", "add", "origin", bare_.native()});
  repo_.git({"push", "-q", "-u", "origin", "main"});
}

std::filesystem::path RemoteTest::other_clone(const std::string& name) const {
  const std::filesystem::path path = remote_folder_.path() / name;
  git(remote_folder_.path(), {"clone", "-q", bare_.native(), path.native()});
  return path;
}

std::string real_git() { return line(tovrin_test::run("/", {"sh", "-c", "command -v git"}).output); }

std::filesystem::path write_script(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& body) {
  const std::filesystem::path path = folder / name;
  tovrin_test::write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace tovrin_git_test
