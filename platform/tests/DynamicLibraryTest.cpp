#include "kplatform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "kplatform/LastError.h"

namespace {

const std::string kDir = TEST_PLUGIN_DIR;

TEST(DynamicLibraryTest, LoadsByBackslashPathAndByDllName) {
  // The program joins library paths with "\" and projects name ".dll" files.
  std::string windowsStyle = kDir;
  for (auto& c : windowsStyle)
    if (c == '/') c = '\\';
  for (const std::string& path : {kDir + "/testplugin.so", windowsStyle + "\\testplugin.dll"}) {
    platform::ModuleHandle h = platform::LoadLibrary(path);
    ASSERT_NE(h, nullptr) << path << ": " << platform::LastLoadMessage();
    auto answer = platform::GetProc<int (*)()>(h, "TestPluginAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_TRUE(platform::FreeLibrary(h));
  }
}

TEST(DynamicLibraryTest, MissingExportAndMissingFileSetTheirErrors) {
  platform::ModuleHandle h = platform::LoadLibrary(kDir + "/testplugin.so");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(platform::GetProcAddress(h, "GetPassword"), nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_PROC_NOT_FOUND);
  platform::FreeLibrary(h);

  EXPECT_EQ(platform::LoadLibrary(kDir + "/absent.dll"), nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(platform::GetProcAddress(nullptr, "x"), nullptr);
}

TEST(DynamicLibraryTest, AFileThatIsNoLibraryIsRefused) {
  // This test's own source is a plain text file; a text file is not a library. Its path comes
  // from the build (absolute), not from __FILE__, which a compiler cache may make relative.
  EXPECT_EQ(platform::LoadLibrary(std::string(TEST_TEXT_FILE)), nullptr);
  EXPECT_EQ(platform::GetLastError(), platform::ERROR_BAD_EXE_FORMAT);
  EXPECT_FALSE(platform::LastLoadMessage().empty());
}

}  // namespace
