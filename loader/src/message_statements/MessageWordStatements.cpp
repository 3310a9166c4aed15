#include "message_statements/MessageWordStatements.h"

#include "kshared/MessageRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/WordModificationRecords.h"
#include "values/Keywords.h"

namespace quillor::words {

namespace {

using kshared::HANDLE;
using kshared::PROCESSOR;
using kshared::Tester;
namespace tester = kshared::tester;
namespace modification = kshared::word_modification;
namespace flags = modification::flags;
namespace change = modification::word_change;
namespace inject = modification::inject;

constexpr Keyword kYesNo[] = {{"YES", 1}, {"NO", 0}};

constexpr Keyword kDistortion[] = {
    {"SYNCHRO_SHIFT_LEFT", inject::kSynchroShiftLeft},
    {"SYNCHRO_SHIFT_RIGHT", inject::kSynchroShiftRight},
    {"SKIP_BIT", inject::kSkipBit},
    {"SIGN_LEFT", inject::kSignLeft},
    {"SIGN_RIGHT", inject::kSignRight},
    {"SIGN_INVERT", inject::kSignInvert},
    {"RECTIFY", inject::kRectify},
    {"PARITY_LEFT", inject::kParityLeft},
    {"PARITY_RIGHT", inject::kParityRight},
    {"PARITY_INVERT", inject::kParityInvert},
    {"SHORTING_1_BIT", inject::kShorten1Bit},
    {"SHORTING_2_BIT", inject::kShorten2Bits},
    {"SHORTING_3_BIT", inject::kShorten3Bits},
    {"LENGTHENING_1_BIT", inject::kLengthen1Bit},
    {"LENGTHENING_2_BIT", inject::kLengthen2Bits},
    {"LENGTHENING_3_BIT", inject::kLengthen3Bits},
    {"SYNCHRO_111100", inject::kSynchro111100},
    {"SYNCHRO_110000", inject::kSynchro110000},
    {"SYNCHRO_111001", inject::kSynchro111001},
    {"SYNCHRO_011000", inject::kSynchro011000},
    {"SYNCHRO_000011", inject::kSynchro000011},
    {"SYNCHRO_001111", inject::kSynchro001111},
    {"SYNCHRO_000110", inject::kSynchro000110},
    {"SYNCHRO_100111", inject::kSynchro100111},
};

constexpr Keyword kWordChange[] = {
    {"CD_CHANGE", change::kCdChange},        {"SYNCHRO_CHANGE", change::kSynchroChange},
    {"CH_ANOTHER", change::kChannelAnother}, {"ONLY_GAP", change::kOnlyGap},
    {"ONLY_GAP_TICK", change::kOnlyGapTick}, {"VALUE", change::kValue},
    {"VALUE_ADDR", change::kValueAddress},   {"VALUE_T_R", change::kValueTransmitReceive},
    {"VALUE_SA", change::kValueSubaddress},  {"VALUE_WC", change::kValueWordCount},
    {"VALUE_BITSET", change::kValueBitSet},
};

constexpr Keyword kCheckFlag[] = {{"SET_CHECK", flags::kSetCheck},
                                  {"RESET_CHECK", flags::kResetCheck},
                                  {"SET_TRANSMIT", flags::kSetTransmit},
                                  {"RESET_TRANSMIT", flags::kResetTransmit}};

// The word statements record which attributes name variables in word 0: bit i for the
// attribute of parameter index i.
struct Variables {
  Statement& s;
  std::uint16_t destination;  // of the insert variable records, null: the tester in use
  std::uint32_t mask = 0;

