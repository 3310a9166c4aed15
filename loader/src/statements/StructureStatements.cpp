#include "statements/StructureStatements.h"

#include <tinyxml.h>

#include <cstring>

#include "kshared/DisplayCommandNumbers.h"
#include "kshared/OperationCodes.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/ProgramRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/TesterControlRecords.h"
#include "values/Keywords.h"

namespace quillor::structure {

namespace {

using kshared::Display;
using kshared::HANDLE;
using kshared::PROCESSOR;
using kshared::Tester;
namespace tester = kshared::tester;
namespace display = kshared::display;
namespace processor = kshared::processor;
namespace builtin = kshared::tester_record::builtin;
namespace layout = kshared::program_record;
namespace timer = layout::timer;

constexpr Keyword kStepLogActive[] = {{"ON", 0}, {"OFF", 0}};
constexpr Keyword kCountdown[] = {{"YES", 1}, {"NO", 0}};
constexpr Keyword kPragmaParam[] = {{"ERROR_REDECLARE", layout::pragma::kErrorRedeclare}};
constexpr Keyword kOnOff[] = {{"ON", 1}, {"OFF", 0}};
constexpr Keyword kExecuteOut[] = {{"DISPLAY_REDIR", 0}};
constexpr Keyword kTimerNames[] = {
    {"TIMER0", 0}, {"TIMER1", 1}, {"TIMER2", 2}, {"TIMER3", 3}, {"TIMER4", 4},   {"TIMER5", 5},
    {"TIMER6", 6}, {"TIMER7", 7}, {"TIMER8", 8}, {"TIMER9", 9}, {"TIMER10", 10},
};
constexpr Keyword kTimerCommands[] = {
    {"INIT", timer::kInit}, {"GET", timer::kGet},   {"RESOLUTION", timer::kResolution},
    {"STOP", timer::kStop}, {"WAIT", timer::kWait}, {"START", timer::kStart}};
constexpr Keyword kTimerUnit[] = {{"SEC", timer::kSeconds}, {"MS", timer::kMilliseconds}};

// The numbers of the comparison keywords (EQU to NEQ).
constexpr std::int32_t kFirstComparison = kshared::comparison::Equ;
constexpr std::int32_t kLastComparison = kshared::comparison::NEq;

bool IsKeywordOrNumber(ValueClass c) { return c == ValueClass::Keyword || c == ValueClass::Number; }

// An ELSE is the other branch of the IF right before it in its block; comments and text between
// are no statements. Anywhere else it would pair with no IF, or with one further back while what
// stands between is skipped, so it is refused. A macro's body is a block of its own.
const TiXmlElement* IfBefore(const TiXmlElement& element) {
  for (const TiXmlNode* node = element.PreviousSibling(); node; node = node->PreviousSibling()) {
    if (const TiXmlElement* before = node->ToElement()) {
      return std::strcmp(before->Value(), "IF") == 0 ? before : nullptr;
    }
  }
  return nullptr;
}

// The innermost WHILE or CYCLE_UNDER around the element in its document, or null.
const TiXmlElement* LoopAround(const TiXmlElement& element) {
  for (const TiXmlNode* node = element.Parent(); node; node = node->Parent()) {
    const TiXmlElement* around = node->ToElement();
    if (around && (std::strcmp(around->Value(), "WHILE") == 0 ||
                   std::strcmp(around->Value(), "CYCLE_UNDER") == 0)) {
      return around;
    }
  }
  return nullptr;
}

}  // namespace

void Undertest(Statement& s) {
  const std::string guid = s.Attr("GUID");
  s.analyser.currentGuid = guid;
  const std::string fileout = s.Attr("fileout");
  const std::string name = s.Attr("name");
  const std::string errors = s.Attr("errors");

  s.Command(PROCESSOR, processor::kTestBegin);
  s.work.name = guid;
  s.Append();
  s.Command(Tester, tester::kOpenProtocolLog);
  s.work.name = name;
  s.work.dop_name = fileout;
  s.Append();
  s.Command(Tester, tester::kOpenErrorLog);
  s.work.dop_name = errors;
  s.Append();
  // dop_name still holds errors, as the working record keeps it.
  s.Command(Tester, tester::kTestStartReset);
  s.Append();
}

void CloseUndertest(Statement& s) {
  // No handle selection here: the test's frame always talks to the tester itself.
  for (std::uint32_t number :
       {tester::kCloseProtocolLog, tester::kCloseErrorLog, tester::kTestEndReset}) {
    s.Command(Tester, number);
    s.Append();
  }
  s.Command(PROCESSOR, processor::kTestEnd);
  s.Append();
  s.Command(Display, display::kProgressSet);
  s.work.name.clear();
  s.work.VALUE.Int = 0;
  s.Append();
}

void Step(Statement& s) {
  s.analyser.currentGuid = s.Attr("GUID");
  const std::string name = s.Attr("name");
  const std::string config = s.Attr("config");

  // The class mask is class keywords or nothing. A misspelt class, a number (which names no
  // class) or a list with a wrong word would leave the step's messages without the classes
  // meant, and they would be skipped: the step is refused before it begins.
  ValueParser& p = s.Parser();
  p.Load(keywords::MessageClass);
  const ValueClass c = p.Parse(config);
  if (c != ValueClass::Keyword && c != ValueClass::KeywordList && c != ValueClass::Empty) {
    s.AttributeError("config", config);
    return;
  }
  const std::int32_t mask = c == ValueClass::Empty ? 0 : p.OrOfNames();

  s.Command(PROCESSOR, processor::kStep);
  s.work.name = name;
  s.Append();
  s.Command(PROCESSOR, processor::kStepConfiguration);
  s.Word(layout::step::Classes, static_cast<std::uint32_t>(mask));
  s.Append();
  s.Command(Tester, tester::kStepBegin);  // always the tester, never a handle
  s.work.name = name;
  s.Append();
}

void CloseStep(Statement& s) {
  // The device context in force when the step ends, which a DEVICE inside it may have changed.
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kStepEnd);
  s.Append();
}

