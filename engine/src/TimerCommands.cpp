// The interpreter's eleven timers: started, read and waited for in seconds or milliseconds.
#include <algorithm>
#include <climits>

#include "kengine/Processor.h"
#include "kplatform/Time.h"
#include "kshared/ProgramRecords.h"

namespace kengine {

namespace {

namespace layout = kshared::program_record::timer;
using enum layout::TimerCommand;

// A wait reads the clock at least this often, and sleeps no longer than what is left.
constexpr std::int64_t kWaitStepMs = 5;

}  // namespace

std::int64_t Processor::NowMs() {
  return time_ ? time_->NowMs() : static_cast<std::int64_t>(platform::Clock());
}

void Processor::SleepMs(std::uint32_t milliseconds) {
  if (time_) {
    time_->SleepMs(milliseconds);
  } else {
    platform::Sleep(milliseconds);
  }
}

// Whole seconds or whole milliseconds since the start, truncated toward zero; 64-bit, so a
// timer read after hours neither wraps nor turns negative.
std::int64_t Processor::Elapsed(const Timer& timer) {
  const std::int64_t since = NowMs() - timer.start;
  return timer.unit != 0 ? since / 1000 : since;
}

bool Processor::ExecuteTimerCommand(const kshared::CommandRecord& record) {
  const std::uint16_t number = record.buff.Peek(layout::Number);
  if (number >= timers_.size()) return true;
  Timer& timer = timers_[number];
  const std::uint16_t value = record.buff.Peek(layout::Value);
  switch (record.buff.Peek(layout::Command)) {
    case kInit:
      timer.unit = value;
      timer.start = NowMs();
      break;
    case kGet: {
      // A name of no variable stops the test, where the time was lost without a word.
      if (!record.name.empty() && !variables_.Find(record.name)) {
        return !ReportError(UndefinedVariableText(record.name), 0, true);
      }
      const std::int64_t elapsed = std::clamp<std::int64_t>(Elapsed(timer), INT_MIN, INT_MAX);
      // No value keeps the time nowhere, as written.
      if (!record.name.empty()) StoreInteger(NameOf(record), static_cast<int>(elapsed));
      break;
    }
    case kResolution: timer.unit = value; break;
    case kStop: break;  // the timer keeps measuring from its start
    case kWait: {
      // The target in milliseconds since the start: elapsed seconds reach value exactly when
      // value * 1000 milliseconds have passed.
      const std::int64_t target = timer.unit != 0 ? std::int64_t{value} * 1000 : value;
      for (;;) {
        const std::int64_t left = target - (NowMs() - timer.start);
        if (left <= 0) break;
        // The operator's stop ends the wait; the run then ends at its next look.
        if (StopRequested()) break;
        SleepMs(static_cast<std::uint32_t>(std::min(left, kWaitStepMs)));
      }
      break;
    }
    case kStart: timer.start = NowMs(); break;
    default: break;
  }
  return true;
}

}  // namespace kengine
