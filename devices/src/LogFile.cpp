#include "LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "ErrorBox.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"
#include "kplatform/UnwrittenFiles.h"
#include "kplatform/WorkFolder.h"

namespace devices {

std::string WorkFolder() { return platform::WorkFolderPath(); }

namespace {

void TellNotOpened(const std::string& name, const char* reason) {
  ErrorBox(platform::Format("Файл журнала не открыт: имя \"%s\" %s.", name.c_str(), reason),
           "veskdevices.dll");
}

// The file at the full path could not be opened or written for the system's error: the run's
// evidence is lost, which the operator must know (the tests go on, their verdicts are sound).
void TellNotWritten(const std::string& path, int error) {
  platform::TellUnwrittenFile(
      "Файл " + path + " не записан: " + platform::UnwrittenFileCause(path, error ? error : EIO));
}

// Files the program and its libraries read or run: a log under such a name would empty the
// user's project, settings, test plans or a library and write a log header in their place.
bool NamesAProgramFile(const std::string& path) {
  static const char* const kRead[] = {".xprj", ".ini", ".diz", ".xml", ".dll", ".so", ".exe"};
  const std::string extension = std::filesystem::path(path).extension().string();
  for (const char* kind : kRead) {
    if (extension.size() != std::strlen(kind)) continue;
    bool same = true;
    for (std::size_t i = 0; i < extension.size(); ++i) {
      same = same && std::tolower(static_cast<unsigned char>(extension[i])) == kind[i];
    }
    if (same) return true;
  }
  return false;
}

// The operator's words for a refusal; nullptr for the system's own errors, which are not told.
const char* RefusalText(platform::BelowOutcome outcome) {
  using platform::BelowOutcome;
  switch (outcome) {
    case BelowOutcome::Outside: return "указывает за пределы рабочей папки";
    case BelowOutcome::ThroughLink: return "ведёт через ссылку";
    case BelowOutcome::NotRegular: return "не обычный файл";
    case BelowOutcome::ProgramFile: return "принадлежит файлу, который читает программа";
    case BelowOutcome::OwnFile: return "принадлежит собственному файлу программы";
    case BelowOutcome::Opened:
    case BelowOutcome::Failed: break;
  }
  return nullptr;
}

}  // namespace

bool LogFile::Open(const std::string& name, std::uint8_t readMode, bool programsOwn) {
  return OpenAs(name, readMode, programsOwn, false);
}

bool LogFile::OpenEmptied(const std::string& name) { return OpenAs(name, 0, false, true); }

bool LogFile::OpenAs(const std::string& name, std::uint8_t readMode, bool programsOwn,
                     bool emptied) {
  if (!fileName_.empty()) Close();
  using platform::BelowOutcome;
  std::string relative;
  auto refuse = [&](BelowOutcome outcome) {
    const int error = errno;
    // An empty name is how a test says it keeps no such log: no box for that.
    if (const char* text = RefusalText(outcome); text && !name.empty()) TellNotOpened(name, text);
    // The system's own failure to make a log is told too; the scratch file is no evidence.
    if (outcome == BelowOutcome::Failed && readMode == 0 && !programsOwn)
      TellNotWritten(WorkFolder() + "/" + relative, error);
    return false;
  };
  if (!platform::WorkFolderRelative(name, &relative, nullptr)) return refuse(BelowOutcome::Outside);
  if (NamesAProgramFile(relative)) return refuse(BelowOutcome::ProgramFile);
  BelowOutcome outcome = BelowOutcome::Failed;
  const int folder = platform::OpenFolderOf(relative, readMode == 0, &outcome);
  if (folder < 0) return refuse(outcome);
  const auto slash = relative.rfind('/');
  folder_ = folder;
  base_ = slash == std::string::npos ? relative : relative.substr(slash + 1);
  path_ = WorkFolder() + "/" + relative;
  programsOwn_ = programsOwn;
  // A file to be emptied that holds something is opened to be emptied and then for writing;
  // one that holds nothing, or is missing, is opened for writing at once.
  const bool opened =
      emptied && HoldsSomething() ? EmptyThenOpen(false) : OpenInFolder(readMode != 0, false);
  if (!opened) {
    outcome = last_;
    const int error = errno;
    ::close(folder_);
    folder_ = -1;
    path_.clear();
    errno = error;
    return refuse(outcome);
  }
  fileName_ = name;
  readMode_ = readMode;
  return true;
}

bool LogFile::OpenInFolder(bool forReading, bool truncate) {
  failed_ = false;
  const int flags =
      forReading ? (truncate ? O_WRONLY | O_CREAT : O_RDONLY) : O_WRONLY | O_APPEND | O_CREAT;
  struct stat found {};
  fd_ = platform::OpenFileIn(folder_, base_, path_, flags, truncate, programsOwn_, &last_, &found);
  const bool known = fd_ >= 0;
  device_ = known ? static_cast<std::uint64_t>(found.st_dev) : 0;
  inode_ = known ? static_cast<std::uint64_t>(found.st_ino) : 0;
  // What the file held counts to its bound: a log appended to goes on from there.
  size_ = known && !truncate ? static_cast<std::uint64_t>(found.st_size) : 0;
  cut_ = false;
  return fd_ >= 0;
}

bool LogFile::StillOwnAndEmpty() const {
  if (readMode_ != 0 || inode_ == 0 || failed_) return false;
  struct stat found {};
  return ::fstatat(folder_, platform::SystemPath(base_).c_str(), &found, AT_SYMLINK_NOFOLLOW) ==
             0 &&
         S_ISREG(found.st_mode) && static_cast<std::uint64_t>(found.st_dev) == device_ &&
         static_cast<std::uint64_t>(found.st_ino) == inode_ && found.st_size == 0;
}

bool LogFile::HoldsSomething() const {
  struct stat found {};
  return ::fstatat(folder_, platform::SystemPath(base_).c_str(), &found, AT_SYMLINK_NOFOLLOW) ==
             0 &&
         S_ISREG(found.st_mode) && found.st_size > 0;
}

bool LogFile::EmptyThenOpen(bool forReading) {
  // Emptied through a handle of its own that is closed before the log opens the file again:
  // ext4 writes a file out when the last handle of one emptied in place is closed, and the
  // handle that then wrote the test's lines would pay that at the test's end, for every log.
  if (!OpenInFolder(true, true)) return false;
  ::close(fd_);
  fd_ = -1;
  return OpenInFolder(forReading, false);
}

bool LogFile::Reopen() {
  if (!IsOpen()) return false;
  if (StillOwnAndEmpty()) {
    size_ = 0;
    cut_ = false;
    return true;
  }
  ::close(fd_);
  fd_ = -1;
  if (!EmptyThenOpen(readMode_ != 0)) {
    if (readMode_ == 0 && !programsOwn_) TellNotWritten(path_, errno);
    ::close(folder_);
    folder_ = -1;
    fd_ = -1;
    fileName_.clear();
    path_.clear();
    readMode_ = 1;
  }
  return true;
}

bool LogFile::Close() {
  if (!IsOpen()) return false;
  fileName_.clear();
  path_.clear();
  base_.clear();
  readMode_ = 1;
  device_ = inode_ = 0;
  failed_ = false;
  ::close(fd_);
  fd_ = -1;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
  return true;
}

std::string LogFile::CutLine(std::uint64_t limit) {
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  // A bound of no whole megabytes is told in bytes.
  const bool megabytes = limit % kMegabyte == 0;
  return platform::Format("... журнал обрезан: превышен предел %llu %s",
                          static_cast<unsigned long long>(megabytes ? limit / kMegabyte : limit),
                          megabytes ? "МБ" : "байт");
}

bool LogFile::WriteText(std::string_view text, std::string_view end) {
  if (fd_ < 0 || failed_ || cut_ || readMode_ != 0) return false;
  if (text.size() + end.size() > limit_ - std::min(size_, limit_)) {
    // Whole lines up to the bound, then the reason the log ends there.
    cut_ = true;
    WriteAll(CutLine(limit_), "\n");
    return false;
  }
  return WriteAll(text, end);
}

bool LogFile::WriteAll(std::string_view text, std::string_view end) {
  // The text and its line end in one call, the text not copied to put the end behind it.
  iovec parts[2] = {{const_cast<char*>(text.data()), text.size()},
                    {const_cast<char*>(end.data()), end.size()}};
  int first = 0;
  while (first < 2) {
    const ssize_t n = ::writev(fd_, parts + first, 2 - first);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Told once: the log writes nothing more until it is opened again.
      failed_ = true;
      if (!programsOwn_) TellNotWritten(path_, n < 0 ? errno : ENOSPC);
      return false;
    }
    auto done = static_cast<std::size_t>(n);
    size_ += done;
    while (first < 2 && done >= parts[first].iov_len) done -= parts[first++].iov_len;
    if (first < 2) {
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + done;
      parts[first].iov_len -= done;
    }
  }
  return true;
}

bool LogFile::WriteLine(const std::string& text) { return WriteText(text, "\n"); }

void LogFile::WriteHeading(const std::string& title) {
  static constexpr std::string_view kDashes = "------------------\n";
  line_.assign(platform::AscTimeNow());
  line_ += '\n';
  line_ += kDashes;
  line_ += title;
  line_ += '\n';
  WriteText(line_, kDashes);
}

}  // namespace devices