void StepLog(Statement& s) {
  const std::string active = s.Attr("active");
  if (!s.Required("active", active)) return;
  ValueParser& p = s.Parser();
  p.Load(kStepLogActive);
  if (p.Parse(active) != ValueClass::Keyword) {
    s.AttributeError("active", active);
    return;
  }
  const std::string keyword = p.FirstToken();
  s.Command(PROCESSOR, keyword == "ON" ? processor::kStepLogOn : processor::kStepLogOff);
  s.work.name = keyword;
  s.Append();
}

void If(Statement& s) {
  const std::string var = s.Attr("var");
  if (!s.Required("var", var)) return;
  const std::string code = s.Attr("code");
  const std::string value = s.Attr("value");

  ValueParser& p = s.Parser();
  std::int32_t comparison = 0;
  if (!code.empty()) {
    // One comparison, by its keyword or its number. Any other code compared nothing and ran
    // the ELSE branch without a word.
    p.Load(keywords::Comparison);
    const ValueClass c = p.Parse(code);
    comparison = p.IntValue();
    const bool known =
        c == ValueClass::Keyword || (c == ValueClass::Number && comparison >= kFirstComparison &&
                                     comparison <= kLastComparison);
    if (!known) {
      s.AttributeError("code", code);
      return;
    }
  }

  namespace if_record = layout::if_record;
  s.Command(PROCESSOR, processor::kIf);
  s.work.name = var;
  if (code.empty() || value.empty()) {
    s.Word(if_record::Compared, 0);
    s.AppendBlockOpening();
    return;
  }
  s.Word(if_record::Compared, 1);
  s.Word(if_record::Comparison, static_cast<std::uint32_t>(comparison));
  s.Word(if_record::OtherGiven, 0);

  p.Load(keywords::Boolean);
  const ValueClass c = p.Parse(value);
  std::int32_t constant = 0;
  if (IsKeywordOrNumber(c)) {
    constant = p.IntValue();
  } else if (c == ValueClass::VariableName) {
    s.work.dop_name = value;
    s.Word(if_record::OtherGiven, 1);
  } else {
    s.AttributeError("value", value);
    return;
  }
  s.WordsHighFirst(if_record::ValueHigh, static_cast<std::uint32_t>(constant));
  s.AppendBlockOpening();
}

void Else(Statement& s) {
  const TiXmlElement* own = IfBefore(s.element);
  if (!own) {
    // Its body is still translated, but no block of its own opens: no record to close.
    AnaliserRT::EmitError(
        s.list, std::string("Тэг <") + s.elementName + "> не следует сразу за тэгом <IF>.   ");
    return;
  }
  // Its IF was refused: that error stands right before, so neither branch is ever reached. A
  // block opened here would be taken for the other branch of an IF further back.
  if (!s.analyser.BlockOpened(*own)) return;
  s.Command(PROCESSOR, processor::kElse);
  s.AppendBlockOpening();
}

