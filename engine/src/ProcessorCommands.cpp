// The interpreter's dispatch by command number, and its test, step and block commands.
#include <string_view>

#include "kengine/Device.h"
#include "kengine/DeviceManager.h"
#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/ProgramRecords.h"

namespace kengine {

namespace {

namespace processor = kshared::processor;
namespace layout = kshared::program_record;

Logbook& Journal() { return Register::Instance().journal; }

std::int32_t Join(std::uint16_t high, std::uint16_t low) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) | low);
}

void Split(std::int32_t value, std::uint16_t& high, std::uint16_t& low) {
  const auto v = static_cast<std::uint32_t>(value);
  high = static_cast<std::uint16_t>(v >> 16);
  low = static_cast<std::uint16_t>(v & 0xFFFFu);
}

}  // namespace

bool Processor::ExecuteOwn(kshared::CommandRecord& record) {
  const std::uint32_t number = record.Word().Number();
  switch (number) {
    case processor::kTestBegin: return TestBegin(record);
    case processor::kTestEnd: return TestEnd();
    case processor::kStep:
      if (stepLogging_ && !record.name.empty()) Journal().Write(record.name);
      return true;
    case processor::kStepLogOn: stepLogging_ = true; return true;
    case processor::kStepLogOff: stepLogging_ = false; return true;
    case processor::kStepConfiguration:
      stepConfiguration_ = record.buff.At(layout::step::Classes);
      return true;
    case processor::kIf: return If(record);
    case processor::kBlockBegin:
      return !ReportError("Ошибка - начала блока операторов\nИнструкция незаконна!", 0, true);
    case processor::kBlockEnd: program_.JumpToTarget(); return false;
    case processor::kWhile: return While(record);
    case processor::kCycleUnder: return CycleUnder(record);
    case processor::kStop: EndTest(); return false;
    case processor::kElse: return true;
    case processor::kBreak: return Break();
    case processor::kInsertVariable: return InsertVariable(record);
    case processor::kTaggedValue: return StoreMarked(record, NameOf(record));
    case processor::kExit:
      Journal().Write(record.name);
      EndTest();
      return false;
    case processor::kLoaderError: return LoaderError(record);
    case processor::kVariableDecl:
    case processor::kVariableOp:
    case processor::kVariableOp2:
    case processor::kRegister16FromVariable:
    case processor::kVariableFromRegister16:
    case processor::kRegister32FromVariable:
    case processor::kVariableFromRegister32:
    case processor::kArrayDecl:
    case processor::kArraySet:
    case processor::kArrayGet:
    case processor::kFormatConst:
    case processor::kLog:
    case processor::kClearMarked:
    case processor::kPragma:
    case processor::kCast:
    case processor::kRegister: return ExecuteVariableCommand(record);
    case processor::kRequestFlag:
    case processor::kRequestNumber:
    case processor::kCompare:
    case processor::kCompareConst:
    case processor::kRequestMessageExistence:
    case processor::kGet: return ExecuteComparisonCommand(record);
    case processor::kExecute: return ExecuteSystemCommand(record);
    case processor::kTimer: return ExecuteTimerCommand(record);
    case processor::kWriteResultNoise: return WriteResultNoise(record);
    case processor::kOpenDevice:
    case processor::kCloseDevice:
    case processor::kSelectHandle:
    case processor::kHandleBlockEnd: return ExecuteDeviceCommand(record);
    default: return true;  // numbers without a command do nothing
  }
}

bool Processor::TestBegin(kshared::CommandRecord& record) {
  variables_.Clear();
  testId_ = record.name;
  testEnded_ = false;
  Project* project = Register::Instance().GetProject();
  currentNode_ = project ? project->tree.FindById(testId_) : nullptr;
  if (!currentNode_) return !ReportError("Не найден узел подтеста! ", 0, true);
  Journal().Write(
      platform::Format("Канал %s : %s", OnChannelA() ? "А" : "Б", currentNode_->name.c_str()));
  currentNode_->result.ClearChannel(OnChannelA());
  stepLogging_ = true;
  return true;
}

bool Processor::TestEnd() {
  if (!currentNode_) return !ReportError("Не найден узел подтеста (конец подтеста)!  ", 0, true);
  Journal().Write(
      platform::Format("Результат : %s", currentNode_->result.StateText(OnChannelA()).c_str()));
  testId_.clear();
  variables_.Clear();
  testEnded_ = true;
  return true;
}

