#include "kengine/Processor.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kengine/Device.h"
#include "kengine/DeviceManager.h"
#include "kengine/JournalCodes.h"
#include "kengine/Register.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/TaggedValueRecords.h"
#include "kshared/Truncation.h"

namespace kengine {

namespace {

Logbook& Journal() { return Register::Instance().journal; }

std::int32_t Wrap(std::uint32_t value) { return static_cast<std::int32_t>(value); }

}  // namespace

Processor::Processor() : randomState_(static_cast<std::uint32_t>(platform::Clock())) {
  variables_.SetRedeclareCheck(true);
  program_.SetNameTable(&variables_);
}

Processor::~Processor() = default;

bool Processor::Initial() {
  tester_ = nullptr;
  console_ = nullptr;
  Register& reg = Register::Instance();
  tester_ = reg.devices.GetDevice(TypeDevice(kshared::kTesterCode.Raw()), 0);
  console_ = &reg.GetConsole();
  const Project* project = reg.GetProject();
  channel_ = (!project || project->configuration.currentChannel) ? kInterpreterChannelA
                                                                 : kInterpreterChannelB;
  if (tester_ && console_ && project) {
    Journal().Write("Тестер и консоль вывода подключены ... ");
    stopped_ = false;
    configuration_ = &reg.GetProject()->configuration;
    return true;
  }
  return Journal().Error("Processor::Initial()", kJournalNoTesterOrConsole,
                         "Отсутствуют тестер и/или дисплей");
}

void Processor::Reset() {
  // The command that runs holds a record of the program: it ends its test through EndTest.
  assert(!clocking_ && "the program freed under the command that runs");
  stopped_ = false;
  testEnded_ = false;
  program_.Clear();
  variables_.Clear();
  // No program holds slots now: the next one starts a fresh table.
  variables_.ForgetNames();
}

void Processor::EndTest() {
  if (clocking_) {
    resetPending_ = true;
  } else {
    Reset();
  }
  stopped_ = true;
}

void Processor::Clock() {
  // One command at a time: a nested clock would free the outer command's program under it.
  assert(!clocking_ && "a command clocked its own interpreter");
  if (stopped_) return;
  kshared::CommandRecord* record = program_.Current();
  if (!record) {
    stopped_ = true;
    Journal().Error("Processor::Clock", kJournalNoCode,
                    "Пустая очередь или ошибка исполнения теста");
    return;
  }
  if (record->Word().Destination() == kshared::HANDLE) SelectHandle(*record);

  clocking_ = true;
  bool advance = true;
  switch (record->Word().Destination()) {
    case kshared::PROCESSOR: advance = ExecuteOwn(*record); break;
    case kshared::Tester: advance = ExecuteTester(*record); break;
    case kshared::Display: advance = ExecuteDisplay(*record); break;
    default: {
      int status = 0;
      if (!Register::Instance().devices.Execute(*record, status)) {
        Journal().Error("Processor::Clock", status, "Устройство для исполнения не найдено!");
      }
      break;
    }
  }
  clocking_ = false;

  if (resetPending_) {
    // The command ended the test: free its program only now that it has returned.
    resetPending_ = false;
    Reset();
    stopped_ = true;
    return;
  }
  if (advance && !stopped_) program_.Next();
}

bool Processor::SelectHandle(kshared::CommandRecord& record) {
  record.command = (record.command & 0xFF000000u) | (selectedHandle_ & 0x00FFFFFFu);
  return true;
}

void Processor::ResetCurrentResult() {
  Project* project = Register::Instance().GetProject();
  if (!project) return;
  if (NodeTree* node = project->tree.FindById(testId_)) node->result.ClearChannel(OnChannelA());
}

bool Processor::ReportError(const std::string& text, int status, bool stop) {
  assert((channel_ == kInterpreterChannelA || channel_ == kInterpreterChannelB) &&
         "the interpreter on a channel of its own");
  const std::string prefix = OnChannelA() ? "канал А: " : "канал Б: ";
  const std::string detail =
      status != 0 ? platform::Format("\n\nОшибка - %s   \n", "not released") : "";
  if (console_) console_->Print(std::string(kErrorLinePrefix) + " : " + text);
  bool end = stop;
  if (stop) {
    platform::MessageBox(text + detail + "\n\nАварийное завершение текущего теста! ",
                         prefix + "Ошибка. Тестирование остановлено.", platform::MB_ICONERROR);
  } else {
    const int answer = platform::MessageBox(
        text + detail + "\n\nЗавершить текущий тест?\n\n(Для продолжения выполнения теста нажмите)",
        prefix + "Ошибка", platform::MB_YESNO | platform::MB_ICONERROR);
    end = answer == platform::IDYES;
  }
  if (!end) return false;
  ResetCurrentResult();
  EndTest();
  return true;
}

int Processor::EvalOp(int operation, int a, int b) {
  const auto ua = static_cast<std::uint32_t>(a);
  const auto ub = static_cast<std::uint32_t>(b);
  switch (operation) {
    case Operation::Init: return b;
    case Operation::Plus: return Wrap(ua + ub);
    case Operation::Minus: return Wrap(ua - ub);
    case Operation::Mult: return Wrap(ua * ub);
    case Operation::Div:
      if (b == 0) {
        ReportError("Ошибка в тесте: деление на ноль!", 0, false);
        return a;
      }
      if (a == INT_MIN && b == -1) return INT_MIN;  // the two's complement wrap of -INT_MIN
      return a / b;
    case Operation::Mod:
      if (b == 0) {
        ReportError("Ошибка в тесте: деление на ноль!", 0, false);
        return a;
      }
      if (b == -1) return 0;
      return a % b;
    case Operation::And: return a & b;
    case Operation::Or: return a | b;
    case Operation::Xor: return a ^ b;
    case Operation::Log10:
      return kshared::TruncatedToInt(static_cast<float>(std::log10(static_cast<double>(a))));
    case Operation::Log:
      return kshared::TruncatedToInt(static_cast<float>(std::log(static_cast<double>(a))));
    case Operation::ShiftLeft: return Wrap(ua << (ub & 31u));
    case Operation::ShiftRight: return a >> (b & 31);
    case Operation::Min: return b < a ? b : a;
    case Operation::Max: return b > a ? b : a;
    default: return a;
  }
}

float Processor::EvalFloatOp(int operation, float a, float b) {
  switch (operation) {
    case Operation::Init: return b;
    case Operation::Plus: return a + b;
    case Operation::Minus: return a - b;
    case Operation::Mult: return a * b;
    case Operation::Div:
      if (b == 0.0f) {
        ReportError("Ошибка в тесте: деление на ноль!", 0, false);
        return a;
      }
      return a / b;
    case Operation::Log10: return static_cast<float>(std::log10(static_cast<double>(a)));
    case Operation::Log: return static_cast<float>(std::log(static_cast<double>(a)));
    case Operation::Min: return a > b ? b : a;
    case Operation::Max: return a < b ? b : a;
    default: return a;
  }
}

std::string Processor::EvalTextOp(const std::string& a, const std::string& b, int operation) {
  switch (operation) {
    case Operation::Init: return b;
    case Operation::Plus: return a + b;
    case Operation::Min: return b.size() < a.size() ? b : a;
    case Operation::Max: return b.size() > a.size() ? b : a;
    default: return a;
  }
}

namespace {
template <typename T>
bool CompareBy(int code, const T& a, const T& b) {
  switch (code) {
    case Comparison::Equ: return a == b;
    case Comparison::Gr: return a > b;
    case Comparison::Ls: return a < b;
    case Comparison::GrEq: return a >= b;
    case Comparison::LsEq: return a <= b;
    case Comparison::NEq: return a != b;
    default: return false;
  }
}
}  // namespace

bool Processor::CompareInt(int code, int a, int b) { return CompareBy(code, a, b); }
bool Processor::CompareFloat(int code, float a, float b) { return CompareBy(code, a, b); }
// std::string orders by unsigned byte values, a proper prefix first.
bool Processor::CompareText(int code, const std::string& a, const std::string& b) {
  return CompareBy(code, a, b);
}

std::string Processor::UndefinedVariableText(const std::string& name) {
  return "Переменная " + name + " не определена. ";
}

std::string Processor::NotFoundText(const std::string& name) {
  return " Переменная " + name + " не найдена";
}

std::string Processor::NotIntegerText(const std::string& name, int type) {
  return "Переменная " + name + " типа " + TypeName(type) + ", а нужна целая. ";
}

std::string Processor::NotNumberText(const std::string& name) {
  return "Переменная " + name + " типа STRING, а нужно число. ";
}

bool Processor::IntegerOf(const VarName& name, int& value) {
  const Variable* v = variables_.Find(name);
  if (!v) return !ReportError(UndefinedVariableText(name.text), 0, true);
  if (v->type != VariableType::Int && v->type != VariableType::Long) {
    return !ReportError(NotIntegerText(name.text, v->type), 0, true);
  }
  value = v->ints[0];
  return true;
}

Variable* Processor::IntegerTarget(const VarName& name, const std::string& refusal) {
  Variable* v = variables_.Find(name);
  if (v && (v->type == VariableType::Int || v->type == VariableType::Long)) return v;
  if (!refusal.empty()) {
    ReportError(refusal, 0, true);
  } else {
    ReportError(v ? NotIntegerText(name.text, v->type) : NotFoundText(name.text), 0, true);
  }
  return nullptr;
}

bool Processor::MarkedInt(std::int16_t bit, int& value) {
  const MarkedEntry* marked = variables_.MarkedWith(bit);
  if (!marked || marked->name.empty()) return true;
  return IntegerOf(VarName{marked->name, marked->slot}, value);
}

bool Processor::InsertVariable(kshared::CommandRecord& record) {
  namespace insert = kshared::tagged_value::insert;
  namespace value = kshared::tagged_value::value;
  kshared::CommandRecord r;
  const std::uint32_t word =
      (static_cast<std::uint32_t>(record.buff.At(insert::ForwardHigh)) << 16) |
      record.buff.At(insert::ForwardLow);
  r.command = (word & 0x00FFFFFFu) | (std::uint32_t{kshared::processor::kTaggedValue} << 24);
  r.name = record.name;
  r.buff.At(value::Tag) = record.buff.At(insert::Tag);
  const VarName name = NameOf(record);
  const int type = variables_.GetType(name);
  r.buff.At(value::Type) = static_cast<std::uint16_t>(type);
  std::uint32_t bits = 0;
  switch (type) {
    case VariableType::Int:
      variables_.GetInt(name, r.VALUE.Int);
      bits = static_cast<std::uint32_t>(r.VALUE.Int);
      break;
    case VariableType::Float:
      variables_.GetFloat(name, r.VALUE.Float);
      std::memcpy(&bits, &r.VALUE.Float, sizeof bits);
      break;
    case VariableType::Long:
      variables_.GetLong(name, r.VALUE.Long);
      bits = static_cast<std::uint32_t>(r.VALUE.Long);
      break;
    case VariableType::String: variables_.GetString(name, r.dop_name); break;
    default: ReportError(UndefinedVariableText(record.name), 0, true); return false;
  }
  if (type != VariableType::String) {
    r.buff.At(value::BitsLow) = static_cast<std::uint16_t>(bits & 0xFFFFu);
    r.buff.At(value::BitsHigh) = static_cast<std::uint16_t>(bits >> 16);
    r.buff.SetCount(3);
  }
  if (r.Word().Destination() == kshared::HANDLE) SelectHandle(r);
  if (r.Word().Destination() == kshared::PROCESSOR) {
    // Number 51 (the store of a marked variable): the made record keeps its original's slot.
    StoreMarked(r, VarName{r.name, name.slot});
    return true;
  }
  Device* device = Register::Instance().devices.GetDevice(TypeDevice(r.command & 0x00FFFFFFu),
                                                          r.Word().Instance());
  if (device && !device->ExecuteCommand(r)) {
    // The library status of this record was never set by a device, so no detail line.
    if (ReportError("Ошибка модуля тестера (ком.40)", 0, true)) return false;
  }
  return true;
}

bool Processor::StoreMarked(kshared::CommandRecord& record, const VarName& name) {
  namespace value = kshared::tagged_value::value;
  const auto bit = static_cast<std::int16_t>(record.buff.At(value::Tag));
  switch (record.buff.At(value::Type)) {
    case VariableType::Int: variables_.SetIntMarked(name, bit, record.VALUE.Int); break;
    case VariableType::Float: variables_.SetFloatMarked(name, bit, record.VALUE.Float); break;
    case VariableType::Long: variables_.SetLongMarked(name, bit, record.VALUE.Long); break;
    case VariableType::String: variables_.SetStringMarked(name, bit, record.dop_name); break;
    default: break;
  }
  return false;
}

}  // namespace kengine
