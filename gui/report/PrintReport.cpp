#include "PrintReport.h"

#include <algorithm>
#include <cstdint>

#include "AppSettings.h"
#include "ReportColumns.h"
#include "ReportOwner.h"
#include "ReportPrintDialog.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

using kengine::Configuration;
using kengine::NodeTree;
using kengine::Project;

using kgui::PageLayout;
using kgui::Trunc;

namespace {
// The report's boxes carry the program's name.
constexpr const char* kBoxCaption = "Kestrin";
}  // namespace

PrintReport::PrintReport() : PrintReport(&kgui::ChooseReportPrinter) {}

PrintReport::PrintReport(CanvasChooser chooser) : chooser_(std::move(chooser)) {}

PrintReport::~PrintReport() = default;

bool PrintReport::SetRoot(const NodeTree* root) {
  if (!root) return false;
  root_ = root;
  givenRoot_ = root;
  return true;
}

bool PrintReport::Print() {
  if (!root_) return false;
  canvas_ = chooser_ ? chooser_() : nullptr;
  if (!canvas_) return true;
  // A document that did not start is one failure: said once, not again for every page.
  started_ = canvas_->StartDoc(kDocumentName);
  if (!started_) platform::MessageBox("Error StartDoc", kBoxCaption, platform::MB_OK);
  PrintTitleSection();
  PrintTestPlanSection();
  root_ = givenRoot_;
  PrintResultSection(NodeTree::kElectric, &PrintReport::PrintElectricalRow, electrical_,
                     kgui::kElectricalColumns);
  root_ = givenRoot_;
  PrintResultSection(NodeTree::kProtocol, &PrintReport::PrintProtocolRow, protocol_,
                     kgui::kProtocolColumns);
  root_ = givenRoot_;
  PrintResultSection(NodeTree::kNoise, &PrintReport::PrintNoiseRow, noise_, kgui::kNoiseColumns);
  if (!canvas_->EndDoc() && started_)
    platform::MessageBox("Error EndDoc", kBoxCaption, platform::MB_OK);
  return true;
}

int PrintReport::GetCharWidth() {
  const int width = canvas_ ? canvas_->MeasureText("T").width : 1;
  return width > 0 ? width : 1;
}

const NodeTree* PrintReport::FindNodeOfKind(int kind) const {
  if (!root_) return nullptr;
  // By index: the report never moves the tree's own child cursors.
  for (const NodeTree& child : root_->children) {
    if (child.kind == kind) return &child;
    if (child.children.empty()) return nullptr;
    if (child.children.front().kind == kind) return &child.children.front();
  }
  return nullptr;
}

PageLayout PrintReport::Layout() const {
  return PageLayout::Make(pageWidth_, pageHeight_, lineHeight_, leftMargin_);
}

const Configuration& PrintReport::ProjectConfiguration() const {
  static const Configuration kNone;
  return project_ ? project_->configuration : kNone;
}

void PrintReport::DrawPageFrame() {
  ++pageNumber_;
  const PageLayout p = Layout();
  const int W = p.W, H = p.H, L = p.L, M = p.M, t = p.t, u = p.u, R = p.R;
  kgui::ReportCanvas& dc = *canvas_;
  dc.SelectPen(5);
  dc.DrawLine(10, 10, W - 10, 10);
  dc.DrawLine(10, 10, 10, H - 10);
  dc.DrawLine(W - 10, 10, W - 10, H - 10);
  dc.DrawLine(10, H - 10, W - 10, H - 10);

  // Header: the logo cell, then the caption over the owner's line.
  const int xl = Trunc(M + 10 + u + 4.4 * R);
  dc.DrawLine(xl, R + t + 10, W - 10, R + t + 10);
  dc.DrawLine(M + 10, 2 * R + t + 10, W - 10, 2 * R + t + 10);
  dc.DrawLine(xl, 10, xl, 2 * R + t + 10);
  dc.DrawLogo(M + u + 10, t + 10, Trunc(4.2 * R), Trunc(1.8 * R));
  dc.DrawText(Trunc(M + 10 + 4.4 * R + p.a5 + 4 * u), t + 10, theSettings.Caption);
  dc.DrawText(Trunc(M + 10 + 4.4 * R + 2 * u), R + 3 * t, " Владелец ПАК : ");
  dc.DrawText(
      W - 10 - p.a65 + u, R + 2 * t,
      std::string(kgui::kReportOwnerName) + " (рег.№ " + kgui::kReportOwnerRegistration + ")");

  // Binding strip.
  dc.DrawLine(M + 10, 10, M + 10, H - 10);

  // Footer: the end of the last run in the middle cell, the page number in the right one.
  const int yf = H - 10 - 2 * L - t;
  dc.DrawLine(M + 10, yf, W - 10, yf);
  dc.DrawLine(W - 10 - p.a20, H - 10, W - 10 - p.a20, yf);
  dc.DrawLine(W - 10 - 2 * p.a20, H - 10, W - 10 - 2 * p.a20, yf);
  const int footerText = H - t / 2 - 10;  // half the text's height, in whole units
  dc.DrawText(W - 10 - p.a20 + 2 * u, Trunc(footerText - 1.5 * L),
              platform::Format(" Страница № %d", pageNumber_));
  const int xm = W - 10 - 2 * p.a20 + 2 * u;
  dc.DrawText(xm, H - 10 - 2 * L - t / 2, project_ ? project_->stopTime : std::string());
  dc.DrawText(xm, H - 10 - L - t / 2, project_ ? project_->stopDate : std::string());

  left_ = p.X0;
  top_ = p.Y0;
  right_ = p.X1;
  bottom_ = p.Y1;
}

