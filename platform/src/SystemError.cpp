#include "kplatform/SystemError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kplatform/Path.h"
#include "kplatform/Text.h"

namespace platform {

std::string SystemErrorText(int error) {
  switch (error) {
    case ENOENT: return "нет такого файла или папки";
    case ENOTDIR: return "часть пути не является папкой";
    case EISDIR: return "это папка, а не файл";
    case EACCES: return "нет прав доступа";
    case EPERM: return "операция не разрешена";
    case EROFS: return "файловая система только для чтения";
    case ENOSPC: return "нет места на диске";
    case EDQUOT: return "превышена дисковая квота";
    case EFBIG: return "файл слишком велик";
    case EEXIST: return "файл уже существует";
    case ENAMETOOLONG: return "слишком длинное имя файла";
    case ELOOP: return "слишком много символических ссылок в пути";
    case EIO: return "ошибка ввода-вывода";
    case EMFILE:
    case ENFILE: return "открыто слишком много файлов";
    case EBUSY: return "файл или устройство занято";
    case ETXTBSY: return "файл занят";
    case ENOMEM: return "недостаточно памяти";
    default: return Format("системная ошибка %d", error);
  }
}

namespace {

// The cause when it is the folder's, naming it; "" when it is the file's.
std::string FolderCause(const std::string& folder, int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "нет прав на запись в папку " + folder;
    case EROFS: return "папка " + folder + " на файловой системе только для чтения";
    case ENOENT: return "папка " + folder + " не существует";
    case ENOTDIR: return "путь " + folder + " не является папкой";
    default: return "";
  }
}

bool Stat(const std::string& path, struct stat* info) {
  return ::lstat(SystemPath(path).c_str(), info) == 0;
}

// The folder that a failure to write below folder concerns, as the disk shows it: for ENOTDIR
// the first part of the path that stands but is no folder; for a missing folder the first one
// missing; otherwise the nearest folder that exists, where the file or a folder was to be made.
std::string FolderOnDisk(const std::string& folder, int error) {
  struct stat info {};
  if (error == ENOTDIR || error == ENOENT) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
      std::string part = folder.substr(0, end);
      const bool there = Stat(part, &info);
      if (error == ENOTDIR ? there && !S_ISDIR(info.st_mode) : !there) return part;
      if (end == std::string::npos) return folder;
    }
  }
  std::string nearest = folder;
  while (nearest.size() > 1 && !(Stat(nearest, &info) && S_ISDIR(info.st_mode))) {
    nearest = FolderOf(nearest);
    if (nearest.empty()) nearest = "/";
  }
  return nearest;
}

}  // namespace

std::string WriteFailureText(const std::string& path, int error) {
  const std::string native = NativePath(path);
  std::string folder = FolderOf(native);
  if (folder.empty()) folder = !native.empty() && native[0] == '/' ? "/" : CurrentFolder();
  if (std::string cause = FolderCause(folder, error); !cause.empty()) return cause;
  switch (error) {
    case EISDIR: return native + " - это папка, а не файл";
    case ENOSPC: return "нет места на диске для файла " + native;
    case EDQUOT: return "превышена дисковая квота, файл " + native + " не записан";
    default: return "файл " + native + " не записан: " + SystemErrorText(error);
  }
}

std::string UnwrittenFileCause(const std::string& path, int error) {
  const std::string native = FullNativePath(path);
  std::string folder = FolderOf(native);
  if (folder.empty()) folder = "/";
  if (std::string cause = FolderCause(FolderOnDisk(folder, error), error); !cause.empty())
    return cause;
  return error == EISDIR ? "это папка, а не файл" : SystemErrorText(error);
}

std::string FileReadProblem(const std::string& path) {
  const std::string native = SystemPath(path);
  if (native.empty()) return "имя файла не указано";
  struct stat info {};
  if (::stat(native.c_str(), &info) != 0) return SystemErrorText(errno);
  if (S_ISDIR(info.st_mode)) return "указана папка, а не файл";
  // A device, a pipe or a socket would be read without end, or block the reader.
  if (!S_ISREG(info.st_mode)) return "это не обычный файл (устройство, канал или сокет)";
  const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemErrorText(errno);
  ::close(fd);
  return "";
}

}  // namespace platform
