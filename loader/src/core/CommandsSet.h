// The library's one record set: the translation of the last test found, read out one record
// at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/AnaliserRT.h"

namespace quillor {

class CommandsSet {
 public:
  // Replaces the set with the translation of the test. False, with the set empty, when the
  // file does not load, the test is not in it, the translation gave no record, or the
  // translation failed half-way (a truncated program is never handed out as a good one).
  bool Find(const std::string& testId, const std::string& path);

  // The translation step, replaceable so that tests can make it fail half-way.
  using Walker = std::function<void(AnaliserRT&, RecordList&, const TiXmlElement&)>;
  bool Find(const std::string& testId, const std::string& path, const Walker& walk);
  kshared::CommandRecord* Next();
  bool Release();

  const RecordList& Records() const { return records_; }

 private:
  RecordList records_;
  std::size_t cursor_ = 0;
  bool placed_ = false;  // the cursor stands nowhere until the first Find or Release
};

// The set that the exports share; it lives from library load to unload.
CommandsSet& TheCommandsSet();

}  // namespace quillor
