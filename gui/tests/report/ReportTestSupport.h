// What the report tests share: a report that prints on a recording canvas, and small builders
// of test trees.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrintReport.h"
#include "RecordingCanvas.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"

namespace kgui::testing {

using kengine::NodeTree;
using kengine::Project;
using kengine::ResultItem;

// A page of 4800 x 6800 units, characters 40 wide and 80 high: t 20, u 14, R 100, X0 298,
// Y0 230, X1 4790, Y1 6630, TW 4492, TH 6400.
inline constexpr int kPageWidth = 4800;
inline constexpr int kPageHeight = 6800;
inline constexpr int kCharWidth = 40;
inline constexpr int kLineHeight = 80;

// Prints the report of the project's tree on a recording canvas of this size.
struct RecordedReport {
  explicit RecordedReport(const Project* project, int lineHeight = kLineHeight)
      : report([this, lineHeight] {
          auto made =
              std::make_unique<RecordingCanvas>(kPageWidth, kPageHeight, kCharWidth, lineHeight);
          canvas = made.get();
          if (prepare) prepare(*made);
          return std::unique_ptr<ReportCanvas>(std::move(made));
        }) {
    report.SetProject(project);
    if (project) report.SetRoot(&project->tree);
  }
  bool Print() { return report.Print(); }

  std::function<void(RecordingCanvas&)> prepare;  // e.g. failures to answer
  RecordingCanvas* canvas = nullptr;
  PrintReport report;
};

inline NodeTree MakeNode(const std::string& name, int kind, int level, bool enabled = true,
                         int stateA = 0, int stateB = 0) {
  NodeTree node;
  node.name = name;
  node.kind = kind;
  node.level = level;
  node.enabled = enabled;
  node.result.stateA = stateA;
  node.result.stateB = stateB;
  return node;
}

inline ResultItem MakeItem(const std::string& name, int mark) {
  ResultItem item;
  item.messageName = name;
  item.result = mark;
  return item;
}

}  // namespace kgui::testing