void While(Statement& s) {
  const std::string var = s.Attr("var");
  if (!s.Required("var", var)) return;
  s.work.name.clear();
  ValueParser& p = s.Parser();
  p.Load(keywords::Boolean);
  const ValueClass c = p.Parse(var);
  if (IsKeywordOrNumber(c)) {
    s.Word(layout::while_record::Constant, static_cast<std::uint32_t>(p.IntValue()));
    s.work.name = s.analyser.MakeLabel();
  } else if (c == ValueClass::VariableName) {
    s.Word(layout::while_record::Constant, 1);
    s.work.name = var;
  } else {
    s.AttributeError("var", var);
    return;
  }
  s.Command(PROCESSOR, processor::kWhile);
  s.AppendBlockOpening();
}

void CycleUnder(Statement& s) {
  const std::string var = s.Attr("var");
  if (!s.Required("var", var)) return;
  const char* const bounds[3] = {"begin", "end", "step"};
  std::string texts[3];
  for (int i = 0; i < 3; ++i) texts[i] = s.Attr(bounds[i]);

  // YES or NO, or nothing for counting up: another word would count the wrong way silently.
  const std::string decrement = s.Attr("step_decrement");
  bool given = false;
  if (!s.OptionalKeyword("step_decrement", decrement, kCountdown, &given)) return;
  ValueParser& p = s.Parser();
  const bool countdown = given && p.FirstToken() == "YES";

  std::uint32_t mask = 0;
  std::int32_t values[3] = {0, 0, 0};
  p.Reset();
  if (p.Parse(var) != ValueClass::VariableName) {
    s.AttributeError("var", var);
    return;
  }
  // The bounds in the order of their insert variables' indexes.
  static_assert(layout::cycle::BeginIndex == 0 && layout::cycle::EndIndex == 1 &&
                layout::cycle::StepIndex == 2);
  for (std::uint16_t index = 0; index < 3; ++index) {
    const ValueClass c = p.Parse(texts[index]);
    if (c == ValueClass::Number) {
      values[index] = p.IntValue();
      // The step is one word and not 0: a step of 0 would count for ever, and a longer one be
      // cut to another step (65536 to 0).
      if (index == layout::cycle::StepIndex) {
        if (values[index] == 0) {
          s.AttributeError(bounds[index], texts[index]);
          return;
        }
        if (!s.FitsWord(bounds[index], texts[index], values[index])) return;
      }
    } else if (c == ValueClass::VariableName) {
      mask |= kshared::tagged_value::TagOf(index);
      AnaliserRT::EmitInsertVariable(s.list, texts[index], PROCESSOR, index);
    } else {
      s.AttributeError(bounds[index], texts[index]);
      return;
    }
  }

  s.Command(PROCESSOR, processor::kCycleUnder);
  s.work.name = var;
  namespace cycle = layout::cycle;
  s.Word(cycle::Mask, mask);
  s.WordsHighFirst(cycle::BeginHigh, static_cast<std::uint32_t>(values[cycle::BeginIndex]));
  s.WordsHighFirst(cycle::EndHigh, static_cast<std::uint32_t>(values[cycle::EndIndex]));
  s.work.VALUE.Int = values[cycle::StepIndex];  // 1 to 65535, or 0 for a step from a variable
  s.Word(cycle::Down, countdown ? 1 : 0);
  s.AppendBlockOpening();
}

void CloseBlock(Statement& s) {
  // A refused opener opened no block: its end would close the block around it instead.
  if (s.analyser.BlockOpened(s.element)) AnaliserRT::EmitBlockEnd(s.list);
}

bool InsideRefusedLoop(const Statement& s) {
  const TiXmlElement* loop = LoopAround(s.element);
  return loop ? !s.analyser.BlockOpened(*loop) : s.analyser.loadedInRefusedLoop;
}

void Break(Statement& s) {
  // Inside a refused loop it is never reached (the loop's error stands before it); translated,
  // it would leave the loop around that one, or stand outside every loop.
  if (InsideRefusedLoop(s)) return;
  s.Command(PROCESSOR, processor::kBreak);
  s.work.name = "BREAK";
  s.Append();
}

void Exit(Statement& s) {
  s.Command(PROCESSOR, processor::kExit);
  s.work.name = s.Attr("name");
  s.Append();
}

