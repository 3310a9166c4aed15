#include "LogFile.h"

#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"

namespace devices {

const std::string& WorkFolder() {
  static const std::string folder = platform::CurrentFolder();
  return folder;
}

bool LogFile::Open(const std::string& name, std::uint8_t readMode) {
  if (!fileName_.empty()) Close();
  std::string joined;
  std::string why;
  if (!platform::ConfinedJoin(WorkFolder(), name, &joined, &why)) {
    // An empty name is how a test says it keeps no such log: no box for that.
    if (!name.empty()) {
      platform::MessageBox(
          platform::Format("Файл журнала не открыт: имя \"%s\" указывает за пределы рабочей "
                           "папки.",
                           name.c_str()),
          "veskdevices.dll", platform::MB_OK | platform::MB_ICONERROR);
    }
    return false;
  }
  if (readMode == 0) platform::EnsureFolder(platform::FolderOf(joined));
  path_ = joined;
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
  return stream_.is_open();
}

bool LogFile::Reopen() {
  if (!IsOpen()) return false;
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
