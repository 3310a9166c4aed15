// The variable and array commands: declarations, operations, conversion, element access,
// text building and journal output, the scratch registers, the data register and the
// redeclare check.
#include <array>
#include <cstdint>
#include <string>

#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kplatform/Text.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/ProgramRecords.h"
#include "kshared/VariableRecords.h"

namespace kengine {

namespace {

using kshared::CommandRecord;
namespace processor = kshared::processor;
namespace layout = kshared::variable_record;
namespace element = layout::element;

// Arrays beyond this many elements are refused: the count may come from a test variable, and
// a count of two thousand million would take the whole memory.
constexpr int kMaxArrayElements = 1 << 20;
// The longest formatted value FORMAT_CONST puts between prefix and postfix.
constexpr std::size_t kMaxFormatted = 1023;

std::string ArrayUndeclared(const std::string& name) { return " Массив " + name + " не объявлен"; }
std::string ArrayOfAnotherType(int type, const Variable& array) {
  return " Тип " + TypeName(type) + " не совпадает с типом массива " + array.name + " (" +
         TypeName(array.type) + ")";
}
std::string NotForTheArray(const Variable& v, const Variable& array) {
  return " Переменная " + v.name + " типа " + TypeName(v.type) + " не подходит для массива " +
         array.name + " типа " + TypeName(array.type);
}
std::string ConstantNotForTheArray(const Variable& array) {
  return " Константа не подходит для массива " + array.name + " типа " + TypeName(array.type) +
         ": нужна переменная типа " + TypeName(array.type);
}
std::string CastOfText(const std::string& name) {
  return " Переменная " + name + " типа STRING: CAST приводит только числа";
}

// The generator of the C standard's example: the same numbers 0..32767 on every platform for
// the same seed, where the host's rand() differs between C libraries.
std::uint16_t NextRandom(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return static_cast<std::uint16_t>((state / 65536u) % 32768u);
}

class VariableCommands {
 public:
  explicit VariableCommands(Processor& processor) : p_(processor), vars_(processor.Variables()) {}

  void Declare(const CommandRecord& r);
  void Operate(const CommandRecord& r);
  void OperateWith(const CommandRecord& r);
  void DeclareArray(const CommandRecord& r);
  void SetElement(const CommandRecord& r);
  void GetElement(const CommandRecord& r);
  void Format(const CommandRecord& r);
  void Log(const CommandRecord& r);
  void Cast(const CommandRecord& r);

 private:
  // The type and index of an element command, replaced by the marked variables of their tags.
  // False, after the report that ends the test, when such a variable holds no integer.
  bool Address(const CommandRecord& r, int& type, int& index) const {
    type = r.buff.Peek(element::Type);
    index = r.buff.Peek(element::Index);
    const std::uint16_t mask = r.buff.Peek(element::Mask);
    if ((mask & element::kTypeTagged) && !p_.MarkedInt(element::kTypeTagged, type)) return false;
    return !(mask & element::kIndexTagged) || p_.MarkedInt(element::kIndexTagged, index);
  }
  // The array an element command names, or null after the report that ends the test: an
  // array never declared, a type other than its own, or an index outside it. A test that reads
  // or writes beside its array has a fault the operator must see.
  Variable* ElementOf(const VarName& name, int type, int index) {
    Variable* array = vars_.Find(name);
    std::string fault;
    if (!array) {
      fault = ArrayUndeclared(name.text);
    } else if (type != array->type) {
      fault = ArrayOfAnotherType(type, *array);
    } else if (index < 0 || index > array->highestIndex) {
      fault = platform::Format(" Индекс %d вне массива ", index) + name.text +
              platform::Format(" (элементов: %d)", array->highestIndex + 1);
    } else {
      return array;
    }
    vars_.ClearMarked();
    p_.ReportError(fault, 0, true);
    return nullptr;
  }

