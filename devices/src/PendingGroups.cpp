// The entry points of the command layer's later groups, as they answer until each group's own
// work lands: every one behaves as the group does for a slot that has recorded nothing.
// Each group replaces its entry here with its own file.
#include "ResultCompute.h"

namespace devices {

// ---- Response criteria (40, 41, 42, 45, 47, 48, 55, 56) and the frame's check.
bool ResultCompute::CriteriaCommand(int code, CommandRecord& record) {
  switch (code) {
    case 40:  // no result query answers anything but 0 without recorded results
      record.VALUE.Int = 0;
      break;
    case 41:
      recordingCriteria = 1;
      currentConfiguration = record.buff.At(0);
      criteriaSetInWork.groups.push_back(CriteriaGroup{currentConfiguration, {}});
      break;
    case 42:
      recordingCriteria = 0;
      currentConfiguration = 0;
      break;
    case 47:
    case 56:
      if (!criteriaSetInWork.groups.empty()) criteriaSets.push_back(criteriaSetInWork);
      criteriaSetInWork.Empty();
      break;
    case 48:
      criteriaSetInWork.name = NextSequenceName();
      criteriaSets.push_back(criteriaSetInWork);
      criteriaSetInWork.Empty();
      break;
    case 55:
      criteriaSetInWork.Empty();
      for (CriteriaSet& set : criteriaSets) set.Empty();
      criteriaSets.clear();
      break;
    default:
      break;
  }
  return true;
}

// Until the checks land no frame is said to have passed them.
bool ResultCompute::CheckCriteria(bool /*write*/) {
  lastErrorText = "Проверка ответов по критериям недоступна.";
  return false;
}

// ---- Reference templates (70 to 73) and the monitor comparison.
bool ResultCompute::TemplateCommand(int code, CommandRecord& /*record*/) {
  if (code == 73) taggedValues.Clear();
  return true;
}

void ResultCompute::CompareTemplates(bool /*write*/) {}

// ---- Result merging (33) and hand-out (32).
bool ResultCompute::ResultCommand(int code, CommandRecord& record) {
  if (code == 33) record.buff.At(0) = static_cast<std::uint16_t>(ResetResultCursor());
  return true;
}

// ---- Message description texts.
void ResultCompute::WriteMessageTexts() {}

}  // namespace devices
