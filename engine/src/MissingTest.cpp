/*
 * Explains why a test could not be loaded from a file. It reads the file, parses it and searches
 * the fixed chain of nested levels for the test's id. The result's flag is false when the file
 * cannot be read or parsed and true otherwise; an empty text with true means the test is there.
 */
#include "kengine/MissingTest.h"

#include <tinyxml.h>

#include <string_view>

#include "kplatform/Path.h"
#include "kxml/Xml.h"

namespace kengine {

namespace {

// The levels under the file's root in which the loader looks for tests, outermost first.
constexpr const char* kLevels[] = {"TESTGROUP", "TESTPARAGRAPH", "TESTSUBGROUP",
                                   "TEST",      "SUBTEST",       "UNDERTEST"};
constexpr int kTestLevel = 5;

bool HoldsTest(const TiXmlElement& parent, int level, std::string_view id) {
  for (const TiXmlElement* e = parent.FirstChildElement(kLevels[level]); e;
       e = e->NextSiblingElement(kLevels[level])) {
    if (level < kTestLevel) {
      if (HoldsTest(*e, level + 1, id)) return true;
      continue;
    }
    // The id is found by position, as the second attribute whatever its name; an element with
    // fewer than two attributes cannot match.
    const TiXmlAttribute* first = e->FirstAttribute();
    const TiXmlAttribute* second = first ? first->Next() : nullptr;
    if (second && id == second->Value()) return true;
  }
  return false;
}

}  // namespace

MissingTest WhyTestMissing(const std::string& path, const std::string& testId) {
  std::string text;
  std::string why;
  if (!platform::ReadFile(path, &text, &why)) return {false, why};
  TiXmlDocument doc;
  if (!kxml::Parse(doc, text, &why))
    return {false, "файл " + platform::NativePath(path) + " не разобран: " + why};
  const TiXmlElement* root = doc.FirstChildElement();
  // A document without a root element counts as readable but lacking the test.
  if (!root || !HoldsTest(*root, 0, testId))
    return {true, "в файле " + platform::NativePath(path) + " нет теста " + testId};
  return {true, ""};
}

}  // namespace kengine
