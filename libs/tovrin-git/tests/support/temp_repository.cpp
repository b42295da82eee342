/*
 * Creates throwaway repositories with the git program. A global GoogleTest environment sets the
 * process's variables before the first test; after that the TempRepository constructor runs init,
 * and its other git calls go through the free git function. Commits depend on that environment,
 * since it supplies both the author and the committer.
 */
#include "temp_repository.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tovrin_git_test {
namespace {

class IsolatedGit : public testing::Environment {
 public:
  void SetUp() override {
    home_ = std::make_unique<tovrin_test::TempFolder>();
    ::setenv("HOME", home_->path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_->path() / ".config").c_str(), 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", (home_->path() / "gitconfig").c_str(), 1);
    // The author comes from this file, while the GIT_COMMITTER_ variables set below take
    // precedence for the committer, so the two identities differ.
    tovrin_test::write_file(home_->path() / "gitconfig",
                            "[user]\n\tname = Test Author\n\temail = author@example.com\n"
                            "[init]\n\tdefaultBranch = main\n[commit]\n\tgpgsign = false\n");
    ::setenv("GIT_COMMITTER_NAME", "Test Committer", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "committer@example.com", 1);
    ::setenv("GIT_COMMITTER_DATE", "2024-01-02T03:04:05+00:00", 1);
    // Inherited values could point git at another repository or index, for example when the tests
    // are started from a git hook.
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_AUTHOR_DATE"}) ::unsetenv(name);
  }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<tovrin_test::TempFolder> home_;
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here may do so.
[[maybe_unused]] const testing::Environment* const isolated = testing::AddGlobalTestEnvironment(new IsolatedGit);

}  // namespace

std::string git(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"git"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const tovrin_test::CommandResult result = tovrin_test::run(folder, command);
  // ADD_FAILURE marks the test as failed without stopping it, so the caller goes on with whatever
  // output there was.
  if (result.exit_code != 0) {
    std::string line;
    for (const std::string& word : arguments) line += " " + word;
    ADD_FAILURE() << "git" << line << " failed with " << result.exit_code;
  }
  return result.output;
}

TempRepository::TempRepository() : path_(folder_.path() / "repo") {
  std::filesystem::create_directories(path_);
  git({"init", "-q", "-b", "main"});
}

void TempRepository::write(const std::filesystem::path& relative, std::string_view contents) const {
  tovrin_test::write_file(path_ / relative, contents);
}

std::string TempRepository::commit(const std::string& message, const std::map<std::string, std::string>& files,
                                   const std::string& date) const {
  for (const auto& [name, contents] : files) write(name, contents);
  git({"add", "-A"});
  // --allow-empty lets a call without files still make a commit. With both dates fixed, the same
  // parent, files and message give the same id.
  git({"commit", "-q", "--allow-empty", "--no-verify", "-m", message, "--date=" + date});
  return line(git({"rev-parse", "HEAD"}));
}

tovrin_git::Repository RepositoryTest::open() const {
  auto opened = tovrin_git::Repository::open(tovrin_git::process::Git(), repo_.path(), tovrin_git::Cancellation{});
  if (!opened) throw std::runtime_error(opened.error().message());
  return std::move(*opened);
}

tovrin_git::history::ObjectId object_id(const std::string& text) {
  auto id = tovrin_git::history::ObjectId::from_str(text);
  if (!id) throw std::runtime_error("not an object id: " + text);
  return std::move(*id);
}

std::filesystem::path fake_git() { return TOVRIN_FAKE_GIT; }

std::string line(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

}  // namespace tovrin_git_test
