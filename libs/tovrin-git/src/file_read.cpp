/*
 * Reads a descriptor in chunks until it ends or one byte more than the limit has arrived, that
 * extra byte being the proof that the file is too large.
 */
#include "file_read.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tovrin_git {

Result<std::optional<std::string>> read_bounded(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[65536];
  // Adding one to SIZE_MAX would wrap to 0 and nothing would be read.
  const std::size_t wanted = limit == static_cast<std::size_t>(-1) ? limit : limit + 1;
  while (bytes.size() < wanted) {
    const ssize_t count = ::read(fd, buffer, std::min(sizeof buffer, wanted - bytes.size()));
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(Error::io_errno(errno));
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  if (bytes.size() > limit) return std::optional<std::string>{};
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace tovrin_git
