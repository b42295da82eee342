/*
 * Exercises opening a worktree file for editing and saving it back: which files are accepted, how
 * line endings become LF and return to CRLF, and when a save is refused. A test writes a file,
 * opens it into an EditableFile, changes the disk or the permissions, and saves through that
 * value, whose content from opening time shows whether the file has changed since. Refused and
 * cancelled saves must leave the file alone and no temporary file behind. A helper with its own
 * thread cancels a save halfway.
 */
#include "tovrin-git/editor_file.h"

#include "support/temp_repository.h"
#include "tovrin-git/repository.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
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
  // Returns the result unchecked, so that tests can also look at the error of a file that must not
  // open.
  tovrin_git::Result<EditableFile> open_file(const std::string& relative, std::string_view contents) {
    repo_.write(relative, contents);
    return open().open_editable_file(relative, Cancellation{});
  }
  // Looks only at the top folder, which is enough because the files saved in these tests lie
  // there.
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
  // Empty when the file must open. When set, text and crlf are not looked at.
  std::optional<Kind> error;
  std::string text;
  bool crlf;
};

TEST_F(EditorFile, OpensByTheSizeEncodingAndLineEndingRules) {
  // One crlf flag can describe a file only if its line breaks agree, so a mix or a lone CR is
  // refused. The byte E9 followed by a newline is not valid UTF-8. The nul case passes its length,
  // 3, because the literal would otherwise end at the NUL. The limit is inclusive: 1048576 bytes
  // open and 1048577 do not.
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
    // The raw bytes are kept beside the converted text: for "a\r\nb\r\n" that is 6 bytes against 4
    // characters.
    EXPECT_EQ(opened->bytes, c.contents) << c.name;
  }
}

TEST_F(EditorFile, RefusesGitFoldersLinksAndOddPaths) {
  repo_.write("real/file.txt", "x\n");
  std::filesystem::create_directory_symlink(repo_.path() / "real", repo_.path() / "linked");
  std::filesystem::create_symlink(repo_.path() / "real" / "file.txt", repo_.path() / "link.txt");
  // The upper-case name shows that Git folders are recognised whatever their case and at any
  // depth, not just at the root.
  std::filesystem::create_directories(repo_.path() / "sub" / ".GIT");
  repo_.write("sub/.GIT/config", "x\n");
  Repository repository = open();
  // A path that is absolute or climbs out is InvalidPath. A well-formed one that names Git data, a
  // folder or a link, or passes through a link, is NotEditableFile. A file that is simply absent
  // gives Io.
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
  // The same file opens by its real path, so the refusals above came from the links and not from
  // the file.
  EXPECT_TRUE(repository.open_editable_file("real/file.txt", Cancellation{}));
}

TEST_F(EditorFile, SaveKeepsLineEndingsAndPermissions) {
  auto opened = open_file("run.sh", "#!/bin/sh\r\necho hi\r\n");
  ASSERT_TRUE(opened);
  ::chmod((repo_.path() / "run.sh").c_str(), 0755);
  // The mode was changed after opening, so 0755 must be taken from the disk during the save and
  // must not count as a changed file. The new text comes with LF and is written with CRLF because
  // the file was opened that way.
  ASSERT_TRUE(open().save_editable_file(*opened, "#!/bin/sh\necho bye\n", Cancellation{}));
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "run.sh"), "#!/bin/sh\r\necho bye\r\n");
  struct stat saved {};
  ASSERT_EQ(::stat((repo_.path() / "run.sh").c_str(), &saved), 0);
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
  EXPECT_EQ(saved.st_mode & 07777, 0755u);
  EXPECT_TRUE(no_temporary_files());

  // The value still holds the content from before the first save.
  auto second = open().save_editable_file(*opened, "again\n", Cancellation{});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind(), Kind::EditorFileChanged);

  // The value is out of date here as well, yet the line ending error is reported, so the new text
  // is checked before the disk content is compared.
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
  // A refusal must leave the other program's text in place.
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "a.txt"), "other program\n");

  auto deleted = open_file("b.txt", "one\n");
  ASSERT_TRUE(deleted);
  std::filesystem::remove(repo_.path() / "b.txt");
  // A deleted file has its own error kind, apart from a changed one, and the save does not create
  // it again.
  auto missing = repository.save_editable_file(*deleted, "mine\n", Cancellation{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), Kind::EditorFileMissing);

  auto read_only = open_file("c.txt", "one\n");
  ASSERT_TRUE(read_only);
  ::chmod((repo_.path() / "c.txt").c_str(), 0444);
  // Equal text writes nothing, whatever the permissions are now.
  EXPECT_TRUE(repository.save_editable_file(*read_only, "one\n", Cancellation{}));
  // Moving a new file into place needs write permission on the folder only, so the mode of the
  // file itself has to be looked at to get this refusal.
  auto refused_write = repository.save_editable_file(*read_only, "mine\n", Cancellation{});
  ASSERT_FALSE(refused_write);
  EXPECT_EQ(refused_write.error().kind(), Kind::EditorFileReadOnly);
  EXPECT_EQ(tovrin_test::read_file(repo_.path() / "c.txt"), "one\n");

  auto too_large = open_file("d.txt", "one\n");
  ASSERT_TRUE(too_large);
  // The size limit for opening holds for the new text too, here exceeded by one byte.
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

