/*
 * Searches a parsed document for a test by id or for a macro by name. FindTest descends from the
 * root through the fixed chain in kLevels, while FindMacro looks only at the root's direct
 * children. The returned pointers refer into the document, so it must outlive them.
 */
#include "core/AnalysCommand.h"

#include <tinyxml.h>

namespace quillor {

namespace {
// The test hierarchy, level by level below the root.
constexpr const char* kLevels[] = {"TESTGROUP", "TESTPARAGRAPH", "TESTSUBGROUP",
                                   "TEST",      "SUBTEST",       "UNDERTEST"};
// Index of the last entry in kLevels, where ids are compared instead of descending further; it
// must change together with the array.
constexpr int kTestLevel = 5;
}  // namespace

AnalysCommand::~AnalysCommand() = default;

const TiXmlElement* AnalysCommand::FirstChild(const TiXmlElement& element, const char* name) {
  const TiXmlElement* found = element.FirstChildElement(name);
  if (found) lastChild_ = found;
  return found;
}

const TiXmlElement* AnalysCommand::NextSibling(const TiXmlElement& element, const char* name) {
  const TiXmlElement* found = element.NextSiblingElement(name);
  if (found) lastSibling_ = found;
  return found;
}

const TiXmlElement* AnalysCommand::FindUnder(const TiXmlElement& parent, int level,
                                             std::string_view id) {
  for (const TiXmlElement* e = parent.FirstChildElement(kLevels[level]); e;
       e = e->NextSiblingElement(kLevels[level])) {
    if (level < kTestLevel) {
      // A branch without the id gives null and the loop moves on to the next sibling, so the
      // search is depth-first and ends at the first match.
      if (const TiXmlElement* test = FindUnder(*e, level + 1, id)) return test;
      continue;
    }
    // The name of the id attribute is not looked at: the second attribute carries the id.
    const TiXmlAttribute* first = e->FirstAttribute();
    const TiXmlAttribute* second = first ? first->Next() : nullptr;
    // An UNDERTEST with fewer than two attributes is passed over. Attribute order matters: an id
    // written first is not found.
    if (second && id == second->Value()) return e;
  }
  return nullptr;
}

const TiXmlElement* AnalysCommand::FindTest(const TiXmlDocument& doc, std::string_view id) {
  const TiXmlElement* root = doc.FirstChildElement();
  return root ? FindUnder(*root, 0, id) : nullptr;
}

const TiXmlElement* AnalysCommand::FindMacro(const TiXmlDocument& doc, std::string_view name) {
  const TiXmlElement* root = doc.FirstChildElement();
  if (!root) return nullptr;
  for (const TiXmlElement* e = root->FirstChildElement("MACRO"); e;
       e = e->NextSiblingElement("MACRO")) {
    const TiXmlAttribute* first = e->FirstAttribute();
    if (first && name == first->Value()) return e;
  }
  return nullptr;
}

}  // namespace quillor
