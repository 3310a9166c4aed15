// Commands of the operating system and the noise-test result line.
#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kplatform/Process.h"
#include "kplatform/Text.h"
#include "kshared/ResultRecords.h"

namespace kengine {

namespace {

namespace noise = kshared::result_record::write_noise;

Logbook& Journal() { return Register::Instance().journal; }

// A 32-bit number in two words, low half in the first.
std::int32_t LowFirst(const kshared::CommandRecord& record, int first) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(record.buff.Peek(first)) |
                                   (static_cast<std::uint32_t>(record.buff.Peek(first + 1)) << 16));
}

}  // namespace

// EXECUTE: the command line through the system's interpreter; its status into the variable.
// The journal keeps what was run and how it ended, since the test itself reports nothing.
bool Processor::ExecuteSystemCommand(const kshared::CommandRecord& record) {
  // A result variable that cannot take the status stops the test before the command runs.
  Variable* result = IntegerTarget(DopNameOf(record));
  if (!result) return true;
  Journal().Write("Выполнение команды: " + record.name);
  const platform::CommandOutcome outcome =
      platform::RunCommandLine(record.name, [this] { return StopRequested(); });
  if (outcome.stopped) {
    Journal().Write("Команда прервана оператором: " + record.name);
  } else if (!outcome.started) {
    Journal().Write("Команда не запущена (код -1): " + record.name);
  } else {
    Journal().Write(platform::Format("Команда завершена, код возврата %d", outcome.status));
  }
  result->ints[0] = outcome.status;
  return true;
}

// WRITE_RESULT_NOISE: one line of a noise test with its message and error counts.
bool Processor::WriteResultNoise(const kshared::CommandRecord& record) {
  const std::uint16_t mask = record.buff.Peek(noise::Mask);
  std::int32_t count = LowFirst(record, noise::Count);
  std::int32_t errors = LowFirst(record, noise::Errors);
  // Counts named by variables come from the insert variables in front of the record; a real or
  // a text there counts nothing, and the line would show 0.
  if ((mask & noise::kCountTagged) && !MarkedInt(noise::kCountTagged, count)) return true;
  if ((mask & noise::kErrorsTagged) && !MarkedInt(noise::kErrorsTagged, errors)) return true;

  Project* project = Register::Instance().GetProject();
  NodeTree* node = project ? project->tree.FindById(testId_) : nullptr;
  if (!node) {
    variables_.ClearMarked();
    ReportError("Не найден текущий узел теста в проекте", 0, true);
    return true;
  }
  Result& result = node->result;
  ResultItem& item = result.work;
  item = ResultItem{};  // the line's own fields only
  const std::uint16_t ok = record.buff.Peek(noise::Ok);
  item.result = ok == 0 ? ResultMark::Fault : ok == 1 ? ResultMark::Norm : ResultMark::NotEvaluated;
  item.information = true;
  item.electrical = false;
  item.messageName = record.dop_name;
  item.total = count;
  item.errors = errors;
  item.busy = 0;
  const bool channel = OnChannelA();
  result.Items(channel).push_back(item);
  result.EvaluateChannel(channel);
  for (const bool c : {true, false}) {
    const std::string mark = StateMark(result.State(c));
    if (!mark.empty()) result.Text(c) = mark;
  }
  variables_.ClearMarked();
  return true;
}

}  // namespace kengine
