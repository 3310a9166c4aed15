// One writer of a project file at a time: every program that reads a project file to write it
// back (the tools, the window's Save) holds this lock from the read to the write, so no two
// writers lose each other's changes.
#pragma once

#include <functional>
#include <string>

namespace kengine {

// One state of a file on the disk: which file stands under the name and how it was last
// written. Every save replaces the file (a new one renamed over it), so any write by anyone
// changes the stamp, even within the clock's resolution.
struct FileStamp {
  bool exists = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modifiedSeconds = 0;
  long long modifiedNanoseconds = 0;

  bool operator==(const FileStamp&) const = default;

  // The stamp of the file the path leads to (through links); not `exists` when there is none.
  static FileStamp Of(const std::string& path);
};

// An exclusive lock (flock) on the lock file "<project file>.lock" beside the file the project
// path leads to, held while the object lives. A project name too long to take ".lock" within
// the system's limit of a name has a shorter lock name instead (platform::NameBeside: the name
// cut short, "~", a hash of the whole name, ".lock"); LockFileOf is the one rule by which every
// program finds it. The lock file is created when missing and never removed: removing it
// while another program waits on it would let a third one lock a new file of the same name
// beside them. It is opened close-on-exec, so no program started meanwhile keeps the lock
// after this one lets it go. A project path that leads to something other than a regular file
// (a folder, a device, a pipe) is never written, so it gets no lock file.
class ProjectFileLock {
 public:
  // Blocks until the lock is held. When another holds it, `waiting` (if any) is called once
  // first, so a program can say what it waits for. A lock file that cannot be made or locked,
  // or a project path that leads to no regular file, leaves the lock not held, the reason
  // (naming the lock file and the system's cause, or the project file with its folder and
  // what stands there, in Windows-1251) in Problem().
  explicit ProjectFileLock(const std::string& projectPath,
                           const std::function<void()>& waiting = nullptr);
  ~ProjectFileLock();
  ProjectFileLock(const ProjectFileLock&) = delete;
  ProjectFileLock& operator=(const ProjectFileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  const std::string& Problem() const { return problem_; }
  // For a writer that reports its write: a lock file its folder does not let be made (no such
  // folder, no permission, a read-only file system, a full disk) keeps the project file from
  // being written for the same cause, told of the project file as a failed write tells it;
  // any other problem as Problem() says it.
  std::string WriteProblem(const std::string& projectPath) const;
  const std::string& LockFile() const { return lockFile_; }

  // Where the lock of the project path lies: beside the file a link leads to, so that the link
  // and its target share one lock.
  static std::string LockFileOf(const std::string& projectPath);

 private:
  int fd_ = -1;
  int error_ = 0;  // the system's cause when the lock file was not made
  std::string lockFile_;
  std::string problem_;
};

}  // namespace kengine
