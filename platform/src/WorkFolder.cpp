#include "kplatform/WorkFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "kplatform/Path.h"

namespace platform {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// A "/" path with "." and empty parts dropped and ".." taken back; false when one climbs
// above the start.
bool Normalize(std::string_view path, std::vector<std::string>* parts) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && path[end] != '/' && path[end] != '\\') ++end;
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      if (parts->empty()) return false;
      parts->pop_back();
    } else if (!part.empty() && part != ".") {
      parts->emplace_back(part);
    }
    start = end + 1;
  }
  return true;
}

std::string Joined(const std::vector<std::string>& parts, bool absolute) {
  std::string out;
  for (const std::string& part : parts) {
    if (absolute || !out.empty()) out += '/';
    out += part;
  }
  return absolute && out.empty() ? "/" : out;
}

struct Folder {
  std::mutex mutex;
  bool opened = false;
  std::string path;
  int fd = -1;
  // Folders below it walked before: a log opened again in one of them (every test opens its
  // logs anew) walks no component again while the name still leads to the same folder.
  struct Walked {
    std::string relative;
    int fd;
    dev_t device;
    ino_t inode;
  };
  std::vector<Walked> walked;
};

// At most this many walked folders are kept (a plan uses a handful).
constexpr std::size_t kMaxWalked = 64;

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

