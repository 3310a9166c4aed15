// The reasons a failed write or read gives the operator: the cause the system reported, and the
// file or folder it concerns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchMount.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

TEST(SystemErrorTest, EachCauseNamesTheFileOrTheFolderItConcerns) {
  struct Case {
    int error;
    const char* says;
    bool namesFolder;  // else the file
  } const cases[] = {
      {EACCES, "нет прав на запись в папку ", true},
      {EPERM, "нет прав на запись в папку ", true},
      {EROFS, "на файловой системе только для чтения", true},
      {ENOENT, " не существует", true},
      {ENOSPC, "нет места на диске для файла ", false},
      {EISDIR, " - это папка, а не файл", false},
      {EIO, ": ошибка ввода-вывода", false},
  };
  const std::string path = "/data/projects/work.xprj";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const std::string text = WriteFailureText(path, c.error);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (c.namesFolder) {
      EXPECT_NE(text.find("/data/projects"), std::string::npos) << text;
      EXPECT_EQ(text.find("work.xprj"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(path), std::string::npos) << text;
    }
  }
  EXPECT_NE(WriteFailureText("C:\\work\\a.xprj", EACCES).find("C:/work"), std::string::npos);
  EXPECT_EQ(SystemErrorText(ENOSPC), "нет места на диске");
  EXPECT_EQ(SystemErrorText(99999), "системная ошибка 99999");
}

class FileFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ksyserr-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileFailureTest, AFolderOrAMissingFileIsToldBeforeReading) {
  const std::string file = (dir_ / "p.xprj").string();
  EXPECT_EQ(FileReadProblem(file), "нет такого файла или папки");
  EXPECT_EQ(FileReadProblem(dir_.string()), "указана папка, а не файл");
  EXPECT_EQ(FileReadProblem("/dev/null"), "это не обычный файл (устройство, канал или сокет)");
  std::ofstream(file) << "<A/>";
  EXPECT_EQ(FileReadProblem(file), "");
  // A folder given as the file to write is refused as a folder, and nothing is written.
  std::string why;
  EXPECT_FALSE(WriteFileAtomic(dir_.string(), "x", &why));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(why, WriteFailureText(dir_.string(), EISDIR));
}

// A log below folders yet to be made: the cause names the folder where the system refused, as
// it stands, not the log's own folder that was never made.
TEST_F(FileFailureTest, AnUnwrittenFileNamesTheFolderAsItStandsOnTheDisk) {
  std::ofstream(dir_ / "plain") << "a file where a folder should be";
  const std::string dir = dir_.string();
  struct Case {
    const char* file;  // below dir_
    int error;
    std::string cause;
  } const cases[] = {
      {"plain/A/t.txt", ENOTDIR, "путь " + dir + "/plain не является папкой"},
      {"missing/A/t.txt", EACCES, "нет прав на запись в папку " + dir},
      {"missing/A/t.txt", EROFS, "папка " + dir + " на файловой системе только для чтения"},
      {"missing/A/t.txt", ENOENT, "папка " + dir + "/missing не существует"},
      {"t.txt", EACCES, "нет прав на запись в папку " + dir},
      {"t.txt", ENOSPC, "нет места на диске"},
      {"t.txt", EISDIR, "это папка, а не файл"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(UnwrittenFileCause(dir + "/" + c.file, c.error), c.cause);
  }
}

// A read-only file system and a full disk, for real where this process may mount its own; the
// reason is then the one the system gave, and the file that was there is untouched.
TEST_F(FileFailureTest, AReadOnlyFileSystemAndAFullDiskAreToldAsSuch) {
  const fs::path readOnly = dir_ / "ro", small = dir_ / "small";
  fs::create_directories(readOnly);
  fs::create_directories(small);
  if (!scratch::MountScratch(readOnly.string(), true) ||
      !scratch::MountScratch(small.string(), false, 16384)) {
    scratch::UnmountScratch(readOnly.string());
    GTEST_SKIP() << "no mount namespace of our own here; the causes are covered by the table above";
  }
  std::string why;
  const std::string onReadOnly = (readOnly / "p.xprj").string();
  EXPECT_FALSE(WriteFileAtomic(onReadOnly, "x", &why));
  EXPECT_EQ(errno, EROFS);
  EXPECT_EQ(why, WriteFailureText(onReadOnly, EROFS));

  const std::string onSmall = (small / "p.xprj").string();
  ASSERT_TRUE(WriteFileAtomic(onSmall, "kept", &why)) << why;
  EXPECT_FALSE(WriteFileAtomic(onSmall, std::string(1 << 20, 'x'), &why));
  EXPECT_EQ(errno, ENOSPC) << why;
  EXPECT_EQ(why, WriteFailureText(onSmall, ENOSPC));
  std::string back;
  ASSERT_TRUE(ReadFile(onSmall, &back));
  EXPECT_EQ(back, "kept");
  EXPECT_EQ(std::distance(fs::directory_iterator(small), fs::directory_iterator()), 1);
  scratch::UnmountScratch(readOnly.string());
  scratch::UnmountScratch(small.string());
}

}  // namespace
