#include "statements/CriteriaStatements.h"

#include "kshared/CriteriaBits.h"
#include "kshared/CriteriaRecords.h"
#include "kshared/StoredWordId.h"
#include "kshared/TesterCommandNumbers.h"
#include "values/Keywords.h"

namespace quillor::criteria {

namespace {

using kshared::HANDLE;
using kshared::Tester;
namespace tester = kshared::tester;
using namespace kshared::criteria;
namespace layout = kshared::criteria_record;

constexpr Keyword kYes[] = {{"YES", 1}};
// Only the class and the first token of these readings count.
constexpr Keyword kYesClassify[] = {{"YES", 0}};

constexpr Keyword kStatusBit[] = {
    {"BCR", kFlagBcr},
    {"BUSY", kFlagBusy},
    {"CS", kFlagCs},
    {"DBA", kFlagDba},
    {"SRB", kFlagSrb},
    {"ME", kFlagMe},
    {"NR", kFlagNr},
    {"RIF", kFlagRif},
    {"SF", kFlagSf},
    {"TF", kFlagTf},
    {"NONE", kFlagNone},
    {"NO_GAP", kFlagNoGap},
    {"SUPER_CS", kFlagSuperCs},
};

namespace word_id = kshared::word_id;
constexpr Keyword kRecordFlag[] = {
    {"CMD", word_id::kIdCommandSync},
    {"STAT", word_id::kTemplateCountsBusy | word_id::kIdCommandSync},
    {"DATA", 0},
    {"ERROR", word_id::kIdError},
    {"MODECODE", word_id::kTemplateModeCode},
    {"BROAD", word_id::kTemplateBroadcast},
    {"CD", word_id::kIdDataSync},
};

// The handle selection by the criterion type and the handle name: the destination to use.
std::uint16_t Select(Statement& s) { return s.SelectByCriterion() ? HANDLE : Tester; }

void AppendSelected(Statement& s, std::uint32_t number) {
  s.Command(Select(s), number);
  s.Append();
}

// A variable's value goes where the record goes, after the same selection.
void Variable(Statement& s, const std::string& name, std::uint16_t index) {
  AnaliserRT::EmitInsertVariable(s.list, name, Select(s), index);
}

// One keyword or a list of them (their values joined), optionally a number; false when the
// value is none of these.
bool Mask(ValueParser& p, const std::string& text, bool numberToo, std::uint32_t& mask) {
  switch (p.Parse(text)) {
    case ValueClass::Number:
      if (!numberToo) return false;
      [[fallthrough]];
    case ValueClass::Keyword: mask = static_cast<std::uint32_t>(p.IntValue()); return true;
    case ValueClass::KeywordList: mask = static_cast<std::uint32_t>(p.OrOfNames()); return true;
    default: return false;
  }
}

// CRIT and CRIT_TEMPL start a description: their type and handle (empty when absent) address
// every record that follows until the next one. The type is none, exactly "Tester" or exactly
// "HANDLE": any other text (another letter case, a blank too many) is reported, as it would
// send a criteria set meant for the handle to the tester without a word.
bool StartDescription(Statement& s) {
  const std::string type = s.Attr("type");
  if (!type.empty() && type != "Tester" && type != "HANDLE") {
    s.AttributeError("type", type);
    return false;
  }
  s.analyser.criterionType = type;
  s.analyser.handleName = s.Attr("handle");
  return true;
}

// The other answer of an attribute that takes YES: NO, or nothing. Any other text (yes, say)
// is refused, where it stood for NO without a word.
bool NoOrNothing(const std::string& text) { return text.empty() || text == "NO"; }

}  // namespace

void Crit(Statement& s) {
  if (!StartDescription(s)) return;
  AppendSelected(s, tester::kOpenCriteria);
}

void CritTempl(Statement& s) {
  if (!StartDescription(s)) return;
  s.Word(layout::block::Closing, layout::block::kOpening);
  AppendSelected(s, tester::kTemplateSet);
}

void ConfigCrit(Statement& s) {
  const std::string command = s.Attr("command");
  const std::string message = s.Attr("name_mess");
  ValueParser& p = s.Parser();
  p.Load(keywords::MessageClassExtended);
  std::uint32_t classes = 0;
  if (!Mask(p, command, false, classes)) {
    s.AttributeError("command", command);
    return;
  }
  s.Word(layout::config::Classes, classes);
  s.work.name = message;
  AppendSelected(s, tester::kOpenConfigCriteria);
}

void TemplateWm(Statement& s) {
  const std::string name = s.Attr("name");
  const std::string invert = s.Attr("invert");
  if (!s.Required("name", name)) return;
  ValueParser& p = s.Parser();
  p.Load(kYes);
  const ValueClass inverted = p.Parse(invert);
  if (inverted != ValueClass::Keyword && !NoOrNothing(invert)) {
    s.AttributeError("invert", invert);
    return;
  }
  s.work.name = name;
  s.Word(layout::block::Closing, layout::block::kOpening);
  s.Word(layout::template_wm::Invert, inverted == ValueClass::Keyword ? 1 : 0);
  AppendSelected(s, tester::kTemplateWordMonitor);
}

void Records(Statement& s) {
  const std::string channel = s.Attr("ch");
  // A misspelt ANOTHER would expect the records on the channel in use.
  bool given = false;
  if (!s.OptionalKeyword("ch", channel, keywords::Channel, &given)) return;
  const bool another = given && s.Parser().IntValue() == 1;
  s.Word(layout::block::Closing, layout::block::kOpening);
  s.Word(layout::records::OtherChannel, another ? 1 : 0);
  AppendSelected(s, tester::kTemplateRecords);
}

void Alter(Statement& s) { AppendSelected(s, tester::kOpenAlter); }

void AlterCc(Statement& s) { AppendSelected(s, tester::kOpenAlterCriteria); }

void Autho(Statement& s) {
  const std::string value = s.Attr("value");
  const std::string message = s.Attr("name_mess");
  const std::string alter = s.Attr("alter");
  const std::string words = s.Attr("type_param");
  const std::string out = s.Attr("out");
  const std::string equivalent = s.Attr("equivalent");
  const std::string alterData = s.Attr("alter_data");
  const std::string negative = s.Attr("negative_flags");
  if (!s.Required("name_mess", message)) return;
  s.work.name = message;
  s.work.dop_name = equivalent;
  if (!out.empty()) {
    // The message is left out of the judgement: no words or bits to compare.
    s.Word(layout::autho::WordKinds, 0);
    s.Word(layout::autho::Flags, 0);
    AppendSelected(s, tester::kAutho);
    return;
  }
  ValueParser& p = s.Parser();
  p.Load(keywords::WordMaskAutho);
  std::uint32_t wordMask = 0;
  if (!Mask(p, words, true, wordMask)) {
    s.AttributeError("type_param", words);
    return;
  }
  p.Load(kStatusBit);
  std::uint32_t statusMask = 0;
  if (!Mask(p, value, false, statusMask)) {
    s.AttributeError("value", value);
    return;
  }
  p.Load(kYesClassify);
  const ValueClass alternative = p.Parse(alter);
  if (alternative != ValueClass::Keyword && !NoOrNothing(alter)) {
    s.AttributeError("alter", alter);
    return;
  }
  s.Word(layout::autho::Alternative, alternative == ValueClass::Keyword ? 1 : 0);
  s.Word(layout::autho::Value, 0);
  s.Word(layout::autho::ValueTagged, 0);
  s.Word(layout::autho::ValueGiven, 0);
  // alter_data is a number or a variable, negative_flags a number. YES, which the parser holds
  // as a keyword, names no variable: it and any other word would be silently nothing or 0.
  const ValueClass dataClass = p.Parse(alterData);
  const auto dataNumber = static_cast<std::uint32_t>(p.IntValue());
  const std::string dataVariable = p.FirstToken();
  if (dataClass != ValueClass::Number && dataClass != ValueClass::VariableName &&
      dataClass != ValueClass::Empty) {
    s.AttributeError("alter_data", alterData);
    return;
  }
  const ValueClass negativeClass = p.Parse(negative);
  if (negativeClass != ValueClass::Number && negativeClass != ValueClass::Empty) {
    s.AttributeError("negative_flags", negative);
    return;
  }
  s.Word(layout::autho::ExcludedBits,
         negativeClass == ValueClass::Number ? static_cast<std::uint32_t>(p.IntValue()) : 0);
  if (dataClass == ValueClass::Number) {
    s.Word(layout::autho::ValueGiven, 1);
    s.Word(layout::autho::Value, dataNumber);
  } else if (dataClass == ValueClass::VariableName) {
    s.Word(layout::autho::ValueGiven, 1);
    s.Word(layout::autho::ValueTagged, 1);
    Variable(s, dataVariable, layout::autho::ValueIndex);
  }
  s.Word(layout::autho::WordKinds, wordMask);
  s.Word(layout::autho::Flags, statusMask);
  AppendSelected(s, tester::kAutho);
}

void Rec(Statement& s) {
  const std::string flags = s.Attr("flags");
  const std::string value = s.Attr("value");
  const std::string required = s.Attr("required");
  const std::string count = s.Attr("count");
  // "NO" for a record that may be missing, "YES" or nothing for one that must be there; a
  // misspelt NO would make an optional record required without a word.
  if (!required.empty() && required != "NO" && required != "YES") {
    s.AttributeError("required", required);
    return;
  }
  s.Word(layout::rec::ValueGiven, 1);
  ValueParser& p = s.Parser();
  p.Reset();
  switch (p.Parse(value)) {
    case ValueClass::Number:
      s.Word(layout::rec::Value, static_cast<std::uint32_t>(p.IntValue()));
      break;
    case ValueClass::Empty: s.Word(layout::rec::ValueGiven, 0); break;
    default:
      // The tester finds the expected value by this name among those delivered to it.
      s.work.name = value;
      Variable(s, value, 0);
      break;
  }
  p.Reset();
  switch (p.Parse(count)) {
    case ValueClass::Number:
      s.Word(layout::rec::RepeatCount, static_cast<std::uint32_t>(p.IntValue()));
      break;
    case ValueClass::VariableName:
      s.work.dop_name = count;
      Variable(s, count, 1);
      break;
    default: s.Word(layout::rec::RepeatCount, 1); break;
  }
  s.Word(layout::rec::Optional, required == "NO" ? 1 : 0);
  p.Load(kRecordFlag);
  s.Word(layout::rec::IdFlags, 0);
  std::uint32_t recordFlags = 0;
  if (!Mask(p, flags, true, recordFlags)) {
    s.AttributeError("flags", flags);
    return;
  }
  s.Word(layout::rec::IdFlags, recordFlags);
  AppendSelected(s, tester::kTemplateRecord);
}

}  // namespace quillor::criteria
