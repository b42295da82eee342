#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovrin_test {

// A unique folder under the system's temporary folder, removed with everything in it when
// the value is destroyed. Every file a test makes belongs inside one.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `contents` to `path`, creating missing parent folders.
void write_file(const std::filesystem::path& path, std::string_view contents);
std::string read_file(const std::filesystem::path& path);

// The permission bits of `path` itself (a link is not followed); throws when it cannot be read.
unsigned mode_of(const std::filesystem::path& path);

struct CommandResult {
  int exit_code = -1;                           // -1 when the command did not exit normally
  std::string output;                           // standard output only
};

// Runs a program (no shell) in `folder` with standard input from /dev/null and returns its
// exit code and standard output. For fixtures only: test code never parses user input with it.
CommandResult run(const std::filesystem::path& folder, const std::vector<std::string>& command);

}  // namespace tovrin_test
