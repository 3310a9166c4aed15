/*
 * Exercises the locks, events and thread wrapper, mostly with zero or short waits so that a
 * blocked object shows up as a returned result. Thread bodies get a stop token and poll it
 * themselves, so ending one takes a stop request followed by a join. Test and body share only
 * atomics, and a test waits for the body to change one before judging it.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <sched.h>

#include "kplatform/Sync.h"
#include "kplatform/Thread.h"
#include "kplatform/Time.h"

using namespace platform;

namespace {

TEST(SyncTest, CriticalSectionIsRecursive) {
  CriticalSection cs;
  cs.Enter();
  cs.Enter();  // the owner may enter again
  cs.Leave();
  cs.Leave();
  EXPECT_TRUE(cs.TryEnter());
  cs.Leave();
}

TEST(SyncTest, ManualAndAutoResetEvents) {
  // The first argument selects manual reset and the second the initial state, so this event starts
  // unset and the later one starts set.
  Event manual(true, false);
  EXPECT_EQ(manual.Wait(0), WAIT_TIMEOUT);
  manual.Set();
  EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0) << "manual reset stays set";
  manual.Reset();
  EXPECT_EQ(manual.Wait(10), WAIT_TIMEOUT);

  Event autoReset(false, true);
  EXPECT_EQ(autoReset.Wait(0), WAIT_OBJECT_0);
  EXPECT_EQ(autoReset.Wait(0), WAIT_TIMEOUT) << "auto reset clears after one waiter";
}

TEST(SyncTest, NamedMutexIsExclusiveAcrossHolders) {
  // Both objects share one name and one thread, so the lock belongs to the object that took it,
  // not to the calling thread.
  NamedMutex a("kplatform-test-mutex");
  NamedMutex b("kplatform-test-mutex");
  ASSERT_TRUE(a.Valid() && b.Valid());
  EXPECT_TRUE(a.Lock(0));
  EXPECT_FALSE(b.Lock(20));
  a.Unlock();
  EXPECT_TRUE(b.Lock(0));
  b.Unlock();
}

TEST(ThreadTest, StopsCooperativelyAndKeepsTheExitCode) {
  Thread t;
  std::atomic<int> turns{0};
  ASSERT_TRUE(t.Start([&](std::stop_token stop) -> std::uint32_t {
    while (!stop.stop_requested()) {
      ++turns;
      Sleep(1);
    }
    return 7;
  }));
  // The refused start must not disturb the running body, whose 7 is still the exit code after the
  // join.
  EXPECT_FALSE(t.Start([](std::stop_token) -> std::uint32_t { return 0; })) << "still running";
  while (turns == 0) Sleep(1);
  EXPECT_TRUE(t.Running());
  EXPECT_FALSE(t.Join(5)) << "does not stop on its own";
  t.RequestStop();
  EXPECT_TRUE(t.Join());
  EXPECT_FALSE(t.Running());
  EXPECT_EQ(t.ExitCode(), 7u);
  // The object can run a new body once the last one is joined.
  ASSERT_TRUE(t.Start([](std::stop_token) -> std::uint32_t { return 3; }));
  EXPECT_TRUE(t.Join());
  EXPECT_EQ(t.ExitCode(), 3u);
}

TEST(ThreadTest, DestructorStopsAndJoins) {
  std::atomic<bool> ended{false};
  {
    // The flag is declared outside this block because the body still writes it while the
    // destructor waits.
    Thread t;
    t.Start([&](const std::stop_token& stop) -> std::uint32_t {
      while (!stop.stop_requested()) Sleep(1);
      ended = true;
      return 0;
    });
  }
  EXPECT_TRUE(ended);
}

// The class must be that of the started thread, not of the caller that asks for it.
TEST(ThreadTest, TimeCriticalRaisesTheStartedThreadOnly) {
  Thread idle;
  EXPECT_FALSE(idle.SetTimeCritical()) << "no thread runs";
  std::atomic<bool> ask{false};
  // No scheduling policy is -1, so it marks that the body has not looked yet.
  std::atomic<int> policy{-1};
  Thread t;
  ASSERT_TRUE(t.Start([&](std::stop_token stop) -> std::uint32_t {
    while (!stop.stop_requested()) {
      // Zero means the calling thread, so the query has to run inside the body; the exchange makes
      // it answer once per request.
      if (ask.exchange(false)) policy = sched_getscheduler(0);
      Sleep(1);
    }
    return 0;
  }));
  const int callerBefore = sched_getscheduler(0);
  if (!t.SetTimeCritical()) {
    t.RequestStop();
    t.Join();
    GTEST_SKIP() << "the system refuses real-time scheduling here";
  }
  // The body looks only once asked, which is after the change.
  ask = true;
  while (policy == -1) Sleep(1);
  EXPECT_EQ(policy.load(), SCHED_FIFO);
  EXPECT_EQ(sched_getscheduler(0), callerBefore);
  t.RequestStop();
  EXPECT_TRUE(t.Join());
}

}  // namespace
