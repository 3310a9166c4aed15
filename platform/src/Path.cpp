#include "kplatform/Path.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "kplatform/SystemError.h"
#include "kplatform/Text.h"

namespace platform {

namespace {
std::string Join(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string out;
  bool first = true;
  for (auto part : parts) {
    if (!first) out += separator;
    out += part;
    first = false;
  }
  return out;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }
}  // namespace

std::string JoinBackslash(std::initializer_list<std::string_view> parts) {
  return Join(parts, "\\");
}

std::string JoinDoubleSlash(std::initializer_list<std::string_view> parts) {
  return Join(parts, "//");
}

std::string NativePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    const char n = c == '\\' ? '/' : c;
    if (n == '/' && !out.empty() && out.back() == '/') continue;
    out += n;
  }
  return out;
}

std::string SystemPath(std::string_view path) { return Cp1251ToSystem(NativePath(path)); }

std::string ProgramPath(std::string_view systemPath) { return SystemToCp1251(systemPath); }

bool ConfinedJoin(std::string_view folder, std::string_view name, std::string* joined,
                  std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = std::string(reason) + ": \"" + std::string(name) + "\"";
    return false;
  };
  if (name.empty()) return refuse("empty file name");
  if (IsSeparator(name.front())) return refuse("absolute file name refused");
  if (name.size() >= 2 && name[1] == ':') return refuse("file name with a drive refused");
  int depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view segment = name.substr(start, end - start);
    if (segment == "..") {
      if (--depth < 0) return refuse("file name leaving its folder refused");
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = end + 1;
  }
  if (joined) {
    std::string out(folder);
    if (!out.empty() && !IsSeparator(out.back())) out += '/';
    out += name;
    *joined = NativePath(out);
  }
  return true;
}

