// The project file's lock: one holder at a time, across processes and across the link and the
// file it leads to, never passed on to a started program; a lock file that cannot be made is
// told by name; and the stamp that tells a file changed behind a program's back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "kengine/ProjectFileLock.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"

extern char** environ;

namespace kengine {

namespace {

namespace fs = std::filesystem;

// Whether the flag was raised within a few seconds (a lock that never waits never raises it).
bool Raised(const std::atomic<bool>& flag) {
  for (int i = 0; i < 1000 && !flag; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return flag;
}

class ProjectFileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kengine_lock_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    project_ = (dir_ / "p.xprj").string();
    std::ofstream(project_) << "<FILE_PROJECT/>";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Whether a lock on path has to wait: taken in another thread, which is let go after the
  // answer is known.
  static bool MustWait(const std::string& path) {
    std::atomic<bool> waited{false};
    ProjectFileLock second(path, [&] { waited = true; });
    EXPECT_TRUE(second.Held()) << second.Problem();
    return waited;
  }

  fs::path dir_;
  std::string project_;
};

TEST_F(ProjectFileLockTest, SecondHolderWaitsUntilTheFirstLetsGo) {
  std::atomic<bool> waited{false};
  std::atomic<bool> secondHeld{false};
  std::thread second;
  {
    ProjectFileLock first(project_);
    ASSERT_TRUE(first.Held()) << first.Problem();
    EXPECT_EQ(first.LockFile(), fs::canonical(dir_).string() + "/p.xprj.lock");
    second = std::thread([&] {
      ProjectFileLock lock(project_, [&] { waited = true; });
      secondHeld = lock.Held();
    });
    // The second one is known to wait before the first lets go.
    EXPECT_TRUE(Raised(waited));
    EXPECT_FALSE(secondHeld);
  }
  second.join();
  EXPECT_TRUE(secondHeld);
  // The lock file stays for the next writer.
  EXPECT_TRUE(fs::exists(dir_ / "p.xprj.lock"));
  EXPECT_FALSE(MustWait(project_));
}

TEST_F(ProjectFileLockTest, LinkAndItsTargetShareOneLock) {
  fs::create_directories(dir_ / "elsewhere");
  const std::string link = (dir_ / "elsewhere" / "link.xprj").string();
  fs::create_symlink(project_, link);
  std::optional<ProjectFileLock> first(std::in_place, link);
  ASSERT_TRUE(first->Held()) << first->Problem();
  EXPECT_EQ(first->LockFile(), ProjectFileLock::LockFileOf(project_));
  std::atomic<bool> waited{false};
  std::thread second([&] { ProjectFileLock lock(project_, [&] { waited = true; }); });
  EXPECT_TRUE(Raised(waited));
  first.reset();
  second.join();
}

// A program started while the lock is held must not keep it after its starter lets it go.
TEST_F(ProjectFileLockTest, StartedProgramDoesNotInheritTheLock) {
  pid_t child = -1;
  {
    ProjectFileLock lock(project_);
    ASSERT_TRUE(lock.Held()) << lock.Problem();
    char sleepName[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  }
  const bool waited = MustWait(project_);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(waited);
}

TEST_F(ProjectFileLockTest, LockFileThatCannotBeMadeIsToldByName) {
  // Root passes every permission, so the lock's folder is made impossible: a file stands where
  // a folder of the path should be, or the lock's name is taken by a link.
  struct Case {
    std::string project;
    std::string lockFile;
    std::string cause;
    int writeError;  // a write of the project fails for the same cause; 0: the lock's own
  };
  std::ofstream((dir_ / "plain").string()) << "x";
  fs::create_symlink(dir_ / "target", dir_ / "q.xprj.lock");
  const std::string real = fs::canonical(dir_).string();
  const Case cases[] = {
      {(dir_ / "plain" / "p.xprj").string(), real + "/plain/p.xprj.lock", "не является папкой",
       ENOTDIR},
      {(dir_ / "q.xprj").string(), real + "/q.xprj.lock", "символическая ссылка", 0},
  };
  for (const Case& c : cases) {
    const ProjectFileLock lock(c.project);
    EXPECT_FALSE(lock.Held()) << c.project;
    EXPECT_NE(lock.Problem().find("файл блокировки проекта " + c.lockFile + " не создан"),
              std::string::npos)
        << lock.Problem();
    EXPECT_NE(lock.Problem().find(c.cause), std::string::npos) << lock.Problem();
    EXPECT_EQ(lock.WriteProblem(c.project),
              c.writeError ? platform::WriteFailureText(c.project, c.writeError) : lock.Problem());
  }
  EXPECT_FALSE(fs::exists(dir_ / "target"));
}

// A project of any name the system takes has a lock file of its own beside it, within the
// limit, found by the same rule from any program: a name of 250 bytes keeps ".lock", one of 251
// to 255 leaves no room for it and gets the short lock name; a Cyrillic name's lock is named in
// UTF-8 as the project is.
TEST_F(ProjectFileLockTest, EveryNameTheSystemTakesHasALockBesideIt) {
  const std::string real = platform::ProgramPath(fs::canonical(dir_).string());
  for (const std::size_t length : {250, 251, 255}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 5, 'p') + ".xprj";
    const std::string project = real + "/" + name;
    std::ofstream(dir_ / name) << "<FILE_PROJECT/>";
    std::optional<ProjectFileLock> lock(std::in_place, project);
    ASSERT_TRUE(lock->Held()) << lock->Problem();
    EXPECT_EQ(lock->LockFile(), ProjectFileLock::LockFileOf(project));
    EXPECT_EQ(lock->LockFile(), platform::NameBeside(project, ".lock"));
    EXPECT_TRUE(fs::exists(platform::SystemPath(lock->LockFile())));
    EXPECT_LE(fs::path(lock->LockFile()).filename().string().size(), 255u);
    // Another program's lock of the same file waits for this one.
    std::atomic<bool> waited{false};
    std::thread second([&] { ProjectFileLock other(project, [&] { waited = true; }); });
    EXPECT_TRUE(Raised(waited));
    lock.reset();
    second.join();
  }
  const std::string cyrillic = real + "/Мой проект.xprj";
  std::ofstream(dir_ / fs::path(u8"Мой проект.xprj")) << "<FILE_PROJECT/>";
  const ProjectFileLock lock(cyrillic);
  ASSERT_TRUE(lock.Held()) << lock.Problem();
  EXPECT_EQ(lock.LockFile(), cyrillic + ".lock");
  EXPECT_TRUE(fs::exists(dir_ / fs::path(u8"Мой проект.xprj.lock")));
}

// A folder, a device or a pipe given as the project is never written: it gets no lock file
// (none left in /dev), and the refusal names it with its folder and what stands there.
TEST_F(ProjectFileLockTest, WhatIsNoRegularFileGetsNoLockFile) {
  const fs::path fifo = dir_ / "fifo.xprj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder.xprj");
  fs::create_symlink(fifo, dir_ / "link.xprj");
  const std::string real = fs::canonical(dir_).string();
  const struct {
    std::string project;
    std::string named;
    const char* kind;
  } cases[] = {
      {"/dev/zero", "/dev/zero", "символьное устройство"},
      {fifo.string(), real + "/fifo.xprj", "канал"},
      // Named as what the link leads to.
      {(dir_ / "link.xprj").string(), real + "/fifo.xprj", "канал"},
      {(dir_ / "folder.xprj").string(), real + "/folder.xprj", "папка"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    const ProjectFileLock lock(c.project);
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(lock.Problem(), "файл проекта " + c.named + " - не обычный файл (" + c.kind + ")");
    EXPECT_EQ(lock.WriteProblem(c.project), lock.Problem());
    EXPECT_FALSE(fs::exists(c.project + ".lock"));
    EXPECT_FALSE(fs::exists(c.named + ".lock"));
  }
}

TEST_F(ProjectFileLockTest, StampTellsEveryWriteAndNothingElse) {
  const FileStamp loaded = FileStamp::Of(project_);
  EXPECT_TRUE(loaded.exists);
  EXPECT_EQ(FileStamp::Of(project_), loaded);
  std::string text;
  ASSERT_TRUE(platform::ReadFile(project_, &text));
  EXPECT_EQ(FileStamp::Of(project_), loaded);
  // The same bytes written again within the clock's resolution (a coarse clock): the size
  // and the time are the same, the file is not.
  ASSERT_TRUE(platform::WriteFileAtomic(project_, text, nullptr));
  const timespec times[2] = {{loaded.modifiedSeconds, loaded.modifiedNanoseconds},
                             {loaded.modifiedSeconds, loaded.modifiedNanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, project_.c_str(), times, 0), 0);
  const FileStamp rewritten = FileStamp::Of(project_);
  EXPECT_TRUE(rewritten.exists);
  EXPECT_FALSE(rewritten == loaded);
  fs::remove(project_);
  EXPECT_FALSE(FileStamp::Of(project_).exists);
}

}  // namespace

}  // namespace kengine
