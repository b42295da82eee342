#include "tovrin-git/editor_file.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tovrin_git::Cancellation;
using tovrin_git::Error;
using tovrin_git::Repository;
using tovrin_git::editor_file::EditableFile;
using Kind = Error::Kind;
using tovrin_git_test::RepositoryTest;

class EditorFile : public RepositoryTest {
 protected:
  tovrin_git::Result<EditableFile> open_file(const std::string& relative, std::string_view contents) {
    repo_.write(relative, contents);
    return open().open_editable_file(relative, Cancellation{});
  }
  bool no_temporary_files() const {
    for (const auto& entry : std::filesystem::directory_iterator(repo_.path())) {
      if (entry.path().filename().native().starts_with(".tmp")) return false;
    }
    return true;
  }
};

struct OpenCase {
  std::string name;
  std::string contents;
  std::optional<Kind> error;
  std::string text;
  bool crlf;
};

TEST_F(EditorFile, OpensByTheSizeEncodingAndLineEndingRules) {
  const OpenCase cases[] = {
      {"empty", "", std::nullopt, "", false},
      {"lf", "a\nb\n", std::nullopt, "a\nb\n", false},
      {"crlf", "a\r\nb\r\n", std::nullopt, "a\nb\n", true},
      {"crlf-no-final", "a\r\nb", std::nullopt, "a\nb", true},
      {"mixed", "a\r\nb\n", Kind::MixedEditorLineEndings, "", false},
      {"lone-cr", "a\rb\n", Kind::MixedEditorLineEndings, "", false},
      {"latin1", "caf\xe9\n", Kind::EditorBinaryFile, "", false},
      {"nul", std::string("a\0b", 3), Kind::EditorBinaryFile, "", false},
      {"limit", std::string(1024 * 1024, 'x'), std::nullopt, std::string(1024 * 1024, 'x'), false},
      {"over", std::string(1024 * 1024 + 1, 'x'), Kind::EditorFileTooLarge, "", false},
  };
  for (const OpenCase& c : cases) {
    auto opened = open_file(c.name + ".txt", c.contents);
    if (c.error) {
      ASSERT_FALSE(opened) << c.name;
      EXPECT_EQ(opened.error().kind(), *c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(opened) << c.name << ": " << opened.error().message();
    EXPECT_EQ(opened->text, c.text) << c.name;
    EXPECT_EQ(opened->crlf, c.crlf) << c.name;
    EXPECT_EQ(opened->bytes, c.contents) << c.name;
  }
}

TEST_F(EditorFile, RefusesGitFoldersLinksAndOddPaths) {
  repo_.write("real/file.txt", "x\n");
  std::filesystem::create_directory_symlink(repo_.path() / "real", repo_.path() / "linked");
  std::filesystem::create_symlink(repo_.path() / "real" / "file.txt", repo_.path() / "link.txt");
  std::filesystem::create_directories(repo_.path() / "sub" / ".GIT");
  repo_.write("sub/.GIT/config", "x\n");
  Repository repository = open();
  const std::pair<std::string, Kind> cases[] = {
      {".git/config", Kind::NotEditableFile},       {"sub/.GIT/config", Kind::NotEditableFile},
      {"linked/file.txt", Kind::NotEditableFile},   {"link.txt", Kind::NotEditableFile},
      {"real", Kind::NotEditableFile},              {"../outside", Kind::InvalidPath},
      {"/etc/passwd", Kind::InvalidPath},           {"missing.txt", Kind::Io},
  };
  for (const auto& [path, kind] : cases) {
    auto opened = repository.open_editable_file(path, Cancellation{});
    ASSERT_FALSE(opened) << path;
    EXPECT_EQ(opened.error().kind(), kind) << path;
  }
  EXPECT_TRUE(repository.open_editable_file("real/file.txt", Cancellation{}));
}

TEST_F(EditorFile, SaveKeepsLineEndingsAndPermissions) {
  auto opened = open_file("run.sh", "#!/bin/sh\r\necho hi\r\n");
  ASSERT_TRUE(opened);
  ::chmod((repo_.path() / "run.sh").c_str(), 0755);
  ASSERT_TRUE(open().save_editable_file(*opened, "#!/bin/sh\necho bye\n", Cancellation{}));
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "run.sh"), "#!/bin/sh\r\necho bye\r\n");
  struct stat saved {};
  ASSERT_EQ(::stat((repo_.path() / "run.sh").c_str(), &saved), 0);
  EXPECT_EQ(saved.st_mode & 07777, 0755u);
  EXPECT_TRUE(no_temporary_files());

  // The value still holds the content from before the first save.
  auto second = open().save_editable_file(*opened, "again\n", Cancellation{});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind(), Kind::EditorFileChanged);

  auto carriage_return = open().save_editable_file(*opened, "a\rb", Cancellation{});
  ASSERT_FALSE(carriage_return);
  EXPECT_EQ(carriage_return.error().kind(), Kind::MixedEditorLineEndings);
}

TEST_F(EditorFile, SaveRefusesWhatChangedOnDisk) {
  Repository repository = open();
  auto changed = open_file("a.txt", "one\n");
  ASSERT_TRUE(changed);
  repo_.write("a.txt", "other program\n");
  auto refused = repository.save_editable_file(*changed, "mine\n", Cancellation{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), Kind::EditorFileChanged);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "a.txt"), "other program\n");

  auto deleted = open_file("b.txt", "one\n");
  ASSERT_TRUE(deleted);
  std::filesystem::remove(repo_.path() / "b.txt");
  auto missing = repository.save_editable_file(*deleted, "mine\n", Cancellation{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Kind::EditorFileMissing);

  auto read_only = open_file("c.txt", "one\n");
  ASSERT_TRUE(read_only);
  ::chmod((repo_.path() / "c.txt").c_str(), 0444);
  // Equal text writes nothing, whatever the permissions are now.
  EXPECT_TRUE(repository.save_editable_file(*read_only, "one\n", Cancellation{}));
  auto refused_write = repository.save_editable_file(*read_only, "mine\n", Cancellation{});
  ASSERT_FALSE(refused_write);
  EXPECT_EQ(refused_write.error().kind(), Kind::EditorFileReadOnly);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "c.txt"), "one\n");

  auto too_large = open_file("d.txt", "one\n");
  ASSERT_TRUE(too_large);
  auto large = repository.save_editable_file(*too_large, std::string(1024 * 1024 + 1, 'x'), Cancellation{});
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().kind(), Kind::EditorFileTooLarge);
  EXPECT_TRUE(no_temporary_files());
}

TEST_F(EditorFile, CancelledSaveLeavesTheFileAndNoTemporaryFile) {
  auto opened = open_file("a.txt", "one\n");
  ASSERT_TRUE(opened);
  Cancellation cancel;
  cancel.cancel();
  auto cancelled = open().save_editable_file(*opened, "two\n", cancel);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error().kind(), Kind::Cancelled);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "a.txt"), "one\n");
  EXPECT_TRUE(no_temporary_files());
}

}  // namespace
