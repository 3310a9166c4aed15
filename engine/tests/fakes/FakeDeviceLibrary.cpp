// A device library for tests: serves one device type (the tester unless FAKE_SERVED_TYPE says
// otherwise), records every call and every record, and answers as the device layer does.
#include "FakeDeviceLibrary.h"

#include <cstdio>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef FAKE_SERVED_TYPE
#define FAKE_SERVED_TYPE 0x101u
#endif

namespace {

FakeDeviceState& State() {
  static FakeDeviceState state;
  return state;
}

// snprintf rather than std::to_string: the latter's digit table is a unique symbol, which would
// keep this library loaded for the life of the process.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string Decimal(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

bool Serves(std::uint32_t code) {
  return (code & 0xFFFu) == FAKE_SERVED_TYPE && ((code >> 16) & 0xFFu) == 0x14u;
}

}  // namespace

FAKE_EXPORT FakeDeviceState* FakeDeviceControl() { return &State(); }

#ifndef FAKE_NO_PASSWORD
FAKE_EXPORT std::int32_t GetPassword() { return 0x4B455354; }
#endif

FAKE_EXPORT bool CheckSignature(std::uint32_t code) {
  State().calls.push_back("CheckSignature(" + Hex(code) + ")");
  return Serves(code);
}

#ifndef FAKE_NO_DESCRIPTION
FAKE_EXPORT const char* GetLibraryDescription() {
  State().calls.emplace_back("GetLibraryDescription()");
  return "Тестовая библиотека устройств";
}
#endif

FAKE_EXPORT int GetNumberDevices(std::uint32_t code) {
  State().calls.push_back("GetNumberDevices(" + Hex(code) + ")");
  return Serves(code) ? State().adapters : 0;
}

FAKE_EXPORT int OpenDevice(std::uint32_t code, int) {
  FakeDeviceState& s = State();
  s.calls.push_back("OpenDevice(" + Hex(code) + ")");
  if (s.openResult != -2) return s.openResult;
  if (!Serves(code)) return -1;
  int inUse = 0;
  for (bool o : s.open) inUse += o ? 1 : 0;
  if (inUse >= s.adapters) return -1;
  for (int slot = 0; slot < 8; ++slot) {
    if (!s.open[slot]) {
      s.open[slot] = true;
      return slot;
    }
  }
  return -1;
}

FAKE_EXPORT bool CloseDevice(int slot) {
  State().calls.push_back("CloseDevice(" + Decimal(slot) + ")");
  if (slot < 0 || slot > 7) return false;
  State().open[slot] = false;
  return true;
}

FAKE_EXPORT bool ResetDevice(int slot) {
  State().calls.push_back("ResetDevice(" + Decimal(slot) + ")");
  return true;
}

#ifndef FAKE_NO_EXECUTE
FAKE_EXPORT bool ExecuteCommand(kshared::CommandRecord* record) {
  FakeDeviceState& s = State();
  s.calls.push_back("ExecuteCommand(" + Hex(record->command) + ")");
  s.records.push_back(*record);
  s.recordIds.push_back(record->id);
  ++s.executed;
  const int slot = record->id;
  if (slot < 0 || slot > 7 || !Serves(record->command)) return false;
  const std::uint32_t number = record->command >> 24;
  if (number == 250) {
    record->buff.At(1) = 1;
    record->buff.At(2) = s.open[slot] ? 1 : 0;
    record->buff.At(3) = s.selected[slot] ? 1 : 0;
    record->VALUE.Int = 0;
    record->name.clear();
    return true;
  }
  record->libStatus = 0;
  if (number == 251 && record->buff.At(1) == 1) {
    for (bool& sel : s.selected) sel = false;
    s.selected[slot] = true;
  }
  if (!s.open[slot] || slot == s.failInstance || static_cast<int>(number) == s.failCommand) {
    return false;
  }
  if (number == 33) {
    record->buff.At(0) = static_cast<std::uint16_t>(s.results.size());
    s.resultCursor = 0;
  } else if (number == 32 && s.resultCursor < s.results.size()) {
    const std::uint32_t word = record->command;
    *record = s.results[s.resultCursor++];
    record->command = word;
  } else if (number == 53) {
    s.results.clear();
  }
  return true;
}
#endif
