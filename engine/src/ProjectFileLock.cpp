#include "kengine/ProjectFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kplatform/Path.h"
#include "kplatform/SystemError.h"

namespace kengine {

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(platform::SystemPath(path).c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = static_cast<unsigned long long>(st.st_dev);
  stamp.inode = static_cast<unsigned long long>(st.st_ino);
  stamp.size = static_cast<long long>(st.st_size);
  stamp.modifiedSeconds = static_cast<long long>(st.st_mtim.tv_sec);
  stamp.modifiedNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
  return stamp;
}

namespace {

// The system's form of a path in, the system's form out.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string resolved = real;
  std::free(real);
  return resolved;
}

}  // namespace

std::string ProjectFileLock::LockFileOf(const std::string& projectPath) {
  const std::string native = platform::SystemPath(projectPath);
  std::string resolved = RealPath(native);
  if (resolved.empty()) {
    // A file not made yet: beside its name in its folder as the folder really is.
    const std::size_t slash = native.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    const std::string realFolder = RealPath(folder.empty() ? "/" : folder);
    resolved = realFolder.empty() ? native
                                  : realFolder + (realFolder.back() == '/' ? "" : "/") +
                                        native.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  // A name that leaves no room for ".lock" gets a shorter one, the same in every program.
  return platform::NameBeside(platform::ProgramPath(resolved), ".lock");
}

ProjectFileLock::ProjectFileLock(const std::string& projectPath,
                                 const std::function<void()>& waiting)
    : lockFile_(LockFileOf(projectPath)) {
  // A project in the place of a folder, a device or a pipe is never written: no lock file is
  // left beside it (in /dev, say) for nothing.
  const std::string target = platform::SystemPath(projectPath);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    const std::string real = RealPath(target);
    problem_ = "файл проекта " +
               (real.empty() ? platform::NativePath(projectPath) : platform::ProgramPath(real)) +
               " - не обычный файл (" + platform::KindOfFile(st.st_mode) + ")";
    return;
  }
  const std::string lockFile = platform::SystemPath(lockFile_);
  // Never through a link planted under the lock's name.
  int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
  // Another user's lock file may be read-only to us; a read-only descriptor locks as well.
  if (fd < 0 && errno == EACCES) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    error_ = error;
    problem_ = "файл блокировки проекта " + lockFile_ + " не создан: " +
               (error == ELOOP ? std::string("на его месте символическая ссылка")
                               : platform::UnwrittenFileCause(lockFile_, error));
    return;
  }
  int locked = ::flock(fd, LOCK_EX | LOCK_NB);
  if (locked != 0 && errno == EWOULDBLOCK) {
    if (waiting) waiting();
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
  }
  if (locked != 0) {
    const int error = errno;
    ::close(fd);
    problem_ = "файл блокировки проекта " + lockFile_ +
               " не блокируется: " + platform::SystemErrorText(error);
    return;
  }
  fd_ = fd;
}

std::string ProjectFileLock::WriteProblem(const std::string& projectPath) const {
  switch (error_) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT: return platform::WriteFailureText(projectPath, error_);
    default: return problem_;
  }
}

ProjectFileLock::~ProjectFileLock() {
  // Closing the only descriptor lets the lock go.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kengine
