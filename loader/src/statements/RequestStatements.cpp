/*
 * Translates the statements that query the test set-up and open or close devices into command
 * records. A handler reads its attributes, parses them with the statement's shared parser, fills
 * the working record's words and names, and appends it to the list. Bad input puts an attribute
 * error on the list and returns before the append, so no half-filled record goes out. The parser
 * holds one result at a time, so a value must be taken before the next parse. Variables whose
 * values are needed inside a record get insert-variable records ahead of it, tied to it by index
 * and mask.
 */
#include "statements/RequestStatements.h"

#include "kshared/BusCommandWord.h"
#include "kshared/ConfigurationRequests.h"
#include "kshared/MessageKinds.h"
#include "kshared/MessageRecords.h"
#include "kshared/MessageWordSelector.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/RequestRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "values/Keywords.h"

namespace quillor::requests {

namespace {

using kshared::HANDLE;
using kshared::PROCESSOR;
using kshared::Tester;
namespace tester = kshared::tester;
namespace processor = kshared::processor;
namespace layout = kshared::request_record;

namespace item = kshared::configuration_request;
// The value and not the place in this table decides how Request treats an item: values from
// kFirstNumberItem on become number requests, those below it flag requests.
constexpr Keyword kConfigItem[] = {
    {"ICDI", item::kIllegalCommandDetection},
    {"BROAD", item::kBroadcastReception},
    {"DWA", item::kWrapAround},
    {"COUP_TRANSF", item::kCoupling},
    {"ISB_ME", item::kStatusMessageError},
    {"ISB_SRB", item::kStatusServiceRequest},
    {"ISB_BCR", item::kStatusBroadcastReceived},
    {"ISB_BUSY", item::kStatusBusy},
    {"ISB_SF", item::kStatusSubsystemFlag},
    {"ISB_DBA", item::kStatusDynamicBus},
    {"ISB_TF", item::kStatusTerminalFlag},
    {"MODECODE", item::kModeCode},
    {"CHANNEL", item::kChannel},
    {"BROAD_TRM_VALID", item::kBroadcastValid},
    {"DWA_SA_REC", item::kWrapReceiveSubaddress},
    {"ADDR", item::kAddress},
    {"DWA_SA_TRM", item::kWrapTransmitSubaddress},
};
constexpr Keyword kMessageParam[] = {{"DATA_COUNT", kshared::message_word::FieldWordCount},
                                     {"CHANNEL", kshared::message_word::FieldChannel}};

// Items from here on are numbers of the configuration, not flags compared with a state.
constexpr std::int32_t kFirstNumberItem = item::kFirstNumberItem;

// Message types that have no single subaddress to look for.
bool IsUnsearchableType(std::int32_t type) {
  namespace kind = kshared::message_kind;
  return type == kind::RTtoRT || type == kind::RTtoRT_BROAD || type == kind::MODECODE ||
         type == kind::EXTENDED;
}

// A request's result variable, given as a name; false after an attribute error, which names
// the element by its long name also when it is written RME.
bool ResultVariable(Statement& s, const char* element, const char* attribute,
                    const std::string& text, std::uint16_t index) {
  // Starts from a reset parser, so the outcome does not hang on the keywords a caller loaded
  // before. A number is refused too, since a result needs a variable to be stored in.
  ValueParser& p = s.Parser();
  p.Reset();
  if (p.Parse(text) != ValueClass::VariableName) {
    AnaliserRT::ReportAttributeError(s.list, element, attribute, text);
    return false;
  }
  // Goes on the list at once, ahead of the record the caller appends later; the index says which
  // of that record's variables this is.
  AnaliserRT::EmitInsertVariable(s.list, p.FirstToken(), PROCESSOR, index);
  return true;
}

}  // namespace

// A flag item is compared with the state in "is" and needs a valid one; for a number item "is" has
// no effect and is not checked.
void Request(Statement& s) {
  const std::string var = s.Attr("var");
  const std::string config = s.Attr("config");
  const std::string is = s.Attr("is");
  if (!s.Required("var", var)) return;
  ValueParser& p = s.Parser();
  p.Load(kConfigItem);
  if (p.Parse(config) != ValueClass::Keyword) {
    s.AttributeError("config", config);
    return;
  }
  const std::int32_t item = p.IntValue();
  const bool number = item >= kFirstNumberItem;
  s.Command(PROCESSOR, number ? processor::kRequestNumber : processor::kRequestFlag);
  s.Word(layout::request::Item, static_cast<std::uint32_t>(item));
  if (!number) {
    p.Load(keywords::RequestIs);
    if (p.Parse(is) != ValueClass::Keyword) {
      s.AttributeError("is", is);
      return;
    }
    s.Word(layout::request::State, static_cast<std::uint32_t>(p.IntValue()));
  }
  s.Word(layout::request::Spare, 0);
  s.work.name = var;
  s.Word(layout::request::Reserved, 0);
  s.Append();
}

void Get(Statement& s) {
  const std::string var = s.Attr("var");
  const std::string synonym = s.Attr("synonym");
  if (!s.Required("var", var)) return;
  ValueParser& p = s.Parser();
  p.Load(keywords::Address);
  // An empty synonym falls to the default branch and is refused like a misspelt one.
  switch (p.Parse(synonym)) {
    case ValueClass::Keyword:
    case ValueClass::Number:
      s.Word(layout::get::Code, static_cast<std::uint32_t>(p.IntValue()));
      break;
    case ValueClass::KeywordList:
      // Several names are merged into one code by OR: names with codes 1 and 4 would ask for 5.
      s.Word(layout::get::Code, static_cast<std::uint32_t>(p.OrOfNames()));
      break;
    default: s.AttributeError("synonym", synonym); return;
  }
  s.Command(PROCESSOR, processor::kGet);
  s.work.name = var;
  s.Append();
}

// Puts up to three insert variables on the list, for the count, the enable result and the
// subaddress result in that order, then the request itself. The mask collects a tag for each one
// emitted, so tag and insert variable must be added together.
void RequestMessageExistance(Statement& s) {
  static constexpr const char* kElement = "REQUEST_MESSAGE_EXISTANCE";
  namespace existence = layout::message_existence;
  // Returns nothing, so "return error(...)" reports and leaves the handler in one step.
  const auto error = [&s](const char* attribute, const std::string& value) {
    AnaliserRT::ReportAttributeError(s.list, kElement, attribute, value);
  };
  const std::string typeMess = s.Attr("type_mess");
  const std::string wcMin = s.Attr("wc_min");
  const std::string varEnable = s.Attr("var_enable");
  const std::string varSa = s.Attr("var_sa");
  std::uint32_t mask = 0;
  std::int32_t count = -1;  // -1: the least count comes from a variable

  if (typeMess.empty()) return error("type_mess", typeMess);
  if (varEnable.empty()) return error("var_enable", varEnable);
  if (varSa.empty()) return error("var_sa", varSa);

  ValueParser& p = s.Parser();
  p.Load(keywords::MessageType);
  const ValueClass typeClass = p.Parse(typeMess);
  if (typeClass != ValueClass::Keyword && typeClass != ValueClass::Number) {
    return error("type_mess", typeMess);
  }
  // Taken before wc_min is parsed, which replaces the parser's result. The check below works on
  // the value, so an unsearchable type is refused whether written as a keyword or as its number.
  const std::int32_t type = p.IntValue();
  if (IsUnsearchableType(type)) return error("type_mess", typeMess);

  p.Reset();
  switch (p.Parse(wcMin)) {
    case ValueClass::Number:
      count = p.IntValue();
      // Both 0 and kMaxDataWords are accepted. Refusing negative numbers also keeps -1 free as the
      // sign of a count from a variable.
      if (count < 0 || count > kshared::bus::kMaxDataWords) return error("wc_min", wcMin);
      break;
    case ValueClass::VariableName:
      mask |= existence::kCountTag;
      AnaliserRT::EmitInsertVariable(s.list, p.FirstToken(), PROCESSOR, existence::CountIndex);
      break;
    // Without wc_min the request asks for the longest message, not for just any length.
    case ValueClass::Empty: count = kshared::bus::kMaxDataWords; break;
    default: return error("wc_min", wcMin);
  }
  if (!ResultVariable(s, kElement, "var_enable", varEnable, existence::EnableIndex)) return;
  mask |= existence::kEnableTag;
  if (!ResultVariable(s, kElement, "var_sa", varSa, existence::SubaddressIndex)) return;
  mask |= existence::kSubaddressTag;

  s.Command(PROCESSOR, processor::kRequestMessageExistence);
  s.Word(existence::Mask, mask);
  s.Word(existence::Kind, static_cast<std::uint32_t>(type));
  // With wc_min="5" this word is 0 and LeastCount 5; with a variable it is 1 and LeastCount is
  // only the converted -1, no real count.
  s.Word(existence::CountTagged, count == -1 ? 1 : 0);
  s.Word(existence::LeastCount, static_cast<std::uint32_t>(count));
  s.Append();
}

void OpenDevice(Statement& s) {
  const std::string type = s.Attr("type");
  const std::string enable = s.Attr("enable");
  const std::string handle = s.Attr("handle");
  if (!s.Required("enable", enable) || !s.Required("handle", handle)) return;
  s.Command(PROCESSOR, processor::kOpenDevice);
  s.work.name = handle;
  s.work.dop_name = enable;
  // Words not set below go out as 0 instead of what the working record held. This must stay ahead
  // of the two type words, or it could wipe them.
  for (int i = 0; i < 3; ++i) s.Word(i, 0);
  ValueParser& p = s.Parser();
  p.Load(keywords::DeviceNoHandle);
  if (p.ParseExact(type) != ValueClass::Keyword) {
    s.AttributeError("type", type);
    return;
  }
  // The device code of the type without an instance, low half first.
  const std::uint32_t code = static_cast<std::uint32_t>(p.IntValue()) | (kshared::kQualifier << 16);
  // For a type value of 3, TypeLow holds 3 and TypeHigh holds kQualifier, which the shift brings
  // down from the upper half.
  s.Word(layout::open_device::TypeLow, code);
  s.Word(layout::open_device::TypeHigh, code >> 16);
  s.Append();
}

void CloseDevice(Statement& s) {
  const std::string handle = s.Attr("handle");
  if (!s.Required("handle", handle)) return;
  s.Command(PROCESSOR, processor::kCloseDevice);
  // The handle travels in the name field, as in OpenDevice.
  s.work.name = handle;
  s.Append();
}

void MessageRequest(Statement& s) {
  const std::string param = s.Attr("param");
  const std::string var = s.Attr("var");
  if (!s.Required("var", var)) return;
  ValueParser& p = s.Parser();
  p.Load(kMessageParam);
  if (p.Parse(param) != ValueClass::Keyword) {
    s.AttributeError("param", param);
    return;
  }
  s.Word(kshared::message_record::message_request::Field, static_cast<std::uint32_t>(p.IntValue()));
  s.work.name = var;
  // The destination is selected after the checks, so a refused statement returns without selecting
  // a handle.
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kMessageRequest);
  s.Append();
}

void ImposeMessage(Statement& s) {
  const std::string time = s.Attr("time");
  if (!s.Required("time", time)) return;
  // A name left in the working record would otherwise go out with a numeric time, where the
  // variable's name belongs.
  s.work.name.clear();
  ValueParser& p = s.Parser();
  p.Reset();
  std::int32_t offset = 0;
  switch (p.Parse(time)) {
    case ValueClass::Number:
      offset = p.IntValue();
      // A numeric time is stored twice: "250" gives 250.0 here and 250 in word 0. With a variable,
      // word 0 is 0 and the name carries the source.
      s.work.VALUE.Float = static_cast<float>(offset);
      break;
    case ValueClass::VariableName:
      // The tester command reads the variable when it runs; no insert variable here.
      s.work.name = p.FirstToken();
      break;
    default: s.AttributeError("time", time); return;
  }
  s.Word(0, static_cast<std::uint32_t>(offset));
  s.Command(s.SelectByDevice() ? HANDLE : Tester, tester::kImposeMessage);
  s.Append();
}

}  // namespace quillor::requests