  // A variable's value must reach the tester that executes the statement: under a handle that
  // is the handle's device, selected just before the value is delivered.
  void Add(const std::string& text, std::uint16_t index) {
    mask |= kshared::tagged_value::TagOf(index);
    std::uint16_t to = destination;
    if (to == 0) to = s.SelectByDevice() ? HANDLE : Tester;
    AnaliserRT::EmitInsertVariable(s.list, text, to, index);
  }
};

// One keyword or number of the set loaded, or a variable; false after the attribute error.
// A blank text is refused when required, else reads 0. With exact (an attribute that names one
// kind, as every statement's type does) a keyword counts only as written.
bool KeywordNumberOrVariable(Statement& s, Variables& vars, KeywordSet set, const char* attribute,
                             std::uint16_t index, bool required, std::uint32_t& value,
                             bool exact = false) {
  const std::string text = s.Attr(attribute);
  ValueParser& p = s.Parser();
  p.Load(set);
  switch (exact ? p.ParseExact(text) : p.Parse(text)) {
    case ValueClass::Keyword:
    case ValueClass::Number: value = static_cast<std::uint32_t>(p.IntValue()); return true;
    case ValueClass::VariableName: vars.Add(text, index); return true;
    case ValueClass::Empty:
      if (!required) return true;
      [[fallthrough]];
    default: s.AttributeError(attribute, text); return false;
  }
}

// Number or variable (a blank text reads 0); false after the attribute error. With no keyword
// loaded, a word can only be a variable.
bool NumberOrVariable(Statement& s, Variables& vars, const char* attribute, std::uint16_t index,
                      std::uint32_t& value) {
  return KeywordNumberOrVariable(s, vars, {}, attribute, index, false, value);
}

// The own record goes to the tester of the device context, after its handle selection.
void AppendToTester(Statement& s, std::uint32_t number) {
  s.Command(s.SelectByDevice() ? HANDLE : Tester, number);
  s.Append();
}

}  // namespace

void GetMessage(Statement& s) {
  const std::string message = s.Attr("name_mess");
  const std::string var = s.Attr("var");
  const std::string massive = s.Attr("massive");
  if (!s.Required("name_mess", message) || !s.Required("var", var)) return;
  // The values go to the program's own variables, whichever tester is in use.
  Variables vars{s, PROCESSOR};
  ValueParser& p = s.Parser();
  p.Load(kYesNo);
  switch (p.Parse(massive)) {
    case ValueClass::Keyword:
    case ValueClass::Empty: break;
    case ValueClass::VariableName: vars.Add(massive, 0); break;
    default: s.AttributeError("massive", massive); return;
  }
  std::uint32_t selector = 0;  // checked, not carried: the tester reads the message by name
  if (!KeywordNumberOrVariable(s, vars, keywords::WordSelectorMessage, "obj", 1, true, selector)) {
    return;
  }
  s.work.name = message;
  s.work.dop_name = var;
  s.Word(0, vars.mask);
  AppendToTester(s, tester::kGetMessage);
}

void Copy(Statement& s) {
  const std::string var = s.Attr("var");
  const std::string obj = s.Attr("obj");
  if (!s.Required("var", var) || !s.Required("obj", obj)) return;
  ValueParser& p = s.Parser();
  p.Load(keywords::WordSelectorCopy);
  if (p.Parse(obj) != ValueClass::Keyword) {
    s.AttributeError("obj", obj);
    return;
  }
  const std::int32_t field = p.IntValue();
  // A missing offset selects the field itself. No variable stands there: a word would read as
  // 0 and copy another word than the one written.
  p.Reset();
  const std::string offsetText = s.Attr("offset");
  std::int32_t offset = 0;
  switch (p.Parse(offsetText)) {
    case ValueClass::Number: offset = p.IntValue(); break;
    case ValueClass::Empty: break;
    default: s.AttributeError("offset", offsetText); return;
  }
  s.work.name = var;
  s.Word(kshared::message_record::copy::Selector, static_cast<std::uint32_t>(field + offset));
  AppendToTester(s, tester::kCopyField);
}

void WordInjError(Statement& s) {
  Variables vars{s, 0};
  std::uint32_t selector = 0, offset = 0, kind = 0, bit = 0, duration = 0;
  if (!KeywordNumberOrVariable(s, vars, keywords::WordSelector, "obj", inject::IndexWord, true,
                               selector) ||
      !NumberOrVariable(s, vars, "offset", inject::IndexOffset, offset) ||
      !KeywordNumberOrVariable(s, vars, kDistortion, "type", inject::IndexDistortion, false, kind,
                               true) ||
      !NumberOrVariable(s, vars, "bit", inject::IndexBit, bit) ||
      !NumberOrVariable(s, vars, "duration", inject::IndexDuration, duration)) {
    return;
  }
  s.Word(modification::Mask, vars.mask);
  s.Word(inject::Word, selector + offset);
  s.Word(inject::Distortion, kind);
  s.Word(inject::Bit, bit);
  s.Word(inject::Duration, duration);
  AppendToTester(s, tester::kWordInjectError);
}

void WordChange(Statement& s) {
  Variables vars{s, 0};
  std::uint32_t selector = 0, offset = 0;
  if (!KeywordNumberOrVariable(s, vars, keywords::WordSelectorMessage, "obj", change::IndexWord,
                               true, selector) ||
      !NumberOrVariable(s, vars, "offset", change::IndexOffset, offset)) {
    return;
  }
  const std::string param = s.Attr("param");
  ValueParser& p = s.Parser();
  p.Load(kWordChange);
  if (p.Parse(param) != ValueClass::Keyword) {
    s.AttributeError("param", param);
    return;
  }
  const std::int32_t kind = p.IntValue();
  const std::string value = s.Attr("value");
  p.Reset();
  std::uint32_t word = 0;
  switch (p.Parse(value)) {
    case ValueClass::Number: {
      word = static_cast<std::uint32_t>(p.IntValue());
      // The parser reads no real from a "0x" number; its integer reading stands for it then.
      const bool hex = value.size() >= 2 && value[0] == '0' && value[1] == 'x';
      s.work.VALUE.Float = hex ? static_cast<float>(p.IntValue()) : p.FloatValue();
      break;
    }
    case ValueClass::VariableName: vars.Add(value, change::IndexValue); break;
    case ValueClass::Empty: break;
    default: s.AttributeError("value", value); return;
  }
  s.Word(modification::Mask, vars.mask);
  s.Word(change::Word, selector + offset);
  s.Word(change::Kind, static_cast<std::uint32_t>(kind));
  s.Word(change::Value, word);
  AppendToTester(s, tester::kWordChange);
}

void Flags(Statement& s) {
  Variables vars{s, 0};
  std::uint32_t words = 0;
  if (!KeywordNumberOrVariable(s, vars, keywords::WordMask, "obj", flags::IndexWords, true,
                               words)) {
    return;
  }
  const std::string flag = s.Attr("flag");
  ValueParser& p = s.Parser();
  p.Load(kCheckFlag);
  std::uint32_t code = 0;
  switch (p.Parse(flag)) {
    case ValueClass::Keyword: code = static_cast<std::uint32_t>(p.IntValue()); break;
    case ValueClass::VariableName: vars.Add(flag, flags::IndexAction); break;
    default: s.AttributeError("flag", flag); return;
  }
  s.Word(modification::Mask, vars.mask);
  s.Word(flags::Words, words);
  s.Word(flags::Action, code);
  AppendToTester(s, tester::kFlags);
}

}  // namespace quillor::words
