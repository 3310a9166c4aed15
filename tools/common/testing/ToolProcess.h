// The command-line tools under test, run as the engineer runs them: the built program in a
// process of its own, in a fresh copy of the demo working folder the build lays out. Every
// test that runs a tool runs it through here, bounded in time and output, with no stdin.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tools_testing {

struct ToolResult {
  int exit = -1;    // the exit status; -1 when the program did not end normally
  int signal = 0;   // the signal that ended it, 0 none
  std::string out;  // stdout
  std::string err;  // stderr
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A copy of the demo working folder, "<name>-<pid>" under the temporary folder, removed again
// at the end.
class DemoFolder {
 public:
  DemoFolder(const std::string& name, const std::filesystem::path& demo)
      : path_(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::copy(demo, path_, std::filesystem::copy_options::recursive);
  }
  ~DemoFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  DemoFolder(const DemoFolder&) = delete;
  DemoFolder& operator=(const DemoFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Far longer than any run of a tool here takes, yet a bound: a tool that waits on something
// that never comes fails its test by name, killed, instead of holding it until its time limit.
inline constexpr std::chrono::seconds kToolRunLimit{20};
// The most a tool may write into a file, its stdout and stderr among them.
inline constexpr rlim_t kToolOutputLimit = 64 << 20;

// Starts program with args in folder, with env's variables set (an empty value unsets one),
// stdout and stderr into the files out and err (stdout into stdoutFd instead, when given: a
// pipe, say), nothing on stdin, no file it writes larger than outputLimit bytes; the child's
// id, or -1.
inline pid_t StartProcess(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& folder,
                          const std::vector<std::pair<std::string, std::string>>& env,
                          const std::filesystem::path& out, const std::filesystem::path& err,
                          rlim_t outputLimit = kToolOutputLimit, int stdoutFd = -1) {
  const pid_t child = ::fork();
  if (child == 0) {
    // Only what is safe after a fork until the program replaces this one.
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    const int i = ::open("/dev/null", O_RDONLY);
    const int o =
        stdoutFd >= 0 ? stdoutFd : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (i < 0 || o < 0 || e < 0 || ::dup2(i, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
      ::_exit(127);
    // A tool that writes without end is stopped at this size, long before the disk fills.
    const rlimit size{outputLimit, outputLimit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(127);
    // KESTRIN_BENCH is the test's to give: one from the caller's environment is dropped.
    ::unsetenv("KESTRIN_BENCH");
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

// Where a tool's output is caught: in the temporary folder, under a name of this process and
// this call alone. Test processes run side by side, and several run tools in one folder (the
// temporary folder itself among them), so a name made from the folder was shared.
inline std::filesystem::path OutputFile(const std::string& suffix) {
  static std::atomic<unsigned> calls{0};
  return std::filesystem::temp_directory_path() / ("kestrin-tool-" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(++calls) + "." + suffix);
}

inline void TakeStatus(int status, ToolResult* result) {
  if (WIFEXITED(status)) result->exit = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result->signal = WTERMSIG(status);
}

// Runs program with args in folder, with env's variables set (an empty value unsets one),
// stdout and stderr caught, nothing on stdin.
inline ToolResult RunTool(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& folder,
                          const std::vector<std::pair<std::string, std::string>>& env = {}) {
  const std::filesystem::path out = OutputFile("out");
  const std::filesystem::path err = OutputFile("err");
  const pid_t child = StartProcess(program, args, folder, env, out, err);
  ToolResult result;
  int status = 0;
  pid_t ended = 0;
  // Once the test has failed (a tool before this one hung, say), a few seconds must do.
  const auto limit = std::chrono::steady_clock::now() +
                     (::testing::Test::HasFailure() ? std::chrono::seconds(3) : kToolRunLimit);
  while (child > 0 && (ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < limit)
    ::usleep(5000);
  if (child > 0 && ended == 0) {
    ADD_FAILURE() << program << " did not end within " << kToolRunLimit.count() << " s";
    ::kill(child, SIGKILL);
    ended = ::waitpid(child, &status, 0);
  }
  if (ended == child) TakeStatus(status, &result);
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  std::filesystem::remove(err, ignored);
  return result;
}

// Waits, in steps of 20 ms up to seconds, until done() holds; whether it came to hold.
inline bool WaitUntil(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 50; ++i) {
    if (done()) return true;
    ::usleep(20000);
  }
  return done();
}

// A program under test that runs while the test acts on it: its output is read as it comes,
// it is sent signals, and it is waited for within a bound. One that still runs at the end (a
// failed test) is killed.
class RunningTool {
 public:
  // tag names what the output files hold, for one who looks at them during a run; a test
  // of a write that the size limit stops may give a smaller outputLimit, and one of a closed
  // output the write end of a pipe as stdoutFd (Out() then reads nothing).
  RunningTool(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& folder, const std::string& tag,
              const std::vector<std::pair<std::string, std::string>>& env = {},
              rlim_t outputLimit = kToolOutputLimit, int stdoutFd = -1)
      : out_(OutputFile(tag + ".out")),
        err_(OutputFile(tag + ".err")),
        pid_(StartProcess(program, args, folder, env, out_, err_, outputLimit, stdoutFd)) {}
  ~RunningTool() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(out_, ignored);
    std::filesystem::remove(err_, ignored);
  }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  bool Started() const { return pid_ > 0; }
  std::string Out() const { return ReadAll(out_); }
  std::string Err() const { return ReadAll(err_); }
  bool Send(int signal) const { return pid_ > 0 && !ended_ && ::kill(pid_, signal) == 0; }
  // Waits at most seconds for its end; false when it still runs. The result then in Result().
  bool Wait(int seconds) {
    if (pid_ <= 0) return false;
    return ended_ || WaitUntil(
                         [this] {
                           int status = 0;
                           if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
                           ended_ = true;
                           TakeStatus(status, &result_);
                           result_.out = ReadAll(out_);
                           result_.err = ReadAll(err_);
                           return true;
                         },
                         seconds);
  }
  const ToolResult& Result() const { return result_; }

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t pid_ = -1;
  bool ended_ = false;
  ToolResult result_;
};

}  // namespace tools_testing
