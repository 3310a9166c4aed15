#include "statements/ResultStatements.h"

#include "kshared/DisplayCommandNumbers.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/ResultRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "values/Keywords.h"

namespace quillor::results {

namespace {

using kshared::Display;
using kshared::HANDLE;
using kshared::PROCESSOR;
using kshared::Tester;
namespace tester = kshared::tester;
namespace display = kshared::display;
namespace processor = kshared::processor;
namespace layout = kshared::result_record;
namespace noise = layout::write_noise;
using layout::get_result::Question;

constexpr Keyword kResultKind[] = {{"NUM_ERRORS", Question::kNumErrors},
                                   {"RESULT_OK", Question::kResultOk},
                                   {"FIRST_STAT1", Question::kFirstStatus1},
                                   {"FIRST_STAT2", Question::kFirstStatus2},
                                   {"WAS_NR", Question::kWasNoResponse}};

// Where a report statement's type sends its record.
enum class ReportTarget { TesterSide, DisplaySide, Refused };

// The type is compared exactly: "tester" is not a tester. A type the statement does not take
// is an attribute error, so a misspelt report is not lost without a word.
ReportTarget Target(Statement& s, const std::string& type, bool displayAllowed) {
  if (type == "Tester" || type == "HANDLE") return ReportTarget::TesterSide;
  if (displayAllowed && (type == "Display" || type == "Console")) return ReportTarget::DisplaySide;
  s.AttributeError("type", type);
  return ReportTarget::Refused;
}

// Handle selection with the statement's own type and handle: true when the record goes to
// HANDLE.
bool SelectOwn(Statement& s, const std::string& type) {
  return AnaliserRT::EmitSelectHandle(type, s.Attr("handle"), s.list);
}

// The ok value of a result line: a boolean keyword or a number; false after the error.
bool OkValue(Statement& s, const std::string& ok, std::int32_t& value) {
  ValueParser& p = s.Parser();
  p.Load(keywords::Boolean);
  const ValueClass c = p.Parse(ok);
  if (c != ValueClass::Keyword && c != ValueClass::Number) {
    s.AttributeError("ok", ok);
    return false;
  }
  value = p.IntValue();
  return true;
}

// One count of a noise line: a number into two words from first (low half first), or a variable
// read at run time through an insert variable for the count's index. False after the error.
bool NoiseCount(Statement& s, const char* attribute, const std::string& text, int first, int index,
                std::uint32_t& mask) {
  s.Word(first, 0);
  s.Word(first + 1, 0);
  ValueParser& p = s.Parser();
  p.Reset();
  switch (p.Parse(text)) {
    case ValueClass::Number: {
      const auto value = static_cast<std::uint32_t>(p.IntValue());
      s.Word(first, value);
      s.Word(first + 1, value >> 16);
      return true;
    }
    case ValueClass::VariableName:
      mask |= kshared::tagged_value::TagOf(index);
      AnaliserRT::EmitInsertVariable(s.list, p.FirstToken(), PROCESSOR,
                                     static_cast<std::uint16_t>(index));
      return true;
    default: s.AttributeError(attribute, text); return false;
  }
}

}  // namespace

void GetResult(Statement& s) {
  const std::string nameMess = s.Attr("name_mess");
  const std::string var = s.Attr("var");
  const std::string typeResult = s.Attr("type_result");
  if (!s.Required("name_mess", nameMess) || !s.Required("var", var)) return;
  // Nothing asks whether the message passed; a misspelt kind asked that too, without a word.
  bool given = false;
  if (!s.OptionalKeyword("type_result", typeResult, kResultKind, &given)) return;
  ValueParser& p = s.Parser();
  const std::uint32_t asked =
      given ? static_cast<std::uint32_t>(p.IntValue()) : std::uint32_t{Question::kResultOk};
  s.Word(layout::get_result::Asked, asked);
  s.work.name = nameMess;
  s.work.dop_name = var;
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kGetResult);
  s.Append();
}

void WriteResult(Statement& s) {
  const std::string ok = s.Attr("ok");
  const std::string description = s.Attr("description");
  const std::string result = s.Attr("result");
  const std::string units = s.Attr("units");
  if (!s.Required("ok", ok) || !s.Required("description", description)) return;
  std::int32_t value = 0;
  if (!OkValue(s, ok, value)) return;
  const bool withUnits = !result.empty() && !units.empty();
  s.Word(layout::write_result::Ok, static_cast<std::uint32_t>(value));
  s.Word(layout::write_result::Units, withUnits ? 1 : 0);
  s.work.name = description;
  s.work.dop_name = result;
  const std::uint32_t destination = s.SelectByDevice() ? HANDLE : Tester;
  s.Command(destination, tester::kWriteResult);
  s.Append();
  if (!withUnits) return;
  // The engine takes the record right behind the line as its units: no selection between.
  s.Command(destination, tester::kTaggedValue);
  s.work.name = units;
  s.Append();
}

void WriteResultNoise(Statement& s) {
  const std::string ok = s.Attr("ok");
  const std::string description = s.Attr("description");
  const std::string mess = s.Attr("mess");
  const std::string errors = s.Attr("errors");
  if (!s.Required("ok", ok)) return;
  s.work.name = ok;
  s.work.dop_name = description;
  s.Word(noise::Ok, 0);
  std::int32_t value = 0;
  if (!OkValue(s, ok, value)) return;
  s.Word(noise::Ok, static_cast<std::uint32_t>(value));
  std::uint32_t mask = 0;
  if (!NoiseCount(s, "mess", mess, noise::Count, noise::CountIndex, mask)) return;
  if (!NoiseCount(s, "errors", errors, noise::Errors, noise::ErrorsIndex, mask)) return;
  s.Command(PROCESSOR, processor::kWriteResultNoise);
  s.Word(noise::Mask, mask);
  s.Append();
}

void Write(Statement& s) {
  s.work.name = s.Attr("description");
  s.work.dop_name = s.Attr("var");
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kWriteLine);
  s.Append();
}

void AddReport(Statement& s) {
  const std::string type = s.Attr("type");
  switch (Target(s, type, true)) {
    case ReportTarget::TesterSide:
      s.Command(SelectOwn(s, type) ? HANDLE : Tester, tester::kAddReport);
      s.Append();
      return;
    case ReportTarget::DisplaySide:
      s.Command(Display, display::kAddReport);
      s.Append();
      return;
    case ReportTarget::Refused: return;
  }
}

void FixMonitorTrace(Statement& s) {
  const std::string type = s.Attr("type");
  if (Target(s, type, false) != ReportTarget::TesterSide) return;
  s.Command(SelectOwn(s, type) ? HANDLE : Tester, tester::kFixMonitorTrace);
  s.Append();
}

void FinalReport(Statement& s) {
  const std::string type = s.Attr("type");
  switch (Target(s, type, true)) {
    case ReportTarget::TesterSide:
      s.work.name = s.Attr("hollow_description");
      s.Command(SelectOwn(s, type) ? HANDLE : Tester, tester::kFinalReport);
      s.Append();
      return;
    case ReportTarget::DisplaySide:
      s.Command(Display, display::kFinalReport);
      s.Append();
      return;
    case ReportTarget::Refused: return;
  }
}

}  // namespace quillor::results
