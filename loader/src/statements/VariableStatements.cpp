#include "statements/VariableStatements.h"

#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/ValueTypes.h"
#include "kshared/VariableRecords.h"
#include "values/Keywords.h"

namespace quillor::variables {

namespace {

using kshared::PROCESSOR;
namespace processor = kshared::processor;
namespace value_type = kshared::value_type;
namespace layout = kshared::variable_record;
namespace element = layout::element;

constexpr Keyword kRegData[] = {{"REG_DATA", 1}};
constexpr Keyword kFillRandom[] = {{"FILL_RANDOM", 1}};

bool IsNumberOrKeyword(ValueClass c) { return c == ValueClass::Number || c == ValueClass::Keyword; }

// The real that a number or keyword just classified stands for. The parser reads a real only
// from a decimal number; for TRUE, FALSE and a "0x" number its float result is left over from
// an earlier text, so the value's integer reading is taken instead.
float RealOf(const ValueParser& p, ValueClass c, const std::string& text) {
  const bool decimal =
      c == ValueClass::Number && !(text.size() >= 2 && text[0] == '0' && text[1] == 'x');
  return decimal ? p.FloatValue() : static_cast<float>(p.IntValue());
}

// The type, name and index of an element statement, with the insert variables of those given
// as variables; false after an attribute error.
bool ElementAddress(Statement& s, std::uint32_t& mask, std::uint32_t& type, std::uint32_t& index) {
  const std::string typeText = s.Attr("type");
  const std::string name = s.Attr("name");
  const std::string indexText = s.Attr("index");
  ValueParser& p = s.Parser();

  p.Load(keywords::ValueTypeArray);
  switch (p.ParseExact(typeText)) {
    case ValueClass::Keyword: type = static_cast<std::uint32_t>(p.IntValue()); break;
    case ValueClass::Number:
      if (!s.FitsWord("type", typeText, p.IntValue())) return false;
      type = static_cast<std::uint32_t>(p.IntValue());
      break;
    case ValueClass::VariableName:
      mask |= element::kTypeTagged;
      AnaliserRT::EmitInsertVariable(s.list, typeText, PROCESSOR, element::TypeVariable);
      break;
    default: s.AttributeError("type", typeText); return false;
  }
  if (!s.Required("name", name)) return false;

  p.Reset();
  switch (p.Parse(indexText)) {
    case ValueClass::Number:
      // Cut to the word, a larger index would read or write another element.
      if (!s.FitsWord("index", indexText, p.IntValue())) return false;
      index = static_cast<std::uint32_t>(p.IntValue());
      break;
    case ValueClass::VariableName:
      mask |= element::kIndexTagged;
      AnaliserRT::EmitInsertVariable(s.list, indexText, PROCESSOR, element::IndexVariable);
      break;
    default: s.AttributeError("index", indexText); return false;
  }
  s.work.name = name;
  return true;
}

}  // namespace

void VariableDecl(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string var = s.Attr("var");
  const std::string value = s.Attr("value");
  if (!s.Required("var", var)) return;
  s.Command(PROCESSOR, processor::kVariableDecl);
  s.work.name = var;

  ValueParser& p = s.Parser();
  p.Load(keywords::ValueTypeDecl);
  if (p.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return;
  }
  const std::int32_t code = p.IntValue();
  s.Word(layout::declare::Type, static_cast<std::uint32_t>(code));

  // A parser of its own, so that the analyser's keyword table keeps the type set.
  ValueParser initial;
  initial.Load(keywords::Boolean);
  const ValueClass c = initial.Parse(value);
  s.work.VALUE.Int = 0;
  s.work.VALUE.Float = 0.0f;
  s.work.dop_name.clear();
  if (IsNumberOrKeyword(c)) {
    if (code == value_type::Float) {
      s.work.VALUE.Float = RealOf(initial, c, value);
    } else if (code == value_type::String) {
      s.work.dop_name = value;
    } else {
      s.work.VALUE.Int = initial.IntValue();
    }
  } else if (c != ValueClass::Empty && code != value_type::String) {
    // A word, a list or an unreadable text would silently declare a number 0. A text
    // declaration keeps its empty start text for them, as stored tests expect.
    s.AttributeError("value", value);
    return;
  }
  s.Append();
}

namespace {

// Both variable operations carry their operation code in word 0.
void AppendOperation(Statement& s, const std::string& code) {
  ValueParser& p = s.Parser();
  p.Load(keywords::Operation);
  if (p.Parse(code) != ValueClass::Keyword) {
    s.AttributeError("code", code);
    return;
  }
  s.Word(layout::operate::Operation, static_cast<std::uint32_t>(p.IntValue()));
  s.Append();
}

}  // namespace

void VariableOp(Statement& s) {
  const std::string op1 = s.Attr("op1");
  const std::string code = s.Attr("code");
  const std::string value = s.Attr("value");
  s.Command(PROCESSOR, processor::kVariableOp);
  s.work.name = op1;
  s.Word(layout::operate::Operation, 0);
  if (!s.Required("value", value)) return;

  ValueParser& p = s.Parser();
  p.Load(keywords::Boolean);
  const ValueClass c = p.Parse(value);
  if (!IsNumberOrKeyword(c)) {
    s.AttributeError("value", value);
    return;
  }
  s.work.VALUE.Int = p.IntValue();
  s.work.VALUE.Float = RealOf(p, c, value);
  // A long variable takes its operand from the long field.
  s.work.VALUE.Long = p.IntValue();
  AppendOperation(s, code);
}

void VariableOp2(Statement& s) {
  const std::string code = s.Attr("code");
  s.Command(PROCESSOR, processor::kVariableOp2);
  s.work.name = s.Attr("op1");
  s.work.dop_name = s.Attr("op2");
  AppendOperation(s, code);
}

void Cast(Statement& s) {
  const std::string op2 = s.Attr("op2");
  s.Command(PROCESSOR, processor::kCast);
  s.work.name = s.Attr("op1");
  s.Word(layout::cast::FromVariable, 0);
  ValueParser& p = s.Parser();
  p.Reset();
  switch (p.Parse(op2)) {
    case ValueClass::Number:
      // Read as the decimal scans read it, which take a "0x" number for 0: refused rather
      // than assigning 0 in its place.
      if (numbers::WritesHexadecimal(op2)) {
        s.AttributeError("op2", op2);
        return;
      }
      s.work.VALUE.Int = numbers::ScanDecimal(op2);
      s.work.VALUE.Float = numbers::ScanFloat(op2);
      s.work.VALUE.Long = numbers::ScanDecimal(op2);
      break;
    case ValueClass::VariableName:
      s.Word(layout::cast::FromVariable, 1);
      s.work.dop_name = op2;
      break;
    default: s.AttributeError("op2", op2); return;
  }
  s.Append();
}

void FormatConst(Statement& s) {
  const std::string target = s.Attr("new");
  const std::string prefix = s.Attr("prefix");
  const std::string var = s.Attr("var");
  const std::string postfix = s.Attr("postfix");
  if (!s.Required("new", target) || !s.Required("var", var)) return;
  AnaliserRT::EmitInsertVariable(s.list, target, PROCESSOR, layout::format::TargetIndex);
  AnaliserRT::EmitInsertVariable(s.list, var, PROCESSOR, layout::format::SourceIndex);
  s.Command(PROCESSOR, processor::kFormatConst);
  s.work.name = prefix;
  s.work.dop_name = postfix;
  s.Append();
}

void Log(Statement& s) {
  const std::string var = s.Attr("var");
  if (!s.Required("var", var)) return;
  s.Command(PROCESSOR, processor::kLog);
  s.work.name = var;
  s.Append();
}

void Register(Statement& s) {
  const std::string name = s.Attr("name");
  const std::string option = s.Attr("option");
  s.Command(PROCESSOR, processor::kRegister);
  s.work.name.clear();
  s.Word(0, 0);  // nothing reads it
  ValueParser& p = s.Parser();
  p.Load(kRegData);
  if (p.Parse(name) != ValueClass::Keyword) {
    s.AttributeError("name", name);
    return;
  }
  s.Word(layout::data_register::DataRegister, 1);
  p.Load(kFillRandom);
  if (p.Parse(option) != ValueClass::Keyword) {
    s.AttributeError("option", option);
    return;
  }
  s.Word(layout::data_register::FillRandom, 1);
  s.Append();
}

void ArrayDecl(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string name = s.Attr("name");
  const std::string count = s.Attr("count");
  if (!s.Required("name", name)) return;
  namespace decl = layout::array_decl;
  s.Word(decl::Declared, 1);
  ValueParser& p = s.Parser();
  p.Load(keywords::ValueTypeArray);
  if (p.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return;
  }
  const std::int32_t code = p.IntValue();
  s.Word(decl::CountFromVariable, 0);
  p.Reset();
  std::int32_t elements = 0;
  switch (p.Parse(count)) {
    case ValueClass::Number:
      // Cut to the word, 65536 would make no array and 1048577 one element; 0 makes none, and
      // every later use of the array would read as of one never declared.
      if (!s.FitsWord("count", count, p.IntValue())) return;
      elements = p.IntValue();
      if (elements == 0) {
        s.AttributeError("count", count);
        return;
      }
      break;
    case ValueClass::VariableName:
      s.Word(decl::CountFromVariable, 1);
      s.work.dop_name = count;
      break;
    default: s.AttributeError("count", count); return;
  }
  s.Command(PROCESSOR, processor::kArrayDecl);
  s.work.name = name;
  s.Word(decl::Type, static_cast<std::uint32_t>(code));
  s.Word(decl::Count, static_cast<std::uint32_t>(elements));
  s.Append();
}

void ArrayGet(Statement& s) {
  std::uint32_t mask = 0, type = 0, index = 0;
  if (!ElementAddress(s, mask, type, index)) return;
  const std::string var = s.Attr("var");
  ValueParser& p = s.Parser();
  p.Reset();
  if (p.Parse(var) != ValueClass::VariableName) {
    s.AttributeError("var", var);
    return;
  }
  s.Command(PROCESSOR, processor::kArrayGet);
  s.work.dop_name = var;
  s.Word(element::Mask, mask);
  s.Word(element::Type, type);
  s.Word(element::Index, index);
  s.Append();
}

void ArraySet(Statement& s) {
  std::uint32_t mask = 0, type = 0, index = 0;
  if (!ElementAddress(s, mask, type, index)) return;
  const std::string value = s.Attr("value");
  ValueParser& p = s.Parser();
  p.Reset();
  std::int32_t constant = 0;
  switch (p.Parse(value)) {
    case ValueClass::Number:
      // Always the integer reading: 2.5 stores 2, 0x10 stores 16.
      constant = p.IntValue();
      s.work.VALUE.Long = constant;
      break;
    case ValueClass::VariableName:
      mask |= element::kValueTagged;
      s.work.VALUE.Long = 0;
      AnaliserRT::EmitInsertVariable(s.list, value, PROCESSOR, element::ValueVariable);
      break;
    default: s.AttributeError("value", value); return;
  }
  s.Command(PROCESSOR, processor::kArraySet);
  s.Word(element::Mask, mask);
  s.Word(element::Type, type);
  s.Word(element::Index, index);
  s.work.VALUE.Int = constant;
  s.work.VALUE.Float = static_cast<float>(constant);
  s.Append();
}

}  // namespace quillor::variables
