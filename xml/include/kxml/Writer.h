// A document written straight from a model, byte for byte as Print prints the same tree built
// as TinyXML elements: a large project is saved without building, printing and freeing a DOM.
// Calls come in document order: an element's attributes right after it opens, then either its
// children or its one text, then its close.
#pragma once

#include <string>
#include <vector>

namespace kxml {

class Writer {
 public:
  // depth: the indent of the first element (the children of a root printed around them).
  explicit Writer(int depth = 0) : base_(depth) {}

  void Open(const char* tag);
  void Attribute(const char* name, const std::string& value);
  void Attribute(const char* name, const char* value) { Attribute(name, std::string(value)); }
  void Attribute(const char* name, int value);
  // The open element's only child: a text (an empty one too, as a text node holding "").
  void Text(const std::string& text);
  void Close();
  void TextElement(const char* tag, const std::string& text) {
    Open(tag);
    Text(text);
    Close();
  }

  // What has been written; every element opened must have been closed.
  std::string& Out() { return out_; }

 private:
  struct Open_ {
    const char* tag;
    bool startOpen;  // the start tag still lacks its '>' (no child yet)
    bool text;       // its one child is a text on its line
  };
  void Indent(std::size_t depth);
  void EndStartTag();

  int base_;
  std::vector<Open_> open_;
  std::string out_;
};

}  // namespace kxml
