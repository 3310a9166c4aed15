// A small file system of a test's own: a tmpfs mounted over a folder in a mount namespace that
// this test process alone sees, so a test can meet a read-only file system or a full disk for
// real, which permission bits cannot give a test running as root.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <string>

namespace platform::scratch {

// Mounts a tmpfs at folder (which exists): read-only, or writable with room for size bytes.
// False when the system does not let this process have a mount namespace of its own.
inline bool MountScratch(const std::string& folder, bool readOnly, unsigned long size = 65536) {
  static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  if (!own) return false;
  const std::string options = "size=" + std::to_string(size);
  return ::mount("tmpfs", folder.c_str(), "tmpfs",
                 readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL, options.c_str()) == 0;
}

inline void UnmountScratch(const std::string& folder) { ::umount2(folder.c_str(), MNT_DETACH); }

}  // namespace platform::scratch
