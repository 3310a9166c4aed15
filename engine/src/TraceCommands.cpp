// The protocol (trace) and error-fixation files of a test: their names from the test become
// paths below the working folder, one folder per channel, kept in the test's node and handed
// to the device library, which opens the files.
#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"

namespace kengine {

bool Processor::TestFilePath(kshared::CommandRecord& record) {
  Register& reg = Register::Instance();
  Project* project = reg.GetProject();
  const bool trace = record.Word().Number() == 13;
  const bool channelA = OnChannelA();
  const std::string name = record.dop_name;
  std::string why;
  if (name.empty()) {
    // No file named: the test keeps no such log, and none of an earlier test is written on.
  } else if (!project || !platform::ConfinedJoin("", name, nullptr, &why)) {
    // A name that is absolute or climbs out would write the log anywhere the program may.
    reg.journal.Error("Processor::ExecuteTester", 0,
                      "Файл журнала теста не открыт: имя \"" + name +
                          "\" указывает за пределы папки журналов");
    record.dop_name.clear();
  } else {
    const Configuration& c = project->configuration;
    const std::string& folder =
        c.folders[trace ? Configuration::kWorkOutFolder : Configuration::kReports];
    record.dop_name = reg.GetWorkFolder() + "\\" + c.folders[Configuration::kTotal] + "\\" + folder +
                      "\\" + (channelA ? "A\\" : "B\\") + name;
  }
  if (NodeTree* node = project ? project->tree.FindById(testId_) : nullptr) {
    if (trace) {
      (channelA ? node->traceFileA : node->traceFileB) = record.dop_name;
    } else {
      (channelA ? node->errorFileA : node->errorFileB) = record.dop_name;
    }
  }
  // The device library opens the file; its answer is not looked at.
  int value = 0;
  reg.devices.Execute(record, value);
  return true;
}

}  // namespace kengine
