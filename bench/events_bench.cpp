// The main window's event window during a long run: the cost of one appended line (a step line
// of a test loop, then the window's own event processing, as between two steps of a run) with
// 100 to 20,000 lines already shown. The cost should not grow with the lines already there.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "CKestrinDlg.h"
#include "EventList.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
