// The interpreter's dispatch by command number, and its test, step and block commands.
#include "kengine/Device.h"
#include "kengine/DeviceManager.h"
#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

namespace kengine {

namespace {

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
    case 1: return TestBegin(record);
    case 2: return TestEnd();
    case 3:
      if (stepLogging_ && !record.name.empty()) Journal().Write(record.name);
      return true;
    case 5: stepLogging_ = true; return true;
    case 6: stepLogging_ = false; return true;
    case 10: stepConfiguration_ = record.buff.At(0); return true;
    case 16: return If(record);
    case 18:
      return !ReportError("Ошибка - начала блока операторов\nИнструкция незаконна!", 0, true);
    case 19: program_.JumpToTarget(); return false;
    case 21: return While(record);
    case 32: return CycleUnder(record);
    case 33: EndTest(); return false;
    case 34: return true;
    case 38: return Break();
    case 40: return InsertVariable(record);
    case 51: return StoreMarked(record, NameOf(record));
    case 55:
      Journal().Write(record.name);
      EndTest();
      return false;
    case kshared::kLoaderErrorNumber: return LoaderError(record);
    case 24: case 25: case 26: case 28: case 29: case 30: case 31: case 50: case 52: case 53:
    case 58: case 59: case 60: case 62: case 63: case 64:
      return ExecuteVariableCommand(record);
    case 22: case 23: case 35: case 37: case 57: case 61:
      return ExecuteComparisonCommand(record);
    case 54: return ExecuteSystemCommand(record);
    case 56: return ExecuteTimerCommand(record);
    case 65: return WriteResultNoise(record);
    case 66: case 67: case 68: case 69: return ExecuteDeviceCommand(record);
    default: return true;  // numbers without a command do nothing
  }
}

bool Processor::TestBegin(kshared::CommandRecord& record) {
  variables_.Clear();
  testId_ = record.name;
  Project* project = Register::Instance().GetProject();
  currentNode_ = project ? project->tree.FindById(testId_) : nullptr;
  if (!currentNode_) return !ReportError("Не найден узел подтеста! ", 0, true);
  Journal().Write(platform::Format("Канал %s : %s", OnChannelA() ? "А" : "Б",
                                   currentNode_->name.c_str()));
  currentNode_->result.ClearChannel(OnChannelA());
  stepLogging_ = true;
  return true;
}

bool Processor::TestEnd() {
  if (!currentNode_) return !ReportError("Не найден узел подтеста (конец подтеста)!  ", 0, true);
  Journal().Write(platform::Format("Результат : %s",
                                   currentNode_->result.StateText(OnChannelA()).c_str()));
  testId_.clear();
  variables_.Clear();
  return true;
}

bool Processor::If(kshared::CommandRecord& record) {
  int v = 0;
  if (!variables_.GetInt(NameOf(record), v)) v = 0;
  bool condition = false;
  if (record.buff.At(0) == 0) {
    condition = v != 0;
  } else {
    int x = 0;
    if (record.buff.At(2) != 0) {
      if (!variables_.GetInt(DopNameOf(record), x)) x = 0;
    } else {
      x = Join(record.buff.At(3), record.buff.At(4));
    }
    condition = CompareInt(record.buff.At(1), v, x);
  }
  if (condition) return true;
  program_.JumpToTarget();
  return false;
}

bool Processor::While(kshared::CommandRecord& record) {
  int v = 0;
  const VarName name = NameOf(record);
  if (!variables_.GetInt(name, v)) {
    // A loop on a constant names no variable; its constant is in word 0.
    v = variables_.Find(name) ? 0 : record.buff.At(0);
  }
  if (v != 0) return true;
  program_.JumpToTarget();
  return false;
}

bool Processor::CycleUnder(kshared::CommandRecord& record) {
  std::int32_t begin = Join(record.buff.At(1), record.buff.At(2));
  std::int32_t end = Join(record.buff.At(3), record.buff.At(4));
  std::int32_t step = record.VALUE.Int;
  const bool down = record.buff.At(5) != 0;
  const std::uint16_t mask = record.buff.At(0);
  // Values taken from variables are frozen into the record at the first pass.
  if (mask & 1) {
    begin = variables_.MarkedValue(1);
    Split(begin, record.buff.At(1), record.buff.At(2));
  }
  if (mask & 2) {
    end = variables_.MarkedValue(2);
    Split(end, record.buff.At(3), record.buff.At(4));
  }
  if (mask & 4) {
    step = variables_.MarkedValue(4);
    record.VALUE.Int = step;
  }
  record.buff.At(0) = 0;

  const VarName name = NameOf(record);
  auto store = [this, &record, &name](std::int32_t value) {
    if (!variables_.SetInt(name, value)) {
      variables_.Create(record.name, VariableType::Int, &value, 1);
    }
  };
  if (program_.IsFirstPass()) {
    store(begin);
    program_.ClearFirstPass();
    variables_.ClearMarked();
    return true;
  }
  int v = 0;
  if (!variables_.GetInt(name, v)) v = 0;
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
  if (console_) console_->Print("(!) Произошла ошибка (Загрузчик) : " + name);
  stopped_ = true;
  return false;
}

bool Processor::ExecuteDisplay(kshared::CommandRecord& record) {
  return ExecuteDisplayCommand(record) && !stopped_;
}

}  // namespace kengine
