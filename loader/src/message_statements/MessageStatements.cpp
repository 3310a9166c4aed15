// MESSAGE with its DATA, MESSAGE_AUTO and LINE_CONFIGURATION.
#include "message_statements/MessageStatements.h"

#include "kshared/CriteriaBits.h"
#include "kshared/MessageRecords.h"
#include "kshared/ResolvedCodes.h"
#include "kshared/TaggedValueRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "kxml/Xml.h"
#include "values/Keywords.h"

namespace quillor::messages {

namespace {

using kshared::HANDLE;
using kshared::PROCESSOR;
using kshared::Tester;
namespace tester = kshared::tester;
namespace resolved = kshared::resolved;
namespace record = kshared::message_record;
namespace begin = kshared::message_record::begin;
namespace data = kshared::message_record::data;
namespace autobegin = kshared::message_record::autobegin;
namespace line = kshared::message_record::line;
namespace field_record = kshared::message_record::field;

// Placeholder codes the engine resolves against the terminal configuration.
constexpr Keyword kAuto[] = {{"AUTO", resolved::kAutoSubaddress}};
constexpr Keyword kCount[] = {{"MIN", resolved::kWordCountMin}, {"MAX", resolved::kWordCountMax}};
// MESSAGE_AUTO's config: AUTO is written as the file has always had it; the engine reads no
// class from it, so no other module knows the number.
constexpr int kAutoConfigCode = 175;
constexpr Keyword kAutoConfig[] = {{"AUTO", kAutoConfigCode}};
constexpr Keyword kYesNo[] = {{"YES", 1}, {"NO", 2}};

constexpr std::uint32_t kAutoCode = resolved::kAutoSubaddress;

// Variable mask bits of the message record, with the attribute each stands for, in the order
// of the variable field records.
struct FieldBit {
  std::uint32_t bit;
  const char* attribute;
};
constexpr FieldBit kFieldBits[] = {
    {record::kFieldAddress1, "adress1"},
    {record::kFieldSubaddress1, "sa1"},
    {record::kFieldAddress2, "adress2"},
    {record::kFieldSubaddress2, "sa2"},
    {record::kFieldWordCount, "data_count"},
    {record::kFieldChannel, "channel"},
    {record::kFieldRole, "role"},
    {record::kFieldStatus1, "stat1"},
    {record::kFieldStatus2, "stat2"},
    {record::kFieldCode, "code"},
};

// Data source flags of the data record.
constexpr std::uint32_t kAutofill = data::kFromConfiguration;
constexpr std::uint32_t kRepeat = data::kRepeatWord;
constexpr std::uint32_t kRepeatVariable = data::kRepeatVariable;
constexpr std::uint32_t kRegister = data::kFromRegister;
// Words 2 to 44 of the record take data words.
constexpr int kFirstDataWord = data::FirstWord;

std::uint32_t Low8(std::int32_t value) { return static_cast<std::uint32_t>(value) & 0xFFu; }
std::uint32_t Value(const ValueParser& p) { return static_cast<std::uint32_t>(p.IntValue()); }

// One attribute of a MESSAGE, classified with the table already loaded: false after the
// attribute error. A variable sets its bit in the mask; the field's own writing is the
// caller's for the other classes it accepts.
class MessageFields {
 public:
  explicit MessageFields(Statement& s) : s_(s) {}
  std::uint32_t mask = 0;

  ValueClass Classify(const char* attribute, const std::string& text) {
    text_ = text;
    attribute_ = attribute;
    return s_.Parser().Parse(text);
  }
  void Variable(std::uint32_t bit) { mask |= bit; }
  bool Refuse() {
    s_.AttributeError(attribute_, text_);
    return false;
  }