// Raises `cancel` as soon as a temporary file appears in `folder`, that is while a save is
// writing it and before the save moves it into place.
class CancelOnTemporaryFile {
 public:
  // The watch is in place before the constructor returns. A temporary file created right
  // afterwards is therefore queued as an event even if the thread has not started to run.
  CancelOnTemporaryFile(const std::filesystem::path& folder, tovrin_git::Cancellation cancel)
      : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0) {
      ADD_FAILURE() << "inotify failed";
      // No thread is started on this path, which is why the destructor asks whether it is
      // joinable.
      return;
    }
    thread_ = std::thread([this, cancel] { watch(cancel); });
  }
  // The order matters: the thread is told to stop and joined before the descriptor is closed,
  // otherwise it could poll a closed or reused one. The join waits for about one poll timeout, 10
  // ms, at most when the folder is quiet.
  ~CancelOnTemporaryFile() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  // The thread holds a pointer to this object and the destructor closes the descriptor, so a copy
  // must not exist.
  CancelOnTemporaryFile(const CancelOnTemporaryFile&) = delete;
  CancelOnTemporaryFile& operator=(const CancelOnTemporaryFile&) = delete;

 private:
  void watch(tovrin_git::Cancellation cancel) {
    // The bytes are read as inotify_event records, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    while (!stop_.load()) {
      pollfd ready{fd_, POLLIN, 0};
      // The short timeout brings the loop back to stop_. A timeout and an error both just try
      // again.
      if (::poll(&ready, 1, 10) <= 0) continue;
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      // A failed read gives -1, and the loop body is then skipped.
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        // len is 0 for an event without a name. Otherwise it counts the name with its padding
        // NULs, so the name can be read as a C string.
        if (event->len > 0 && std::string_view(event->name).starts_with(".tmp")) {
          cancel.cancel();
          return;
        }
        // Records vary in length: a 16-byte header with a name field of 16 moves on by 32.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  int fd_;
  // Written by the destructor and read by the thread, hence atomic.
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST_F(EditorFile, SaveCancelledWhileWritingTheTemporaryFileLeavesTheFile) {
  // The flag goes up while the temporary file is being filled and flushed; a save that gets past
  // the check before the flag is seen is simply done again from the original file.
  const std::string original = "one\n";
  // 1000001 bytes take a while to write but stay below the 1048576 limit, so the save is not
  // refused for its size.
  const std::string edited = std::string(1000000, 'x') + "\n";
  bool cancelled = false;
  for (int attempt = 0; attempt < 50 && !cancelled; ++attempt) {
    auto opened = open_file("a.txt", original);
    ASSERT_TRUE(opened);
    ::chmod((repo_.path() / "a.txt").c_str(), 0640);
    Cancellation cancel;
    tovrin_git::Result<void> saved;
    {
      // The inner block joins the watcher's thread before the checks, so the flag cannot go up
      // while they run.
      CancelOnTemporaryFile watcher(repo_.path(), cancel);
      saved = open().save_editable_file(*opened, edited, cancel);
    }
    EXPECT_TRUE(no_temporary_files());
    if (saved) {
      EXPECT_EQ(tovrin_test::read_file(repo_.path() / "a.txt"), edited);
      // The save won the race. The next round writes the original text again through open_file.
      continue;
    }
    EXPECT_EQ(saved.error().kind(), Kind::Cancelled);
    // The watcher raised its own copy, so this also shows that copies share one flag.
    EXPECT_TRUE(cancel.is_cancelled());
    cancelled = true;
    EXPECT_EQ(tovrin_test::read_file(repo_.path() / "a.txt"), original);
    struct stat metadata {};
    ASSERT_EQ(::stat((repo_.path() / "a.txt").c_str(), &metadata), 0);
    EXPECT_EQ(metadata.st_mode & 07777, 0640u);
  }
  // Fails if none of the 50 rounds was cancelled in time, since the checks above would then never
  // have run.
  EXPECT_TRUE(cancelled);
  // --ignored would show a leftover file even if an ignore rule hid it, so a.txt must be the only
  // entry.
  EXPECT_EQ(repo_.git({"status", "--porcelain", "--ignored"}), "?? a.txt\n");
}

}  // namespace
