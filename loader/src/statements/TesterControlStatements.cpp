#include "statements/TesterControlStatements.h"

#include "kshared/FrameControlCodes.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/TesterControlRecords.h"
#include "values/Keywords.h"

namespace quillor::tester {

namespace {

using kshared::HANDLE;
using kshared::Tester;

constexpr Keyword kResetFrame[] = {{"RESET_FRAME", 0}};
namespace tester = kshared::tester;
namespace layout = kshared::tester_record;
using layout::term::kLongestEntryTime;
using layout::term::kPauseCode;
namespace frame_control = kshared::frame_control;
using layout::wait::kEndOfFrame;

// The keywords' values are the command numbers they send.
constexpr Keyword kErrInvalid[] = {{"ON_ERR_INVALID", tester::kInvalidIsError},
                                   {"OFF_ERR_INVALID", tester::kInvalidIsNoError}};
constexpr Keyword kReset[] = {
    {"COLD", tester::kResetCold},          {"HOT", tester::kResetHot},
    {"TABLES", tester::kResetTables},      {"TABLE_MESS", tester::kResetTables},
    {"TABLE_CRITS", tester::kResetTables}, {"TABLE_REPS", tester::kResetTables}};
constexpr Keyword kTermination[] = {{"WM", frame_control::kWaitForMessage},
                                    {"LOOP", frame_control::kLoop},
                                    {"STOP", frame_control::kStop},
                                    {"PAUSE", kPauseCode},
                                    {"WAIT_IN_WM", kPauseCode}};

// The handle selection with the statement's own type and handle; the record then goes there.
void AppendTo(Statement& s, const std::string& type, const std::string& handle,
              std::uint32_t number) {
  const bool selected = AnaliserRT::EmitSelectHandle(type, handle, s.list);
  s.Command(selected ? HANDLE : Tester, number);
  s.Append();
}

// A frame statement runs only on a tester named exactly "Tester" or "HANDLE". Any other type
// (another letter case, a blank too many, another device, none) is reported: a statement
// dropped without a trace would leave a test that runs without its frame and seems to pass.
bool FrameStatementType(Statement& s, const std::string& type) {
  if (type == "Tester" || type == "HANDLE") return true;
  s.AttributeError("type", type);
  return false;
}

// A plain frame statement: the type rule, then the record to the tester named.
void FrameCommand(Statement& s, std::uint32_t number) {
  const std::string type = s.Attr("type");
  const std::string handle = s.Attr("handle");
  if (!FrameStatementType(s, type)) return;
  AppendTo(s, type, handle, number);
}

}  // namespace

void Config(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string mode = s.Attr("param_config");
  const std::string command = s.Attr("command");
  const std::string handle = s.Attr("handle");
  ValueParser& p = s.Parser();
  p.Load(kResetFrame);
  switch (p.Parse(command)) {
    case ValueClass::Keyword: AppendTo(s, type, handle, tester::kResetFrame); break;
    case ValueClass::Empty: break;
    default: s.AttributeError("command", command); return;
  }
  p.Load(keywords::DeviceClassifyConfig);
  if (p.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return;
  }
  std::uint32_t number = 0;
  if (mode == "WM") {
    number = tester::kConfigWordMonitor;
  } else if (mode == "GSW") {
    number = tester::kConfigGroupStatus;
  } else if (mode == "ONLY_WM") {
    number = tester::kConfigOnlyWordMonitor;
  } else {
    s.AttributeError("param_config", mode);
    return;
  }
  AppendTo(s, type, handle, number);
}

void Send(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string command = s.Attr("command");
  ValueParser& p = s.Parser();
  p.Load(keywords::DeviceClassifySend);
  if (p.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return;
  }
  p.Load(kErrInvalid);
  if (p.Parse(command) != ValueClass::Keyword) {
    s.AttributeError("command", command);
    return;
  }
  s.Command(Tester, static_cast<std::uint32_t>(p.IntValue()));
  s.Append();
}

void LoadFrame(Statement& s) { FrameCommand(s, tester::kLoadFrame); }

void Start(Statement& s) { FrameCommand(s, tester::kStartFrame); }

void Wait(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string wait = s.Attr("param_wait");
  const std::string handle = s.Attr("handle");
  if (!FrameStatementType(s, type)) return;
  std::uint32_t word = kEndOfFrame;
  if (wait != "EOW") {
    // -1 is the end-of-frame code written as a number, as stored tests write it. Any other
    // time must fit the word and must not read as that code, or the tester would wait for
    // something else than was written. The time is read in decimal: a word (a misspelt EOW)
    // or a "0x" number would read as 0 and not wait at all.
    const std::int32_t ms = numbers::ScanDecimal(wait);
    const bool unreadable =
        !wait.empty() && (!numbers::ScansDecimal(wait) || numbers::WritesHexadecimal(wait));
    if (unreadable || (ms != -1 && (ms < 0 || static_cast<std::uint32_t>(ms) >= kEndOfFrame))) {
      s.AttributeError("param_wait", wait);
      return;
    }
    word = static_cast<std::uint32_t>(ms) & kEndOfFrame;
  }
  s.Word(layout::wait::Time, word);
  AppendTo(s, type, handle, tester::kWait);
}

void Reset(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string what = s.Attr("type_reset");
  const std::string handle = s.Attr("handle");
  if (!FrameStatementType(s, type)) return;
  ValueParser& p = s.Parser();
  p.Load(kReset);
  const ValueClass c = p.Parse(what);
  if (c != ValueClass::Keyword && c != ValueClass::KeywordList) {
    s.AttributeError("type_reset", what);
    return;
  }
  // A list runs the command of its last keyword; the tables cleared follow its first one.
  const std::uint32_t number = static_cast<std::uint32_t>(p.IntValue());
  const std::string first = p.FirstToken();
  namespace reset = layout::reset;
  std::uint32_t tables = reset::kCriteriaTables | reset::kKeptResults | reset::kMessageTable;
  if (first == "TABLE_CRITS") {
    tables = reset::kCriteriaTables;
  } else if (first == "TABLE_REPS") {
    tables = reset::kKeptResults;
  } else if (first == "TABLE_MESS") {
    tables = reset::kMessageTable;
  }
  s.Word(reset::Tables, tables);
  AppendTo(s, type, handle, number);
}

void MessageTerm(Statement& s) {
  const std::string kind = s.Attr("type");
  const std::string handle = s.Attr("handle");
  const std::string time = s.Attr("time");
  ValueParser& p = s.Parser();
  p.Reset();
  std::uint32_t mask = 0;
  std::int32_t value = 0;
  const ValueClass timeClass = p.Parse(time);
  switch (timeClass) {
    case ValueClass::Number:
      // Whole, as a variable's value travels: the tester lays a long pause out over several
      // entries, or refuses one that its memory cannot hold.
      value = p.IntValue();
      break;
    case ValueClass::VariableName:
      mask = layout::term::kTimeTagged;
      AnaliserRT::EmitInsertVariable(s.list, time, Tester, layout::term::TimeIndex);
      break;
    default: break;
  }
  // The selection is made with the termination kind, which is never "HANDLE" when it passes
  // the check below: the entry always joins the frame of Tester.
  AnaliserRT::EmitSelectHandle(kind, handle, s.list);
  p.Load(kTermination);
  if (p.ParseExact(kind) != ValueClass::Keyword) {
    s.AttributeError("type", kind);
    return;
  }
  const std::int32_t code = p.IntValue();
  // Any other entry holds its time in one word: a longer one would be cut to another time. A
  // hexadecimal number above 0x7FFFFFFF reads negative, and is as long.
  static_assert(kLongestEntryTime == 0xFFFF, "the word FitsWord checks");
  if (timeClass == ValueClass::Number && code != kPauseCode && !s.FitsWord("time", time, value)) {
    return;
  }
  s.Word(layout::term::Mask, mask);
  s.Word(layout::term::Code, static_cast<std::uint32_t>(code));
  s.work.VALUE.Int = value;
  s.Command(Tester, tester::kMessageTerm);
  s.Append();
}

}  // namespace quillor::tester