bool ResolveInside(std::string_view folder, const std::string& path, std::string* resolved,
                   std::string* why) {
  namespace fs = std::filesystem;
  auto refuse = [&](const char* reason) {
    if (why) *why = std::string(reason) + ": \"" + path + "\"";
    return false;
  };
  std::error_code error;
  const std::string native = SystemPath(folder);
  const fs::path base = fs::weakly_canonical(native.empty() ? "." : native, error);
  if (error) return refuse("folder cannot be resolved");
  const fs::path target = fs::weakly_canonical(SystemPath(path), error);
  if (error) return refuse("file name cannot be resolved");
  // weakly_canonical takes a link whose target is missing as a plain missing name.
  if (fs::is_symlink(fs::symlink_status(target, error))) {
    return refuse("link that leads nowhere refused");
  }
  auto b = base.begin();
  auto t = target.begin();
  for (; b != base.end(); ++b, ++t) {
    if (b->empty()) continue;  // the trailing "" of a folder written with a final "/"
    if (t == target.end() || *b != *t) {
      return refuse("file name leading out of its folder refused");
    }
  }
  if (resolved) *resolved = ProgramPath(target.string());
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(SystemPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EnsureFolder(const std::string& path) {
  const std::string native = SystemPath(path);
  if (native.empty()) return true;
  // Most calls find the folder there already (a log opened for every test): one look then.
  struct stat st {};
  if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = native.find('/', pos + 1);
    partial = native.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOf(std::string_view path) {
  const auto pos = path.find_last_of("/\\");
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos));
}

namespace {

// The folder that holds a native path, as open() takes it.
std::string FolderPathOf(const std::string& native) {
  const auto slash = native.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
}

// The longest name the file system of the folder takes, in bytes.
std::size_t NameLimitIn(const std::string& folder) {
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : std::size_t{255};
}

// 64-bit FNV-1a: the same name gives the same digits in every program.
std::string HashDigits(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

// NameBeside on the system's form of the path.
std::string SystemNameBeside(const std::string& native, std::string_view suffix) {
  const std::size_t slash = native.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(native).substr(start);
  const std::size_t limit = NameLimitIn(FolderPathOf(native));
  if (name.size() + suffix.size() <= limit) return native + std::string(suffix);
  const std::string hash = "~" + HashDigits(name);
  std::size_t keep = limit > suffix.size() + hash.size() ? limit - suffix.size() - hash.size() : 0;
  keep = std::min(keep, name.size());
  // Cut where a character ends: the rest of a UTF-8 sequence is no name the system shows.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return native.substr(0, start) + std::string(name.substr(0, keep)) + hash + std::string(suffix);
}

// Creates a temporary file of its own beside native: O_EXCL so that a stale file or a link
// planted under the name is never reused or written through; mode 0666 so the umask applies
// as for any new file. -1 with errno set when no name could be had.
int CreateTemporaryBeside(const std::string& native, std::string* temporary) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temporary = SystemNameBeside(
        native, ".tmp~" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1, std::memory_order_relaxed)));
    const int fd =
        ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The rename is durable only once the folder's entry is on disk too; failure here loses
// nothing that the rename has not already made visible, so it is not reported.
void SyncFolderOf(const std::string& native) {
  const int fd = ::open(FolderPathOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A temporary of ours that its process left behind when it was killed: "<name>.tmp~PID-N"
// whose process is gone. Our own process's are in use (another thread's save).
bool StaleTemporary(const char* entry) {
  const char* mark = std::strstr(entry, ".tmp~");
  if (!mark || mark == entry) return false;
  for (const char* next = std::strstr(mark + 1, ".tmp~"); next;
       next = std::strstr(next + 1, ".tmp~"))
    mark = next;
  const char* at = mark + 5;
  long long pid = 0;
  const char* digits = at;
  while (*at >= '0' && *at <= '9' && at - digits < 10) pid = pid * 10 + (*at++ - '0');
  if (at == digits || *at != '-') return false;
  const char* counter = ++at;
  while (*at >= '0' && *at <= '9') ++at;
  if (at == counter || *at != '\0') return false;
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Interrupted saves left their temporaries: removed before the next save into the folder.
void RemoveStaleTemporaries(const std::string& native) {
  const int folder = ::open(FolderPathOf(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  DIR* listing = ::fdopendir(folder);
  if (!listing) {
    ::close(folder);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (!StaleTemporary(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view data, std::string* why) {
  // The file as messages name it, and as the system does.
  std::string shown = NativePath(path);
  std::string native = SystemPath(path);
  // errno is left at the cause, for a caller that tells causes apart by number.
  auto fail = [&](int error, const std::string& reason) {
    if (why) *why = reason;
    errno = error;
    return false;
  };
  // Named as written: a save through a link writes the file it leads to.
  auto failWith = [&](int error) { return fail(error, WriteFailureText(shown, error)); };
  struct stat old {};
  if (::lstat(native.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) {
    // A project kept as a link is saved into the file the link leads to: the link stays, and
    // the file keeps its place and permissions.
    char* real = ::realpath(native.c_str(), nullptr);
    if (!real) {
      const int error = errno;
      return fail(error, "ссылка " + shown + " никуда не ведёт: " + SystemErrorText(error));
    }
    const std::string target = real;
    std::free(real);
    if (::stat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
      return fail(EINVAL,
                  "ссылка " + shown + " ведёт на " + ProgramPath(target) + ", это не обычный файл");
    native = target;
    shown = ProgramPath(target);
  }
  const bool replacing = ::stat(native.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) return failWith(EISDIR);
    if (!S_ISREG(old.st_mode)) return fail(EINVAL, "файл " + shown + " не обычный файл");
    // A user marks a file read-only to keep it as it is; the rename would replace it anyway,
    // since only the folder's permissions govern a rename. Root passes access(), hence the bits.
    if ((old.st_mode & 0222) == 0 || ::access(native.c_str(), W_OK) != 0)
      return fail(EACCES, "файл " + shown + " только для чтения");
  }
  RemoveStaleTemporaries(native);
  std::string temporary;
  const int fd = CreateTemporaryBeside(native, &temporary);
  if (fd < 0) return failWith(errno);
  // The replacement keeps the permissions the user gave the file it replaces.
  const bool moded = !replacing || ::fchmod(fd, old.st_mode & 07777) == 0;
  const bool written = moded && WriteAll(fd, data);
  const bool synced = written && ::fsync(fd) == 0;
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!moded || !written || !synced || !closed) {
    const int cause = synced ? errno : error;
    ::unlink(temporary.c_str());
    return failWith(cause);
  }
  if (::rename(temporary.c_str(), native.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(temporary.c_str());
    return failWith(renameError);
  }
  SyncFolderOf(native);
  return true;
}

std::string NameBeside(const std::string& path, std::string_view suffix) {
  return ProgramPath(SystemNameBeside(SystemPath(path), suffix));
}

std::string KindOfFile(unsigned mode) {
  if (S_ISDIR(mode)) return "папка";
  if (S_ISFIFO(mode)) return "канал";
  if (S_ISCHR(mode)) return "символьное устройство";
  if (S_ISBLK(mode)) return "блочное устройство";
  if (S_ISSOCK(mode)) return "сокет";
  if (S_ISLNK(mode)) return "ссылка";
  return "особый файл";
}

bool ReadFile(const std::string& path, std::string* data, std::string* why, std::size_t limit) {
  const std::string native = NativePath(path);
  auto fail = [&](const std::string& reason) {
    if (why) *why = "Файл " + native + " " + reason;
    return false;
  };
  // Without blocking: a FIFO under the name would wait for a writer that never comes.
  const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    return fail(error == ENOENT || error == ENOTDIR ? std::string("не найден")
                : error == EACCES ? std::string("не читается: нет прав на чтение")
                                  : std::string("не читается: ") + std::strerror(error));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::string("не читается: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail("не обычный файл (" + KindOfFile(st.st_mode) + ")");
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    return fail(Format("слишком велик: %lld байт, допустимо не более %zu",
                       static_cast<long long>(st.st_size), limit));
  }
  ::fcntl(fd, F_SETFL, O_RDONLY);  // reads wait again
  // Into a string of the file's size and one byte more at once (test files are read before
  // every test), so the end shows in the next read; a file that grows meanwhile is read on, up
  // to the limit and no further.
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == text.size()) {
      if (text.size() > limit) return fail(Format("слишком велик: более %zu байт", limit));
      text.resize(std::min(2 * text.size(), limit + 1));
    }
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("не читается: ") + std::strerror(errno));
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  text.resize(have);
  *data = std::move(text);
  return true;
}

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  if (!::getcwd(buffer.data(), buffer.size())) return ".";
  return ProgramPath(buffer.data());
}

std::string FullNativePath(std::string_view path) {
  std::string native = NativePath(path);
  if (native.empty() || native[0] != '/') native = CurrentFolder() + "/" + native;
  return native;
}

}  // namespace platform
