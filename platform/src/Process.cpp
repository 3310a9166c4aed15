#include "kplatform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "kplatform/Time.h"

extern char** environ;

namespace platform {

namespace {

constexpr std::uint32_t kPollMs = 5;
// How long a stopped command may take to end after the polite signal.
constexpr int kGraceMs = 200;

// Collects the child; false while it still runs.
bool Reap(pid_t pid, int* status, int flags) {
  for (;;) {
    const pid_t r = ::waitpid(pid, status, flags);
    if (r == pid) return true;
    if (r == 0) return false;
    if (errno != EINTR) return true;  // nothing left to wait for
  }
}

// Waits up to the time for the child to end: on a process descriptor, so its end is seen at
// once; without one (an old kernel), by sleeping the time out.
class ChildWait {
 public:
  explicit ChildWait(pid_t pid) : fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {}
  ~ChildWait() {
    if (fd_ >= 0) ::close(fd_);
  }
  ChildWait(const ChildWait&) = delete;
  ChildWait& operator=(const ChildWait&) = delete;

  void For(std::uint32_t milliseconds) const {
    if (fd_ < 0) {
      Sleep(milliseconds);
      return;
    }
    pollfd child{fd_, POLLIN, 0};
    (void)::poll(&child, 1, static_cast<int>(milliseconds));
  }

 private:
  const int fd_;
};

int Decode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

CommandOutcome RunCommandLine(const std::string& line, const std::function<bool()>& stop) {
  CommandOutcome outcome;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // A group of its own, so a stop reaches what the interpreter started as well.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  char shell[] = "/bin/sh";
  char option[] = "-c";
  std::string text = line;
  char* argv[] = {shell, option, text.data(), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return outcome;
  outcome.started = true;

  int status = 0;
  const ChildWait child(pid);
  for (;;) {
    if (Reap(pid, &status, WNOHANG)) {
      outcome.status = Decode(status);
      return outcome;
    }
    if (stop && stop()) break;
    child.For(kPollMs);  // the stop is looked at again after the interval
  }
  outcome.stopped = true;
  ::kill(-pid, SIGTERM);
  for (int waited = 0; waited < kGraceMs; waited += static_cast<int>(kPollMs)) {
    if (Reap(pid, &status, WNOHANG)) {
      ::kill(-pid, SIGKILL);  // what the interpreter left behind in its group
      return outcome;
    }
    child.For(kPollMs);
  }
  ::kill(-pid, SIGKILL);
  Reap(pid, &status, 0);
  return outcome;
}

}  // namespace platform
