// The slot's log files: emptying an open log leaves its file empty and the log writing on at
// the file its name names, whoever else wrote, replaced or removed that file meanwhile.
#include "LogFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchMount.h"
#include "kplatform/MessageBox.h"
#include "kplatform/UnwrittenFiles.h"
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
    platform::SetUnwrittenFileListener(nullptr);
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

// What the run's register of unwritten files was told, as the journal gets it.
class ToldFiles {
 public:
  ToldFiles() {
    platform::SetUnwrittenFileListener([this](const std::string& line) { lines.push_back(line); });
    platform::BeginRunFiles();
  }
  ~ToldFiles() { platform::SetUnwrittenFileListener(nullptr); }
  std::vector<std::string> lines;
  platform::ScriptedPresenter boxes;
};

// A log holds whole lines up to its bound, then the cut line, and grows no more however much
// is written to it; no box and no unwritten file are told, as nothing failed. The bound counts
// what a file appended to held before; emptying the log ends the cut.
TEST_F(LogFileTest, ALogPastItsBoundEndsWithTheCutLineAndGrowsNoMore) {
  const std::string line(9, 'x');  // ten bytes with its line end
  const std::string cut = LogFile::CutLine(100) + "\n";
  const struct Case {
    const char* what;
    bool appended;       // opened appending to what the file holds, else emptied
    std::string before;  // the file's content before it is opened
    int lines;           // written before the one that would pass the bound
  } cases[] = {
      {"a test's log, emptied", false, "old content\n", 10},
      {"appended to", true, std::string(49, 'o') + "\n", 5},
      // Room for the line's text but not for its end: the end counts too.
      {"appended to, room for the text alone", true, std::string(40, 'o') + "\n", 5},
      {"appended to, already past the bound", true, std::string(120, 'o'), 0},
  };
  ToldFiles told;
  log_.SetSizeLimit(100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.before;
    ASSERT_TRUE(c.appended ? log_.Open(path_.string(), 0) : log_.OpenEmptied(path_.string()));
    std::string expected = c.appended ? c.before : "";
    for (int i = 0; i < c.lines; ++i) {
      ASSERT_TRUE(log_.WriteLine(line)) << i;
      expected += line + "\n";
    }
    EXPECT_FALSE(log_.WriteLine(line)) << "the line that passes the bound";
    expected += cut;
    EXPECT_EQ(Read(path_), expected);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(log_.WriteLine(line));
    log_.WriteHeading("Тест");
    EXPECT_EQ(Read(path_), expected) << "nothing more after the cut";
    EXPECT_TRUE(log_.IsOpen());
    ASSERT_TRUE(log_.Reopen());
    ASSERT_TRUE(log_.WriteLine(line)) << "an emptied log writes again";
    EXPECT_EQ(Read(path_), line + "\n");
    log_.Close();
  }
  EXPECT_TRUE(told.lines.empty());
  EXPECT_EQ(told.boxes.Count(), 0u);
  // A heading that does not fit is the cut line alone; the bound is told in megabytes where
  // it is whole ones.
  ASSERT_TRUE(log_.OpenEmptied(path_.string()));
  log_.WriteHeading(std::string(100, 'T'));
  EXPECT_EQ(Read(path_), cut);
  EXPECT_EQ(cut, "... журнал обрезан: превышен предел 100 байт\n");
  EXPECT_EQ(LogFile::CutLine(kLogSizeLimit), "... журнал обрезан: превышен предел 100 МБ");
  EXPECT_EQ(LogFile::CutLine(kLogSizeLimit + 1),
            "... журнал обрезан: превышен предел 104857601 байт");
}

// A log that no bound was set for is cut at kLogSizeLimit: a file opened one line's text short
// of it (sparse, so that it takes no disk) takes no more lines, only the cut line.
TEST_F(LogFileTest, ALogIsBoundAtItsLimitUnlessToldOtherwise) {
  const std::string line(9, 'x');
  for (const std::uint64_t room : {std::uint64_t{10}, std::uint64_t{9}}) {
    SCOPED_TRACE(room);
    std::ofstream(path_, std::ios::binary | std::ios::trunc).close();
    fs::resize_file(path_, kLogSizeLimit - room);
    LogFile log;
    ASSERT_TRUE(log.Open(path_.string(), 0));
    // A line of ten bytes with its end fits in ten, not in nine.
    EXPECT_EQ(log.WriteLine(line), room == 10);
    EXPECT_FALSE(log.WriteLine(line));
    log.Close();
    const std::uint64_t size = fs::file_size(path_);
    const std::string cut = LogFile::CutLine(kLogSizeLimit) + "\n";
    ASSERT_GE(size, cut.size());
    std::ifstream in(path_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - cut.size()));
    std::string tail(cut.size(), '\0');
    in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
    EXPECT_EQ(tail, cut);
    EXPECT_EQ(size, kLogSizeLimit - room + (room == 10 ? 10 : 0) + cut.size());
  }
}

// A log the system will not make is told with its file and the cause, in one box and the
// journal; a name the log refuses keeps its own box and is no unwritten file, and the scratch
// file, which keeps nothing, is never told.
TEST_F(LogFileTest, ALogTheSystemCannotMakeIsToldWithItsFileAndTheCause) {
  std::ofstream(folder_ / "WORK") << "a plain file where the logs' folder should be";
  ToldFiles told;
  EXPECT_FALSE(log_.OpenEmptied("WORK/A/t1.txt"));
  const std::string line = "Файл " + folder_.string() + "/WORK/A/t1.txt не записан: путь " +
                           folder_.string() + "/WORK не является папкой";
  EXPECT_EQ(told.lines, std::vector<std::string>{"(!) " + line});
  ASSERT_EQ(told.boxes.Count(), 1u);
  EXPECT_EQ(told.boxes.Shown()[0].text.rfind(line + "\n", 0), 0u) << told.boxes.Shown()[0].text;

  LogFile scratch;
  EXPECT_FALSE(scratch.Open("WORK/temp.temp", 0, true));
  EXPECT_FALSE(log_.OpenEmptied("../outside.txt"));
  EXPECT_EQ(told.lines.size(), 1u);
  ASSERT_EQ(told.boxes.Count(), 2u);
  EXPECT_EQ(told.boxes.Shown()[1].text.rfind("Файл журнала не открыт: имя \"../outside.txt\"", 0),
            0u)
      << told.boxes.Shown()[1].text;
}

// A full disk after the log opened: the first line that does not fit is told, once.
TEST_F(LogFileTest, ALogThatStopsFittingOnTheDiskIsToldOnce) {
  const fs::path small = folder_ / "small";
  fs::create_directories(small);
  if (!platform::scratch::MountScratch(small.string(), false, 16384))
    GTEST_SKIP() << "no mount namespace of our own here";
  // The working folder taken again in the namespace that sees the mount.
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  platform::OpenWorkFolder();
  ToldFiles told;
  ASSERT_TRUE(log_.OpenEmptied("small/t.txt"));
  const std::string text(1000, 'x');
  int written = 0;
  while (written < 100 && log_.WriteLine(text)) ++written;
  EXPECT_LT(written, 100);
  EXPECT_FALSE(log_.WriteLine(text));
  log_.Close();
  platform::scratch::UnmountScratch(small.string());
  EXPECT_EQ(told.lines, std::vector<std::string>{"(!) Файл " + small.string() +
                                                 "/t.txt не записан: нет места на диске"});
  EXPECT_EQ(told.boxes.Count(), 1u);
}

}  // namespace
}  // namespace devices
