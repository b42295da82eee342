/*
 * Opens worktree files as text for an editor and writes the edits back by replacing the whole
 * file. Opening reads the bytes through read_file, checks them and keeps both those bytes and a
 * text with LF endings in an EditableFile. Saving takes the worktree locks, compares the disk with
 * the kept bytes, fills a TemporaryFile in the same folder, compares again and renames it over the
 * target. Errors from the repeated checks go through changed_path.
 */
#include "tovrin-git/editor_file.h"

#include "file_read.h"

#include "text.h"
#include "tovrin-git/repository.h"
#include "tovrin-git/write_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tovrin_git::editor_file {
namespace {

constexpr mode_t write_bits = S_IWUSR | S_IWGRP | S_IWOTH;

// Closes a descriptor and removes the temporary file unless it was moved into place.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  [[nodiscard]] Result<void> create(const std::filesystem::path& folder) {
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    // The alphabet has 62 characters and sizeof also counts the final NUL, giving 63, so this
    // inclusive range ends at index 61, the digit 9.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(alphabet) - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = ".tmp";
      for (int index = 0; index < 6; ++index) name.push_back(alphabet[pick(device)]);
      const std::filesystem::path candidate = folder / name;
      // O_EXCL makes a taken name fail with EEXIST, which leads to another attempt, and 0600 keeps
      // the content private until write_all sets the final mode.
      fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd_ >= 0) {
        path_ = candidate;
        return {};
      }
      if (errno != EEXIST) return std::unexpected(Error::io_errno(errno));
    }
    return std::unexpected(Error::io_errno(EEXIST));
  }

  // A write may take fewer bytes than asked: if 4 of 10 go out, the loop continues with the other
  // 6.
  [[nodiscard]] Result<void> write_all(std::string_view content, mode_t permissions) {
    while (!content.empty()) {
      const ssize_t written = ::write(fd_, content.data(), content.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(Error::io_errno(errno));
      }
      content.remove_prefix(static_cast<std::size_t>(written));
    }
    // Unlike the mode given to open, fchmod is not reduced by the umask. The fsync comes before
    // the rename so that the target name does not point at data still missing from the disk.
    if (::fchmod(fd_, permissions) != 0 || ::fsync(fd_) != 0) return std::unexpected(Error::io_errno(errno));
    return {};
  }

  [[nodiscard]] Result<void> rename_over(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(Error::io_errno(errno));
    // An empty path tells the destructor that there is nothing left to unlink.
    path_.clear();
    return {};
  }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Scans the input and not the output, so inserted text is not matched again. The searched string
// must not be empty, or the index would stop advancing.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t index = 0; index < text.size();) {
    if (text.substr(index, from.size()) == from) {
      out.append(to);
      index += from.size();
    } else {
      out.push_back(text[index++]);
    }
  }
  return out;
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t found = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++found;
  return found;
}

}  // namespace

Result<FileContent> read_file(const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a symbolic link as the last path component. Type and size are then taken
  // from the open descriptor, so they belong to the file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(Error::io_errno(errno));
  process::FileDescriptor owned(fd);
  FileContent content;
  if (::fstat(fd, &content.metadata) != 0) return std::unexpected(Error::io_errno(errno));
  if (!S_ISREG(content.metadata.st_mode)) return std::unexpected(Error::not_editable_file());
  if (static_cast<std::size_t>(content.metadata.st_size) > size_limit) {
    return std::unexpected(Error::editor_file_too_large());
  }
  // A file that grew past the limit since fstat is refused as well.
  auto bytes = read_bounded(fd, size_limit);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  if (!*bytes) return std::unexpected(Error::editor_file_too_large());
  content.bytes = std::move(**bytes);
  return content;
}

// Rewords errors for a file that was editable when it was opened: a wrong type or size now means
// that it changed, and a missing path that it was removed.
Error changed_path(Error error) {
  switch (error.kind()) {
    case Error::Kind::NotEditableFile:
    case Error::Kind::EditorFileTooLarge: return Error::editor_file_changed();
    case Error::Kind::Io:
      if (error.io_error() == std::errc::no_such_file_or_directory) return Error::editor_file_missing();
      return error;
    default: return error;
  }
}

}  // namespace tovrin_git::editor_file

