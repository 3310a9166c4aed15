#include "kengine/TotalManager.h"

#include <cassert>
#include <mutex>

#include "kengine/Register.h"
#include "kplatform/Time.h"
#include "kplatform/UnwrittenFiles.h"

namespace kengine {

namespace {
constexpr std::uint32_t kPollMs = 30;
constexpr std::uint32_t kPauseWaitMs = 20;
}  // namespace

TotalManager::TotalManager() = default;

TotalManager::~TotalManager() {
  Stop();
  worker_.Join();
  // The worker's last act on this object is to clear running: none may be left to do it.
  assert(!running_ && "a worker outlives its run controller");
}

LoadCode TotalManager::LoadProject(const std::string& path) {
  const LoadCode result = Register::Instance().Initial(path);
  loaded_ = result == LoadCode::kLoaded;
  return result;
}

bool TotalManager::SaveProject(const std::string& path, std::string* why) {
  Project* project = Register::Instance().GetProject();
  if (!project) return false;
  return project->Save(path, why);
}

bool TotalManager::SetConsoleOutput(OperatorCallback output) {
  return Register::Instance().GetConsole().SetOutput(std::move(output));
}

void TotalManager::SetWorkFolder(const std::string& folder) {
  Register::Instance().SetWorkFolder(folder);
}

std::string TotalManager::GetWorkFolder() const { return Register::Instance().GetWorkFolder(); }

std::string TotalManager::GetCurrentName() const {
  std::lock_guard guard(lock_);
  return name_;
}

void TotalManager::BeginRun() {
  // The first file of this run that cannot be written is shown in a box, as the last run's was.
  platform::BeginRunFiles();
  std::lock_guard guard(lock_);
  if (!running_) stop_ = false;
  interrupted_.clear();
}

std::string TotalManager::InterruptedTest(bool* channelA) const {
  std::lock_guard guard(lock_);
  if (channelA) *channelA = interruptedOnA_;
  return interrupted_;
}

bool TotalManager::RanToEnd() const {
  std::lock_guard guard(lock_);
  return ranToEnd_;
}

void TotalManager::JournalStop() {
  bool channelA = true;
  const std::string test = InterruptedTest(&channelA);
  // The journal has no line of its own for the start and end of a run: without this one, a
  // reader could not tell a plan stopped by the operator from one that ran out, nor know which
  // test's missing verdict the stop caused.
  Register::Instance().journal.Write(
      test.empty()
          ? std::string("(*) Тестирование остановлено оператором между тестами")
          : "(*) Тест прерван оператором : " + test + (channelA ? " (канал А)" : " (канал Б)"));
}

RunState TotalManager::GetStatus() const {
  if (running_) return pause_ ? RunState::kPaused : RunState::kRunning;
  return stop_ ? RunState::kStopped : RunState::kIdle;
}

void TotalManager::Pause() {
  {
    std::lock_guard guard(lock_);
    pause_ = !pause_;
  }
  operatorChanged_.Set();
}

void TotalManager::Stop() {
  {
    std::lock_guard guard(lock_);
    stop_ = true;
    pause_ = false;
  }
  operatorChanged_.Set();
}

bool TotalManager::StopRunningTest() {
  {
    std::lock_guard guard(lock_);
    if (!running_) return false;
    stop_ = true;
    pause_ = false;
  }
  operatorChanged_.Set();
  return true;
}

RunAnswer TotalManager::RunNode(NodeTree* node) {
  {
    std::lock_guard guard(lock_);
    // What an earlier node's run came to is not this one's.
    interrupted_.clear();
    ranToEnd_ = false;
    if (stop_) {
      // The stop ends this run once; it is used up, so a later run is not stopped by it.
      if (!running_ && !busy_) stop_ = false;
      return RunAnswer::kStoppedByOperator;
    }
  }
  Register& reg = Register::Instance();
  const Project* project = reg.GetProject();
  const bool channelA = !project || project->configuration.currentChannel;
  if (!node || !node->enabled || node->result.SwitchedOff(channelA)) {
    return RunAnswer::kNotRunnable;
  }
  // A node naming no test-description file (a group, the root) has no test of its own: there
  // is nothing to build, which is no error; its children run on their own.
  if (node->fileName.empty()) return RunAnswer::kNotRunnable;
  {
    // Claimed under the lock, so two callers cannot both build into the one program.
    std::lock_guard guard(lock_);
    if (running_ || busy_ || debugging_) return RunAnswer::kBusy;
    busy_ = true;
  }
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag = false; }
  } release{busy_};

  if (!reg.builder.CreateTest(node->kind, node->unitKind, node->fileName, node->guid,
                              reg.processor.GetOrder())) {
    return RunAnswer::kNotBuilt;
  }
  {
    std::lock_guard guard(lock_);
    name_ = node->name;
  }
  {
    std::lock_guard guard(lock_);
    if (stop_) {
      // Stopped while the test was being built: it is not started.
      stop_ = false;
      reg.processor.Reset();
      return RunAnswer::kStoppedByOperator;
    }
  }
  if (!Start()) {
    reg.processor.Reset();  // the program built for this node is not run
    return RunAnswer::kNotStarted;
  }
  Wait();
  worker_.Join();
  // The verdict below is read from the ended worker: it has cleared running and left no
  // program behind.
  assert(!running_ && "the worker joined but its run still counts as running");
  assert(reg.processor.GetOrder().Current() == nullptr && "a run left its program behind");
  const RunState status = GetStatus();
  bool ranToEnd = false;
  {
    std::lock_guard guard(lock_);
    pause_ = false;
    stop_ = false;
    running_ = false;
    ranToEnd = ranToEnd_;
  }
  if (status != RunState::kStopped) return RunAnswer::kDone;
  // The stop may have come just after the program's end: that test keeps the verdict the
  // journal gave it, and only the walk ends here.
  if (ranToEnd) return RunAnswer::kStoppedByOperator;
  // Cut short: what the test judged so far is no verdict on this channel.
  node->result.DropInterruptedRun(channelA);
  {
    std::lock_guard guard(lock_);
    interrupted_ = node->name;
    interruptedOnA_ = channelA;
  }
  return RunAnswer::kStoppedByOperator;
}