void PrintReport::EndCheckedPage() {
  if (!canvas_->EndPage() && started_)
    platform::MessageBox("Error EndPage", kBoxCaption, platform::MB_OK);
}

int PrintReport::WrapToWidth(std::array<std::string, kgui::kWrapLines>& lines,
                             const std::string& text, int width) {
  return kgui::WrapToWidth(lines, text, width,
                           [this](std::string_view s) { return canvas_->MeasureText(s).width; });
}

int PrintReport::ColumnChars(int percent) {
  const PageLayout p = Layout();
  return p.TW * percent / 100 / GetCharWidth();
}

void PrintReport::AddPercentColumn(UniversalStrBuffer& table, const char* name, int percent) {
  // A column too narrow for one character is left out, and its texts with it.
  const int chars = ColumnChars(percent);
  if (chars > 0) table.AddColumn(name, chars);
}

namespace {

// One past the last line that must share a page with block k: its own end, or for a block
// kept with what follows, the end of the next block, and past a heading that ends the table,
// `after` lines of the next table (counted from the table's end).
std::uint64_t SpanEnd(const std::vector<UniversalStrBuffer::Block>& blocks, std::size_t k,
                      std::uint32_t lines, std::uint32_t after) {
  std::size_t j = k;
  while (blocks[j].withNext) {
    if (j + 1 == blocks.size()) return after > 0 ? std::uint64_t{lines} + after : blocks[j].end;
    ++j;
  }
  return blocks[j].end;
}

}  // namespace

void PrintReport::DrawTable(UniversalStrBuffer& table, const kgui::SectionColumns& section,
                            std::uint32_t linesAfter) {
  const PageLayout p = Layout();
  const int b = section.firstRow.At(p);
  // Whether line c of a page, counted from 0, still lies on it.
  const auto fits = [&](std::uint64_t c) {
    return b + static_cast<std::int64_t>(p.L) * static_cast<std::int64_t>(c) < p.TH;
  };
  const std::uint32_t lines = table.GetRowCount();
  const std::vector<UniversalStrBuffer::Block>& blocks = table.Blocks();
  std::size_t next = 0;  // the first block not yet begun
  table.SetRow(0);
  for (std::uint32_t line = 0; line < lines; ++line) {
    for (; next < blocks.size() && blocks[next].first <= line; ++next) {
      if (blocks[next].first != line) continue;
      // A block that would run past the page begins the next one, with what it keeps with it
      // when that fits a page, else alone; one taller than a page goes on where it is.
      for (const std::uint64_t end :
           {SpanEnd(blocks, next, lines, linesAfter), std::uint64_t{blocks[next].end}}) {
        const std::uint64_t count = end - line;
        if (!fits(count - 1)) continue;
        if (!fits(static_cast<std::uint64_t>(rowCounter_) + count - 1)) NewPage(section);
        break;
      }
    }
    if (!fits(static_cast<std::uint64_t>(rowCounter_))) NewPage(section);
    const int y = b + p.L * rowCounter_;
    for (const kgui::ReportColumn& column : section.columns)
      canvas_->DrawText(column.x.At(p), y, table.GetCell(column.key));
    ++rowCounter_;
    table.NextRow();
  }
}

std::uint32_t PrintReport::LeadAfter(const NodeTree& node, RowFiller fill) {
  for (const NodeTree& child : node.children) {
    if (!child.name.empty()) {
      UniversalStrBuffer table;
      (this->*fill)(child, table);
      const std::uint32_t lines = table.GetRowCount();
      const std::vector<UniversalStrBuffer::Block>& blocks = table.Blocks();
      if (lines > 0) {
        if (blocks.empty()) return 0;
        // A heading that ends the child's lines keeps with what the child's descendants draw.
        const std::uint32_t after = blocks.back().withNext ? LeadAfter(child, fill) : 0;
        const std::uint64_t end = SpanEnd(blocks, 0, lines, after);
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX));
      }
    }
    // A child that draws nothing itself: its descendants come next.
    if (const std::uint32_t lead = LeadAfter(child, fill)) return lead;
  }
  return 0;
}

void PrintReport::DrawRows(const NodeTree& node, RowFiller fill, UniversalStrBuffer& table,
                           const kgui::SectionColumns& section) {
  if (!node.name.empty()) {
    (this->*fill)(node, table);
    const std::vector<UniversalStrBuffer::Block>& blocks = table.Blocks();
    // Only a heading that ends the node's lines looks ahead into its descendants.
    const bool open = !blocks.empty() && blocks.back().withNext;
    DrawTable(table, section, open ? LeadAfter(node, fill) : 0);
  }
  for (const NodeTree& child : node.children) DrawRows(child, fill, table, section);
}

void PrintReport::NewPage(const kgui::SectionColumns& section) {
  rowCounter_ = 0;
  canvas_->EndPage();
  canvas_->StartPage();
  DrawPageFrame();
  DrawHeader(section);
}
