// Saving and reading the user's files where they are links, special files or huge, and after
// a save was killed midway.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kplatform/Path.h"

namespace {

namespace fs = std::filesystem;
using platform::ReadFile;
using platform::WriteFileAtomic;

class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kplatform-save-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // The temporaries of saves in the folder, of whatever process.
  int Temporaries() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      n += e.path().filename().string().find(".tmp~") != std::string::npos;
    return n;
  }
  fs::path dir_;
};

// A save killed between creating its temporary and renaming it leaves the temporary; the next
// save into the folder removes it. Those of a live process, or of another pattern, stay.
TEST_F(AtomicSave, AKilledSaveLeavesNoTemporaryBehindTheNextSave) {
  const std::string file = Path("work.xprj");
  ASSERT_TRUE(WriteFileAtomic(file, "start", nullptr));
  const std::string big(8u << 20, 'x');
  bool left = false;
  for (int attempt = 0; attempt < 50 && !left; ++attempt) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) WriteFileAtomic(file, big, nullptr);
    }
    // Killed once its temporary is seen: the kill may still land after the rename, then again.
    int status = 0;
    while (Temporaries() == 0 && ::waitpid(child, &status, WNOHANG) == 0) {
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    left = Temporaries() > 0;
  }
  ASSERT_TRUE(left) << "no save was caught with its temporary";
  std::ofstream(Path("alive.xprj.tmp~1-0")) << "pid 1 lives";
  std::ofstream(Path("other.tmp~x-1")) << "not ours";
  std::string why, back;
  ASSERT_TRUE(WriteFileAtomic(file, "after", &why)) << why;
  ASSERT_TRUE(ReadFile(file, &back));
  EXPECT_EQ(back, "after");
  EXPECT_EQ(Temporaries(), 2);
  EXPECT_TRUE(fs::exists(Path("alive.xprj.tmp~1-0")));
  EXPECT_TRUE(fs::exists(Path("other.tmp~x-1")));
}

// A project kept as a link is saved into the file it leads to, which keeps its permissions;
// a link to anything but a regular file, or to nothing, is refused and left as it is.
TEST_F(AtomicSave, SavingOntoALinkWritesTheFileItLeadsTo) {
  fs::create_directories(dir_ / "real");
  const std::string target = Path("real/work.xprj");
  const std::string link = Path("work.xprj");
  ASSERT_TRUE(WriteFileAtomic(target, "first", nullptr));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real/work.xprj", link);
  std::string why, back;
  ASSERT_TRUE(WriteFileAtomic(link, "second", &why)) << why;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "real/work.xprj");
  ASSERT_TRUE(ReadFile(target, &back));
  EXPECT_EQ(back, "second");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  struct Case {
    const char* label;
    const char* to;
    int error;
  };
  const Case cases[] = {
      {"a device", "/dev/null", EINVAL},
      {"a folder", "real", EINVAL},
      {"nothing", "real/missing.xprj", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(link);
    fs::create_symlink(c.to, link);
    errno = 0;
    EXPECT_FALSE(WriteFileAtomic(link, "third", &why));
    EXPECT_EQ(errno, c.error) << "the system's cause stays for whoever shows it";
    EXPECT_EQ(why.rfind("ссылка " + link + " ", 0), 0u) << why;
    EXPECT_EQ(fs::read_symlink(link), c.to);
  }
  EXPECT_FALSE(fs::exists(Path("real/missing.xprj")));
  ASSERT_TRUE(ReadFile(target, &back));
  EXPECT_EQ(back, "second");
}

// Reading waits for nothing and reads nothing without end: a FIFO, a device behind a link
// and a file past the bound are refused with the reason naming the file.
TEST_F(AtomicSave, ReadingRefusesSpecialAndHugeFiles) {
  const std::string fifo = Path("fifo.xprj");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = Path("zero.ini");
  fs::create_symlink("/dev/zero", zero);
  const std::string huge = Path("huge.diz");
  std::ofstream(huge) << "x";
  fs::resize_file(huge, 1001);
  const std::string fits = Path("fits.diz");
  std::ofstream(fits) << std::string(1000, 'y');
  struct Case {
    std::string path;
    std::size_t limit;
    std::string why;  // "" reads
  };
  const Case cases[] = {
      {fifo, platform::kMaxReadSize, "Файл " + fifo + " не обычный файл (канал)"},
      {zero, platform::kMaxReadSize, "Файл " + zero + " не обычный файл (символьное устройство)"},
      {Path(""), platform::kMaxReadSize, "Файл " + Path("") + " не обычный файл (папка)"},
      {huge, 1000, "Файл " + huge + " слишком велик: 1001 байт, допустимо не более 1000"},
      {fits, 1000, ""},
      {Path("missing"), platform::kMaxReadSize, "Файл " + Path("missing") + " не найден"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string data = "untouched", why;
    EXPECT_EQ(ReadFile(c.path, &data, &why, c.limit), c.why.empty());
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(data, c.why.empty() ? std::string(1000, 'y') : "untouched");
  }
}

}  // namespace
