#include "statements/ComparisonStatements.h"

#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/RequestRecords.h"
#include "kshared/Truncation.h"
#include "kshared/ValueTypes.h"
#include "values/Keywords.h"

namespace quillor::comparisons {

namespace {

using kshared::PROCESSOR;
namespace processor = kshared::processor;
namespace value_type = kshared::value_type;
namespace layout = kshared::request_record;

// Whether the decimal scans read a number at the start of the text (after blanks and a sign).
bool StartsANumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const auto digit = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  return digit(i) || (i < text.size() && text[i] == '.' && digit(i + 1));
}

}  // namespace

void Compare(Statement& s) {
  const std::string op1 = s.Attr("op1");
  const std::string op2 = s.Attr("op2");
  const std::string code = s.Attr("code");
  const std::string result = s.Attr("result");
  if (!s.Required("op1", op1) || !s.Required("op2", op2)) return;
  if (!s.Required("result", result)) return;
  ValueParser& p = s.Parser();
  p.Load(keywords::Comparison);
  if (p.Parse(code) != ValueClass::Keyword) {
    s.AttributeError("code", code);
    return;
  }
  s.Word(layout::compare::Comparison, static_cast<std::uint32_t>(p.IntValue()));
  AnaliserRT::EmitInsertVariable(s.list, result, PROCESSOR, layout::compare::ResultIndex);
  s.Command(PROCESSOR, processor::kCompare);
  s.work.name = op1;
  s.work.dop_name = op2;
  s.Append();
}

void CompareConst(Statement& s) {
  const std::string op1 = s.Attr("op1");
  const std::string value = s.Attr("value");
  const std::string type = s.Attr("type");
  const std::string code = s.Attr("code");
  const std::string result = s.Attr("result");
  const std::string massive = s.Attr("massive");
  if (!s.Required("op1", op1) || !s.Required("value", value)) return;
  // Exactly "YES", or "NO" or nothing: the flag travels but the comparison is of element 0 in
  // either case. Another text (yes, say) would clear the flag without a word.
  if (!massive.empty() && massive != "YES" && massive != "NO") {
    s.AttributeError("massive", massive);
    return;
  }
  const std::uint32_t array = massive == "YES" ? 1 : 0;

  ValueParser& p = s.Parser();
  p.Load(keywords::ValueType);
  // No type (absent or empty) compares an integer. A type written must be one type keyword as
  // written: a misspelt FLOAT or STRING would otherwise compare an integer without a word.
  const bool typed = !type.empty();
  if (typed && p.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return;
  }
  const std::int32_t typeCode = typed ? p.IntValue() : value_type::Int;
  namespace constant = layout::compare_const;
  s.Word(constant::ValueType, static_cast<std::uint32_t>(typeCode));
  if (typeCode == value_type::String) {
    // A text is compared with the value's own text, which also names a variable.
    AnaliserRT::EmitInsertVariable(s.list, value, PROCESSOR, constant::TextIndex);
  } else {
    // The constant is read by the decimal scans (12abc as 12); a text that starts no number
    // at all, or a "0x" number that they read as 0, would compare with a value nobody wrote.
    if (!StartsANumber(value) || numbers::WritesHexadecimal(value)) {
      s.AttributeError("value", value);
      return;
    }
    if (typeCode == value_type::Float) {
      const float real = numbers::ScanFloat(value);
      s.work.VALUE.Float = real;
      s.work.VALUE.Int = kshared::TruncatedToInt(real);
      s.work.VALUE.Long = s.work.VALUE.Int;
    } else {
      const std::int32_t integer = numbers::ScanDecimal(value);
      s.work.VALUE.Int = integer;
      s.work.VALUE.Long = integer;
      // Untyped, a float variable compares with the real of the same text (never a real left
      // over from an earlier statement).
      s.work.VALUE.Float = typed ? static_cast<float>(integer) : numbers::ScanFloat(value);
    }
  }

  p.Load(keywords::Comparison);
  if (p.Parse(code) != ValueClass::Keyword) {
    s.AttributeError("code", code);
    return;
  }
  s.Word(constant::Comparison, static_cast<std::uint32_t>(p.IntValue()));
  s.Word(constant::Array, array);
  s.Word(constant::Reserved, 0);
  s.Command(PROCESSOR, processor::kCompareConst);
  s.work.name = op1;
  s.work.dop_name = result;
  s.Append();
}

}  // namespace quillor::comparisons
