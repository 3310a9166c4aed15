// A report canvas that draws nothing and records every call with its coordinates, with fixed
// character metrics, so tests can check what lands where on which page.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ReportCanvas.h"

namespace kgui {

class RecordingCanvas : public ReportCanvas {
 public:
  enum class Op { StartDoc, EndDoc, StartPage, EndPage, Pen, Line, Text, Logo };
  struct Call {
    Op op = Op::Text;
    int page = 0;                        // 1-based page the call falls on; 0 outside any page
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // Text: (x0, y0); Logo: corner and size in x1, y1
    std::string text;                    // Text and StartDoc
  };

  // Every character is charWidth wide, every text lineHeight high.
  RecordingCanvas(int pageWidth, int pageHeight, int charWidth, int lineHeight);

  int PageWidth() const override { return pageWidth_; }
  int PageHeight() const override { return pageHeight_; }
  TextExtent MeasureText(std::string_view text) override;
  bool StartDoc(const std::string& documentName) override;
  bool EndDoc() override;
  bool StartPage() override;
  bool EndPage() override;
  void SelectPen(int width) override;
  void DrawLine(int x0, int y0, int x1, int y1) override;
  void DrawText(int x, int y, std::string_view text) override;
  void DrawLogo(int x, int y, int width, int height) override;

  // Failures to answer: StartDoc, EndDoc, and EndPage of the pages in the set.
  bool failStartDoc = false;
  bool failEndDoc = false;
  std::set<int> failEndPage;

  const std::vector<Call>& Calls() const { return calls_; }
  int PageCount() const { return pages_; }
  // The texts of one page in drawing order.
  std::vector<std::string> Texts(int page) const;
  std::vector<const Call*> TextCalls(int page) const;
  std::vector<const Call*> Lines(int page) const;
  // The first text of the page equal to text; null when there is none.
  const Call* FindText(int page, std::string_view text) const;
  int CountOf(Op op) const;

 private:
  void Record(Op op, int x0 = 0, int y0 = 0, int x1 = 0, int y1 = 0, std::string_view text = {});

  int pageWidth_;
  int pageHeight_;
  int charWidth_;
  int lineHeight_;
  int pages_ = 0;
  bool inPage_ = false;
  std::vector<Call> calls_;
};

}  // namespace kgui