void Pragma(Statement& s) {
  const std::string param = s.Attr("param");
  const std::string value = s.Attr("value");
  if (!s.Required("param", param)) return;
  s.Word(layout::pragma::Option, 0);
  ValueParser& p = s.Parser();
  p.Load(kPragmaParam);
  if (p.Parse(param) != ValueClass::Keyword) {
    s.AttributeError("param", param);
    return;
  }
  const std::int32_t option = p.IntValue();
  s.Word(layout::pragma::Option, static_cast<std::uint32_t>(option));
  if (option == layout::pragma::kErrorRedeclare) {
    if (!s.Required("value", value)) return;
    p.Load(kOnOff);
    if (!IsKeywordOrNumber(p.Parse(value))) {
      s.AttributeError("value", value);
      return;
    }
    s.Word(layout::pragma::Value, static_cast<std::uint32_t>(p.IntValue()));
  }
  s.Command(PROCESSOR, processor::kPragma);
  s.work.name.clear();
  s.Append();
}

void Execute(Statement& s) {
  const std::string name = s.Attr("name");
  const std::string param = s.Attr("param");
  const std::string out = s.Attr("out");
  const std::string result = s.Attr("result");
  if (!s.Required("name", name) || !s.Required("result", result)) return;
  bool redirected = false;
  if (!s.OptionalKeyword("out", out, kExecuteOut, &redirected)) return;
  s.Word(0, redirected ? 1 : 0);
  s.Command(PROCESSOR, processor::kExecute);
  s.work.name = name + " " + param;  // the blank stands also when param is empty
  s.work.dop_name = result;
  s.Append();
}

void Timer(Statement& s) {
  const std::string name = s.Attr("name");
  const std::string command = s.Attr("command");
  const std::string value = s.Attr("value");
  if (!s.Required("name", name) || !s.Required("command", command)) return;
  ValueParser& p = s.Parser();
  p.Load(kTimerNames);
  if (p.Parse(name) != ValueClass::Keyword) {
    s.AttributeError("name", name);
    return;
  }
  s.Word(timer::Number, static_cast<std::uint32_t>(p.IntValue()));
  p.Load(kTimerCommands);
  if (p.Parse(command) != ValueClass::Keyword) {
    s.AttributeError("command", command);
    return;
  }
  s.Word(timer::Command, static_cast<std::uint32_t>(p.IntValue()));
  p.Load(kTimerUnit);
  p.Parse(value);  // a variable or an empty value leaves the command number in the int result
  s.Word(timer::Value, static_cast<std::uint32_t>(p.IntValue()));
  s.Command(PROCESSOR, processor::kTimer);
  s.work.name = value;
  s.Append();
}

void BuiltinInstruction(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string handle = s.Attr("handle");
  const std::string name = s.Attr("name");
  const std::string code = s.Attr("code");
  const std::string word1 = s.Attr("word1");
  const std::string word2 = s.Attr("word2");

  // The device type is classified apart, so the analyser's parser keeps its state.
  ValueParser devices;
  devices.Load(keywords::Device);
  if (devices.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return;
  }
  const auto typeCode = static_cast<std::uint16_t>(devices.IntValue());

  ValueParser& p = s.Parser();
  p.Reset();
  p.Parse(code);
  s.work.name = name;
  s.work.dop_name = code;
  s.work.text3 = word2;
  s.Word(builtin::Code, static_cast<std::uint32_t>(p.IntValue()));

  // A status word by its keyword or number; a misspelt one would name no word of the device.
  p.Load(keywords::WordSelectorStatus);
  const ValueClass word1Class = p.Parse(word1);
  if (word1Class == ValueClass::VariableName || word1Class == ValueClass::KeywordList ||
      word1Class == ValueClass::Unrecognised) {
    s.AttributeError("word1", word1);
    return;
  }
  // An empty word1 names no status word: 0, which the tester reads as status word 1, never the
  // value the code or the statement before left in the parser.
  s.Word(builtin::StatusWord,
         word1Class == ValueClass::Empty ? 0 : static_cast<std::uint32_t>(p.IntValue()));

  p.Reset();
  if (p.Parse(word2) == ValueClass::VariableName) {
    s.Word(builtin::Skip, builtin::kSkipTagged);
    AnaliserRT::EmitSelectHandle(type, handle, s.list);
    AnaliserRT::EmitInsertVariable(s.list, word2, typeCode, builtin::SkipIndex);
  } else {
    s.Word(builtin::Skip, static_cast<std::uint32_t>(p.IntValue()));
  }
  const bool selected = AnaliserRT::EmitSelectHandle(type, handle, s.list);
  s.Command(selected ? HANDLE : typeCode, tester::kBuiltInInstruction);
  s.Append();
}

}  // namespace quillor::structure
