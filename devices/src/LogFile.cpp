#include "LogFile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"

namespace devices {

const std::string& WorkFolder() {
  static const std::string folder = platform::CurrentFolder();
  return folder;
}

namespace {

void TellNotOpened(const std::string& name, const char* reason) {
  platform::MessageBox(platform::Format("Файл журнала не открыт: имя \"%s\" %s.", name.c_str(),
                                        reason),
                       "veskdevices.dll", platform::MB_OK | platform::MB_ICONERROR);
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
  // An existing file that is not plain data (a folder, a device, a program) is no log either.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return false;
  using std::filesystem::perms;
  return !std::filesystem::is_regular_file(status) ||
         (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) !=
             perms::none;
}

}  // namespace

bool LogFile::Open(const std::string& name, std::uint8_t readMode) {
  if (!fileName_.empty()) Close();
  std::string joined;
  std::string resolved;
  std::string why;
  // A relative name is confined by its text first; a full path (the engine builds the test's
  // log paths from the working folder) only by where it leads. Either way the place its links
  // really lead must lie inside the working folder.
  const bool full = !name.empty() && (name.front() == '/' || name.front() == '\\');
  if (full) {
    joined = platform::NativePath(name);
  } else if (!platform::ConfinedJoin(WorkFolder(), name, &joined, &why)) {
    joined.clear();
  }
  if (joined.empty() || !platform::ResolveInside(WorkFolder(), joined, &resolved, &why)) {
    // An empty name is how a test says it keeps no such log: no box for that.
    if (!name.empty()) TellNotOpened(name, "указывает за пределы рабочей папки");
    return false;
  }
  if (readMode == 0 && NamesAProgramFile(resolved)) {
    TellNotOpened(name, "принадлежит файлу, который читает программа");
    return false;
  }
  if (readMode == 0) platform::EnsureFolder(platform::FolderOf(resolved));
  path_ = resolved;
  if (!OpenResolved(readMode == 0 ? std::ios::out | std::ios::app : std::ios::in)) {
    path_.clear();
    return false;
  }
  fileName_ = name;
  readMode_ = readMode;
  return true;
}

bool LogFile::OpenResolved(std::ios::openmode mode) {
  stream_.clear();
  stream_.open(path_, mode);
  struct stat found {};
  const bool known = stream_.is_open() && ::stat(path_.c_str(), &found) == 0;
  device_ = known ? static_cast<std::uint64_t>(found.st_dev) : 0;
  inode_ = known ? static_cast<std::uint64_t>(found.st_ino) : 0;
  return stream_.is_open();
}

bool LogFile::StillOwnAndEmpty() {
  if (readMode_ != 0 || inode_ == 0 || !stream_.good()) return false;
  stream_.flush();  // nothing of ours may wait in the buffer
  struct stat found {};
  return stream_.good() && ::stat(path_.c_str(), &found) == 0 && S_ISREG(found.st_mode) &&
         static_cast<std::uint64_t>(found.st_dev) == device_ &&
         static_cast<std::uint64_t>(found.st_ino) == inode_ && found.st_size == 0;
}

bool LogFile::Reopen() {
  if (!IsOpen()) return false;
  if (StillOwnAndEmpty()) return true;
  stream_.close();
  if (OpenResolved(std::ios::out | std::ios::trunc)) stream_.close();
  if (!OpenResolved(readMode_ == 0 ? std::ios::out | std::ios::app : std::ios::in)) {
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
  readMode_ = 1;
  device_ = inode_ = 0;
  stream_.close();
  stream_.clear();
  return true;
}

bool LogFile::WriteLine(const std::string& text) {
  if (!stream_.is_open() || stream_.fail()) return false;
  stream_ << text << '\n';
  stream_.flush();
  return !stream_.fail();
}

void LogFile::WriteTimeStamp() {
  if (!stream_.is_open() || stream_.fail()) return;
  stream_ << platform::AscTimeNow() << '\n';
  stream_.flush();
}

}  // namespace devices
