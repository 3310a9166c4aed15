/*
 * Translates one test into a record list and hands the records out one by one. Find empties the
 * set, loads the document through the cache, locates the test and walks it; Next then advances a
 * cursor until it returns null. Find and Release rewind the cursor and invalidate the pointers
 * that Next gave out earlier.
 */
#include "core/CommandsSet.h"

#include <tinyxml.h>

#include "core/AnalysCommand.h"
#include "core/DocumentCache.h"
#include "kplatform/MessageBox.h"

namespace quillor {

bool CommandsSet::Find(const std::string& testId, const std::string& path) {
  return Find(testId, path, [](AnaliserRT& analyser, RecordList& list, const TiXmlElement& test) {
    analyser.Walk(list, test);
  });
}

bool CommandsSet::Find(const std::string& testId, const std::string& path, const Walker& walk) {
  AnalysCommand finder;
  AnaliserRT analyser;
  analyser.SetBaseDirectory(path);
  placed_ = true;
  cursor_ = 0;
  try {
    records_.clear();
    // The shared pointer keeps the document alive through the walk, even if the cache drops its
    // entry meanwhile.
    const std::shared_ptr<const TiXmlDocument> doc = TheDocumentCache().Load(path);
    if (!doc) return false;
    const TiXmlElement* test = finder.FindTest(*doc, testId);
    if (!test) return false;
    walk(analyser, records_, *test);
    // An empty translation is reported in a box; a document that does not load or a test not found
    // returns false without one.
    if (records_.empty()) {
      platform::MessageBoxA(nullptr, "Analizer error", "dll",
                            platform::MB_OK | platform::MB_ICONERROR);
      return false;
    }
    return true;
  } catch (...) {
    // The records so far are a program cut off at an arbitrary statement, blocks left open:
    // nothing of it may run. The operator learns of the failure from the box.
    records_.clear();
    platform::MessageBoxA(nullptr, "Exception!!!", "Quillor.dll",
                          platform::MB_OK | platform::MB_ICONWARNING);
    return false;
  }
}

kshared::CommandRecord* CommandsSet::Next() {
  if (!placed_ || cursor_ >= records_.size()) return nullptr;
  return &records_[cursor_++];
}

bool CommandsSet::Release() {
  try {
    records_.clear();
    cursor_ = 0;
    placed_ = true;
    return true;
  } catch (...) {
    return false;
  }
}

CommandsSet& TheCommandsSet() {
  static CommandsSet set;
  return set;
}

}  // namespace quillor
