// Helpers of the loader tests: translating XML text, and folders of files on disk.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/AnaliserRT.h"

namespace quillor::test {

// Walks the root element of the XML text with a fresh analyser. An analyser may be passed to
// see how its device context or GUID shapes the records.
RecordList WalkXml(const std::string& xml, AnaliserRT* analyser = nullptr);

// The words 0 .. count-1 of a record.
std::vector<unsigned> Words(const kshared::CommandRecord& record);

// Each record of the list in one short line, for tables of cases:
//   "E <text>"                   an error record (its text)
//   "V <name> <bit>"             an insert variable record for the parameter bit
//   "<number>@<destination> name=<name> dop=<dop_name> w=<words> v=<int>/<float>/<long>"
// where the destination is P (processor), T (tester), H (handle), D (display), M (monitor) or
// else its number, and the words are
// decimal, separated by commas.
std::vector<std::string> Brief(const RecordList& list);

// The expected side of a Brief comparison.
using Lines = std::vector<std::string>;

// The Brief line of the error record for an attribute the statement refuses.
std::string Err(std::string_view element, std::string_view attribute, std::string_view value);

// A statement and the Brief lines of the records it translates to.
struct RecordCase {
  std::string xml;
  Lines records;
};

// Walks each case (with the analyser, when one is given) and expects its lines.
void ExpectRecords(std::initializer_list<RecordCase> cases, AnaliserRT* analyser = nullptr);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes text (taken as bytes) to the file below the folder, creating subfolders.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace quillor::test
