// One run of tests per working folder at a time. Every run (the window's Start, kestrin-run)
// holds this lock from its start until its journal is written, so that no two runs write the
// same test logs and the journal at once; editing the project meanwhile stays free (the project
// file has a lock of its own).
#pragma once

#include <string>

namespace kengine {

// An exclusive lock (flock) on the file kFileName in the working folder, held while the object
// lives. The lock goes with the process that holds it, so a run that crashed or was killed
// blocks no later one; the file itself is never removed (removing it while another waits on it
// would let a third lock a new file of the same name). It is opened close-on-exec, so no
// program a test starts keeps it, and marked as the program's own, so no log opens it.
class RunFolderLock {
 public:
  enum class State {
    kHeld,      // this run holds the folder
    kBusy,      // another run holds it: this one must not start
    kUnlocked,  // the lock file cannot be made or locked: the run goes on without it
  };

  // Tries once and never waits. The folder as the engine names it (its working folder).
  explicit RunFolderLock(const std::string& workFolder);
  ~RunFolderLock();
  RunFolderLock(const RunFolderLock&) = delete;
  RunFolderLock& operator=(const RunFolderLock&) = delete;

  State Taken() const { return state_; }
  bool Held() const { return state_ == State::kHeld; }
  // What the operator is told (Windows-1251): for kBusy that a run goes on in the folder, for
  // kUnlocked why the lock file could not be had; empty when held.
  const std::string& Problem() const { return problem_; }
  // The journal's line for a run that goes on without the lock (kUnlocked).
  std::string UnheldNotice() const { return "(!) Прогон идёт без блокировки папки: " + problem_; }
  const std::string& LockFile() const { return lockFile_; }

  // Beside the working folder's files; a name no log, project or settings file takes.
  static constexpr const char* kFileName = ".kestrin-run.lock";
  static std::string LockFileOf(const std::string& workFolder);

 private:
  int fd_ = -1;
  State state_ = State::kUnlocked;
  std::string lockFile_;
  std::string problem_;
};

}  // namespace kengine
