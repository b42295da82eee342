/*
 * Exercises the app core end to end: entity handles, effects, globals, tasks, channels and
 * redraws. Most cases build a TestApp, drive it by hand and then read locals that the callbacks
 * captured by reference. Spawned work waits in a queue until run_until_parked or advance_clock
 * runs it, so the usual order is spawn, park the task at its first await, then move the clock past
 * its deadline. One case runs the real Qt loop and clock instead, and the last one expects the
 * process to die.
 */
#include "tovrin-gui/app.h"
#include "tovrin-gui/channel.h"
#include "tovrin-gui/testing/test_app.h"
#include "tovrin-gui/window.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace gui {
namespace {

using namespace std::chrono_literals;

struct Model {
  int value = 0;
};
// Event payload; subscribers pick it by type through subscribe<Changed>, apart from plain notify
// calls.
struct Changed {
  int to;
};
// Owns its subscriptions, so they end with the entity or when an empty Subscription is assigned
// over them. The log is borrowed: it must outlive the entity, and may be null only if no handler
// writes to it.
struct Watcher {
  std::vector<std::string>* log;
  Subscription observation, subscription;
};

TEST(Effects, ObserversRunAfterTheUpdateInOrder) {
  test::TestApp cx;
  App& app = cx.app();
  std::vector<std::string> log;
  auto model = app.new_entity<Model>();
  auto watcher = app.new_entity<Watcher>([&](Context<Watcher>& wcx) {
    // The handlers are registered while the entity is still being built, because wcx is what ties
    // them to it. They receive the finished state later as self.
    Watcher w{&log, {}, {}};
    w.observation = wcx.observe(model, [](Watcher& self, Entity<Model>, Context<Watcher>&) {
      self.log->push_back("observed");
    });
    w.subscription = wcx.subscribe<Changed>(model, [](Watcher& self, Entity<Model>, const Changed& e, Context<Watcher>&) {
      self.log->push_back("event " + std::to_string(e.to));
    });
    return w;
  });
  // Notify, emit and defer only queue their effects. These run after the closure returns, in the
  // order queued, which is why "inside update" is logged last in the closure yet comes first in
  // the result.
  model.update(app, [&](Model& m, Context<Model>& mcx) {
    m.value = 1;
    mcx.notify();
    mcx.emit(Changed{1});
    app.defer([&](App&) { log.push_back("deferred"); });
    log.push_back("inside update");
  });
  EXPECT_EQ(log, (std::vector<std::string>{"inside update", "observed", "event 1", "deferred"}));

  // A dropped subscription is not called again.
  log.clear();
  // Only the observation is replaced. The event subscription stays live, but the next update emits
  // no Changed, so an empty log speaks for the observation alone.
  watcher.update(app, [](Watcher& w, Context<Watcher>&) { w.observation = Subscription(); });
  model.update(app, [](Model&, Context<Model>& mcx) { mcx.notify(); });
  EXPECT_TRUE(log.empty());
}

TEST(Effects, ReleaseHooksRunOnceWhenTheLastHandleIsGone) {
  test::TestApp cx;
  App& app = cx.app();
  int released = 0;
  Entity<Model> first = app.new_entity<Model>([&](Context<Model>& mcx) {
    // The hook still sees the final state, so one run adds 1 + 41 = 42. A second run would give
    // 84, and a missed one 0.
    mcx.on_release([&](Model& m, App&) { released += 1 + m.value; });
    return Model{41};
  });
  auto weak = first.downgrade();
  auto second = first;
  // The copy in second still keeps the entity alive, so the hook must not run yet and the weak
  // handle still upgrades.
  first = Entity<Model>();
  EXPECT_EQ(released, 0);
  EXPECT_TRUE(weak.upgrade(app).has_value());
  second = Entity<Model>();
  EXPECT_EQ(released, 42);
  EXPECT_FALSE(weak.upgrade(app).has_value());
  // Updating through a weak handle whose entity is gone gives an empty optional instead of the
  // closure's 1.
  EXPECT_FALSE(weak.update(app, [](Model&, Context<Model>&) { return 1; }).has_value());
}

TEST(Effects, ObserverOfAReleasedEntityIsSkipped) {
  test::TestApp cx;
  App& app = cx.app();
  int calls = 0;
  auto model = app.new_entity<Model>();
  std::optional<Entity<Watcher>> watcher = app.new_entity<Watcher>([&](Context<Watcher>& wcx) {
    auto s = wcx.observe(model, [&](Watcher&, Entity<Model>, Context<Watcher>&) { ++calls; });
    // Without detach the subscription would end with s when this callback returns. Detached, it
    // can only be stopped by the release of the watcher, which is what the test is after.
    s.detach();
    return Watcher{nullptr, {}, {}};
  });
  model.update(app, [](Model&, Context<Model>& m) { m.notify(); });
  EXPECT_EQ(calls, 1);
  // Drops the only strong handle to the watcher; the model lives on and can still notify.
  watcher.reset();
  model.update(app, [](Model&, Context<Model>& m) { m.notify(); });
  EXPECT_EQ(calls, 1);
}

struct Settings {
  int theme = 0;
};

TEST(Globals, SetReadDefaultAndObserve) {
  test::TestApp cx;
  App& app = cx.app();
  EXPECT_EQ(app.try_global<Settings>(), nullptr);
  int observed = 0;
  // Observing works before the global exists. The returned subscription must be kept in s, or the
  // observer would be gone before the first set.
  auto s = app.observe_global<Settings>([&](App&) { ++observed; });
  app.set_global(Settings{2});
  EXPECT_EQ(app.global<Settings>().theme, 2);
  app.update_global<Settings>([](Settings& g, App&) { g.theme = 3; });
  EXPECT_EQ(app.global<Settings>().theme, 3);
  // One call for set_global and one for update_global.
  EXPECT_EQ(observed, 2);
  // default_global stores a default-constructed value when there is none, so the try_global below
  // finds it.
  EXPECT_EQ(app.default_global<std::vector<int>>().size(), 0u);
  EXPECT_NE(app.try_global<std::vector<int>>(), nullptr);
}

TEST(Tasks, StartOnTheNextTurnAndWaitOnTheTestClock) {
  test::TestApp cx;
  App& app = cx.app();
  std::vector<std::string> log;
  auto task = app.spawn([&log](AsyncApp async) -> Task<int> {
    log.push_back("started");
    co_await async.timer(100ms);
    log.push_back("woke");
    co_return 7;
  });
  EXPECT_TRUE(log.empty());   // never inline
  cx.run_until_parked();
  EXPECT_EQ(log, std::vector<std::string>{"started"});
  // Stops 1 ms short of the 100 ms deadline: the task must still sleep at 99 and wake at exactly
  // 100.
  cx.advance_clock(99ms);
  EXPECT_EQ(log.size(), 1u);
  cx.advance_clock(1ms);
  EXPECT_EQ(log.back(), "woke");
  // An assertion that ends the test, since take below needs a finished task.
  ASSERT_TRUE(task.is_ready());
  EXPECT_EQ(task.take(), 7);
}

TEST(Tasks, DroppingATaskCancelsIt) {
  test::TestApp cx;
  App& app = cx.app();
  int finished = 0;
  {
    auto task = app.spawn([&finished](AsyncApp async) -> Task<void> {
      co_await async.timer(10ms);
      ++finished;
    });
    // Brings the coroutine to its timer, so the end of this scope drops a task that has started
    // and is suspended.
    cx.run_until_parked();
  }
  // Goes well past the 10 ms deadline, so a timer that survived the drop would show up in
  // finished.
  cx.advance_clock(50ms);
  EXPECT_EQ(finished, 0);
  // The same body, detached instead of dropped, does finish; this shows the zero above came from
  // the cancellation.
  app.spawn([&finished](AsyncApp async) -> Task<void> {
       co_await async.timer(10ms);
       ++finished;
     }).detach();
  cx.advance_clock(50ms);
  EXPECT_EQ(finished, 1);
}

TEST(Tasks, BackgroundResultsComeBackToTheUiThread) {
  test::TestApp cx;
  App& app = cx.app();
  const auto ui = std::this_thread::get_id();
  std::thread::id worker, resumed;
  int result = 0;
  auto entity = app.new_entity<Model>();
  auto task = entity.update(app, [&](Model&, Context<Model>& mcx) {
    // The task gets a weak handle to its entity, so waiting on the background job does not keep
    // the entity alive.
    return mcx.spawn([&worker, &resumed, &result](WeakEntity<Model> self, AsyncApp async) -> Task<void> {
      int value = co_await async.background().spawn([&worker] {
        worker = std::this_thread::get_id();
        return 21;
      }, Priority::High);
      // After the await the coroutine is back on the UI thread, where it may touch the entity
      // again. It stores 21 * 2 = 42 there and leaves the plain 21 in result.
      resumed = std::this_thread::get_id();
      self.update(async, [&](Model& m, Context<Model>&) { m.value = value * 2; });
      result = value;
    });
  });
  cx.run_until_parked();
  EXPECT_EQ(result, 21);
  EXPECT_NE(worker, ui);
  EXPECT_EQ(resumed, ui);
  EXPECT_EQ(entity.read(app).value, 42);
}

TEST(Tasks, ADetachedBackgroundTaskRunsItsJobAndFreesItself) {
  test::TestApp cx;
  App& app = cx.app();
  std::atomic<bool> ran = false;
  // The closure takes over the only strong reference, so watch expires exactly when the closure is
  // destroyed.
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  app.background().spawn([&ran, held = std::move(held)] { ran = true; }).detach();
  cx.run_until_parked();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(watch.expired());   // the task's frame, which held the closure, is gone
}

TEST(Tasks, ShutdownDestroysPendingDetachedTasksWithoutResumingThem) {
  // A detached task still pending when the app goes away is destroyed (its captures released), never
  // resumed. Each case leaves one detached task holding `held` pending in another way.
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing and get everything as
    // arguments. The flag behind resumed must outlive the app, as a task may hold the pointer
    // until shutdown.
    void (*leave_pending)(test::TestApp&, std::shared_ptr<int> held, bool* resumed);
  };
  const Case cases[] = {
      {"not started yet",
       [](test::TestApp& cx, std::shared_ptr<int> held, bool* resumed) {
         // Nothing pumps the queue after this, so the body never begins.
         cx.app().spawn([held, resumed](AsyncApp) -> Task<void> {
           *resumed = true;
           co_return;
         }).detach();
       }},
      {"awaiting a timer",
       [](test::TestApp& cx, std::shared_ptr<int> held, bool* resumed) {
         cx.app().spawn([held, resumed](AsyncApp async) -> Task<void> {
           co_await async.timer(1h);
           *resumed = true;
         }).detach();
         // Parks the task at its timer; the clock is never advanced, so the hour cannot pass.
         cx.run_until_parked();
       }},
      {"woken, with its resumption still queued",
       [](test::TestApp& cx, std::shared_ptr<int> held, bool* resumed) {
         auto [tx, rx] = async_channel<int>(1);
         cx.app().spawn([held, resumed, rx = std::move(rx)](AsyncApp) mutable -> Task<void> {
           auto value = co_await rx.recv();
           *resumed = value.has_value();
         }).detach();
         // The receiver has to be waiting in recv before the send, or there would be no suspended
         // task to wake.
         cx.run_until_parked();
         EXPECT_TRUE(tx.send(1));   // posts the wake-up to the UI queue, which never runs again
       }},
      {"a never-awaited background task",
       [](test::TestApp& cx, std::shared_ptr<int> held, bool* resumed) {
         cx.app().background().spawn([held, resumed] { *resumed = true; }).detach();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool resumed = false;
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    {
      // The app lives only in this inner scope, so its closing brace is the shutdown under test
      // and the checks after it see the result.
      test::TestApp cx;
      // Moving held leaves the pending task as its sole owner once the call returns. The check
      // below then proves that the task really is still pending.
      c.leave_pending(cx, std::move(held), &resumed);
      EXPECT_FALSE(watch.expired());
    }
    EXPECT_FALSE(resumed);
    EXPECT_TRUE(watch.expired());
  }
}

TEST(Tasks, ATaskWhoseEntityIsGoneDoesNothing) {
  test::TestApp cx;
  App& app = cx.app();
  // Starts as true, so reading false later proves that the task ran to its last line and found no
  // entity.
  bool updated = true;
  std::optional<Entity<Model>> entity = app.new_entity<Model>();
  auto task = entity->update(app, [&](Model&, Context<Model>& mcx) {
    return mcx.spawn([&updated](WeakEntity<Model> self, AsyncApp async) -> Task<void> {
      co_await async.timer(5ms);
      auto done = self.update(async, [](Model& m, Context<Model>&) { m.value = 1; });
      updated = done.has_value();
    });
  });
  cx.run_until_parked();
  // Releases the entity while the task sleeps. The task handle is a separate local, so the task
  // itself is not cancelled and still wakes.
  entity.reset();
  cx.advance_clock(10ms);
  EXPECT_FALSE(updated);
}

TEST(Dispatcher, PostFromAnotherThreadRunsOnTheUiThread) {
  test::TestApp cx;
  App& app = cx.app();
  std::thread::id ran_on;
  Dispatcher dispatcher = app.dispatcher();
  std::thread poster([&] { dispatcher.post([&](App&) { ran_on = std::this_thread::get_id(); }); });
  // Joining first guarantees that the post is in the queue before the UI thread drains it.
  poster.join();
  cx.run_until_parked();
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

struct Root {
  AnyElement render(Window&, Context<Root>&);
};

TEST(Application, RunsOnTheQtLoopAndQuits) {
  // The production path: Qt's event loop, the real clock, a shown (offscreen) window.
  Application application = Application::create({.name = "Tovrin"});
  bool opened = false, timer_fired = false;
  // Blocks until quit is called from the task below; without that call the test would hang.
  const int status = application.run([&](App& app) {
    auto window = app.open_window<Root>(WindowOptions{.title = "Tovrin"},
                                        [](Window&, App& a) { return a.new_entity<Root>(); });
    opened = window.has_value();
    app.spawn([&timer_fired](AsyncApp async) -> Task<void> {
         co_await async.timer(20ms);
         timer_fired = true;
         // The coroutine holds only an AsyncApp, so it goes through update to reach the App that
         // can quit.
         async.update([](App& a) { a.quit(); });
       }).detach();
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(timer_fired);
}

}  // namespace
}  // namespace gui

#include "tovrin-gui/div.h"

gui::AnyElement gui::Root::render(Window&, Context<Root>&) { return div().size_full().bg(rgb(0xEEEEEE)).into_any(); }

#include "tovrin-gui/channel.h"

namespace gui {
namespace {

TEST(Channel, ValuesFromAThreadReachATaskInOrderThenClose) {
  test::TestApp cx;
  auto [tx, rx] = async_channel<int>(2);
  std::vector<int> got;
  bool closed = false;
  auto task = cx.app().spawn([rx = std::move(rx), &got, &closed](AsyncApp) mutable -> Task<void> {
    while (true) {
      std::optional<int> value = co_await rx.recv();
      if (!value) break;
      got.push_back(*value);
    }
    closed = true;
  });
  // Lets the task reach recv on an empty channel before the producer starts.
  cx.run_until_parked();
  // The thread owns the sender, so the channel closes when the producer ends. The receiver drains
  // what is queued, then gets an empty optional and leaves its loop.
  std::thread producer([tx = std::move(tx)]() mutable {
    for (int i = 0; i < 10; ++i) tx.send(i);   // blocks while two are queued
  });
  // The UI thread must keep draining while the producer runs. Joining first would deadlock, since
  // ten values do not fit in two slots and send blocks.
  while (!closed) {
    cx.run_until_parked();
    std::this_thread::yield();
  }
  producer.join();
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = async_channel<std::string>(4);
  EXPECT_TRUE(tx.try_send("a"));
  // Asks for up to 16 values and returns the one that is queued, without waiting.
  EXPECT_EQ(rx.try_recv(16), std::vector<std::string>{"a"});
  { auto dropped = std::move(rx); }
  // With the receiver destroyed, send reports failure rather than blocking or queueing.
  EXPECT_FALSE(tx.send("b"));
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

// Keeps its own task, so the running coroutine can reach and destroy the handle that owns it.
struct Holder {
  Task<void> task;
  int steps = 0;
};

TEST(Tasks, ATaskDroppedWhileItRunsStopsAtItsNextSuspension) {
  test::TestApp cx;
  App& app = cx.app();
  auto holder = app.new_entity<Holder>();
  holder.update(app, [&](Holder& h, Context<Holder>& hcx) {
    h.task = hcx.spawn([](WeakEntity<Holder> self, AsyncApp async) -> Task<void> {
      self.update(async, [](Holder& h, Context<Holder>&) {
        ++h.steps;
        h.task = Task<void>();   // drops the running task: it stops when it next suspends
      });
      // The first suspension after the handle was dropped, so the coroutine ends here. The second
      // increment never happens and steps stays at 1.
      co_await async.timer(10ms);
      self.update(async, [](Holder& h, Context<Holder>&) { ++h.steps; });
    });
  });
  cx.run_until_parked();
  cx.advance_clock(50ms);
  EXPECT_EQ(holder.read(app).steps, 1);
}

TEST(Tasks, AssigningANewTaskCancelsTheOld) {
  test::TestApp cx;
  App& app = cx.app();
  std::vector<int> finished;
  Task<void> current;
  for (int i = 0; i < 3; ++i) {
    // Each assignment destroys the task before it. Task 0 is due at 20 ms but replaced at 5, task
    // 1 is due at 25 but replaced at 10, and task 2 is due at 30 and left alone, so only 2 is
    // recorded.
    current = app.spawn([i, &finished](AsyncApp async) -> Task<void> {
      co_await async.timer(20ms);
      finished.push_back(i);
    });
    cx.advance_clock(5ms);
  }
  cx.advance_clock(50ms);
  EXPECT_EQ(finished, std::vector<int>{2});
}

struct Looping {
  AnyElement render(Window&, Context<Looping>& cx);
};

TEST(Redraw, AViewThatNotifiesInEveryRenderIsCaught) {
#ifdef NDEBUG
  GTEST_SKIP() << "release builds write the message and carry on";
#endif
  // The threadsafe style runs the test binary afresh for the child process instead of continuing
  // from a bare fork, which matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in a child process, and its error output must contain the message given as a
  // pattern.
  EXPECT_DEATH(
      {
        test::TestApp cx;
        (void)cx.open_window({100, 100}, [](Window&, App& app) { return app.new_entity<Looping>(); });
        cx.run_until_parked();
      },
      "did not park after 100 rounds");
}

}  // namespace
}  // namespace gui

gui::AnyElement gui::Looping::render(Window&, Context<Looping>& cx) {
  // Asks for another render from within this one, so every round leaves new work and the app never
  // parks.
  cx.notify();
  return div().size_full().into_any();
}
