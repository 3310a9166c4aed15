// Fuzz target: the settings file over arbitrary bytes. Built and run by scripts/fuzz-settings
// with clang and libFuzzer, outside the CMake build.
//
// Beyond not crashing: settings read from any file and written again must read back the same,
// and the second file must be byte for byte the first (the layout is the program's own).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "AppSettings.h"
#include "kplatform/Path.h"

AppSettings theSettings;

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::random_device seed;
    auto f =
        std::filesystem::temp_directory_path() / ("kgui-settings-fuzz-" + std::to_string(seed()));
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder;
}

bool Same(const AppSettings& a, const AppSettings& b) {
  return a.LoadCurrent == b.LoadCurrent && a.Caption == b.Caption && a.GOST_name == b.GOST_name &&
         a.GOST_reader == b.GOST_reader && a.Default == b.Default && a.Current == b.Current &&
         a.Demo == b.Demo && a.Name == b.Name && a.Action == b.Action && a.Programm == b.Programm &&
         a.Param == b.Param && a.VersionMain == b.VersionMain && a.VersionLow == b.VersionLow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = (Folder() / "input.ini").string();
  const std::string again = (Folder() / "again.ini").string();
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const SettingsService service;
  AppSettings first;
  if (!service.LoadSettingsFile(input, &first)) return 0;
  std::string why;
  // A value read from a file never holds a line feed: each is one line of it.
  if (!service.SaveSettingsFile(again, first, &why)) std::abort();
  AppSettings second;
  if (!service.LoadSettingsFile(again, &second) || !Same(first, second)) std::abort();
  std::string written, rewritten;
  if (!service.SaveSettingsFile(input, second, &why) || !platform::ReadFile(again, &written) ||
      !platform::ReadFile(input, &rewritten) || written != rewritten) {
    std::abort();
  }
  return 0;
}
