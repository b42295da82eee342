/*
 * Checks that PtyOutput passes a child's output through unchanged while it follows the cursor and
 * answers status queries itself. Pipes stands in for the terminal: bytes written to one pipe are
 * read through the PtyOutput, and its answers arrive in the other. The tests cover which queries
 * are answered, queries split over reads, a changed size, the end of output and text that is not
 * UTF-8.
 */
#include "tovrin-terminal/pty_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tovrin_terminal {
namespace {

// A `PtyOutput` between two pipes: the test writes what the child would print into one and
// reads the replies the reader writes back from the other.
class Pipes {
 public:
  // The replies pipe is non-blocking because the reader keeps its write end open: with nothing
  // left to read, replies() would otherwise wait forever. This object holds the only write end of
  // the output pipe, so closing it ends the output.
  explicit Pipes(Size size = {.rows = 24, .cols = 80}) : size_(std::make_shared<SharedSize>(size)) {
    int output[2], replies[2];
    EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(replies, O_CLOEXEC | O_NONBLOCK), 0);
    child_side_ = FileDescriptor(output[1]);
    replies_ = FileDescriptor(replies[0]);
    reader_.emplace(FileDescriptor(output[0]), std::make_shared<PtyWriter>(FileDescriptor(replies[1])), size_, size);
  }

