/*
 * Keeps a journal of messages in memory, hands each accepted one to a listener and writes the
 * journal to a file on request. Write and Error both go through Append, which stores the entry and
 * then calls the current listener. One mutex guards the entries, the suppress flag and the current
 * listener pointer; the listener call and the file output run with it released.
 */
#include "kengine/Logbook.h"

#include <cerrno>
#include <cstdio>

#include "kengine/JournalCodes.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"

namespace kengine {

Logbook::Logbook() {
  // These two entries go in directly, past Append, so no listener sees them and Size() starts at
  // 2.
  entries_.push_back({"", kJournalNoCode, std::string(75, '-') + "\n"});
  entries_.push_back({"", kJournalNoCode, "Начало ведения журнала : " + platform::AscTimeNow()});
}

void Logbook::Append(LogEntry entry, const std::string& listenerText) {
  std::unique_lock lock(mutex_);
  // A suppressed message is neither stored nor shown, and is not replayed when the mode is
  // switched back.
  if (suppressed_) return;
  entries_.push_back(std::move(entry));
  // Copied under the lock but used after it: SetListener keeps replaced listeners in listeners_,
  // so a swap during the call does not destroy the one running.
  const LogListener* listener = listener_;
  // Outside the lock: the listener may block on the GUI thread, which may itself write here.
  lock.unlock();
  if (listener) (*listener)(listenerText);
}

void Logbook::Write(const std::string& text) { Append({"", kJournalNoCode, text}, text); }

bool Logbook::Error(const std::string& where, int code, const std::string& text) {
  Append({where, code, text}, platform::Format("Ошибка в модуле: %s \n   Описание ошибки: %s",
                                               where.c_str(), text.c_str()));
  // False even when the entry was suppressed, so a caller can report and fail in one statement.
  return false;
}

void Logbook::SetListener(LogListener listener) {
  // An empty function becomes null, which Append takes as no listener.
  auto kept = listener ? std::make_unique<const LogListener>(std::move(listener)) : nullptr;
  std::lock_guard lock(mutex_);
  listener_ = kept.get();
  if (kept) listeners_.push_back(std::move(kept));
}

void Logbook::SetMode(bool suppress) {
  std::lock_guard lock(mutex_);
  suppressed_ = suppress;
}

namespace {

// Why a file could not be written, in the operator's words where the cause is a usual one.
std::string WriteErrorText(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "нет прав на запись";
    case ENOENT:
    case ENOTDIR: return "папка не найдена";
    case ENOSPC: return "нет места на диске";
    case EROFS: return "диск только для чтения";
    case EISDIR: return "это папка, а не файл";
    default: return platform::SystemErrorText(error);
  }
}

}  // namespace

bool Logbook::Save(const std::string& path, bool append, std::string* error) const {
  // Works on a copy, so slow disk output does not block writers; entries added meanwhile are not
  // in this file.
  const std::vector<LogEntry> entries = Entries();
  const std::string native = platform::NativePath(path);
  auto fail = [&](int code) {
    if (error) *error = platform::Format("%s : %s", native.c_str(), WriteErrorText(code).c_str());
    return false;
  };
  // Close-on-exec: no program run later inherits the journal.
  std::FILE* f = std::fopen(platform::SystemPath(path).c_str(), append ? "ae" : "we");
  if (!f) return fail(errno);
  for (const auto& e : entries) {
    // Both conditions must hold: an empty place with code 7 still prints as an ERROR line with #7.
    if (e.where.empty() && e.code == kJournalNoCode) {
      std::fprintf(f, " - %s \n", e.text.c_str());
    } else {
      std::fprintf(f, "ERROR: %s  - #%d : %s \n", e.where.c_str(), e.code, e.text.c_str());
    }
  }
  std::fprintf(f, "Конец ведения журнала : %s", platform::AscTimeNow().c_str());
  // A full disk shows only when the buffered text reaches the file.
  const bool written = std::ferror(f) == 0;
  // Taken before fclose, which may set errno itself.
  const int writeError = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) return fail(written ? errno : writeError);
  return true;
}

std::vector<LogEntry> Logbook::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::size_t Logbook::Size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace kengine
