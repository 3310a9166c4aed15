// The working folder's run lock: one run at a time, refused at once with the folder named,
// across processes, free again when its holder ends or dies, never passed on to a started
// program, no log's to open; a lock file that cannot be made lets the run go on, told why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "kengine/RunFolderLock.h"
#include "kplatform/WorkFolder.h"

extern char** environ;

namespace kengine {

namespace {

namespace fs = std::filesystem;
using State = RunFolderLock::State;

class RunFolderLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kengine_run_lock_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Folder() const { return dir_.string(); }

  fs::path dir_;
};

TEST_F(RunFolderLockTest, ASecondRunIsRefusedAtOnceNamingTheFolderUntilTheFirstEnds) {
  {
    const RunFolderLock first(Folder());
    ASSERT_EQ(first.Taken(), State::kHeld) << first.Problem();
    EXPECT_EQ(first.LockFile(), Folder() + "/" + RunFolderLock::kFileName);
    EXPECT_TRUE(first.Problem().empty());
    const RunFolderLock second(Folder());
    EXPECT_EQ(second.Taken(), State::kBusy);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.Problem(),
              "В папке " + Folder() +
                  " уже идёт прогон тестов (в другом окне программы или в kestrin-run).\n"
                  "Новый прогон не начат: дождитесь окончания идущего прогона.");
  }
  // Another folder has a lock of its own.
  fs::create_directories(dir_ / "other");
  EXPECT_TRUE(RunFolderLock((dir_ / "other").string()).Held());
  // The file stays for the next run, which takes it.
  EXPECT_TRUE(fs::exists(dir_ / RunFolderLock::kFileName));
  EXPECT_TRUE(RunFolderLock(Folder()).Held());
}

// Held by another process, even one that only flocks the file; killed, it blocks no run.
TEST_F(RunFolderLockTest, AHolderThatDiesLetsTheFolderGo) {
  const std::string file = RunFolderLock::LockFileOf(Folder());
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only what is safe after a fork.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
    const char byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'L' : 'F';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, 'L');
  EXPECT_EQ(RunFolderLock(Folder()).Taken(), State::kBusy);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(RunFolderLock(Folder()).Taken(), State::kHeld);
}

// A program a test starts while the run holds the folder does not keep it after the run.
TEST_F(RunFolderLockTest, AStartedProgramDoesNotInheritTheLock) {
  pid_t child = -1;
  {
    const RunFolderLock lock(Folder());
    ASSERT_TRUE(lock.Held()) << lock.Problem();
    char sleepName[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  }
  const State again = RunFolderLock(Folder()).Taken();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(again, State::kHeld);
}

TEST_F(RunFolderLockTest, TheLockFileIsNoLogsToOpen) {
  const RunFolderLock lock(Folder());
  ASSERT_TRUE(lock.Held()) << lock.Problem();
  struct stat st {};
  ASSERT_EQ(::stat(lock.LockFile().c_str(), &st), 0);
  EXPECT_TRUE(platform::IsOwnFile(lock.LockFile(), st.st_dev, st.st_ino, st.st_nlink));
}

// Root passes every permission, so the lock file is made impossible by what stands in its
// place or in place of its folder.
TEST_F(RunFolderLockTest, ALockFileThatCannotBeMadeLeavesTheRunUnlockedAndSaysWhy) {
  struct Case {
    const char* what;
    std::string folder;
    std::function<void()> spoil;
    std::string cause;  // the end of the problem
  };
  const std::string file = (dir_ / RunFolderLock::kFileName).string();
  std::ofstream(dir_ / "plain") << "a file";
  const Case cases[] = {
      {"a link in its place", Folder(), [&] { fs::create_symlink(dir_ / "elsewhere", file); },
       "не создан: на его месте символическая ссылка"},
      {"a folder in its place", Folder(), [&] { fs::create_directory(file); },
       "не создан: это папка, а не файл"},
      {"a file in place of the folder", (dir_ / "plain").string(), nullptr,
       "не создан: путь " + (dir_ / "plain").string() + " не является папкой"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    if (c.spoil) c.spoil();
    const RunFolderLock lock(c.folder);
    EXPECT_EQ(lock.Taken(), State::kUnlocked);
    const std::string start = "файл блокировки прогона " + RunFolderLock::LockFileOf(c.folder);
    EXPECT_EQ(lock.Problem().rfind(start, 0), 0u) << lock.Problem();
    EXPECT_EQ(lock.Problem().substr(start.size()), " " + c.cause) << lock.Problem();
  }
}

}  // namespace

}  // namespace kengine
