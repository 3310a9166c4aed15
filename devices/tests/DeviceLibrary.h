// The device library as the program sees it: loaded at run time by its file name, its exports
// looked up by plain name, over a simulated bench that each test describes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kplatform/DynamicLibrary.h"
#include "kshared/CommandRecord.h"
#include "veskdevices/Exports.h"

namespace devices::testing {

using kshared::CommandRecord;

struct Exports {
  GetPasswordFn GetPassword = nullptr;
  CheckSignatureFn CheckSignature = nullptr;
  GetLibraryDescriptionFn GetLibraryDescription = nullptr;
  GetNumberDevicesFn GetNumberDevices = nullptr;
  OpenDeviceFn OpenDevice = nullptr;
  CloseDeviceFn CloseDevice = nullptr;
  ResetDeviceFn ResetDevice = nullptr;
  ExecuteCommandFn ExecuteCommand = nullptr;
  GetLibLastErrorFn GetLibLastError = nullptr;
};

inline constexpr std::uint32_t kTester = 0x00140101;

// One protocol-tester board of the given kind (3 unless told), ids of the bench's QC-430.
std::string Board(int kind = 3, const std::string& extra = "");

// Loads the library over a bench made of benchText (written to a file named by KESTRIN_BENCH;
// an empty text names a file that does not exist: a bench without boards). The working folder
// is a fresh folder of the fixture's own. Unloads the library at the end.
class DeviceLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // rebuildBench false leaves the bench to be built on the library's first use, as in a fresh
  // process of the program (KESTRIN_BENCH is read then).
  bool Load(const std::string& benchText, bool rebuildBench = true);
  void Unload();

  // A record for the tester instance 0 with the command number and slot.
  static CommandRecord Command(int number, int slot = 0);
  bool Execute(CommandRecord& r) { return lib.ExecuteCommand(&r); }
  bool Execute(int number, int slot = 0) {
    CommandRecord r = Command(number, slot);
    return Execute(r);
  }

  Exports lib;
  std::string workFolder;

 private:
  platform::ModuleHandle module_ = nullptr;
};

// Field-by-field equality of two records, the library status field included.
::testing::AssertionResult SameRecord(const CommandRecord& a, const CommandRecord& b);

}  // namespace devices::testing
