// The main window's event window during a long run: the cost of one appended line (a step line
// of a test loop, then the window's own event processing, as between two steps of a run) with
// 100 to 20,000 lines already shown. The cost should not grow with the lines already there.
// And a run that prints: a worker writes its step lines into the journal, with the operator's
// window showing them or with no window, while the GUI thread runs its events. Aim: the run
// with the window within 1.2 times the run without, and the window repainted at most about 30
// times a second. A run takes a few milliseconds and the machine's speed drifts over seconds, so
// the two are compared over many repetitions taken in turn, on two cores:
//   QT_QPA_PLATFORM=offscreen taskset -c 6,7 events_bench --benchmark_filter=RunPrintingLines
//       --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// And the worker's own cost of a line through the journal, with the window's feed and without,
// measured in pairs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppContext.h"
#include "CKestrinDlg.h"
#include "EventFeed.h"
#include "EventList.h"
#include "EventText.h"
#include "kengine/Logbook.h"
#include "kplatform/Text.h"

namespace {

std::string StepLine(int step) {
  return platform::Format("Шаг %d : команда 0x%4.4X приёмнику ОУ 5, подадрес 12, слов 32 - норма",
                          step, 0x2820 + step % 32);
}

void BM_AppendEventLine(benchmark::State& state) {
  const int already = static_cast<int>(state.range(0));
  auto window = std::make_unique<CKestrinDlg>();
  window->resize(1000, 720);
  window->show();
  for (int i = 0; i < already; ++i) {
    window->AppendEvent(StepLine(i));
    if (i % 100 == 0) QCoreApplication::processEvents();
  }
  QCoreApplication::processEvents();
  int step = already;
  for (auto _ : state) {
    window->AppendEvent(StepLine(step++));
    QCoreApplication::processEvents();
  }
  state.counters["rows"] = static_cast<double>(window->Events()->Count());
  state.SetItemsProcessed(state.iterations());
}
// A fixed number of appends, so every size is measured near the fill it names.
BENCHMARK(BM_AppendEventLine)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
  long paints = 0;
};

// The calling thread's minor page faults so far.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// range(0) lines printed by a worker through a journal; range(1): 1 with the window showing
// them, 0 with no window. Set up as the program is used: the operator's window is made and
// shown once, before the first run, and stays, keeping its lines; runs follow one another, each
// begun and ended by the window's own lines written on the GUI thread, and each writes through
// the program's journal listener. The time is the worker's, from its first line to its last
// (the start of a thread takes 50 to 150 us on this machine, as long as a short run's lines,
// and is no part of what either case measures); the window's paints are counted from the
// worker's start until it shows the last line, which comes with the batch timer. The journal
// is made anew for each run in both cases, so its own growth is alike.
// Between runs, untimed, the GUI thread runs its events until one batch period has passed
// since the run began, in both cases: the window's last batch is shown and painted by then,
// and the no-window case waits as long. Without that, runs of the no-window case followed one
// another within a tenth of a millisecond, and on this machine a thread run so, back to back,
// often ran twice as fast as one that follows tens of milliseconds of other work, with or
// without a window: the fastest no-window runs then measured that, not the window.
// The worker's page faults are counted too: whether its journal's memory comes fresh from the
// system depends on what the allocator kept from the runs before.
void BM_RunPrintingLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool withWindow = state.range(1) != 0;
  std::unique_ptr<CKestrinDlg> window;
  kgui::EventList* list = nullptr;
  PaintCounter counter;
  // The rows the run's lines make.
  int rows = 0;
  if (withWindow) {
    window = std::make_unique<CKestrinDlg>();
    window->resize(1000, 720);
    window->show();
    QCoreApplication::processEvents();
    list = window->Events();
    list->viewport()->installEventFilter(&counter);
    theContext.mainWindow = window.get();
    for (int i = 0; i < lines; ++i)
      rows += static_cast<int>(kgui::WrapEventText(StepLine(i)).size());
  }
  const auto batch = std::chrono::milliseconds(kgui::EventFeed::kBatchMs);
  double seconds = 0.0, shownSeconds = 0.0;
  long paints = 0, faults = 0;
  int run = 0;
  for (auto _ : state) {
    kengine::Logbook journal;
    if (window) {
      journal.SetListener(&CKestrinDlg::LogCallback);
      window->AppendEvent(std::string(98, '-'));
      window->AppendEvent(platform::Format("(*) ЗАПУСК тестирования, прогон %d", ++run));
    }
    QCoreApplication::processEvents();
    const int shownBefore = list ? list->Count() : 0;
    counter.paints = 0;
    std::atomic<bool> done{false};
    double took = 0.0;
    std::chrono::steady_clock::time_point start;
    std::thread worker([&] {
      const long faultsBefore = PageFaults();
      start = std::chrono::steady_clock::now();
      for (int i = 0; i < lines; ++i) journal.Write(StepLine(i));
      took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      faults += PageFaults() - faultsBefore;
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    state.SetIterationTime(took);
    seconds += took;
    if (window) {
      while (list->Count() < shownBefore + rows)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QCoreApplication::processEvents();
      shownSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      paints += counter.paints;
      window->AppendEvent("(*) ОСТАНОВ тестирования");
    }
    while (std::chrono::steady_clock::now() - start < batch)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  if (window) theContext.mainWindow = nullptr;
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) *
                                                 static_cast<double>(state.iterations()) / seconds);
  const auto runs = static_cast<double>(state.iterations());
  state.counters["faults"] = static_cast<double>(faults) / runs;
  if (withWindow) {
    // Paints of one run and the time until its last line showed: at most about one paint per
    // 33 ms, and one more for the last batch.
    state.counters["paints"] = static_cast<double>(paints) / runs;
    state.counters["shown_ms"] = 1000.0 * shownSeconds / runs;
  }
}
BENCHMARK(BM_RunPrintingLines)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->ArgNames({"lines", "window"})
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// kLines made lines written by a worker through a fresh journal, with a window's feed listening
// or none; the GUI thread runs its events meanwhile. The worker's seconds.
double WriteMadeLines(const std::vector<std::string>& made, bool withWindow) {
  std::unique_ptr<CKestrinDlg> window;
  auto journal = std::make_unique<kengine::Logbook>();
  if (withWindow) {
    window = std::make_unique<CKestrinDlg>();
    CKestrinDlg* shown = window.get();
    journal->SetListener([shown](const std::string& line) { shown->AppendEvent(line); });
  }
  double took = 0.0;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& line : made) journal->Write(line);
    took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
  return took;
}

// The window's cost on the worker for each line, apart from the line's making: the same made
// lines written with the feed and without, in turn, so both see the machine alike. Counters:
// nanoseconds a line without (ns0) and with (ns1), least and median of the pairs.
void BM_WorkerLineCost(benchmark::State& state) {
  constexpr int kLines = 20000;
  std::vector<std::string> made;
  for (int i = 0; i < kLines; ++i) made.push_back(StepLine(i));
  std::vector<double> without, with;
  for (auto _ : state) {
    without.push_back(WriteMadeLines(made, false));
    with.push_back(WriteMadeLines(made, true));
  }
  std::sort(without.begin(), without.end());
  std::sort(with.begin(), with.end());
  const double perLine = 1e9 / kLines;
  state.counters["ns0_min"] = without.front() * perLine;
  state.counters["ns1_min"] = with.front() * perLine;
  state.counters["ns0_median"] = without[without.size() / 2] * perLine;
  state.counters["ns1_median"] = with[with.size() / 2] * perLine;
}
BENCHMARK(BM_WorkerLineCost)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
