#include "kengine/RunFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kplatform/WorkFolder.h"

namespace kengine {

std::string RunFolderLock::LockFileOf(const std::string& workFolder) {
  return platform::NativePath(platform::JoinBackslash({workFolder, kFileName}));
}

RunFolderLock::RunFolderLock(const std::string& workFolder) : lockFile_(LockFileOf(workFolder)) {
  // Never through a link planted under the lock's name.
  int fd = ::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
  // Another user's lock file may be read-only to us; a read-only descriptor locks as well.
  if (fd < 0 && errno == EACCES) fd = ::open(lockFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    problem_ = "файл блокировки прогона " + lockFile_ + " не создан: " +
               (error == ELOOP ? std::string("на его месте символическая ссылка")
                               : platform::UnwrittenFileCause(lockFile_, error));
    return;
  }
  platform::MarkOwnFile(lockFile_);
  int locked = 0;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      state_ = State::kBusy;
      problem_ = "В папке " + platform::NativePath(workFolder) +
                 " уже идёт прогон тестов (в другом окне программы или в kestrin-run).\n"
                 "Новый прогон не начат: дождитесь окончания идущего прогона.";
    } else {
      problem_ = "файл блокировки прогона " + lockFile_ +
                 " не блокируется: " + platform::SystemErrorText(error);
    }
    return;
  }
  fd_ = fd;
  state_ = State::kHeld;
}

RunFolderLock::~RunFolderLock() {
  // Closing the only descriptor lets the lock go.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kengine