  // Has the child print `bytes` and reads them through the `PtyOutput`; they must come back as
  // they went in.
  void print(const std::string& bytes) {
    // Written in full before anything is read on the same thread, so bytes must fit in the pipe's
    // buffer.
    ASSERT_EQ(::write(child_side_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::string got(bytes.size(), '\0');
    ASSERT_TRUE(reader_->read_exact(got));
    EXPECT_EQ(got, bytes);
  }

  // For tests that read through another method than read_exact.
  void write_only(const std::string& bytes) {
    ASSERT_EQ(::write(child_side_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything written back so far.
  std::string replies() {
    std::string out;
    char buffer[256];
    // Ends on the error that an empty non-blocking pipe returns.
    for (ssize_t got; (got = ::read(replies_.get(), buffer, sizeof buffer)) > 0;) out.append(buffer, got);
    return out;
  }

  SharedSize& size() { return *size_; }
  PtyOutput& reader() { return *reader_; }
  void close_child_side() { child_side_.reset(); }

 private:
  std::shared_ptr<SharedSize> size_;
  FileDescriptor child_side_, replies_;
  // Optional because its descriptors exist only once the constructor's body has made the pipes.
  std::optional<PtyOutput> reader_;
};

// Positions in replies count from 1: after "ab", a line break and "cde" the cursor is at row 2,
// column 4. The cases with an empty reply differ from a known query by a parameter, marker or
// final byte, or are cancelled by CAN before the final n.
TEST(PtyOutput, AnswersOnlyTheThreeStatusQueries) {
  const struct {
    const char* name;
    std::string output;
    std::string reply;
  } cases[] = {
      {"CursorAtHome", "\x1b[6n", "\x1b[1;1R"},
      {"ExtendedCursorAtHome", "\x1b[?6n", "\x1b[?1;1R"},
      {"DeviceStatus", "\x1b[5n", "\x1b[0n"},
      {"CursorAfterText", "ab\r\ncde\x1b[6n", "\x1b[2;4R"},
      {"CursorMoved", "\x1b[12;34H\x1b[6n", "\x1b[12;34R"},
      {"TwoParameters", "\x1b[5;1n", ""},
      {"TwoValuesInOneParameter", "\x1b[6:1n", ""},
      {"OtherPrivateMarker", "\x1b[>6n", ""},
      {"SecondIntermediate", "\x1b[6$n", ""},
      {"NoParameter", "\x1b[n", ""},
      {"OtherValue", "\x1b[4n", ""},
      {"DeviceAttributes", "\x1b[c\x1b[>c\x1b[0c", ""},
      {"ColourQuery", "\x1b]10;?\x07\x1b]11;?\x1b\\", ""},
      {"ModeQuery", "\x1b[?2004$p", ""},
      {"QueryAfterAnUnendedString", "\x1b]0;title \x1b[6n", "\x1b[1;1R"},   // the ESC ends the string
      {"Cancelled", "\x1b[6\x18n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // New for each case, so that the cursor starts at home.
    Pipes pipes;
    pipes.print(c.output);
    EXPECT_EQ(pipes.replies(), c.reply);
  }
}

// Replies are checked after each read, so an answer must be written by the time the read returns.
// "xy" puts the cursor at column 3, and the query split over three reads is answered only once its
// n arrives.
TEST(PtyOutput, AnswersAfterTheReadThatCompletesAQuery) {
  struct Step {
    std::string output, replies;   // what one read brings, and what is written back after it
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"SplitQuery", {{"xy\x1b[", ""}, {"6", ""}, {"n", "\x1b[1;3R"}}},
      {"SeveralInOneRead", {{"\x1b[6nab\x1b[5n\x1b[?6n", "\x1b[1;1R\x1b[0n\x1b[?1;3R"}}},
      {"AlternateGrid", {{"\x1b[5;5H\x1b[?1049h\x1b[2;3H\x1b[6n", "\x1b[2;3R"}, {"\x1b[?1049l\x1b[6n", "\x1b[5;5R"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipes pipes;
    for (const Step& step : c.steps) {
      pipes.print(step.output);
      EXPECT_EQ(pipes.replies(), step.replies);
    }
  }
}

TEST(PtyOutput, FollowsTheSharedSizeOnTheNextRead) {
  Pipes pipes;
  // Inside 24 by 80 but outside 5 by 40, so a reply made with the old size would fail the checks
  // below.
  pipes.print("\x1b[20;70H");
  pipes.size().set(Size{.rows = 5, .cols = 40});
  pipes.print("\x1b[6n");
  const std::string reply = pipes.replies();
  // The grid shrank before the query was parsed: the cursor is within 5 rows and 40 columns.
  ASSERT_TRUE(reply.starts_with("\x1b[") && reply.ends_with("R")) << reply;
  // The row starts after the two bytes of ESC [, and stoi stops at the closing R.
  const auto semicolon = reply.find(';');
  EXPECT_LE(std::stoi(reply.substr(2, semicolon - 2)), 5);
  EXPECT_LE(std::stoi(reply.substr(semicolon + 1)), 40);
}

TEST(PtyOutput, EndsWhenTheChildSideCloses) {
  Pipes pipes;
  pipes.print("last words");
  pipes.close_child_side();
  std::string rest;
  auto got = pipes.reader().read_to_end(rest);
  ASSERT_TRUE(got) << got.error().message();
  // print has already taken all the bytes, so reaching the end adds none and is no error, whereas
  // read_exact below fails because it needs four.
  EXPECT_EQ(*got, 0u);
  char buffer[4];
  auto exact = pipes.reader().read_exact(buffer);
  ASSERT_FALSE(exact);
  EXPECT_EQ(exact.error().kind(), Error::Kind::UnexpectedEof);
}

TEST(PtyOutput, ReadToStringChecksTheText) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {{"\xed\x95\x9c\xea\xb8\x80 ok", true}, {"ok \xff", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    Pipes pipes;
    pipes.write_only(c.bytes);
    // read_to_string reads up to the end of output, so the write end must be closed first or the
    // call would wait forever.
    pipes.close_child_side();
    std::string text;
    auto got = pipes.reader().read_to_string(text);
    if (c.valid) {
      ASSERT_TRUE(got) << got.error().message();
      EXPECT_EQ(text, c.bytes);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().kind(), Error::Kind::InvalidData);
      // On failure nothing is handed over, not even the valid "ok " before the bad byte.
      EXPECT_EQ(text, "");
    }
  }
}

}  // namespace
}  // namespace tovrin_terminal
