// The printed report of a project with 2,000 test nodes, to a PDF in memory, next to drawing
// the very same texts and lines with QPainter alone on the same kind of device. What counts is
// the ratio: the report's layout and tables should cost less than the drawing itself (the
// report below twice the painter alone).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Cp1251.h"
#include "PrintReport.h"
#include "QtReportCanvas.h"
#include "RecordingCanvas.h"
#include "kengine/Project.h"

namespace {

using kengine::NodeTree;

constexpr int kTestsPerGroup = 666;  // three groups of tests under the root: 2,002 nodes

kengine::ResultItem Item(int i, int mark, bool electrical) {
  kengine::ResultItem item;
  item.messageName = "КШ-ОУ ПА" + std::to_string(i % 30 + 1) + " СД32 приём слов данных";
  item.messageText = "0821";
  item.extraText = "ОС";
  item.result = mark;
  item.total = 10;
  item.errors = mark;
  item.electrical = electrical;
  item.range = "4,5-5,5";
  item.unit = "В";
  item.value = "5,0";
  return item;
}

const kengine::Project& BenchProject() {
  static const std::unique_ptr<kengine::Project> project = [] {
    auto p = std::make_unique<kengine::Project>();
    p->name = "Проект для замера";
    p->date = "01.01.2026";
    p->persons = {"Иванов", "Петров"};
    p->tree.name = "Корень";
    p->tree.level = NodeTree::kHierarchy;
    for (int kind : {NodeTree::kElectric, NodeTree::kProtocol, NodeTree::kNoise}) {
      NodeTree group;
      group.name = "Группа " + std::to_string(kind);
      group.kind = kind;
      group.level = NodeTree::kHierarchy;
      group.enabled = true;
      for (int i = 0; i < kTestsPerGroup; ++i) {
        NodeTree test;
        test.name = "Тест " + std::to_string(i) + " проверки оконечного устройства";
        test.kind = kind;
        test.level = NodeTree::kUndertest;
        test.enabled = true;
        test.result.stateA = 1 + i % 2;
        test.result.stateB = 1;
        test.result.itemsA = {Item(i, i % 2, kind == NodeTree::kElectric)};
        test.result.itemsB = {Item(i + 1, 0, kind == NodeTree::kElectric)};
        group.children.push_back(std::move(test));
      }
      p->tree.children.push_back(std::move(group));
    }
    return p;
  }();
  return *project;
}

std::unique_ptr<QPdfWriter> Writer(QBuffer& buffer) {
  buffer.setData(QByteArray());
  buffer.open(QIODevice::WriteOnly);
  auto writer = std::make_unique<QPdfWriter>(&buffer);
  writer->setPageSize(QPageSize(QPageSize::A4));
  writer->setResolution(1200);
  return writer;
}

void BM_ReportToPdf(benchmark::State& state) {
  QBuffer buffer;
  int pages = 0;
  for (auto _ : state) {
    PrintReport report([&] { return std::make_unique<kgui::QtReportCanvas>(Writer(buffer)); });
    report.SetProject(&BenchProject());
    report.SetRoot(&BenchProject().tree);
    report.Print();
    pages = report.PageNumber();
    buffer.close();
    benchmark::DoNotOptimize(buffer.data().size());
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond);

// The report's calls as recorded, replayed on a painter with the texts already in Qt's form.
void BM_SameTextsWithQPainterAlone(benchmark::State& state) {
  QBuffer probe;
  kgui::QtReportCanvas metrics(Writer(probe));
  const kengine::Project& project = BenchProject();
  kgui::RecordingCanvas* recorded = nullptr;
  // Record at the metrics of the real font, so the pages break where the PDF's do.
  const int lineHeight = metrics.MeasureText("Наименование проекта").height;
  const int charWidth = metrics.MeasureText("T").width;
  PrintReport report([&] {
    auto canvas = std::make_unique<kgui::RecordingCanvas>(metrics.PageWidth(), metrics.PageHeight(),
                                                          charWidth, lineHeight);
    recorded = canvas.get();
    return std::unique_ptr<kgui::ReportCanvas>(std::move(canvas));
  });
  report.SetProject(&project);
  report.SetRoot(&project.tree);
  report.Print();
  struct Text {
    QPoint at;
    QString text;
  };
  std::vector<std::vector<Text>> texts(static_cast<std::size_t>(recorded->PageCount()) + 1);
  std::vector<std::vector<QLine>> lines(texts.size());
  for (const auto& call : recorded->Calls()) {
    const auto page = static_cast<std::size_t>(call.page);
    if (call.op == kgui::RecordingCanvas::Op::Text && !call.text.empty())
      texts[page].push_back({QPoint(call.x0, call.y0), kgui::ToQt(call.text)});
    if (call.op == kgui::RecordingCanvas::Op::Line)
      lines[page].push_back(QLine(call.x0, call.y0, call.x1, call.y1));
  }

  QBuffer buffer;
  for (auto _ : state) {
    auto writer = Writer(buffer);
    QPainter painter(writer.get());
    painter.setFont(kgui::ReportFont(writer.get()));
    painter.setPen(QPen(Qt::black, 5));
    const int ascent = QFontMetrics(painter.font(), writer.get()).ascent();
    for (std::size_t page = 1; page < texts.size(); ++page) {
      if (page > 1) writer->newPage();
      for (const QLine& line : lines[page]) painter.drawLine(line);
      for (const Text& text : texts[page]) painter.drawText(text.at + QPoint(0, ascent), text.text);
    }
    painter.end();
    buffer.close();
    benchmark::DoNotOptimize(buffer.data().size());
  }
  state.counters["pages"] = static_cast<double>(texts.size() - 1);
}
BENCHMARK(BM_SameTextsWithQPainterAlone)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
