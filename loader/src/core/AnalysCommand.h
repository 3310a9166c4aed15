// Finds a test and a macro in a loaded DIZ document.
#pragma once

#include <string_view>

class TiXmlDocument;
class TiXmlElement;

namespace quillor {

class AnalysCommand {
 public:
  AnalysCommand() = default;
  virtual ~AnalysCommand();
  AnalysCommand(const AnalysCommand&) = delete;
  AnalysCommand& operator=(const AnalysCommand&) = delete;

  // The UNDERTEST under TESTGROUP / TESTPARAGRAPH / TESTSUBGROUP / TEST / SUBTEST whose second
  // attribute equals the id exactly; the first in document order wins.
  virtual const TiXmlElement* FindTest(const TiXmlDocument& doc, std::string_view id);
  // The MACRO child of the root whose first attribute equals the name exactly.
  virtual const TiXmlElement* FindMacro(const TiXmlDocument& doc, std::string_view name);
  virtual const TiXmlElement* FirstChild(const TiXmlElement& element, const char* name);
  virtual const TiXmlElement* NextSibling(const TiXmlElement& element, const char* name);

 private:
  const TiXmlElement* FindUnder(const TiXmlElement& parent, int level, std::string_view id);

  const TiXmlElement* lastChild_ = nullptr;
  const TiXmlElement* lastSibling_ = nullptr;
};

}  // namespace quillor