namespace tovrin_git {

using editor_file::EditableFile;

Result<EditableFile> Repository::open_editable_file(const std::filesystem::path& relative,
                                                    const Cancellation& cancel) const {
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());
  auto path = editor_path(relative);
  if (!path) return std::unexpected(std::move(path).error());
  auto content = editor_file::read_file(*path);
  if (!content) return std::unexpected(std::move(content).error());
  if (!text::is_utf8(content->bytes) || content->bytes.find('\0') != std::string::npos) {
    return std::unexpected(Error::editor_binary_file());
  }
  const bool crlf = content->bytes.find("\r\n") != std::string::npos;
  std::string converted = editor_file::replace_all(content->bytes, "\r\n", "\n");
  // With the CRLF pairs replaced, a CR that is left stood alone.
  if (converted.find('\r') != std::string::npos) return std::unexpected(Error::mixed_editor_line_endings());
  // One CRLF line followed by one LF line gives 1 pair but 2 LF after conversion, so the endings
  // are mixed. Equal counts mean that each line break was CRLF.
  if (crlf && editor_file::count(content->bytes, "\r\n") != editor_file::count(converted, "\n")) {
    return std::unexpected(Error::mixed_editor_line_endings());
  }
  return EditableFile{relative, std::move(*path), std::move(content->bytes), std::move(converted), crlf};
}

namespace {

// The file as it is on disk must still be the one that was opened.
Result<editor_file::FileContent> unchanged_file(const Repository& repository, const EditableFile& file) {
  // The relative path is resolved again, so one that now leads elsewhere is caught even if the
  // bytes match.
  auto path = repository.editor_path(file.relative_path);
  if (!path) return std::unexpected(editor_file::changed_path(std::move(path).error()));
  auto content = editor_file::read_file(*path);
  if (!content) return std::unexpected(editor_file::changed_path(std::move(content).error()));
  if (*path != file.path || content->bytes != file.bytes) return std::unexpected(Error::editor_file_changed());
  return content;
}

Result<void> save_editable_file_locked(const Repository& repository, const EditableFile& file, std::string_view text,
                                       const Cancellation& cancel) {
  if (text.find('\0') != std::string_view::npos) return std::unexpected(Error::editor_binary_file());
  if (text.find('\r') != std::string_view::npos) return std::unexpected(Error::mixed_editor_line_endings());
  auto before = unchanged_file(repository, file);
  if (!before) return std::unexpected(std::move(before).error());
  // Comes after the disk check, so a changed file is reported even when there is nothing to write.
  if (text == file.text) return {};
  const mode_t permissions = before->metadata.st_mode & 07777;
  if ((permissions & editor_file::write_bits) == 0) return std::unexpected(Error::editor_file_read_only());
  const std::string content = file.crlf ? editor_file::replace_all(text, "\n", "\r\n") : std::string(text);
  // Measured after conversion, because each CRLF takes one byte more than the LF in the editor.
  if (content.size() > editor_file::size_limit) return std::unexpected(Error::editor_file_too_large());
  if (!file.path.has_parent_path()) return std::unexpected(Error::not_editable_file());

  editor_file::TemporaryFile temporary;
  if (auto created = temporary.create(file.path.parent_path()); !created) return created;
  if (auto written = temporary.write_all(content, permissions); !written) return written;
  if (cancel.is_cancelled()) return std::unexpected(Error::cancelled());

  // Other programs need not take the worktree locks, so the file is compared again shortly before
  // it is replaced.
  auto again = unchanged_file(repository, file);
  if (!again) return std::unexpected(std::move(again).error());
  const mode_t now = again->metadata.st_mode & 07777;
  if ((now & editor_file::write_bits) == 0) return std::unexpected(Error::editor_file_read_only());
  if (now != permissions) return std::unexpected(Error::editor_file_changed());
  // The right to write, tested without changing anything.
  const int probe = ::open(file.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  // A rename needs rights on the folder and not on the file, so without this probe a file that the
  // user may not write could still be replaced.
  if (probe < 0) {
    if (errno == EACCES || errno == EPERM) return std::unexpected(Error::editor_file_read_only());
    return std::unexpected(editor_file::changed_path(Error::io_errno(errno)));
  }
  ::close(probe);
  return temporary.rename_over(file.path);
}

}  // namespace

Result<void> Repository::save_editable_file(const EditableFile& file, std::string_view text,
                                            const Cancellation& cancel) const {
  auto locks = write_lock::lock_worktree(*this, cancel);
  // The locks stay in scope until the save returns, so both comparisons and the rename happen
  // while they are held.
  if (!locks) return std::unexpected(std::move(locks).error());
  return save_editable_file_locked(*this, file, text, cancel);
}

}  // namespace tovrin_git
