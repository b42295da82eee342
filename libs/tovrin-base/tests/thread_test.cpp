/*
 * Checks that a named thread shows its name to the system, and that giving up its handle waits for
 * the body to end. The threads report back through channels or atomics, and the assertions rely on
 * the join having happened first.
 */
#include "tovrin-base/thread.h"

#include "tovrin-base/channel.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>

namespace tovrin_base {
namespace {

// Asks for the name of the calling thread, so it has to run inside the thread under test.
std::string current_system_name() {
  std::array<char, 64> buffer{};
  ::pthread_getname_np(::pthread_self(), buffer.data(), buffer.size());
  return buffer.data();
}

// Linux keeps 15 bytes of a name plus a NUL. In the last case "tovrin-a" and two syllables take 8
// + 6 = 14 bytes; a third syllable would need 17, so it is dropped whole.
TEST(NamedThread, TheSystemSeesTheNameCutAtACharacterBoundary) {
  const struct {
    std::string name;
    std::string seen;                            // as Linux shows it
  } cases[] = {
      {"tovrin-pty", "tovrin-pty"},
      {"tovrin-session-writer", "tovrin-session-"},
      {"tovrin-123456789", "tovrin-12345678"},
      // "tovrin-" is 7 bytes and each Hangul syllable 3, so the 15th byte is inside the third.
      {"tovrin-세션작성기", "tovrin-세션"},
      {"tovrin-ab세션기", "tovrin-ab세션"},   // 15 bytes end exactly after a syllable
      {"tovrin-a세션기", "tovrin-a세션"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto channel = oneshot_channel<std::string>();
    {
      auto thread = NamedThread::spawn(c.name, [sender = std::move(channel.sender)]() mutable {
        (void)sender.send(current_system_name());
      });
      ASSERT_TRUE(thread) << thread.error().message();
      // The handle keeps the full name even where the system shows a shorter one.
      EXPECT_EQ(thread->name(), c.name);
    }
#ifdef __APPLE__
    EXPECT_EQ(channel.receiver.receive(), c.name);
#else
    EXPECT_EQ(channel.receiver.receive(), c.seen);
    EXPECT_EQ(NamedThread::system_thread_name(c.name), c.seen);
#endif
  }
}

TEST(NamedThread, DestructorWaitsForTheBody) {
  std::atomic<bool> finished = false;
  auto [sender, receiver] = unbounded_channel<int>();
  {
    auto thread = NamedThread::spawn("tovrin-test", [&, receiver = std::move(receiver)]() mutable {
      while (receiver.receive()) {
      }
      finished = true;
    });
    ASSERT_TRUE(thread);
    ASSERT_TRUE(sender.send(1));
    // Must come before the block ends: with the channel open the body would keep waiting in
    // receive() and the destructor would never return.
    sender.close();                              // lets the body end; the destructor waits for it
  }
  EXPECT_TRUE(finished);
}

TEST(NamedThread, AssigningJoinsTheThreadItHeld) {
  std::atomic<int> ended = 0;
  auto first = NamedThread::spawn("tovrin-first", [&] { ++ended; });
  auto second = NamedThread::spawn("tovrin-second", [&] { ++ended; });
  ASSERT_TRUE(first && second);
  NamedThread held = std::move(*first);
  EXPECT_EQ(held.name(), "tovrin-first");
  // The first thread has to be joined here, before its handle is replaced; otherwise the count
  // below could still be 1.
  held = std::move(*second);
  EXPECT_EQ(held.name(), "tovrin-second");
  held.join();
  EXPECT_FALSE(held.joinable());
  EXPECT_EQ(ended, 2);
}

}  // namespace
}  // namespace tovrin_base
