// The lines that reach the event window from a worker: whole and in order whatever their
// lengths and however they fall across the feed's blocks, over many batches that reuse the
// blocks; a line from the GUI thread itself shows at once behind them. Each thread writes its
// own stream: lines of several threads show in the order they were appended, and every line
// comes with a batch of its own accord.
#include "EventFeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Cp1251.h"
#include "EventList.h"
#include "EventText.h"

namespace {

using kgui::EventFeed;
using Lines = std::vector<std::string>;

constexpr std::size_t kBlock = EventFeed::kChunkBytes;
// Each line is kept as its place and its length, then its bytes.
constexpr std::size_t kHeader = EventFeed::kRecordHeader;

// A line of the given length that names its place (so a line out of order or cut shows),
// without blanks, so it is one row as it stands.
std::string Line(std::size_t index, std::size_t length) {
  std::string line = "L" + std::to_string(index) + ":";
  line.resize(length, static_cast<char>('a' + index % 26));
  return line;
}

class EventFeedTest : public testing::Test {
 protected:
  // The lines appended by a worker; with pump the GUI thread runs its events meanwhile (the
  // feed's own timer may then show a batch), else it waits for the worker.
  void FromWorker(const Lines& lines, bool pump = false) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      for (const std::string& line : lines) feed_.Append(line);
      done = true;
    });
    while (pump && !done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    for (const std::string& line : lines)
      for (const std::string& row : kgui::WrapEventText(line)) expected_.push_back(row);
  }

  // The list's rows against every line appended so far; the first difference by its place.
  void ExpectAllRows() {
    ASSERT_EQ(static_cast<std::size_t>(list_.Count()), expected_.size());
    for (std::size_t i = 0; i < expected_.size(); ++i) {
      const std::string row = kgui::FromQt(list_.Row(static_cast<int>(i)));
      ASSERT_TRUE(row == expected_[i])
          << "row " << i << ": " << row.size() << " bytes \"" << row.substr(0, 20) << "\", wanted "
          << expected_[i].size() << " bytes \"" << expected_[i].substr(0, 20) << "\"";
    }
  }

  kgui::EventList list_;
  EventFeed feed_{&list_, nullptr};
  std::vector<std::string> expected_;
};

