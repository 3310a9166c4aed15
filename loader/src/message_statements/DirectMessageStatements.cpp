// MESSAGE_DIRECT with MD_INSERT and MD_MAP, and MESS_MAX_DATA / MESS_MIN_DATA.
#include <string>

#include "kshared/MessageRecords.h"
#include "kshared/MessageWordSelector.h"
#include "kshared/TaggedValueRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "kxml/Xml.h"
#include "message_statements/MessageStatements.h"
#include "values/Keywords.h"

namespace quillor::messages {

namespace {

using kshared::HANDLE;
using kshared::PROCESSOR;
using kshared::Tester;
namespace tester = kshared::tester;
namespace insert = kshared::message_record::insert;
namespace word_map = kshared::message_record::word_map;
namespace direct_begin = kshared::message_record::direct_begin;
namespace search = kshared::message_record::word_count_search;

constexpr Keyword kLegalize[] = {{"ILLEGAL", 0}, {"LEGAL", 1}};

// Word kind of an MD_INSERT that carries the data words.
constexpr std::uint32_t kDataKind = kshared::message_word::MaskData;
// The data words of a direct message follow the eight words of its insert record.
constexpr int kFirstDataWord = insert::FirstData;

std::uint32_t Value(const ValueParser& p) { return static_cast<std::uint32_t>(p.IntValue()); }

// A word map: the OR of the word-mask keywords, 0 for none; false after the attribute error.
// A number names no word and a misspelt word none either: both would map nothing silently.
bool WordMap(Statement& s, const char* attribute, std::uint32_t& map) {
  const std::string text = s.Attr(attribute);
  ValueParser& p = s.Parser();
  switch (p.Parse(text)) {
    case ValueClass::Keyword:
    case ValueClass::KeywordList: map = static_cast<std::uint32_t>(p.OrOfNames()); return true;
    case ValueClass::Empty: map = 0; return true;
    default: s.AttributeError(attribute, text); return false;
  }
}

void DataCountLimit(Statement& s, const char* countAttribute, std::uint32_t smallest) {
  const std::string typeMess = s.Attr("type_mess");
  const std::string legalize = s.Attr("legalize");
  const std::string enable = s.Attr("enable");
  const std::string count = s.Attr(countAttribute);
  const std::string sa = s.Attr("sa");
  if (!s.Required("enable", enable)) return;
  ValueParser& p = s.Parser();
  p.Load(keywords::MessageTypeLimits);
  if (p.Parse(typeMess) != ValueClass::Keyword) {
    s.AttributeError("type_mess", typeMess);
    return;
  }
  s.Word(search::Kind, Value(p));
  s.Word(search::Legal, 1);  // implemented counts unless legalize says otherwise
  p.Load(kLegalize);
  const ValueClass legal = p.Parse(legalize);
  if (legal == ValueClass::Keyword || legal == ValueClass::Number) {
    s.Word(search::Legal, Value(p));
  } else if (legal != ValueClass::Empty) {
    // A misspelt ILLEGAL would search the implemented counts instead.
    s.AttributeError("legalize", legalize);
    return;
  }

  // The result variables are taken as written, without classification.
  std::uint32_t mask = 0;
  if (!count.empty()) {
    AnaliserRT::EmitInsertVariable(s.list, count, PROCESSOR, search::CountIndex);
    mask |= search::kCountTag;
  }
  if (!sa.empty()) {
    AnaliserRT::EmitInsertVariable(s.list, sa, PROCESSOR, search::SubaddressIndex);
    mask |= search::kSubaddressTag;
  }
  s.Word(search::Mask, mask);
  s.Word(search::Smallest, smallest);
  s.work.name = enable;
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kWordCountSearch);
  s.Append();
}

}  // namespace

