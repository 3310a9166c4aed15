#include "kengine/Logbook.h"

#include <cstdio>

#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"

namespace kengine {

Logbook::Logbook() {
  entries_.push_back({"", 0, std::string(75, '-') + "\n"});
  entries_.push_back({"", 0, "Начало ведения журнала : " + platform::AscTimeNow()});
}

void Logbook::Append(LogEntry entry, const std::string& listenerText) {
  LogListener listener;
  {
    std::lock_guard lock(mutex_);
    if (suppressed_) return;
    entries_.push_back(std::move(entry));
    listener = listener_;
  }
  // Outside the lock: the listener may block on the GUI thread, which may itself write here.
  if (listener) listener(listenerText);
}

void Logbook::Write(const std::string& text) { Append({"", 0, text}, text); }

bool Logbook::Error(const std::string& where, int code, const std::string& text) {
  Append({where, code, text},
         platform::Format("Ошибка в модуле: %s \n   Описание ошибки: %s", where.c_str(),
                          text.c_str()));
  return false;
}

void Logbook::SetListener(LogListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void Logbook::SetMode(bool suppress) {
  std::lock_guard lock(mutex_);
  suppressed_ = suppress;
}

void Logbook::Save(const std::string& path, bool append) const {
  const std::vector<LogEntry> entries = Entries();
  std::FILE* f = std::fopen(platform::NativePath(path).c_str(), append ? "a" : "w");
  if (!f) return;
  for (const auto& e : entries) {
    if (e.where.empty() && e.code == 0) {
      std::fprintf(f, " - %s \n", e.text.c_str());
    } else {
      std::fprintf(f, "ERROR: %s  - #%d : %s \n", e.where.c_str(), e.code, e.text.c_str());
    }
  }
  std::fprintf(f, "Конец ведения журнала : %s", platform::AscTimeNow().c_str());
  std::fclose(f);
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
