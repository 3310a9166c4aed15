#include "kplatform/UnwrittenFiles.h"

#include <mutex>
#include <set>

#include "kplatform/MessageBox.h"

namespace platform {

namespace {

// A plan that keeps no logs fails to write each test's files: a run's lines are kept to leave
// every one out of the journal after its first time in that run, up to this many.
constexpr std::size_t kMaxLinesKept = 4096;

struct Unwritten {
  std::mutex mutex;
  bool boxShown = false;
  std::set<std::string> journalled;
  UnwrittenFileListener listener;
};

Unwritten& TheFiles() {
  static Unwritten files;
  return files;
}

}  // namespace

void BeginRunFiles() {
  Unwritten& files = TheFiles();
  std::lock_guard lock(files.mutex);
  files.boxShown = false;
  // Each run's event window names the files that run lost, also those an earlier run lost.
  files.journalled.clear();
}

void SetUnwrittenFileListener(UnwrittenFileListener listener) {
  Unwritten& files = TheFiles();
  std::lock_guard lock(files.mutex);
  files.listener = std::move(listener);
}

void TellUnwrittenFile(const std::string& line) {
  Unwritten& files = TheFiles();
  UnwrittenFileListener listener;
  bool show = false;
  {
    std::lock_guard lock(files.mutex);
    const bool known = files.journalled.count(line) != 0;
    if (!known && files.journalled.size() < kMaxLinesKept) files.journalled.insert(line);
    if (!known) listener = files.listener;
    show = !files.boxShown;
    files.boxShown = true;
  }
  // Outside the lock: the journal's listener and the box wait for the operator's window.
  if (listener) listener("(!) " + line);
  if (show) {
    MessageBox(line +
                   "\n\nФайлы этого запуска, которые не удалось записать, перечисляются в "
                   "окне событий.",
               "Внимание!", MB_OK | MB_ICONWARNING);
  }
}

}  // namespace platform
