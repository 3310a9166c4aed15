#include "ResultCompute.h"

#include "ErrorBox.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"
#include "kplatform/WorkFolder.h"
#include "zevl2/Access.h"
#include "zevl2/Errors.h"
#include "zevl2/Models.h"

namespace devices {

ResultCompute::ResultCompute() {
  // Every slot appends to the one scratch file of the working folder, which no test's log or
  // trace may name.
  platform::MarkOwnFile(WorkFolder() + "/temp.temp");
  scratchLog.Open("temp.temp", 0, true);
}

bool ResultCompute::Open(zevl2::AdapterHandle* handle, zevl2::FrameList* frameList,
                         zevl2::FrameMessage* message) {
  if (handle == nullptr) return false;
  adapter = handle;
  if (frameList != nullptr) frame = frameList;
  if (message != nullptr) currentMessage = message;
  openFlag = 1;
  return true;
}

void ResultCompute::Close() {
  if (!openFlag) return;
  if (currentMessage != nullptr) zevl2::DestroyMessage(currentMessage);
  if (frame != nullptr) zevl2::DestroyFrame(frame);
  if (adapter != nullptr) zevl2::CloseAdapter(adapter);
  currentMessage = nullptr;
  frame = nullptr;
  adapter = nullptr;
  openFlag = 0;
}

void ResultCompute::ClearAll() {
  criteriaSetInWork.Empty();
  for (CriteriaSet& set : criteriaSets) set.Empty();
  criteriaSets.clear();
  templateRecordGroupInWork.records.clear();
  templateInWork.groups.clear();
  templates.clear();
  activeTemplateSets.clear();
}

void ResultCompute::ClearMessageTable() {
  messageTable.Clear();
  zevl2::WriteRam(adapter, 256, 0);
}

std::int32_t ResultCompute::ResetResultCursor() {
  resultCursor = 0;
  return static_cast<std::int32_t>(keptResults.size());
}

std::string ResultCompute::NextSequenceName() { return platform::Format("%d", sequenceCounter++); }

void ShowException() {
  try {
    platform::MessageBox("Exception!!!", kLibraryCaption,
                         platform::MB_OK | platform::MB_ICONWARNING);
  } catch (...) {
    // Nothing more can be told; the command still answers.
  }
}

bool Refuse(const std::string& why, std::int32_t error) {
  ErrorBox(why, "Ошибка");
  zevl2::SetErrorCode(error);
  return false;
}

bool Refuse(CommandRecord& record, const std::string& why, std::int32_t error) {
  record.dop_name = why;
  return Refuse(why, error);
}

}  // namespace devices