 private:
  Statement& s_;
  std::string text_;
  const char* attribute_ = "";
};

// The begin record's words the attributes fill: kind and first address (w3), first
// subaddress and count (w4), second terminal (w5), statuses (w6, w7), roles and options (w8),
// class mask (w11). A field in bits 8-15 goes in through record::PackHighLow, already cut.
struct MessageWords {
  std::uint32_t w3 = 0, w4 = 0, w5 = 0, w6 = 0, w7 = 0, w8 = 0, w11 = 0;
};

// The message type and the first terminal: its address, subaddress and word count.
bool PackFirstTerminal(Statement& s, MessageFields& f, MessageWords& w) {
  ValueParser& p = s.Parser();
  p.Load(keywords::MessageType);
  if (f.Classify("type_mess", s.Attr("type_mess")) != ValueClass::Keyword) return f.Refuse();
  w.w3 = record::HighField(Low8(p.IntValue()));

  p.Load(keywords::Address);
  switch (f.Classify("adress1", s.Attr("adress1"))) {
    case ValueClass::Keyword:
    case ValueClass::Number: w.w3 |= Low8(p.IntValue()); break;
    case ValueClass::VariableName: f.Variable(record::kFieldAddress1); break;
    default: return f.Refuse();
  }

  p.Load(kAuto);
  switch (f.Classify("sa1", s.Attr("sa1"))) {
    case ValueClass::Keyword:
    case ValueClass::Number: w.w4 = record::HighField(Low8(p.IntValue())); break;
    case ValueClass::VariableName: f.Variable(record::kFieldSubaddress1); break;
    case ValueClass::Empty: w.w4 = record::HighField(kAutoCode); break;
    default: return f.Refuse();
  }

  p.Load(kCount);
  switch (f.Classify("data_count", s.Attr("data_count"))) {
    case ValueClass::Keyword:
    case ValueClass::Number: w.w4 |= Low8(p.IntValue()); break;
    case ValueClass::VariableName: f.Variable(record::kFieldWordCount); break;
    case ValueClass::Empty: w.w4 |= resolved::kWordCountMax; break;
    default: return f.Refuse();
  }
  return true;
}

// The channel and the second terminal (of a terminal-to-terminal transfer).
bool PackChannelAndSecondTerminal(Statement& s, MessageFields& f, MessageWords& w) {
  ValueParser& p = s.Parser();
  // A channel is a keyword only: a number would read as a flag the other way round.
  p.Load(keywords::Channel);
  switch (f.Classify("channel", s.Attr("channel"))) {
    case ValueClass::Keyword: w.w8 = Value(p); break;
    case ValueClass::VariableName: f.Variable(record::kFieldChannel); break;
    case ValueClass::Empty: w.w8 = 0; break;
    default: return f.Refuse();
  }

  p.Load(keywords::AddressNoBroadcast);
  switch (f.Classify("adress2", s.Attr("adress2"))) {
    case ValueClass::Keyword:
    case ValueClass::Number: w.w5 = record::HighField(Low8(p.IntValue())); break;
    case ValueClass::VariableName: f.Variable(record::kFieldAddress2); break;
    case ValueClass::Empty: break;
    default: return f.Refuse();
  }

  p.Load(kAuto);
  switch (f.Classify("sa2", s.Attr("sa2"))) {
    case ValueClass::Keyword:
    case ValueClass::Number: w.w5 |= Low8(p.IntValue()); break;
    case ValueClass::VariableName: f.Variable(record::kFieldSubaddress2); break;
    case ValueClass::Empty: w.w5 |= kAutoCode; break;
    default: return f.Refuse();
  }
  return true;
}

// Expected status words: a number is the whole word; AUTO (or nothing) asks the engine to
// make it from the responding terminal's address.
bool PackStatuses(Statement& s, MessageFields& f, MessageWords& w) {
  ValueParser& p = s.Parser();
  p.Load(kAuto);
  const struct {
    const char* attribute;
    std::uint32_t* word;
    std::uint32_t autoBit;
    std::uint32_t variableBit;
  } statuses[] = {{"stat1", &w.w6, begin::kStatus1Auto, record::kFieldStatus1},
                  {"stat2", &w.w7, begin::kStatus2Auto, record::kFieldStatus2}};
  for (const auto& st : statuses) {
    switch (f.Classify(st.attribute, s.Attr(st.attribute))) {
      case ValueClass::Keyword:
        *st.word = Low8(p.IntValue());
        w.w8 |= st.autoBit;
        break;
      case ValueClass::Number: *st.word = Value(p) & 0xFFFFu; break;
      case ValueClass::VariableName: f.Variable(st.variableBit); break;
      case ValueClass::Empty:
        *st.word = kAutoCode;
        w.w8 |= st.autoBit;
        break;
      default: return f.Refuse();
    }
  }
  return true;
}

// The terminals' roles, a mode code and the message class.
bool PackRoleCodeAndClass(Statement& s, MessageFields& f, MessageWords& w) {
  ValueParser& p = s.Parser();
  p.Load(keywords::Role);
  switch (f.Classify("role", s.Attr("role"))) {
    case ValueClass::KeywordList: w.w8 |= record::HighField(Low8(p.OrOfNames())); break;
    case ValueClass::Keyword:
    case ValueClass::Number: w.w8 |= record::HighField(Low8(p.IntValue())); break;
    case ValueClass::VariableName: f.Variable(record::kFieldRole); break;
    default: return f.Refuse();
  }

  // A mode code takes the place of the data word count.
  p.Load(keywords::ModeCodeResolved);
  switch (f.Classify("code", s.Attr("code"))) {
    case ValueClass::Keyword:
    case ValueClass::Number: w.w4 = (w.w4 & record::kHighFieldBits) | Low8(p.IntValue()); break;
    case ValueClass::VariableName: f.Variable(record::kFieldCode); break;
    case ValueClass::Empty: break;
    default: return f.Refuse();
  }

  // No class leaves the choice to the step's configuration; a word that is no class keyword
  // is refused, as it would leave that choice too, without a word.
  p.Load(keywords::MessageClassExtended);
  switch (f.Classify("config", s.Attr("config"))) {
    case ValueClass::Keyword:
    case ValueClass::Number: w.w11 = Value(p); break;
    case ValueClass::KeywordList: w.w11 = static_cast<std::uint32_t>(p.OrOfNames()); break;
    case ValueClass::Empty: break;
    default: return f.Refuse();
  }
  return true;
}

// The fields of a MESSAGE into words 0 to 11 of the working record; false after an error.
// The attributes are read in a fixed order: the first wrong one is the one reported.
bool PackMessage(Statement& s, MessageFields& f) {
  MessageWords w;
  if (!PackFirstTerminal(s, f, w) || !PackChannelAndSecondTerminal(s, f, w) ||
      !PackStatuses(s, f, w) || !PackRoleCodeAndClass(s, f, w))
    return false;
  std::uint32_t words[begin::Words] = {};
  words[begin::Mask] = f.mask;
  words[begin::KindAddress1] = w.w3;
  words[begin::Subaddress1Count] = w.w4;
  words[begin::Address2Subaddress2] = w.w5;
  words[begin::Status1] = w.w6;
  words[begin::Status2] = w.w7;
  words[begin::RoleOptions] = w.w8;
  words[begin::Legal] = 1;
  words[begin::Transmit] = 0;
  words[begin::ClassMask] = w.w11;
  for (int i = 0; i < begin::Words; ++i) s.Word(i, words[i]);
  return true;
}

// Insert variable record for a command-word field given by a variable; the parameter index is
// the caller's counter.
void InsertField(Statement& s, std::uint32_t& mask, std::uint16_t index) {
  mask |= kshared::tagged_value::TagOf(index);
  AnaliserRT::EmitInsertVariable(s.list, s.Parser().FirstToken(), PROCESSOR, index);
}

// Address, subaddress, T/R bit and word count of MESSAGE_AUTO and LINE_CONFIGURATION into
// words 1 to 4, with the address table already loaded; false after an attribute error.
bool PackCommandFields(Statement& s, std::uint32_t& mask) {
  ValueParser& p = s.Parser();
  struct Field {
    const char* attribute;
    std::uint16_t index;
    bool keyword;  // the address also takes a keyword of the table
  };
  const Field fields[] = {{"address", autobegin::IndexAddress, true},
                          {"sa", autobegin::IndexSubaddress, false},
                          {"t_r", autobegin::IndexTransmit, false},
                          {"wc_code", autobegin::IndexWordCount, false}};
  for (const Field& field : fields) {
    const std::string text = s.Attr(field.attribute);
    const ValueClass c = p.Parse(text);
    if (c == ValueClass::Number || (field.keyword && c == ValueClass::Keyword)) {
      s.Word(autobegin::Address + field.index, Value(p));
    } else if (c == ValueClass::VariableName) {
      InsertField(s, mask, field.index);
    } else {
      s.AttributeError(field.attribute, text);
      return false;
    }
  }
  return true;
}

}  // namespace

void Message(Statement& s) {
  const std::string name = s.Attr("name_mess");
  if (!s.Required("name_mess", name)) return;
  if (!s.Required("type_mess", s.Attr("type_mess"))) return;
  MessageFields fields(s);
  if (!PackMessage(s, fields)) return;
  s.work.name = name;
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kMessageBegin);
  s.Append();

