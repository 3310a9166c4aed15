// The text files of a device slot: protocol log, error log and the scratch file.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace devices {

// The library's working folder: the current folder when the library was loaded. Every file
// name that a record brings is confined to it.
const std::string& WorkFolder();

class LogFile {
 public:
  LogFile() = default;
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // readMode 0 appends (creating the file and its folder), otherwise reads an existing file.
  // A name that leads out of the working folder (after its links are followed) is refused: the
  // log stays closed and the operator is told once, in a box. A full path inside the working
  // folder is taken, as is a relative name that stays inside it.
  bool Open(const std::string& name, std::uint8_t readMode);
  // Empties the open file and opens it again as it was. An appending log whose file is still
  // the one it opened and still empty (the scratch file, emptied before every criteria set)
  // is left as it stands: closing and opening it again would give the same.
  bool Reopen();
  bool Close();
  bool IsOpen() const { return !fileName_.empty() && stream_.is_open(); }
  // The text and a line end, flushed; nothing and false on a closed or failed log.
  bool WriteLine(const std::string& text);
  // The local date and time as asctime writes it, then an empty line.
  void WriteTimeStamp();

  const std::string& FileName() const { return fileName_; }
  const std::string& Path() const { return path_; }  // where the name was resolved to
  std::uint8_t ReadMode() const { return readMode_; }

 private:
  bool OpenResolved(std::ios::openmode mode);
  // The file at the path is the one the stream opened, and it holds nothing.
  bool StillOwnAndEmpty();

  std::fstream stream_;
  std::string fileName_;
  std::string path_;
  std::uint8_t readMode_ = 1;
  // Which file the stream opened: the device and inode found at the path just after it.
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
};

}  // namespace devices
