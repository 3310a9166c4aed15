#include "GuiBridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using kgui::GuiBridge;

// Runs the GUI thread's event loop until done() holds (or a generous limit passes).
template <typename Done>
void PumpUntil(Done done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < limit)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST(GuiBridge, CallsDirectlyOnTheGuiThread) {
  ASSERT_TRUE(GuiBridge::OnGuiThread());
  bool ran = false;
  EXPECT_TRUE(GuiBridge::Call([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(GuiBridge::Invoke([] { return 7; }, -1), 7);
}

TEST(GuiBridge, WorkerWaitsForTheGuiThreadAndGetsTheAnswer) {
  std::atomic<bool> finished{false};
  QThread* ranOn = nullptr;
  int answer = 0;
  std::thread worker([&] {
    answer = GuiBridge::Invoke(
        [&] {
          ranOn = QThread::currentThread();
          return 42;
        },
        -1);
    finished = true;
  });
  PumpUntil([&] { return finished.load(); });
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(ranOn, qApp->thread());
}

TEST(GuiBridge, ClosingReleasesAWaitingWorkerWithTheDefault) {
  std::atomic<bool> ran{false};
  int answer = 0;
  std::thread worker([&] {
    // The GUI thread does not pump events here, so this call can only end by closing.
    answer = GuiBridge::Invoke(
        [&] {
          ran = true;
          return 1;
        },
        6);
  });
  // The worker's call is queued and waits (nothing pumps events here) before closing comes.
  while (GuiBridge::Waiting() == 0) std::this_thread::yield();
  GuiBridge::SetClosing(true);
  worker.join();
  EXPECT_EQ(answer, 6);
  // The abandoned call must not run later, when its caller's frame is gone.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);

  // While closing, a new call from a worker answers at once.
  std::thread late([&] { answer = GuiBridge::Invoke([] { return 1; }, 9); });
  late.join();
  EXPECT_EQ(answer, 9);
  GuiBridge::SetClosing(false);
}

}  // namespace