void OpenCurrent(Folder& folder) {
  if (folder.fd >= 0) ::close(folder.fd);
  for (const Folder::Walked& w : folder.walked) ::close(w.fd);
  folder.walked.clear();
  folder.path = CurrentFolder();
  folder.fd = ::open(SystemPath(folder.path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  folder.opened = true;
}

struct OwnFiles {
  std::mutex mutex;
  struct Entry {
    std::string key;   // lower case: the Windows program saw no case in names
    std::string path;  // full and lexically normal, as written
  };
  std::vector<Entry> files;
};

OwnFiles& Own() {
  static OwnFiles own;
  return own;
}

BelowOutcome Set(BelowOutcome* outcome, BelowOutcome value) {
  if (outcome) *outcome = value;
  return value;
}

// Why an open with O_NOFOLLOW of name in folder failed: a link stands there, or the system's
// error (errno kept).
BelowOutcome Classify(int folder, const std::string& name) {
  const int error = errno;
  struct stat st {};
  const bool link = ::fstatat(folder, SystemPath(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode);
  errno = error;
  return link ? BelowOutcome::ThroughLink : BelowOutcome::Failed;
}

}  // namespace

void OpenWorkFolder() {
  Folder& folder = TheFolder();
  std::lock_guard lock(folder.mutex);
  OpenCurrent(folder);
}

std::string WorkFolderPath() {
  Folder& folder = TheFolder();
  std::lock_guard lock(folder.mutex);
  if (!folder.opened) OpenCurrent(folder);
  return folder.path;
}

bool WorkFolderRelative(std::string_view name, std::string* relative, std::string* why) {
  auto refuse = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (name.empty()) return refuse("пустое имя");
  if (name.size() >= 2 && name[1] == ':') return refuse("имя с диском");
  std::string_view below = name;
  if (below.front() == '/' || below.front() == '\\') {
    // A full path names a file below the working folder only by beginning with its path.
    std::vector<std::string> full, folder;
    if (!Normalize(name, &full) || !Normalize(WorkFolderPath(), &folder) ||
        full.size() <= folder.size() || !std::equal(folder.begin(), folder.end(), full.begin()))
      return refuse("указывает за пределы рабочей папки");
    full.erase(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(folder.size()));
    *relative = Joined(full, false);
    return true;
  }
  std::vector<std::string> parts;
  if (!Normalize(below, &parts) || parts.empty())
    return refuse("указывает за пределы рабочей папки");
  *relative = Joined(parts, false);
  return true;
}

namespace {

// Walks the folders of path below top, one component at a time, no link followed (missing
// ones created when create): a descriptor of the caller's own, or -1.
int Walk(int top, const std::string& path, bool create, BelowOutcome* outcome) {
  int folder = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
  std::size_t start = 0;
  while (folder >= 0 && start < path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    const std::string system = SystemPath(part);
    start = slash + 1;
    int next = ::openat(folder, system.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && create &&
        (::mkdirat(folder, system.c_str(), 0777) == 0 || errno == EEXIST)) {
      next = ::openat(folder, system.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      Set(outcome, Classify(folder, part));
      const int error = errno;
      ::close(folder);
      errno = error;
      return -1;
    }
    ::close(folder);
    folder = next;
  }
  Set(outcome, folder < 0 ? BelowOutcome::Failed : BelowOutcome::Opened);
  return folder;
}

}  // namespace

int OpenFolderOf(const std::string& relative, bool create, BelowOutcome* outcome) {
  const auto slash = relative.rfind('/');
  const std::string path = slash == std::string::npos ? std::string() : relative.substr(0, slash);
  Folder& folder = TheFolder();
  std::lock_guard lock(folder.mutex);
  if (!folder.opened) OpenCurrent(folder);
  if (folder.fd < 0) {
    Set(outcome, BelowOutcome::Failed);
    return -1;
  }
  if (path.empty()) return Walk(folder.fd, path, create, outcome);
  auto known = std::find_if(folder.walked.begin(), folder.walked.end(),
                            [&](const Folder::Walked& w) { return w.relative == path; });
  if (known != folder.walked.end()) {
    // The same folder as walked (a link put in its way meanwhile leads elsewhere, or to it).
    struct stat st {};
    if (::fstatat(folder.fd, SystemPath(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == known->device && st.st_ino == known->inode) {
      Set(outcome, BelowOutcome::Opened);
      return ::fcntl(known->fd, F_DUPFD_CLOEXEC, 0);
    }
    ::close(known->fd);
    folder.walked.erase(known);
  }
  const int walked = Walk(folder.fd, path, create, outcome);
  struct stat st {};
  if (walked >= 0 && folder.walked.size() < kMaxWalked && ::fstat(walked, &st) == 0) {
    const int kept = ::fcntl(walked, F_DUPFD_CLOEXEC, 0);
    if (kept >= 0) folder.walked.push_back({path, kept, st.st_dev, st.st_ino});
  }
  return walked;
}

int OpenFileIn(int folder, const std::string& name, const std::string& fullPath, int flags,
               bool truncate, bool ownAllowed, BelowOutcome* outcome, struct stat* opened) {
  const int opening = flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  const int fd = ::openat(folder, SystemPath(name).c_str(), opening | O_NONBLOCK, 0666);
  if (fd < 0) {
    // A FIFO without a reader answers ENXIO to a write open that does not wait.
    // A folder answers EISDIR.
    if (errno == ENXIO || errno == EISDIR)
      Set(outcome, BelowOutcome::NotRegular);
    else
      Set(outcome, Classify(folder, name));
    return -1;
  }
  auto refuse = [&](BelowOutcome why) {
    ::close(fd);
    Set(outcome, why);
    return -1;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(BelowOutcome::Failed);
  if (!S_ISREG(st.st_mode)) return refuse(BelowOutcome::NotRegular);
  if ((st.st_mode & 0111) != 0) return refuse(BelowOutcome::ProgramFile);
  if (!ownAllowed && IsOwnFile(fullPath, st.st_dev, st.st_ino, st.st_nlink))
    return refuse(BelowOutcome::OwnFile);
  // The status flags as opened, without the one that kept the open from waiting.
  ::fcntl(fd, F_SETFL, opening);
  if (truncate && ::ftruncate(fd, 0) != 0) return refuse(BelowOutcome::Failed);
  Set(outcome, BelowOutcome::Opened);
  if (opened) *opened = st;
  return fd;
}

void MarkOwnFile(const std::string& path) {
  if (NativePath(path).empty()) return;
  const std::string full = FullNativePath(path);
  std::vector<std::string> parts;
  if (!Normalize(full, &parts)) return;
  std::vector<std::string> names{Joined(parts, true)};
  // Where it really is, too: a project kept as a link is its target's file as well.
  if (char* real = ::realpath(SystemPath(full).c_str(), nullptr)) {
    names.emplace_back(ProgramPath(real));
    std::free(real);
  }
  OwnFiles& own = Own();
  std::lock_guard lock(own.mutex);
  for (std::string& name : names) {
    std::string key = Lower(name);
    const bool known = std::any_of(own.files.begin(), own.files.end(),
                                   [&](const OwnFiles::Entry& e) { return e.key == key; });
    if (!known) own.files.push_back({std::move(key), std::move(name)});
  }
}

bool IsOwnFile(const std::string& fullPath, dev_t device, ino_t inode, nlink_t links) {
  const std::string name = Lower(fullPath);
  OwnFiles& own = Own();
  std::lock_guard lock(own.mutex);
  for (const OwnFiles::Entry& e : own.files) {
    if (e.key == name) return true;
    // Another name of the same file is another link to it: looked at only then.
    struct stat st {};
    if (links > 1 && ::stat(SystemPath(e.path).c_str(), &st) == 0 && st.st_dev == device &&
        st.st_ino == inode)
      return true;
  }
  return false;
}

}  // namespace platform
