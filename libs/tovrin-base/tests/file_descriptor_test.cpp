#include "tovrin-base/file_descriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace tovrin_base {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Both ends of a new pipe, each owned.
std::pair<FileDescriptor, FileDescriptor> pipe_ends() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe(ends), 0);
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

TEST(FileDescriptor, ClosesExactlyOnceWhateverHoldsItLast) {
  auto [read_end, write_end] = pipe_ends();
  const int read_fd = read_end.get();
  const int write_fd = write_end.get();
  {
    FileDescriptor moved(std::move(read_end));
    EXPECT_FALSE(read_end.valid());
    EXPECT_EQ(moved.get(), read_fd);
    EXPECT_TRUE(is_open(read_fd));
  }
  EXPECT_FALSE(is_open(read_fd));              // closed with the value that held it last

  // Assigning over a held descriptor closes the old one and takes the new one.
  auto [other_read, other_write] = pipe_ends();
  const int other_fd = other_read.get();
  write_end = std::move(other_read);
  EXPECT_FALSE(is_open(write_fd));
  EXPECT_EQ(write_end.get(), other_fd);
  EXPECT_TRUE(is_open(other_fd));
  write_end.reset();
  EXPECT_FALSE(write_end.valid());
  EXPECT_FALSE(is_open(other_fd));
}

}  // namespace
}  // namespace tovrin_base