  // One record per field the test gives by a variable, named by the attribute as written.
  for (const FieldBit& field : kFieldBits) {
    if (!(fields.mask & field.bit)) continue;
    s.work.name = s.Attr(field.attribute);
    s.Word(field_record::Bit, field.bit);
    s.Word(field_record::Reserved, 0);
    s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kMessageField);
    s.Append();
  }
}

void Data(Statement& s) {
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kMessageData);
  const std::string autofill = s.Attr("autofill");
  const std::string repeat = s.Attr("repeat");
  const std::string reg = s.Attr("register");
  const std::string repeatVar = s.Attr("repeat_var");
  s.work.dop_name = s.Attr("set_file");
  std::uint32_t flags = 0;

  ValueParser& p = s.Parser();
  p.Load(kYesNo);
  const struct {
    const char* attribute;
    const std::string& text;
    std::uint32_t flag;
  } switches[] = {
      {"autofill", autofill, kAutofill}, {"repeat", repeat, kRepeat}, {"register", reg, kRegister}};
  for (const auto& sw : switches) {
    switch (p.Parse(sw.text)) {
      case ValueClass::Keyword:
        if (sw.text == "YES") flags |= sw.flag;
        break;
      case ValueClass::Empty: break;
      default: s.AttributeError(sw.attribute, sw.text); return;
    }
  }
  // With repeat the word to repeat is the first data word, 0 when the text has none.
  const bool repeatWord = (flags & kRepeat) != 0;
  if (!repeatVar.empty()) {
    s.work.name = repeatVar;
    flags = kRepeatVariable;
  }
  s.Word(0, 0xFFFF);
  s.Word(data::Source, flags);
  if (repeatWord) s.Word(kFirstDataWord, 0);

  // Data words: hexadecimal tokens of the element's text; the record holds 43 of them.
  const std::string previous = p.SetDelimiter(" ,|");
  p.Tokenize(kxml::TextOf(&s.element));
  p.SetDelimiter(previous);
  int index = kFirstDataWord;
  for (const std::string& token : p.Tokens()) {
    if (index >= kshared::kRecordWords) break;
    s.Word(index++, static_cast<std::uint32_t>(ValueParser::ParseInt(token, 1)));
  }
  s.Append();
}

