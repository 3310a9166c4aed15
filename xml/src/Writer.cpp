#include "kxml/Writer.h"

#include "ExactText.h"
#include "kplatform/Text.h"

namespace kxml {

void Writer::Indent(std::size_t depth) {
  for (std::size_t i = 0; i < depth + static_cast<std::size_t>(base_); ++i) out_ += "    ";
}

// The open element gets a child element: its start tag ends, the child goes on the next line.
void Writer::EndStartTag() {
  if (open_.empty() || !open_.back().startOpen) return;
  out_ += ">\n";
  open_.back().startOpen = false;
}

void Writer::Open(const char* tag) {
  EndStartTag();
  Indent(open_.size());
  out_ += '<';
  out_ += tag;
  open_.push_back({tag, true, false});
}

void Writer::Attribute(const char* name, const std::string& value) {
  out_ += ' ';
  detail::AppendAttribute(out_, name, value);
}

void Writer::Attribute(const char* name, int value) {
  Attribute(name, platform::Format("%d", value));
}

void Writer::Text(const std::string& text) {
  if (open_.empty()) return;
  out_ += '>';
  open_.back().startOpen = false;
  open_.back().text = true;
  detail::AppendExactText(out_, text);
}

void Writer::Close() {
  if (open_.empty()) return;
  const Open_ e = open_.back();
  open_.pop_back();
  if (e.startOpen) {
    out_ += " />\n";
    return;
  }
  if (!e.text) Indent(open_.size());
  out_ += "</";
  out_ += e.tag;
  out_ += ">\n";
}

}  // namespace kxml
