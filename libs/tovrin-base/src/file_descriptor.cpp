/*
 * Closes an owned descriptor before taking over another's, and leaves -1 behind so none is closed
 * twice.
 */
#include "tovrin-base/file_descriptor.h"

#include <unistd.h>

namespace tovrin_base {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FileDescriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tovrin_base