  Processor& p_;
  VariableStore& vars_;
};

void VariableCommands::Declare(const CommandRecord& r) {
  bool created = false;
  switch (r.buff.Peek(layout::declare::Type)) {
    case VariableType::Float:
      created = vars_.Create(r.name, VariableType::Float, &r.VALUE.Float, 1);
      break;
    case VariableType::Long:
      created = vars_.Create(r.name, VariableType::Long, &r.VALUE.Long, 1);
      break;
    case VariableType::String:
      created = vars_.Create(r.name, VariableType::String, &r.dop_name, 1);
      break;
    default: created = vars_.Create(r.name, VariableType::Int, &r.VALUE.Int, 1); break;
  }
  if (!created) {
    p_.ReportError("Переменная \"" + r.name + "\" существует или не может быть создана. ", 0,
                   false);
  }
}

void VariableCommands::Operate(const CommandRecord& r) {
  Variable* v = vars_.Find(p_.NameOf(r));
  const int operation = r.buff.Peek(layout::operate::Operation);
  switch (v ? v->type : 0) {
    case VariableType::Int: {
      const int result = p_.EvalOp(operation, v->ints[0], r.VALUE.Int);
      if (!p_.IsStopped()) v->ints[0] = result;
      return;
    }
    case VariableType::Float: {
      const float result = p_.EvalFloatOp(operation, v->floats[0], r.VALUE.Float);
      if (!p_.IsStopped()) v->floats[0] = result;
      return;
    }
    case VariableType::Long: {
      const int result = p_.EvalOp(operation, v->ints[0], r.VALUE.Long);
      if (!p_.IsStopped()) v->ints[0] = result;
      return;
    }
    default: p_.ReportError(Processor::NotFoundText(r.name), 0, true); return;
  }
}

void VariableCommands::OperateWith(const CommandRecord& r) {
  Variable* v = vars_.Find(p_.NameOf(r));
  const Variable* other = vars_.Find(p_.DopNameOf(r));
  const int type = v ? v->type : 0;
  // A second operand that does not exist left the first as it was, or took it to the operation
  // with 0, without a word: a misspelt name passed for a real operand. One of another type
  // still counts as 0 (the empty text).
  if (v && !other &&
      (type == VariableType::Int || type == VariableType::Float || type == VariableType::String)) {
    p_.ReportError(Processor::NotFoundText(r.dop_name), 0, true);
    return;
  }
  const bool readable = other && other->type == type;
  const int operation = r.buff.Peek(layout::operate::Operation);
  switch (type) {
    case VariableType::Int: {
      const int result = p_.EvalOp(operation, v->ints[0], readable ? other->ints[0] : 0);
      if (!p_.IsStopped()) v->ints[0] = result;
      return;
    }
    case VariableType::Float: {
      const float result =
          p_.EvalFloatOp(operation, v->floats[0], readable ? other->floats[0] : 0.0f);
      if (!p_.IsStopped()) v->floats[0] = result;
      return;
    }
    case VariableType::String:
      v->strings[0] = Processor::EvalTextOp(
          v->strings[0], readable ? other->strings[0] : std::string(), operation);
      return;
    default: p_.ReportError(Processor::NotFoundText(r.name), 0, true); return;
  }
}

void VariableCommands::DeclareArray(const CommandRecord& r) {
  namespace decl = layout::array_decl;
  int count = r.buff.Peek(decl::Count);
  if (r.buff.Peek(decl::CountFromVariable) != 0) {
    // A count variable that is missing or no integer, or holds no count, made no array without a
    // word, and the test's first use of the array then told of an array never declared.
    if (!p_.IntegerOf(p_.DopNameOf(r), count)) return;
    if (count < 1) {
      p_.ReportError(
          platform::Format(" Массив %s: %d элементов, нужен хотя бы один", r.name.c_str(), count),
          0, true);
      return;
    }
  }
  if (count > kMaxArrayElements) {
    p_.ReportError(platform::Format(" Массив %s: %d элементов, больше допустимых %d",
                                    r.name.c_str(), count, kMaxArrayElements),
                   0, true);
    return;
  }
  // A name taken is silent: a declaration in a loop's body meets its own array again.
  switch (r.buff.Peek(decl::Type)) {
    case VariableType::Float:
      vars_.Create(r.name, VariableType::Float, &r.VALUE.Float, count);
      break;
    case VariableType::Long: vars_.Create(r.name, VariableType::Long, &r.VALUE.Long, count); break;
    case VariableType::String:
      vars_.Create(r.name, VariableType::String, &r.dop_name, count);
      break;
    default: vars_.Create(r.name, VariableType::Int, &r.VALUE.Int, count); break;
  }
}

void VariableCommands::SetElement(const CommandRecord& r) {
  int type = 0, index = 0;
  if (!Address(r, type, index)) return;
  int i = r.VALUE.Int;
  float f = r.VALUE.Float;
  int l = r.VALUE.Long;
  std::string text;
  const Variable* source = nullptr;
  if (r.buff.Peek(element::Mask) & element::kValueTagged) {
    const MarkedEntry* marked = vars_.MarkedWith(element::kValueTagged);
    source = marked ? vars_.Find(VarName{marked->name, marked->slot}) : nullptr;
    switch (source ? source->type : 0) {
      case VariableType::Int: i = source->ints[0]; break;
      case VariableType::Float: f = source->floats[0]; break;
      case VariableType::Long: l = source->ints[0]; break;
      case VariableType::String: text = source->strings[0]; break;
      default:
        vars_.ClearMarked();
        p_.ReportError(Processor::NotFoundText(marked ? marked->name : std::string()), 0, true);
        return;
    }
  }
  const VarName name = p_.NameOf(r);
  Variable* array = ElementOf(name, type, index);
  if (!array) return;
  // A value of another type would be its unset constant, 0.
  if (source && source->type != array->type) {
    vars_.ClearMarked();
    p_.ReportError(NotForTheArray(*source, *array), 0, true);
    return;
  }
  // A written value reaches here as a number only, never as its text: a text element would
  // take the empty text.
  if (!source && array->type == VariableType::String) {
    vars_.ClearMarked();
    p_.ReportError(ConstantNotForTheArray(*array), 0, true);
    return;
  }
  // ElementOf has found the element: the array's own type, the index inside it.
  const auto at = static_cast<std::size_t>(index);
  switch (type) {
    case VariableType::Int: array->ints[at] = i; break;
    case VariableType::Float: array->floats[at] = f; break;
    case VariableType::Long: array->ints[at] = l; break;
    case VariableType::String: array->strings[at] = text; break;
    default: break;
  }
  vars_.ClearMarked();
}

void VariableCommands::GetElement(const CommandRecord& r) {
  int type = 0, index = 0;
  if (!Address(r, type, index)) return;
  const VarName name = p_.NameOf(r);
  const Variable* array = ElementOf(name, type, index);
  if (!array) return;
  Variable* target = vars_.Find(p_.DopNameOf(r));
  if (!target || target->type != array->type) {
    vars_.ClearMarked();
    p_.ReportError(target ? NotForTheArray(*target, *array) : Processor::NotFoundText(r.dop_name),
                   0, true);
    return;
  }
  const auto at = static_cast<std::size_t>(index);
  switch (type) {
    case VariableType::Int:
    case VariableType::Long: target->ints[0] = array->ints[at]; break;
    case VariableType::Float: target->floats[0] = array->floats[at]; break;
    case VariableType::String: target->strings[0] = array->strings[at]; break;
    default: break;
  }
  vars_.ClearMarked();
}

void VariableCommands::Format(const CommandRecord& r) {
  const std::string target = vars_.MarkedName(layout::format::kTargetTag);
  const std::string source = vars_.MarkedName(layout::format::kSourceTag);
  vars_.ClearMarked();
  const Variable* t = vars_.Find(target);
  if (target.empty() || source.empty() || !t || t->type != VariableType::String) {
    p_.ReportError("FORMAT_CONST: не найдена переменная!  ", 0, false);
    return;
  }
  // A missing source formats as the empty text; a long as an integer.
  std::string value;
  if (const Variable* s = vars_.Find(source)) {
    switch (s->type) {
      case VariableType::Int:
      case VariableType::Long: value = platform::Format("%d", s->ints[0]); break;
      case VariableType::Float:
        value = platform::Format("%.2f", static_cast<double>(s->floats[0]));
        break;
      case VariableType::String: value = s->strings[0]; break;
      default: break;
    }
  }
  if (value.size() > kMaxFormatted) value.resize(kMaxFormatted);
  vars_.SetString(target, r.name + value + r.dop_name);
}

void VariableCommands::Log(const CommandRecord& r) {
  const Variable* v = vars_.Find(p_.NameOf(r));
  if (!v || v->type != VariableType::String) {
    p_.ReportError("LOG: не найдена переменная типа STRING для записи в журнал!  ", 0, false);
    return;
  }
  Register::Instance().journal.Write(v->strings[0]);
}

// A variable missing on either side, or a text, stops the test: nothing would be written.
void VariableCommands::Cast(const CommandRecord& r) {
  Variable* target = vars_.Find(p_.NameOf(r));
  if (!target) {
    p_.ReportError(Processor::NotFoundText(r.name), 0, true);
    return;
  }
  if (target->type == VariableType::String) {
    p_.ReportError(CastOfText(r.name), 0, true);
    return;
  }
  const bool fromVariable = r.buff.Peek(layout::cast::FromVariable) == 1;
  int sourceType = target->type;
  int i = 0, l = 0;
  float f = 0.0f;
  if (fromVariable) {
    const Variable* s = vars_.Find(p_.DopNameOf(r));
    if (!s) {
      p_.ReportError(Processor::NotFoundText(r.dop_name), 0, true);
      return;
    }
    sourceType = s->type;
    switch (sourceType) {
      case VariableType::Int: i = s->ints[0]; break;
      case VariableType::Float: f = s->floats[0]; break;
      case VariableType::Long: l = s->ints[0]; break;
      default: p_.ReportError(CastOfText(r.dop_name), 0, true); return;
    }
  } else {
    i = r.VALUE.Int;
    f = r.VALUE.Float;
    l = r.VALUE.Long;
  }
  // Float to integer saturates (NaN gives 0): a plain cast of such a value is undefined.
  int whole = 0;
  switch (sourceType) {
    case VariableType::Int: whole = i; break;
    case VariableType::Float: whole = TruncatedToInt(f); break;
    default: whole = l; break;
  }
  switch (target->type) {
    case VariableType::Int:
    case VariableType::Long: target->ints[0] = whole; break;
    default:
      target->floats[0] = sourceType == VariableType::Float ? f : static_cast<float>(whole);
      break;
  }
}

}  // namespace

void Processor::SeedRandom(std::uint32_t seed) { randomState_ = seed; }

bool Processor::ExecuteVariableCommand(CommandRecord& record) {
  VariableCommands c(*this);
  switch (record.Word().Number()) {
    case processor::kVariableDecl: c.Declare(record); break;
    case processor::kVariableOp: c.Operate(record); break;
    case processor::kVariableOp2: c.OperateWith(record); break;
    case processor::kRegister16FromVariable: {
      int v = 0;
      if (variables_.GetInt(NameOf(record), v))
        register16_ = static_cast<std::uint16_t>(v & 0xFFFF);
      break;
    }
    case processor::kVariableFromRegister16: variables_.SetInt(NameOf(record), register16_); break;
    case processor::kRegister32FromVariable: {
      int v = 0;
      if (variables_.GetInt(NameOf(record), v)) register32_ = v;
      break;
    }
    case processor::kVariableFromRegister32: variables_.SetInt(NameOf(record), register32_); break;
    case processor::kArrayDecl: c.DeclareArray(record); break;
    case processor::kArraySet: c.SetElement(record); break;
    case processor::kArrayGet: c.GetElement(record); break;
    case processor::kFormatConst: c.Format(record); break;
    case processor::kLog: c.Log(record); break;
    case processor::kClearMarked: variables_.ClearMarked(); break;
    case processor::kPragma: {
      namespace pragma = kshared::program_record::pragma;
      if (record.buff.Peek(pragma::Option) == pragma::kErrorRedeclare) {
        variables_.SetRedeclareCheck(record.buff.Peek(pragma::Value) != 0);
      }
      break;
    }
    case processor::kCast: c.Cast(record); break;
    case processor::kRegister:
      if (record.buff.Peek(layout::data_register::DataRegister) == 1 &&
          record.buff.Peek(layout::data_register::FillRandom) == 1) {
        for (std::uint16_t& word : dataRegister_) word = NextRandom(randomState_);
      }
      break;
    default: break;
  }
  return true;
}

}  // namespace kengine