// A name of no variable in IF, WHILE or TIMER stops the test, as everywhere else: read as 0
// or left out, a misspelt name chose a branch, looped for ever or lost a time without a word.
// So does a real or a text, which is no condition and compares with no integer.
bool Processor::If(kshared::CommandRecord& record) {
  int v = 0;
  if (!IntegerOf(NameOf(record), v)) return false;
  bool condition = false;
  namespace if_record = layout::if_record;
  if (record.buff.At(if_record::Compared) == 0) {
    condition = v != 0;
  } else {
    int x = 0;
    if (record.buff.At(if_record::OtherGiven) != 0) {
      if (!IntegerOf(DopNameOf(record), x)) return false;
    } else {
      x = Join(record.buff.At(if_record::ValueHigh), record.buff.At(if_record::ValueLow));
    }
    condition = CompareInt(record.buff.At(if_record::Comparison), v, x);
  }
  if (condition) return true;
  program_.JumpToTarget();
  return false;
}

bool Processor::While(kshared::CommandRecord& record) {
  int v = 0;
  const VarName name = NameOf(record);
  // A loop on a constant names no variable: the loader names it after its test's or step's
  // GUID with this ending and puts the constant in word 0. Any other name is misspelt.
  constexpr std::string_view kConstantLoopEnding = "_0";
  if (!variables_.Find(name) && record.name.ends_with(kConstantLoopEnding)) {
    v = record.buff.At(layout::while_record::Constant);
  } else if (!IntegerOf(name, v)) {
    return false;
  }
  if (v != 0) return true;
  program_.JumpToTarget();
  return false;
}

bool Processor::CycleUnder(kshared::CommandRecord& record) {
  namespace cycle = layout::cycle;
  std::int32_t begin = Join(record.buff.At(cycle::BeginHigh), record.buff.At(cycle::BeginLow));
  std::int32_t end = Join(record.buff.At(cycle::EndHigh), record.buff.At(cycle::EndLow));
  std::int32_t step = record.VALUE.Int;
  const bool down = record.buff.At(cycle::Down) != 0;
  const std::uint16_t mask = record.buff.At(cycle::Mask);
  // Values taken from variables are frozen into the record at the first pass.
  if (mask & cycle::kBeginTagged) {
    if (!MarkedInt(cycle::kBeginTagged, begin)) return false;
    Split(begin, record.buff.At(cycle::BeginHigh), record.buff.At(cycle::BeginLow));
  }
  if (mask & cycle::kEndTagged) {
    if (!MarkedInt(cycle::kEndTagged, end)) return false;
    Split(end, record.buff.At(cycle::EndHigh), record.buff.At(cycle::EndLow));
  }
  if (mask & cycle::kStepTagged) {
    if (!MarkedInt(cycle::kStepTagged, step)) return false;
    record.VALUE.Int = step;
  }
  record.buff.At(cycle::Mask) = 0;
  // A step of 0 never moves the variable, a negative one moves it away from the end: either
  // loop would run for ever.
  if (step < 1) {
    return !ReportError(
        platform::Format("Шаг цикла %s равен %d: нужен шаг больше 0. ", record.name.c_str(), step),
        0, true);
  }

  const VarName name = NameOf(record);
  Variable* counter = variables_.Find(name);
  // The loop counts in an integer of its own, made at its first pass when it does not exist.
  if (counter && counter->type != VariableType::Int && counter->type != VariableType::Long) {
    return !ReportError(NotIntegerText(record.name, counter->type), 0, true);
  }
  auto store = [this, &record, &counter](std::int32_t value) {
    if (counter) {
      counter->ints[0] = value;
    } else {
      variables_.Create(record.name, VariableType::Int, &value, 1);
    }
  };
  if (program_.IsFirstPass()) {
    store(begin);
    program_.ClearFirstPass();
    variables_.ClearMarked();
    return true;
  }
  const int v = counter ? counter->ints[0] : 0;
  // In 64 bits, so a step that would pass the int range ends the loop instead of wrapping.
  const std::int64_t next = down ? std::int64_t{v} - step : std::int64_t{v} + step;
  const bool over = down ? next < end : next > end;
  variables_.ClearMarked();
  if (over) {
    program_.SetFirstPass();
    program_.JumpToTarget();
    return false;
  }
  store(static_cast<std::int32_t>(next));
  return true;
}

bool Processor::Break() {
  program_.JumpToTarget();
  const std::uint32_t after = program_.GetCounter();
  program_.Back();
  program_.JumpToTarget();
  program_.SetFirstPass();
  program_.JumpTo(after);
  return false;
}

bool Processor::LoaderError(kshared::CommandRecord& record) {
  const std::string name = record.name;
  platform::MessageBox(platform::Format("Произошла ошибка: %s\nТест остановлен.", name.c_str()),
                       "Ошибка синтаксиса тестов (Загрузчик тестов)", platform::MB_ICONERROR);
  if (console_) console_->Print(std::string(kErrorLinePrefix) + " (Загрузчик) : " + name);
  // The test never reached its end: like every other stop, what it judged so far is no verdict.
  ResetCurrentResult();
  stopped_ = true;
  return false;
}

bool Processor::ExecuteDisplay(kshared::CommandRecord& record) {
  return ExecuteDisplayCommand(record) && !stopped_;
}

}  // namespace kengine
