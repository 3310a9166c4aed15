// The lines that reach the event window from a worker: whole and in order whatever their
// lengths and however they fall across the feed's blocks, over many batches that reuse the
// blocks; a line from the GUI thread itself shows at once behind them.
#include "EventFeed.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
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
// Each line is kept as its length, then its bytes.
constexpr std::size_t kHeader = sizeof(std::size_t);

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

TEST_F(EventFeedTest, ALineFromTheGuiThreadShowsAtOnceBehindTheWorkersLines) {
  FromWorker({"первая", "вторая"});
  ASSERT_EQ(list_.Count(), 0);  // the worker's lines wait for their batch
  feed_.Append("своя");
  expected_.emplace_back("своя");
  ExpectAllRows();
}

}  // namespace
