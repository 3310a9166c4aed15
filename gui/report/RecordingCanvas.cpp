#include "RecordingCanvas.h"

namespace kgui {

RecordingCanvas::RecordingCanvas(int pageWidth, int pageHeight, int charWidth, int lineHeight)
    : pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      charWidth_(charWidth),
      lineHeight_(lineHeight) {}

TextExtent RecordingCanvas::MeasureText(std::string_view text) {
  return {static_cast<int>(text.size()) * charWidth_, lineHeight_};
}

void RecordingCanvas::Record(Op op, int x0, int y0, int x1, int y1, std::string_view text) {
  Call call;
  call.op = op;
  call.page = inPage_ ? pages_ : 0;
  call.x0 = x0;
  call.y0 = y0;
  call.x1 = x1;
  call.y1 = y1;
  call.text = std::string(text);
  calls_.push_back(std::move(call));
}

bool RecordingCanvas::StartDoc(const std::string& documentName) {
  Record(Op::StartDoc, 0, 0, 0, 0, documentName);
  return !failStartDoc;
}

bool RecordingCanvas::EndDoc() {
  Record(Op::EndDoc);
  return !failEndDoc;
}

bool RecordingCanvas::StartPage() {
  ++pages_;
  inPage_ = true;
  Record(Op::StartPage);
  return true;
}

bool RecordingCanvas::EndPage() {
  Record(Op::EndPage);
  inPage_ = false;
  return failEndPage.count(pages_) == 0;
}

void RecordingCanvas::SelectPen(int width) { Record(Op::Pen, width); }

void RecordingCanvas::DrawLine(int x0, int y0, int x1, int y1) { Record(Op::Line, x0, y0, x1, y1); }

void RecordingCanvas::DrawText(int x, int y, std::string_view text) {
  Record(Op::Text, x, y, 0, 0, text);
}

void RecordingCanvas::DrawLogo(int x, int y, int width, int height) {
  Record(Op::Logo, x, y, width, height);
}

std::vector<std::string> RecordingCanvas::Texts(int page) const {
  std::vector<std::string> texts;
  for (const Call& call : calls_)
    if (call.op == Op::Text && call.page == page) texts.push_back(call.text);
  return texts;
}

std::vector<const RecordingCanvas::Call*> RecordingCanvas::TextCalls(int page) const {
  std::vector<const Call*> texts;
  for (const Call& call : calls_)
    if (call.op == Op::Text && call.page == page) texts.push_back(&call);
  return texts;
}

std::vector<const RecordingCanvas::Call*> RecordingCanvas::Lines(int page) const {
  std::vector<const Call*> lines;
  for (const Call& call : calls_)
    if (call.op == Op::Line && call.page == page) lines.push_back(&call);
  return lines;
}

const RecordingCanvas::Call* RecordingCanvas::FindText(int page, std::string_view text) const {
  for (const Call& call : calls_)
    if (call.op == Op::Text && call.page == page && call.text == text) return &call;
  return nullptr;
}

int RecordingCanvas::CountOf(Op op) const {
  int count = 0;
  for (const Call& call : calls_) count += call.op == op;
  return count;
}

}  // namespace kgui
