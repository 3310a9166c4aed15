// The main window's event window during a long run: the cost of one appended line (a step line
// of a test loop, then the window's own event processing, as between two steps of a run) with
// 100 to 20,000 lines already shown. The cost should not grow with the lines already there.
// And a run that prints: a worker writes its step lines into the journal, with the window
// showing them or with no window, while the GUI thread runs its events. Aim: the run with the
// window within 1.2 times the run without, and the window repainted at most about 30 times a
// second.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "CKestrinDlg.h"
#include "EventList.h"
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
    ->Arg(100)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(20000)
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

// range(0) lines printed by a worker through a journal; range(1): 1 with a fresh window showing
// them, 0 with no window. The time is the worker's, from its start to its last line; the
// window's paints are counted from the worker's start until it shows the last line.
void BM_RunPrintingLines(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const bool withWindow = state.range(1) != 0;
  double seconds = 0.0, shownSeconds = 0.0;
  long paints = 0;
  for (auto _ : state) {
    std::unique_ptr<CKestrinDlg> window;
    PaintCounter counter;
    kengine::Logbook journal;
    if (withWindow) {
      window = std::make_unique<CKestrinDlg>();
      window->resize(1000, 720);
      window->show();
      QCoreApplication::processEvents();
      window->Events()->viewport()->installEventFilter(&counter);
      CKestrinDlg* shown = window.get();
      journal.SetListener([shown](const std::string& line) { shown->AppendEvent(line); });
    }
    std::atomic<bool> done{false};
    double took = 0.0;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
      for (int i = 0; i < lines; ++i) journal.Write(StepLine(i));
      took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    state.SetIterationTime(took);
    seconds += took;
    if (window) {
      // The last batch comes with the timer; then its paint.
      while (window->Events()->Count() < lines) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QCoreApplication::processEvents();
      shownSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      paints += counter.paints;
    }
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()) / seconds);
  if (withWindow) {
    // Paints of one run and the time until its last line showed: at most about one paint per
    // 33 ms, and one more for the last batch.
    const auto runs = static_cast<double>(state.iterations());
    state.counters["paints"] = static_cast<double>(paints) / runs;
    state.counters["shown_ms"] = 1000.0 * shownSeconds / runs;
  }
}
BENCHMARK(BM_RunPrintingLines)
    ->ArgsProduct({{1000, 5000, 20000}, {0, 1}})
    ->ArgNames({"lines", "window"})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
