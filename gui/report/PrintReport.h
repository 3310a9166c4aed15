// The printed test report of a project: the title page, the test-plan appendix and the tables
// of the electrical, protocol and noise-immunity tests, each page in the common frame. It reads
// the project and its test tree and changes nothing; every page goes to a ReportCanvas that
// the chooser hands out for the job (the printer the operator picks, or a recording in tests).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ReportCanvas.h"
#include "ReportLayout.h"
#include "UniversalStrBuffer.h"

namespace kgui {
struct SectionColumns;
}  // namespace kgui

namespace kengine {
class Configuration;
class NodeTree;
class Project;
}  // namespace kengine

class PrintReport {
 public:
  // Asks where the job goes; null when the operator cancels.
  using CanvasChooser = std::function<std::unique_ptr<kgui::ReportCanvas>()>;

  // The operator chooses a printer (or a PDF file) in the print dialog.
  PrintReport();
  explicit PrintReport(CanvasChooser chooser);
  virtual ~PrintReport();
  PrintReport(const PrintReport&) = delete;
  PrintReport& operator=(const PrintReport&) = delete;

  // False for null, which changes nothing.
  bool SetRoot(const kengine::NodeTree* root);
  // The project whose data the title, the appendix and the footer print; may be null.
  void SetProject(const kengine::Project* project) { project_ = project; }
  // Prints the whole report; false only without a root (also true when the operator cancels).
  bool Print();

  // The width of "T" in device units (at least 1, so that widths in characters stay finite).
  int GetCharWidth();
  // The test group of the kind among the root's children or their first children.
  const kengine::NodeTree* FindNodeOfKind(int kind) const;

  int PageNumber() const { return pageNumber_; }
  // The canvas of the last job; null before a job or after a cancelled dialog.
  kgui::ReportCanvas* Canvas() const { return canvas_.get(); }

  // The document name the printer's queue shows.
  static constexpr const char* kDocumentName = "Printing of Testplans";

 private:
  // Fills a table with the lines of one node, as a section's row operation does.
  using RowFiller = void (PrintReport::*)(const kengine::NodeTree&, UniversalStrBuffer&);

  kgui::PageLayout Layout() const;
  void DrawPageFrame();
  // A section's page ends; a refused page is reported.
  void EndCheckedPage();
  int WrapToWidth(std::array<std::string, kgui::kWrapLines>& lines, const std::string& text,
                  int width);
  // Characters of a column that takes percent of the text width; 0 leaves the column out.
  int ColumnChars(int percent);
  void AddPercentColumn(UniversalStrBuffer& table, const char* name, int percent);
  // The section's columns, sized for this page.
  void AddColumns(UniversalStrBuffer& table, const kgui::SectionColumns& section);
  // Draws the table's lines under the section's header, one line height apart, breaking pages
  // as they fill and before a block that would not fit; a heading that ends the table keeps
  // linesAfter lines of the next table with it.
  void DrawTable(UniversalStrBuffer& table, const kgui::SectionColumns& section,
                 std::uint32_t linesAfter);
  // The lines that the first node drawn among the descendants must keep on the page of a
  // heading above it: from its table's first line to the end of its first block (with what
  // that block keeps with it); 0 when no descendant draws a line.
  std::uint32_t LeadAfter(const kengine::NodeTree& node, RowFiller fill);
  // Draws the node's lines with the section's row operation, then its descendants'.
  void DrawRows(const kengine::NodeTree& node, RowFiller fill, UniversalStrBuffer& table,
                const kgui::SectionColumns& section);
  // Ends the page and begins the next with the frame and the section's header.
  void NewPage(const kgui::SectionColumns& section);
  const kengine::Configuration& ProjectConfiguration() const;

  void PrintTitleSection();
  void PrintTestPlanSection();
  // The appendix's first page: the terminal's parameters and its mode codes.
  void PrintPlanParameters();
  void PrintModeCodes();
  void PrintAbbreviations();
  void PrintValidCommandTables(int table);
  // A result table: its first page with the header, then the rows of the test group of the
  // kind, each node's lines filled by fill.
  void PrintResultSection(int kind, RowFiller fill, UniversalStrBuffer& table,
                          const kgui::SectionColumns& section);
  void DrawHeader(const kgui::SectionColumns& section);
  void PrintElectricalRow(const kengine::NodeTree& node, UniversalStrBuffer& table);
  void PrintProtocolRow(const kengine::NodeTree& node, UniversalStrBuffer& table);
  void PrintNoiseRow(const kengine::NodeTree& node, UniversalStrBuffer& table);

  const kengine::NodeTree* root_ = nullptr;
  const kengine::NodeTree* givenRoot_ = nullptr;
  UniversalStrBuffer electrical_;
  UniversalStrBuffer protocol_;
  UniversalStrBuffer noise_;
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int pageNumber_ = 0;
  int leftMargin_ = 0;
  int lineHeight_ = 0;
  int pageHeight_ = 0;
  int pageWidth_ = 0;
  std::unique_ptr<kgui::ReportCanvas> canvas_;
  int rowCounter_ = 0;
  bool started_ = false;  // the printer took the document

  CanvasChooser chooser_;
  const kengine::Project* project_ = nullptr;
};
