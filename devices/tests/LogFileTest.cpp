// The slot's log files: emptying an open log leaves its file empty and the log writing on at
// the file its name names, whoever else wrote, replaced or removed that file meanwhile.
#include "LogFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "kplatform/WorkFolder.h"

namespace devices {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A working folder of its own, as a library loaded there takes it.
    folder_ = fs::temp_directory_path() / ("logfile-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    platform::OpenWorkFolder();
    ASSERT_EQ(WorkFolder(), folder_.string());
    path_ = folder_ / "log.txt";
  }
  void TearDown() override {
    log_.Close();
    EXPECT_EQ(::chdir("/"), 0);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
  fs::path path_;
  LogFile log_;
};

TEST_F(LogFileTest, ReopenEmptiesTheFileAndTheLogWritesOnIntoIt) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> meanwhile;  // done to the file before the Reopen
  };
  const Case cases[] = {
      {"only the log wrote", [](const fs::path&) {}},
      {"another writer appended",
       [](const fs::path& p) { std::ofstream(p, std::ios::app) << "theirs\n"; }},
      {"the file was replaced by another",
       [](const fs::path& p) {
         std::ofstream(p.string() + ".new") << "new file\n";
         fs::rename(p.string() + ".new", p);
       }},
      {"the file was replaced by an empty one",
       [](const fs::path& p) {
         std::ofstream(p.string() + ".new").flush();
         fs::rename(p.string() + ".new", p);
       }},
      {"the file was removed", [](const fs::path& p) { fs::remove(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool wroteFirst : {true, false}) {
      SCOPED_TRACE(wroteFirst ? "after a line of its own" : "before any line of its own");
      std::ofstream(path_) << "old content\n";
      ASSERT_TRUE(log_.Open(path_.string(), 0));
      EXPECT_EQ(Read(path_), "old content\n") << "opening appends";
      ASSERT_TRUE(log_.Reopen());
      EXPECT_EQ(Read(path_), "");
      if (wroteFirst) {
        ASSERT_TRUE(log_.WriteLine("first"));
      }
      c.meanwhile(path_);
      ASSERT_TRUE(log_.Reopen());
      EXPECT_EQ(Read(path_), "");
      ASSERT_TRUE(log_.Reopen()) << "twice in a row";
      ASSERT_TRUE(log_.WriteLine("after"));
      EXPECT_EQ(Read(path_), "after\n");
      EXPECT_TRUE(log_.Close());
    }
  }
  EXPECT_FALSE(log_.Reopen()) << "a closed log";
}

// A folder walked once is not walked again while its name leads to it; once a link or another
// folder stands in its place, the name is walked anew: through the link it is refused, and
// the new folder is the one written.
TEST_F(LogFileTest, AFolderWalkedBeforeIsTakenOnlyWhileItIsStillTheSame) {
  const fs::path outside =
      fs::temp_directory_path() / ("logfile-outside-" + std::to_string(::getpid()));
  fs::create_directories(outside);
  ASSERT_TRUE(log_.Open("sub/a.txt", 0));
  ASSERT_TRUE(log_.WriteLine("first"));
  ASSERT_TRUE(log_.Open("sub/b.txt", 0)) << "again in the folder walked";
  ASSERT_TRUE(log_.WriteLine("second"));
  log_.Close();
  EXPECT_EQ(Read(folder_ / "sub/a.txt"), "first\n");
  EXPECT_EQ(Read(folder_ / "sub/b.txt"), "second\n");
  fs::rename(folder_ / "sub", folder_ / "sub-old");
  fs::create_directory_symlink(outside, folder_ / "sub");
  EXPECT_FALSE(log_.Open("sub/a.txt", 0));
  EXPECT_FALSE(fs::exists(outside / "a.txt"));
  fs::remove(folder_ / "sub");
  fs::create_directories(folder_ / "sub");
  ASSERT_TRUE(log_.Open("sub/a.txt", 0));
  ASSERT_TRUE(log_.WriteLine("new"));
  log_.Close();
  EXPECT_EQ(Read(folder_ / "sub/a.txt"), "new\n");
  EXPECT_EQ(Read(folder_ / "sub-old/a.txt"), "first\n");
  fs::remove_all(outside);
}

// A log open for reading is emptied too, and reads its file from the start again.
TEST_F(LogFileTest, ReopenOfAReadingLogEmptiesItsFile) {
  std::ofstream(path_) << "content\n";
  ASSERT_TRUE(log_.Open(path_.string(), 1));
  ASSERT_TRUE(log_.Reopen());
  EXPECT_EQ(Read(path_), "");
  EXPECT_EQ(log_.ReadMode(), 1);
  EXPECT_TRUE(log_.IsOpen());
}

}  // namespace
}  // namespace devices
