// What --save writes: the verdicts of the tests a run ran to their end, each on the channels it
// ran on, into the project file as it stands when the run ends (read again under the project
// file's lock), so that what others wrote into the file meanwhile stays: another run's
// verdicts on the other channel, a node added or removed.
#pragma once

#include <string>
#include <vector>

#include "RunOutcome.h"

namespace kestrin_run {

// False with the reason (Windows-1251) in *why when the file could not be read or written;
// the tests the file no longer holds in *notSaved (their verdicts are not written).
bool SaveVerdicts(const std::string& path, const std::vector<TestVerdicts>& tests,
                  std::vector<std::string>* notSaved, std::string* why);

}  // namespace kestrin_run
