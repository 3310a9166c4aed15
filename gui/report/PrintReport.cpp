#include "PrintReport.h"

#include "AppSettings.h"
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
  PrintElectricalTestsSection();
  root_ = givenRoot_;
  PrintProtocolTestsSection();
  root_ = givenRoot_;
  PrintNoiseTestsSection();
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

void PrintReport::DrawTable(UniversalStrBuffer& table, int b, const ColumnPositions& columns,
                            PageBreak pageBreak) {
  const PageLayout p = Layout();
  const std::uint32_t lines = table.GetRowCount();
  table.SetRow(0);
  for (std::uint32_t line = 0; line < lines; ++line) {
    if (b + p.L * rowCounter_ >= p.TH) (this->*pageBreak)();
    const int y = b + p.L * rowCounter_;
    for (const auto& [name, x] : columns) canvas_->DrawText(x, y, table.GetCell(name));
    ++rowCounter_;
    table.NextRow();
  }
}

void PrintReport::NewPage(void (PrintReport::*header)()) {
  rowCounter_ = 0;
  canvas_->EndPage();
  canvas_->StartPage();
  DrawPageFrame();
  (this->*header)();
}

void PrintReport::NewPageElectrical() { NewPage(&PrintReport::DrawElectricalHeader); }
void PrintReport::NewPageTable() { NewPage(&PrintReport::DrawProtocolHeader); }
void PrintReport::NewPageNoise() { NewPage(&PrintReport::DrawNoiseHeader); }