void MessageAuto(Statement& s) {
  const std::string name = s.Attr("name");
  if (!s.Required("name", name)) return;
  std::uint32_t mask = 0;
  ValueParser& p = s.Parser();
  p.Load(keywords::AddressNoBroadcast);
  if (!PackCommandFields(s, mask)) return;

  // Channel and configuration code: their keyword or nothing (0). Another text, a number
  // included, would silently send on the channel in use or with the step's classes.
  const struct {
    const char* attribute;
    KeywordSet keywords;
    int word;
  } choices[] = {{"channel", keywords::Channel, autobegin::Channel},
                 {"config", kAutoConfig, autobegin::Config}};
  for (const auto& choice : choices) {
    bool given = false;
    if (!s.OptionalKeyword(choice.attribute, s.Attr(choice.attribute), choice.keywords, &given))
      return;
    s.Word(choice.word, given ? Value(p) : 0);
  }

  const std::string role = s.Attr("role");
  p.Load(keywords::Role);
  switch (p.Parse(role)) {
    case ValueClass::KeywordList:
      s.Word(autobegin::Role, static_cast<std::uint32_t>(p.OrOfNames()));
      break;
    case ValueClass::Keyword:
    case ValueClass::Number: s.Word(autobegin::Role, Value(p)); break;
    case ValueClass::VariableName: InsertField(s, mask, autobegin::IndexRole); break;
    default: s.AttributeError("role", role); return;
  }
  s.work.name = name;
  s.Word(autobegin::Mask, mask);
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kAutoMessageBegin);
  s.Append();
}

void LineConfiguration(Statement& s) {
  const std::string variable = s.Attr("var_enable");
  if (!s.Required("var_enable", variable)) return;
  std::uint32_t mask = 0;
  ValueParser& p = s.Parser();
  p.Load(keywords::Address);
  if (!PackCommandFields(s, mask)) return;

  // Without a class list every class is asked for. A text that is not class keywords (a
  // misspelt class, a number, PROHIBITED) is refused: it asked for every class without a word.
  const std::string config = s.Attr("config");
  p.Load(keywords::MessageClass);
  switch (p.Parse(config)) {
    case ValueClass::Keyword: s.Word(line::Classes, Value(p)); break;
    case ValueClass::KeywordList:
      s.Word(line::Classes, static_cast<std::uint32_t>(p.OrOfNames()));
      break;
    case ValueClass::Empty: s.Word(line::Classes, kshared::criteria::kAllClasses); break;
    default: s.AttributeError("config", config); return;
  }
  s.work.name = variable;
  s.Word(autobegin::Mask, mask);
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kLineConfiguration);
  s.Append();
}

}  // namespace quillor::messages
