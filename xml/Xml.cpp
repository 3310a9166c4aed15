#include "kxml/Xml.h"

#include "kplatform/Path.h"
#include "kplatform/Text.h"

namespace kxml {

namespace {
bool Outcome(const TiXmlDocument& doc, std::string* why) {
  if (!doc.Error()) return true;
  if (why) {
    *why = platform::Format("%s (row %d, column %d)", doc.ErrorDesc(), doc.ErrorRow(),
                            doc.ErrorCol());
  }
  return false;
}
}  // namespace

bool LoadFile(TiXmlDocument& doc, const std::string& path, std::string* why) {
  // Read the bytes ourselves: TinyXML's own file loading knows nothing of "\" paths.
  std::string text;
  if (!platform::ReadFile(path, &text)) {
    if (why) *why = "file not found";
    return false;
  }
  return Parse(doc, text, why);
}

bool Parse(TiXmlDocument& doc, const std::string& text, std::string* why) {
  doc.Clear();
  doc.ClearError();
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  if (!Outcome(doc, why)) return false;
  // Every document of ours has a root; TinyXML accepts text without one.
  if (!doc.RootElement()) {
    if (why) *why = "no root element";
    return false;
  }
  return true;
}

std::string Print(const TiXmlDocument& doc) {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  printer.SetLineBreak("\n");
  doc.Accept(&printer);
  return printer.Str();
}

bool SaveFile(const TiXmlDocument& doc, const std::string& path, std::string* why) {
  return platform::WriteFileAtomic(path, Print(doc), why);
}

std::string TextOf(const TiXmlElement* element) {
  if (!element) return {};
  const char* text = element->GetText();
  return text ? text : "";
}

std::string AttributeOr(const TiXmlElement* element, const char* name, const char* fallback) {
  if (!element) return fallback;
  const char* value = element->Attribute(name);
  return value ? value : fallback;
}

bool IntAttribute(const TiXmlElement* element, const char* name, int* value) {
  return element && element->QueryIntAttribute(name, value) == TIXML_SUCCESS;
}

}  // namespace kxml
