/*
 * Loads the device library into the test process and gives the tests its exports as function
 * pointers. Load prepares a fresh working folder and the bench file before the library is loaded,
 * and Unload drops module and pointers together. Command and SameRecord build and compare the
 * records that pass through ExecuteCommand.
 */
#include "DeviceLibrary.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kplatform/Path.h"

extern "C" int KestrinBenchReload(const char* benchFile);

namespace devices::testing {

namespace {

// The process id keeps parallel test runs apart and the counter separates loads within one run.
// Anything left under the same name is removed first.
std::string FreshFolder() {
  static int n = 0;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("veskdevices-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

template <typename Fn>
void Bind(platform::ModuleHandle module, const char* name, Fn* slot) {
  *slot = platform::GetProc<Fn>(module, name);
  // A missing export does not stop the binding, so one run reports all that are missing.
  EXPECT_NE(*slot, nullptr) << "export " << name << " missing";
}

}  // namespace

// The extra text follows the ids line, so its keys belong to [board] unless it opens a section of
// its own.
std::string Board(int kind, const std::string& extra) {
  return "[board]\nkind = " + std::to_string(kind) + "\nids = 0x5A17, 0x0152, 0x5A17, 0x10\n" +
         extra + "\n";
}

bool DeviceLibraryTest::Load(const std::string& benchText, bool rebuildBench) {
  // A test may load several times; the previous module goes first.
  Unload();
  workFolder = FreshFolder();
  // Relative file names, such as those of the logs, resolve in this folder from here on.
  EXPECT_EQ(::chdir(workFolder.c_str()), 0);
  const std::string benchFile = workFolder + "/bench-of-test.ini";
  // With an empty text no file is written, yet KESTRIN_BENCH still names its path.
  if (!benchText.empty()) {
    std::string why;
    EXPECT_TRUE(platform::WriteFileAtomic(benchFile, benchText, &why)) << why;
  }
  ::setenv("KESTRIN_BENCH", benchFile.c_str(), 1);
  if (rebuildBench) {
    EXPECT_GE(KestrinBenchReload(nullptr), 0) << "bench not rebuilt";
  }

  module_ = platform::LoadLibrary(VESKDEVICES_FILE);
  EXPECT_NE(module_, nullptr) << platform::LastLoadMessage();
  if (module_ == nullptr) return false;
  Bind(module_, "GetPassword", &lib.GetPassword);
  Bind(module_, "CheckSignature", &lib.CheckSignature);
  Bind(module_, "GetLibraryDescription", &lib.GetLibraryDescription);
  Bind(module_, "GetNumberDevices", &lib.GetNumberDevices);
  Bind(module_, "OpenDevice", &lib.OpenDevice);
  Bind(module_, "CloseDevice", &lib.CloseDevice);
  Bind(module_, "ResetDevice", &lib.ResetDevice);
  Bind(module_, "ExecuteCommand", &lib.ExecuteCommand);
  Bind(module_, "GetLibLastError", &lib.GetLibLastError);
  // HasFailure covers the whole test so far, so an earlier failed expectation also gives false
  // here.
  return !HasFailure();
}

void DeviceLibraryTest::Unload() {
  if (module_ != nullptr) platform::FreeLibrary(module_);
  module_ = nullptr;
  // The pointers lead into the freed module, so they are cleared with it.
  lib = Exports{};
}

void DeviceLibraryTest::TearDown() {
  Unload();
  std::error_code ignored;
  if (!workFolder.empty()) {
    // The process leaves the folder before it is deleted, so that its working directory stays
    // valid.
    EXPECT_EQ(::chdir("/"), 0);
    std::filesystem::remove_all(workFolder, ignored);
  }
}

CommandRecord DeviceLibraryTest::Command(int number, int slot) {
  CommandRecord r;
  // The command word takes only the low four bits of the slot, while id keeps the full number:
  // slot 17 gives 1 in the word and 17 in id.
  r.SetCommand(kshared::CommandWord::Make(static_cast<std::uint32_t>(number), kshared::Tester,
                                          static_cast<std::uint32_t>(slot & 0xF))
                   .Raw());
  r.id = slot;
  return r;
}

::testing::AssertionResult SameRecord(const CommandRecord& a, const CommandRecord& b) {
  if (a.buff.Count() != b.buff.Count()) {
    return ::testing::AssertionFailure()
           << "word count " << a.buff.Count() << " vs " << b.buff.Count();
  }
  // All the record's words are compared, including those beyond the count.
  for (int i = 0; i < kshared::kRecordWords; ++i) {
    if (a.buff.Peek(i) != b.buff.Peek(i)) {
      return ::testing::AssertionFailure()
             << "word " << i << ": " << a.buff.Peek(i) << " vs " << b.buff.Peek(i);
    }
  }
  if (a.id != b.id || a.command != b.command || a.name != b.name || a.dop_name != b.dop_name ||
      a.text3 != b.text3 || a.VALUE.Int != b.VALUE.Int || a.VALUE.Long != b.VALUE.Long ||
      // The float bit for bit, so a NaN equals its copy.
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
      std::memcmp(&a.VALUE.Float, &b.VALUE.Float, sizeof(float)) != 0 ||
      a.libStatus != b.libStatus || a.tag != b.tag) {
    return ::testing::AssertionFailure() << "fields differ";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace devices::testing
