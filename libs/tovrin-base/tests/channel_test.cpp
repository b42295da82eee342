/*
 * Pins down how unbounded, bounded and oneshot channels deliver values, refuse sends and report
 * their end. The end comes either when the senders are gone or after an explicit close, and values
 * already queued are still delivered first. The threaded tests use joins instead of sleeps, so a
 * call that never wakes shows as a hang. A limit of one hour marks a receive that is expected to
 * return long before it.
 */
#include "tovrin-base/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovrin_base {
namespace {

using namespace std::chrono_literals;

TEST(Channel, KeepsOrderAcrossThreadsAndEndsWhenTheLastSenderGoes) {
  constexpr int senders = 4;
  constexpr int per_sender = 1000;
  auto [sender, receiver] = unbounded_channel<std::pair<int, int>>();
  std::vector<std::thread> threads;
  for (int index = 0; index < senders; ++index) {
    // Each thread owns its copy of the sender, which goes away when the thread finishes; the last
    // of the four to go ends the receive loop below.
    threads.emplace_back([index, copy = sender]() mutable {
      for (int value = 0; value < per_sender; ++value) ASSERT_TRUE(copy.send({index, value}));
    });
  }
  { auto gone = std::move(sender); }             // only the threads' copies are left
  // Holds the value expected next from each sender, as different senders may interleave freely:
  // after {2,0}, {0,0} and {2,1} it is 1, 0, 2, 0.
  std::vector<int> next(senders, 0);
  int received = 0;
  while (std::optional<std::pair<int, int>> item = receiver.receive()) {
    EXPECT_EQ(item->second, next[static_cast<std::size_t>(item->first)]++);   // each sender's order kept
    ++received;
  }
  EXPECT_EQ(received, senders * per_sender);     // the end came only after every value
  for (std::thread& thread : threads) thread.join();
  // Closed, not Empty: an ended channel must be told apart from one that is only idle.
  EXPECT_EQ(receiver.try_receive().error(), ReceiveError::Closed);
}

TEST(Channel, ClosedChannelRefusesSendsButDeliversWhatIsQueued) {
  const struct {
    const char* name;
    bool close_by_receiver;
  } cases[] = {{"closed by a sender", false}, {"closed by the receiver", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [sender, receiver] = unbounded_channel<std::string>();
    ASSERT_TRUE(sender.send("a"));
    ASSERT_TRUE(sender.send("b"));
    // Closing from either side must have the same effects, so the expectations below don't depend
    // on the case.
    c.close_by_receiver ? receiver.close() : sender.close();
    EXPECT_FALSE(sender.send("c"));
    EXPECT_EQ(sender.try_send("c").error(), TrySendError::Closed);
    EXPECT_EQ(receiver.receive(), "a");
    EXPECT_EQ(receiver.try_receive().value(), "b");
    EXPECT_EQ(receiver.receive(), std::nullopt);   // the end, although a sender is still alive
    EXPECT_EQ(receiver.receive_for(1h).error(), ReceiveError::Closed);
  }
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  // The element type can only be moved, so this also needs the channel to work without copying
  // values.
  auto channel = unbounded_channel<std::unique_ptr<int>>();
  Sender<std::unique_ptr<int>> sender = std::move(channel.sender);
  { auto gone = std::move(channel.receiver); }
  EXPECT_FALSE(sender.send(std::make_unique<int>(1)));
}

TEST(Channel, TimedReceiveTellsTimeoutFromValueFromEnd) {
  auto [sender, receiver] = unbounded_channel<int>();
  EXPECT_EQ(receiver.try_receive().error(), ReceiveError::Empty);
  EXPECT_EQ(receiver.receive_for(1ms).error(), ReceiveError::Timeout);
  // A deadline that has already passed is a timeout, not an error of its own or an endless wait.
  EXPECT_EQ(receiver.receive_until(std::chrono::steady_clock::now() - 1s).error(), ReceiveError::Timeout);

  // The thread sends through a copy, so its exit leaves the original sender alive and the channel
  // open for the next step.
  std::thread later([copy = sender]() mutable { ASSERT_TRUE(copy.send(7)); });
  EXPECT_EQ(receiver.receive_for(1h).value(), 7);   // returns when the value comes, not at the limit
  later.join();

  ASSERT_TRUE(sender.send(8));
  { auto gone = std::move(sender); }
  EXPECT_EQ(receiver.receive_for(1h).value(), 8);   // queued values outlive their senders
  EXPECT_EQ(receiver.receive_for(1h).error(), ReceiveError::Closed);
}

TEST(Channel, ReceiveWaitsForASenderOnAnotherThread) {
  auto [sender, receiver] = unbounded_channel<int>();
  // The only sender moves into the thread, so the thread's end is what produces the final nullopt.
  std::thread producer([sender = std::move(sender)]() mutable {
    for (int value = 0; value < 3; ++value) ASSERT_TRUE(sender.send(value));
  });
  EXPECT_EQ(receiver.receive(), 0);
  EXPECT_EQ(receiver.receive(), 1);
  EXPECT_EQ(receiver.receive(), 2);
  EXPECT_EQ(receiver.receive(), std::nullopt);
  producer.join();
}

TEST(BoundedChannel, TrySendRefusesWhenFullAndSendWaitsForRoom) {
  auto [sender, receiver] = bounded_channel<int>(2);
  ASSERT_TRUE(sender.try_send(1));
  ASSERT_TRUE(sender.send(2));
  // Capacity is 2 and the values 1 and 2 fill it, so the third is refused without waiting.
  EXPECT_EQ(sender.try_send(3).error(), TrySendError::Full);

  std::thread blocked([copy = sender]() mutable { EXPECT_TRUE(copy.send(3)); });   // waits for room
  // The order 1, 2, 3 holds whether the other thread reaches its send before or after this receive
  // makes room.
  EXPECT_EQ(receiver.receive(), 1);
  EXPECT_EQ(receiver.receive(), 2);
  EXPECT_EQ(receiver.receive(), 3);
  blocked.join();
  EXPECT_EQ(receiver.try_receive().error(), ReceiveError::Empty);
}

TEST(BoundedChannel, WaitingSenderGivesUpWhenTheReceiverGoes) {
  auto channel = bounded_channel<int>(1);
  Sender<int> sender = std::move(channel.sender);
  ASSERT_TRUE(sender.send(1));
  // Kept in an optional so that reset() can destroy the receiver at a chosen moment.
  std::optional<Receiver<int>> receiver(std::move(channel.receiver));
  std::thread blocked([&sender] { EXPECT_FALSE(sender.send(2)); });
  // The send must return false whether it is already waiting or only starts after this.
  receiver.reset();
  blocked.join();
}

TEST(BoundedChannel, WaitingSenderGivesUpWhenClosed) {
  auto [sender, receiver] = bounded_channel<int>(1);
  ASSERT_TRUE(sender.send(1));
  std::thread blocked([copy = sender]() mutable { EXPECT_FALSE(copy.send(2)); });
  receiver.close();
  blocked.join();
  // The value accepted before the close is still delivered; the refused 2 never appears.
  EXPECT_EQ(receiver.receive(), 1);
  EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(OneshotChannel, DeliversOneValueAcrossThreads) {
  auto [sender, receiver] = oneshot_channel<std::unique_ptr<std::string>>();
  EXPECT_EQ(receiver.try_receive().error(), ReceiveError::Empty);
  std::thread producer([sender = std::move(sender)]() mutable {
    EXPECT_TRUE(sender.send(std::make_unique<std::string>("done")));
    EXPECT_FALSE(sender.send(std::make_unique<std::string>("again")));   // used up
  });
  std::optional<std::unique_ptr<std::string>> value = receiver.receive();
  // Checks the optional and then the pointer inside it, since the next line dereferences both.
  ASSERT_TRUE(value && *value);
  EXPECT_EQ(**value, "done");
  producer.join();
  EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(OneshotChannel, SenderGoneWithoutSendingIsTheEnd) {
  auto [sender, receiver] = oneshot_channel<int>();
  // The sender is still alive here, so running out of time is a Timeout; once it is gone the same
  // call gives Closed.
  EXPECT_EQ(receiver.receive_for(1ms).error(), ReceiveError::Timeout);
  std::thread dropper([sender = std::move(sender)]() mutable { auto gone = std::move(sender); });
  EXPECT_EQ(receiver.receive(), std::nullopt);
  dropper.join();
  EXPECT_EQ(receiver.receive_for(1h).error(), ReceiveError::Closed);
  EXPECT_EQ(receiver.try_receive().error(), ReceiveError::Closed);
}

TEST(OneshotChannel, SendFailsOnceTheReceiverIsGone) {
  auto channel = oneshot_channel<int>();
  OneshotSender<int> sender = std::move(channel.sender);
  { auto gone = std::move(channel.receiver); }
  EXPECT_FALSE(sender.send(1));
}

}  // namespace
}  // namespace tovrin_base