void MessageDirect(Statement& s) {
  const std::string name = s.Attr("name");
  const std::string channel = s.Attr("channel");
  if (!s.Required("name", name)) return;
  s.work.name = name;
  ValueParser& p = s.Parser();
  p.Load(keywords::Channel);
  const ValueClass c = p.Parse(channel);
  // A word that is no channel keyword would send on the channel in use without a word.
  if (c != ValueClass::Keyword && c != ValueClass::Number && c != ValueClass::Empty) {
    s.AttributeError("channel", channel);
    return;
  }
  s.Word(direct_begin::Channel, c == ValueClass::Empty ? 0u : Value(p) & 1u);
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kDirectBegin);
  s.Append();
}

void MdInsert(Statement& s) {
  const std::string typeWord = s.Attr("type_word");
  const std::string addr = s.Attr("addr");
  std::uint32_t mask = 0;
  ValueParser& p = s.Parser();

  // The word kind decides which words the tester builds from this record, so it cannot wait
  // for a variable: a kind given by a variable is refused like any other unknown word.
  p.Load(keywords::WordMask);
  const ValueClass kindClass = p.Parse(typeWord);
  if (kindClass != ValueClass::Keyword && kindClass != ValueClass::Number) {
    s.AttributeError("type_word", typeWord);
    return;
  }
  const std::uint32_t kind = Value(p);
  s.Word(insert::WordKind, kind);

  p.Load(keywords::Address);
  switch (p.Parse(addr)) {
    case ValueClass::Keyword:
    case ValueClass::Number: s.Word(insert::Address, Value(p)); break;
    case ValueClass::VariableName:
      mask |= 1u << 0;  // the address's place
      AnaliserRT::EmitInsertVariable(s.list, addr, PROCESSOR, 0);
      break;
    default:
      // The data words name no terminal.
      if (typeWord != "DATA") {
        s.AttributeError("addr", addr);
        return;
      }
      break;
  }

  // In the order of their words after the address's; index is the place.
  const char* const numbers[] = {"t_r", "sa", "wc_code", "status_bits", "count"};
  for (std::uint16_t index = 1; index <= 5; ++index) {
    const char* attribute = numbers[index - 1];
    const std::string text = s.Attr(attribute);
    s.Word(insert::Address + index, 0);
    p.Reset();
    switch (p.Parse(text)) {
      case ValueClass::Number: s.Word(insert::Address + index, Value(p)); break;
      case ValueClass::VariableName:
        mask |= kshared::tagged_value::TagOf(index);
        AnaliserRT::EmitInsertVariable(s.list, text, PROCESSOR, index);
        break;
      default: break;
    }
  }

  // The data words of a DATA insert are the element's text, hexadecimal tokens as in DATA;
  // every one is written, and a count left out is the number written.
  if (kind == kDataKind) {
    const std::string text = kxml::TextOf(&s.element);
    const std::string previous = p.SetDelimiter(" ,|");
    p.Tokenize(text);
    p.SetDelimiter(previous);
    const std::vector<std::string> tokens = p.Tokens();
    if (tokens.size() > static_cast<std::size_t>(kMaxDataWords)) {
      // The words stand in the element's text, not in an attribute: the report says so.
      AnaliserRT::EmitError(s.list,
                            std::string("Тэг <") + s.elementName + ">, текст \"" + text + "\".   ");
      return;
    }
    int index = kFirstDataWord;
    for (const std::string& token : tokens) {
      s.Word(index++, static_cast<std::uint32_t>(ValueParser::ParseInt(token, 1)));
    }
    if (s.Attr("count").empty() && !tokens.empty())
      s.Word(insert::Count, static_cast<std::uint32_t>(tokens.size()));
  }

  s.Word(insert::Mask, mask);
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kDirectWord);
  s.Append();
}

void MdMap(Statement& s) {
  ValueParser& p = s.Parser();
  p.Load(keywords::WordMask);
  std::uint32_t transmitted = 0, received = 0;
  if (!WordMap(s, "transmite", transmitted) || !WordMap(s, "receive", received)) return;
  s.Word(word_map::Transmitted, transmitted);
  s.Word(word_map::Expected, received);
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kDirectMap);
  s.Append();
}

void MessMaxData(Statement& s) { DataCountLimit(s, "wc_max", 0); }
void MessMinData(Statement& s) { DataCountLimit(s, "wc_min", 1); }

}  // namespace quillor::messages
