// The run journal: entries kept since start-up, mirrored to the operator's event window and
// appended to "Logger.txt".
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kengine/JournalCodes.h"

namespace kengine {

struct LogEntry {
  std::string where;  // empty for a plain line
  int code = kJournalNoCode;
  std::string text;
};

// Called with each entry's text outside the journal's lock; by reference, so no line is copied
// for it.
using LogListener = std::function<void(const std::string&)>;

class Logbook {
 public:
  Logbook();

  void Write(const std::string& text);
  // Always answers false, so a failing operation can return Error(...).
  bool Error(const std::string& where, int code, const std::string& text);
  void SetListener(LogListener listener);
  // True suppresses every entry (the operator's device-list refresh searches silently).
  void SetMode(bool suppress);
  // Writes the whole journal to path ("a" when append, else "w"). False when the file cannot
  // be opened or written, with the path and the reason in *error (Windows-1251).
  bool Save(const std::string& path, bool append, std::string* error = nullptr) const;

  std::vector<LogEntry> Entries() const;
  std::size_t Size() const;

 private:
  void Append(LogEntry entry, const std::string& listenerText);

  mutable std::mutex mutex_;  // the GUI reads while a worker writes
  std::vector<LogEntry> entries_;
  // The listener now (null for none), taken under the lock and called outside it. One it
  // replaced may still be running on a writer's thread, so every listener set is kept until
  // the journal goes (it is set a few times a session), and a line copies none.
  const LogListener* listener_ = nullptr;
  std::vector<std::unique_ptr<const LogListener>> listeners_;
  bool suppressed_ = false;
};

}  // namespace kengine
