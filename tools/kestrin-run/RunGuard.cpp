#include "RunGuard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "ConsoleOperator.h"
#include "kengine/TotalManager.h"
#include "kplatform/SystemError.h"

namespace kestrin_run {

namespace {

// What the handler may touch: a lock-free atomic and the write end of a pipe.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> gSignal{0};
int gWake[2] = {-1, -1};

constexpr char kSignalled = 'S';
constexpr char kTestBegun = 'T';
constexpr char kQuit = 'Q';
// How soon the watcher tries again to stop a test over its time that the engine has not
// started yet (it is still being built).
constexpr int kRetryMs = 20;

extern "C" void OnSignal(int signal) {
  const int saved = errno;
  int none = 0;
  if (!gSignal.compare_exchange_strong(none, signal)) {
    // Asked a second time: ended at once, as without the handler.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);  // delivered when this handler returns
  } else {
    const char byte = kSignalled;
    [[maybe_unused]] const ssize_t written = write(gWake[1], &byte, 1);
  }
  errno = saved;
}

extern "C" void OnFailedWrite(int) {}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

const char* RunGuard::SignalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "?";
  }
}

void RunGuard::LetWritesFail() {
  struct sigaction action {};
  action.sa_handler = OnFailedWrite;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &action, nullptr);
}

RunGuard::RunGuard(kengine::TotalManager& manager, std::chrono::milliseconds limit)
    : manager_(manager), limit_(limit) {}

RunGuard::~RunGuard() {
  if (!thread_.joinable()) return;
  Wake(kQuit);
  thread_.join();
}

int RunGuard::Signal() { return gSignal.load(); }

bool RunGuard::Start(std::string* why) {
  if (gWake[0] < 0 && ::pipe2(gWake, O_NONBLOCK | O_CLOEXEC) != 0) {
    *why = "не создан канал для приёма сигналов: " + platform::SystemErrorText(errno);
    return false;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the file writes of the run go on undisturbed
  for (const int signal : kStopSignals) {
    if (sigaction(signal, &action, nullptr) != 0) {
      *why = std::string("сигнал ") + SignalName(signal) +
             " не перехватывается: " + platform::SystemErrorText(errno);
      return false;
    }
  }
  thread_ = std::thread([this] { Watch(); });
  return true;
}

void RunGuard::Wake(char why) {
  [[maybe_unused]] const ssize_t written = ::write(gWake[1], &why, 1);
}

void RunGuard::TestBegins() {
  {
    std::lock_guard lock(mutex_);
    inTest_ = true;
    deadline_ = std::chrono::steady_clock::now() + limit_;
    timedOut_ = false;
    stopped_ = false;
  }
  if (limit_.count() > 0) Wake(kTestBegun);
}

bool RunGuard::TestEnds() {
  std::lock_guard lock(mutex_);
  inTest_ = false;
  return timedOut_ && stopped_;
}

void RunGuard::Watch() {
  for (;;) {
    int wait = -1;
    {
      std::lock_guard lock(mutex_);
      if (inTest_ && limit_.count() > 0 && !stopped_) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline_ - std::chrono::steady_clock::now());
        wait = timedOut_ ? kRetryMs : static_cast<int>(std::max<long long>(0, left.count()));
      }
    }
    pollfd wake{gWake[0], POLLIN, 0};
    bool quit = false;
    if (::poll(&wake, 1, wait) > 0) {
      char bytes[64];
      for (ssize_t n; (n = ::read(gWake[0], bytes, sizeof bytes)) > 0;)
        for (ssize_t i = 0; i < n; ++i) quit = quit || bytes[i] == kQuit;
    }
    if (const int signal = gSignal.load(); signal != 0 && !signalTold_.exchange(true)) {
      // As the window's Stop: the test under way ends before its next record, the rest of
      // the run is not done.
      manager_.Stop();
      Tell(std::string(SignalName(signal)) +
           ": прогон остановлен; выполненное будет выведено, записано в журнал и (с --save) "
           "сохранено; повторный сигнал завершит kestrin-run сразу");
    }
    {
      std::lock_guard lock(mutex_);
      if (inTest_ && limit_.count() > 0 && !stopped_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        timedOut_ = true;
        // Only while the test runs: a stop between tests would end the next one.
        stopped_ = manager_.StopRunningTest();
      }
    }
    if (quit) return;
  }
}

}  // namespace kestrin_run
