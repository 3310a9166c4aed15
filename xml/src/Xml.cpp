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

// TinyXML's parser and every walk of its tree recurse once per level of nesting, so a file
// nested deeper than any document of ours could be would exhaust the stack.
constexpr int kMaxNesting = 1000;

// Whether the elements of text nest at most limit deep. Comments, CDATA sections,
// declarations and quoted attribute values are skipped; malformed text is left to the parser.
bool NestingWithin(const std::string& text, int limit) {
  int depth = 0;
  std::size_t i = 0;
  auto skipPast = [&](const char* end) {
    const std::size_t at = text.find(end, i);
    i = at == std::string::npos ? text.size() : at + std::char_traits<char>::length(end);
  };
  while ((i = text.find('<', i)) != std::string::npos) {
    if (text.compare(i, 4, "<!--") == 0) {
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skipPast("]]>");
    } else if (i + 1 < text.size() && (text[i + 1] == '?' || text[i + 1] == '!')) {
      skipPast(">");
    } else if (i + 1 < text.size() && text[i + 1] == '/') {
      --depth;
      skipPast(">");
    } else {
      char quote = 0;
      std::size_t j = i + 1;
      for (; j < text.size(); ++j) {
        const char ch = text[j];
        if (quote) {
          if (ch == quote) quote = 0;
        } else if (ch == '"' || ch == '\'') {
          quote = ch;
        } else if (ch == '>') {
          break;
        }
      }
      if (j >= text.size() || text[j - 1] != '/') {
        if (++depth > limit) return false;
      }
      i = j;
    }
  }
  return true;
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
  if (!NestingWithin(text, kMaxNesting)) {
    if (why) *why = "nested too deep";
    return false;
  }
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

}  // namespace kxml