// Each case is one batch, so its first line begins a block.
TEST_F(EventFeedTest, LinesFallingAcrossBlocksArriveWholeAndInOrderOverManyBatches) {
  struct Case {
    const char* what;
    std::vector<std::size_t> lengths;
  };
  std::vector<Case> cases;
  // The second line's length falls across the end of the first block by every share.
  for (std::size_t split = 0; split <= kHeader; ++split)
    cases.push_back({"length across blocks", {kBlock - kHeader - split, 5, 70}});
  cases.push_back({"bytes across blocks", {kBlock / 2, kBlock / 2, 3}});
  cases.push_back({"a line fills its block exactly", {kBlock - kHeader, 3}});
  cases.push_back({"a line over three blocks, then empty ones", {2 * kBlock + 100, 0, 0, 1}});
  // More blocks in one batch than are kept spare, so fresh ones follow reused ones.
  cases.push_back({"many blocks in one batch",
                   std::vector<std::size_t>(3 * EventFeed::kSpareChunks, kBlock - 1000)});
  std::size_t index = 0;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Lines lines;
      for (const std::size_t length : c.lengths) lines.push_back(Line(index++, length));
      FromWorker(lines);
      feed_.Flush();
      // The feed's own calls (spare blocks made ready) run between the batches.
      QCoreApplication::processEvents();
      ExpectAllRows();
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(EventFeedTest, ManyShortLinesWrapLineByLineWhileTheGuiThreadRunsItsEvents) {
  Lines lines;
  for (int i = 0; i < 20000; ++i) {
    std::string line = "Шаг " + std::to_string(i) + " : команда приёмнику ОУ 5, подадрес 12";
    if (i % 7 == 0) line += ", слов 32 - норма, и ещё несколько слов, чтобы строка перенеслась";
    if (i % 11 == 0) line += "\nвторая часть";
    lines.push_back(line);
  }
  FromWorker(lines, /*pump=*/true);
  feed_.Flush();
  ExpectAllRows();
}

// Two workers take turns line by line, and a third thread writes once between: each keeps its
// own stream, and the rows follow the turns, not the streams.
TEST_F(EventFeedTest, LinesOfSeveralThreadsShowInTheOrderTheyWereAppended) {
  constexpr int kTurns = 3000;
  std::atomic<int> turn{0};
  auto takeTurns = [&](int parity) {
    for (int i = parity; i < kTurns; i += 2) {
      while (turn.load() != i) std::this_thread::yield();
      feed_.Append(Line(static_cast<std::size_t>(i), 40));
      turn.store(i + 1);
    }
  };
  std::thread even(takeTurns, 0), odd(takeTurns, 1);
  even.join();
  odd.join();
  std::thread([&] { feed_.Append("третий поток"); }).join();
  for (int i = 0; i < kTurns; ++i) expected_.push_back(Line(static_cast<std::size_t>(i), 40));
  expected_.emplace_back("третий поток");
  feed_.Flush();
  ExpectAllRows();
}

// Two workers write at once while the GUI thread runs its events and writes lines of its own:
// each of its lines is in the list as soon as its call returns. Then the workers write on
// while the GUI thread only runs its events: every line comes with the batches alone (no one
// flushes), each thread's lines in its order.
TEST_F(EventFeedTest, EveryLineOfConcurrentWritersComesWithTheBatchesInEachWritersOrder) {
  constexpr int kLines = 20000, kHalf = kLines / 2;
  std::atomic<int> running{2};
  std::atomic<bool> guiWrites{true};
  auto write = [&](char name) {
    for (int i = 0; i < kHalf; ++i) feed_.Append(std::string(1, name) + std::to_string(i));
    --running;
    while (guiWrites) std::this_thread::yield();
    for (int i = kHalf; i < kLines; ++i) feed_.Append(std::string(1, name) + std::to_string(i));
  };
  std::thread a(write, 'a'), b(write, 'b');
  int own = 0;
  while (running > 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const std::string line = "g" + std::to_string(own++);
    feed_.Append(line);
    bool shown = false;
    for (int row = list_.Count() - 1; row >= 0 && !shown; --row)
      shown = kgui::FromQt(list_.Row(row)) == line;
    EXPECT_TRUE(shown) << line << " not shown at once";
  }
  guiWrites = false;
  a.join();
  b.join();
  const int total = 2 * kLines + own;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (list_.Count() < total && std::chrono::steady_clock::now() < limit)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_EQ(list_.Count(), total) << "lines left waiting for a batch";
  std::map<char, int> next;
  for (int row = 0; row < total; ++row) {
    const std::string text = kgui::FromQt(list_.Row(row));
    ASSERT_EQ(text, std::string(1, text[0]) + std::to_string(next[text[0]]++)) << "row " << row;
  }
  EXPECT_EQ(next['a'], kLines);
  EXPECT_EQ(next['b'], kLines);
}

// One worker's lines, each written once the one before has been shown by its batch: every one
// comes with a batch it asked for itself (no one flushes and the GUI thread writes nothing).
TEST_F(EventFeedTest, EachLaterLineOfAWorkerComesWithABatchOfItsOwn) {
  constexpr int kLines = 4;
  std::atomic<int> shown{0};
  std::thread worker([&] {
    for (int i = 0; i < kLines; ++i) {
      while (shown.load() < i) std::this_thread::yield();
      feed_.Append("строка " + std::to_string(i));
    }
  });
  for (int i = 0; i < kLines; ++i) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (list_.Count() <= i && std::chrono::steady_clock::now() < limit)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(list_.Count(), i + 1) << "line " << i << " left waiting for a batch";
    shown = i + 1;
  }
  worker.join();
}

// A worker copies a long line over for milliseconds after it has its place: a line the GUI
// thread writes meanwhile waits for it and shows at once behind it.
TEST_F(EventFeedTest, ALineFromTheGuiThreadWaitsForALineBeingWrittenBeforeIt) {
  const std::string longLine(std::size_t{8} << 20, 'x');
  std::atomic<bool> done{false};
  std::thread worker([&] {
    feed_.Append(longLine);
    done = true;
  });
  std::vector<std::string> own;
  while (!done) {
    own.push_back("g" + std::to_string(own.size()));
    feed_.Append(own.back());
    // The rows of the long line may follow it, if it took its place later.
    int row = list_.Count() - 1;
    while (row >= 0 && kgui::FromQt(list_.Row(row)).find_first_not_of("x •") == std::string::npos)
      --row;
    EXPECT_TRUE(row >= 0 && kgui::FromQt(list_.Row(row)) == own.back())
        << own.back() << " not shown at once";
    if (HasFailure()) break;
  }
  worker.join();
}

TEST_F(EventFeedTest, ALineFromTheGuiThreadShowsAtOnceBehindTheWorkersLines) {
  FromWorker({"первая", "вторая"});
  ASSERT_EQ(list_.Count(), 0);  // the worker's lines wait for their batch
  feed_.Append("своя");
  expected_.emplace_back("своя");
  ExpectAllRows();
}

}  // namespace
