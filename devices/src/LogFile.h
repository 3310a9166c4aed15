// The text files of a device slot: protocol log, error log and the scratch file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kplatform/WorkFolder.h"

namespace devices {

// The library's working folder: the current folder when the library was loaded. Every file
// name that a record brings is confined to it.
std::string WorkFolder();

// How large a log's file may grow: a test that loops over a frame and its report would fill
// the disk in minutes. A log past it ends with a line that says it was cut, and the test goes
// on.
inline constexpr std::uint64_t kLogSizeLimit = 100ULL * 1024 * 1024;

class LogFile {
 public:
  LogFile() = default;
  ~LogFile() { Close(); }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // readMode 0 appends (creating the file and its folder), otherwise reads an existing file.
  // A relative name that stays inside the working folder is taken, as is a full path inside
  // it. Refused, the log closed and the operator told once in a box: a name that leads out of
  // it or through a link, a file that is no plain data file, a file the program reads (a
  // project, settings, plan, library or program) and the program's own files (the journal,
  // the project, the scratch file ...) unless programsOwn (the scratch file's own log).
  // An appending log the system cannot make (no permission, a plain file where a folder should
  // be), emptied or written (a full disk) is told as a file of the run that was not written
  // (kplatform/UnwrittenFiles.h); the scratch file is not, as it keeps nothing.
  bool Open(const std::string& name, std::uint8_t readMode, bool programsOwn = false);
  // Empties the open file and opens it again as it was. An appending log whose file is still
  // the one it opened and still empty (the scratch file, emptied before every criteria set)
  // is left as it stands: closing and opening it again would give the same.
  bool Reopen();
  // Open for appending, then Reopen, in one: the file at the name emptied and open for
  // appending, refused as Open refuses it. (A test's logs are opened so.)
  bool OpenEmptied(const std::string& name);
  bool Close();
  bool IsOpen() const { return !fileName_.empty() && fd_ >= 0; }
  // The text and a line end, flushed; nothing and false on a closed or failed log. A line that
  // would take the file past its bound is not written: the cut line ends the file instead, and
  // the log writes nothing more until it is emptied or opened again.
  bool WriteLine(const std::string& text);
  // A test log's head in one write: the local date and time as asctime writes it, an empty
  // line, then the title between two lines of dashes.
  void WriteHeading(const std::string& title);

  const std::string& FileName() const { return fileName_; }
  const std::string& Path() const { return path_; }  // where the name was resolved to
  std::uint8_t ReadMode() const { return readMode_; }
  // The bound of the files this log opens, in bytes (kLogSizeLimit unless set), and the line
  // that ends a file cut at it.
  void SetSizeLimit(std::uint64_t bytes) { limit_ = bytes; }
  static std::string CutLine(std::uint64_t limit);

 private:
  bool OpenAs(const std::string& name, std::uint8_t readMode, bool programsOwn, bool emptied);
  // Opens base_ in folder_ for the mode (emptied after the checks when truncate).
  bool OpenInFolder(bool forReading, bool truncate);
  // Empties base_ in folder_, then opens it for the mode.
  bool EmptyThenOpen(bool forReading);
  // The file at the path is a plain file that holds something.
  bool HoldsSomething() const;
  // The file at the path is the one the log opened, and it holds nothing.
  bool StillOwnAndEmpty() const;
  bool WriteText(std::string_view text, std::string_view end);
  // Writes the parts whole, whatever the bound; a failure is told once.
  bool WriteAll(std::string_view text, std::string_view end);

  int fd_ = -1;
  int folder_ = -1;   // the log's folder, opened once: emptying the log looks up no path again
  std::string base_;  // the file's name in it
  bool failed_ = false;
  bool programsOwn_ = false;
  platform::BelowOutcome last_ = platform::BelowOutcome::Failed;  // of the last open
  std::string fileName_;
  std::string path_;
  std::uint8_t readMode_ = 1;
  // Which file the log opened.
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::string line_;  // a heading, kept for the next so that none allocates
  std::uint64_t limit_ = kLogSizeLimit;
  std::uint64_t size_ = 0;  // of the file, as it was opened and as this log wrote it since
  bool cut_ = false;        // the cut line is written
};

}  // namespace devices