bool TotalManager::BeginDebugging() {
  std::lock_guard guard(lock_);
  if (running_ || busy_ || debugging_) return false;
  debugging_ = true;
  return true;
}

void TotalManager::EndDebugging() {
  std::lock_guard guard(lock_);
  debugging_ = false;
}

bool TotalManager::Start() {
  if (!loaded_ || debugging_) return false;
  worker_.Join();  // a worker of an earlier run has ended; collect it
  Processor* processor = &Register::Instance().processor;
  {
    std::lock_guard guard(lock_);
    // Inside RunNode a stop is clear here unless it was pressed just now: then it is kept,
    // so the worker ends at its first look.
    if (!busy_) stop_ = false;
    pause_ = false;
    running_ = true;
    ranToEnd_ = false;
    finished_.Reset();
    operatorChanged_.Reset();
  }
  const bool started = worker_.Start([this, processor](const std::stop_token&) {
    Work(processor);
    return 0u;
  });
  if (!started) {
    std::lock_guard guard(lock_);
    running_ = false;
  }
  return started;
}

void TotalManager::Work(Processor* processor) {
  {
    std::lock_guard guard(lock_);
    running_ = true;
  }
  // The long waits inside one clock (TIMER WAIT, EXECUTE) end early on the operator's stop.
  processor->SetStopRequest([this] { return stop_.load(); });
  while (!processor->IsStopped()) {
    // Each flag is written under the run lock and read whole; taking the lock for every clock
    // as well would cost more than many a clock. Stop is read first: a stop clears pause.
    if (stop_) break;
    if (pause_) {
      // Woken by the operator's next pause or stop; the bound only caps a missed wake.
      operatorChanged_.Wait(kPauseWaitMs);
    } else {
      processor->Clock();  // outside the lock: a clock may wait for the operator
    }
  }
  // Judged by the program, not by the stop flag, which may have been set an instant after the
  // last record: a test that ended by itself, or went past its end record, was not cut short.
  const bool ranToEnd = processor->IsStopped() || processor->TestEnded();
  processor->Reset();
  processor->SetStopRequest({});
  {
    std::lock_guard guard(lock_);
    running_ = false;
    ranToEnd_ = ranToEnd;
  }
  finished_.Set();
}

RunState TotalManager::Wait() {
  for (;;) {
    const RunState status = GetStatus();
    if (status != RunState::kRunning && status != RunState::kPaused) return status;
    if (pollOnly_) {
      platform::Sleep(kPollMs);
    } else {
      finished_.Wait(kPollMs);
    }
  }
}

}  // namespace kengine
