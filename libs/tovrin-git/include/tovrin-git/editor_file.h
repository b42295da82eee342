#pragma once

#include "tovrin-git/error.h"

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <string>

// Files of a worktree opened and saved by the built-in editor: regular files inside the worktree,
// outside the git directories, reached without symbolic links, at most 1 MiB of UTF-8 text with
// one line-ending style. A save writes only while the file on disk is still byte for byte what
// was opened, through a temporary file renamed over it, keeping its permission bits and line
// endings. The Repository methods are declared in repository.h; they run no git command.
namespace tovrin_git::editor_file {

inline constexpr std::size_t size_limit = 1024 * 1024;

struct EditableFile {
  std::filesystem::path relative_path;          // as the caller gave it
  std::filesystem::path path;                   // the absolute path editor_path found
  std::string bytes;                            // the content as opened
  std::string text;                             // with every CR LF turned into LF
  bool crlf = false;                            // every line break was CR LF
};

struct FileContent {
  std::string bytes;
  struct stat metadata {};
};

// The content and metadata of a regular file of at most `size_limit` bytes (the metadata of the
// open file). NotEditableFile, EditorFileTooLarge or Io otherwise.
[[nodiscard]] Result<FileContent> read_file(const std::filesystem::path& path);

// What a save reports for an error met while checking the file again: a file that changed its
// nature is EditorFileChanged, one that vanished EditorFileMissing.
Error changed_path(Error error);

}  // namespace tovrin_git::editor_file
