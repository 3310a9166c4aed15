#include "statements/ConsoleStatements.h"

#include <tinyxml.h>

#include "kplatform/MessageBox.h"
#include "kshared/DisplayCommandNumbers.h"
#include "kshared/DisplayRecords.h"
#include "kxml/Xml.h"
#include "values/Keywords.h"

namespace quillor::console {

namespace {

using kshared::Display;
namespace display = kshared::display;
namespace layout = kshared::display_record;

constexpr Keyword kDirection[] = {{"IN", 0}, {"OUT", 0}};
// Message-box types and dialog answers travel as the operator interface's own codes.
constexpr Keyword kMessageBoxType[] = {{"OK", platform::MB_OK},
                                       {"OK_CANCEL", platform::MB_OKCANCEL},
                                       {"YES_NO", platform::MB_YESNO},
                                       {"RETRY_CANCEL", platform::MB_RETRYCANCEL},
                                       {"YES_NO_CANCEL", platform::MB_YESNOCANCEL},
                                       {"ABORT_RETRY_IGNORE", platform::MB_ABORTRETRYIGNORE}};
constexpr Keyword kButton[] = {{"ABORT", platform::IDABORT},   {"CANCEL", platform::IDCANCEL},
                               {"IGNORE", platform::IDIGNORE}, {"OK", platform::IDOK},
                               {"RETRY", platform::IDRETRY},   {"YES", platform::IDYES},
                               {"NO", platform::IDNO}};

void DisplayMessage(Statement& s) {
  const std::string direction = s.Attr("direction");
  const std::string description = s.Attr("description");
  const std::string var = s.Attr("var");
  const std::string typeMess = s.Attr("type_mess");
  const std::string varReturn = s.Attr("var_return");
  const std::string typeVar = s.Attr("type_var");

  ValueParser& p = s.Parser();
  p.Load(kDirection);
  if (p.Parse(direction) != ValueClass::Keyword) {
    s.AttributeError("direction", direction);
    return;
  }
  if (p.FirstToken() == "IN") {
    // A real for FLOAT, an integer for the integer types or nothing; another text (float,
    // say) asked for an integer without a word.
    if (!typeVar.empty() && typeVar != "FLOAT" && typeVar != "INT" && typeVar != "LONG" &&
        typeVar != "BOOL") {
      s.AttributeError("type_var", typeVar);
      return;
    }
    s.Command(Display, display::kIn);
    s.work.name = description;
    s.work.dop_name = var;
    s.work.text3 = s.Attr("cancel");
    s.Word(layout::in::ValueKind, typeVar == "FLOAT" ? layout::in::kReal : layout::in::kInteger);
    s.Append();
  } else {
    s.Command(Display, display::kOut);
    s.work.name = description;
    p.Load(kMessageBoxType);
    if (p.Parse(typeMess) != ValueClass::Keyword) {
      s.AttributeError("type_mess", typeMess);
      return;
    }
    s.Word(layout::out::Buttons, static_cast<std::uint32_t>(p.IntValue()));
    s.Append();
  }
  if (!varReturn.empty()) {
    // The rest of the working record stays that of the message or entry before it.
    s.Command(Display, display::kDeviceReturn);
    s.work.name = varReturn;
    s.Append();
  }
}

// A progress statement's one attribute: a number, or the name of an int variable that the
// engine reads when the record runs.
void Progress(Statement& s, const char* attribute, std::uint32_t number) {
  const std::string value = s.Attr(attribute);
  if (!s.Required(attribute, value)) return;
  ValueParser& p = s.Parser();
  p.Reset();
  if (p.Parse(value) == ValueClass::Number) {
    s.work.name.clear();
    s.work.VALUE.Int = p.IntValue();
  } else {
    s.work.name = value;
    s.work.VALUE.Int = 0;
  }
  s.Command(Display, number);
  s.Append();
}

// An attribute that is exactly "YES" or "NO", or nothing (NO); false after the attribute
// error for any other text, which stood for NO without a word.
bool YesNoOrNothing(Statement& s, const char* attribute, const std::string& text) {
  if (text.empty() || text == "YES" || text == "NO") return true;
  s.AttributeError(attribute, text);
  return false;
}

}  // namespace

void Device(Statement& s) {
  const std::string type = s.Attr("type");
  // The context holds from here on, beyond the element's end, even when the type is refused.
  s.analyser.deviceType = type;
  s.analyser.handleName = s.Attr("handle");
  // model, vers and obligatory are part of the statement but change nothing in a test.

  ValueParser& p = s.Parser();
  p.Load(keywords::DeviceClassify);
  // Its own names only as written: the handle selection compares the whole text, so under
  // "HANDLE " the records inside would go to the tester without a word.
  const ValueClass c = p.ParseExact(type);
  if (c == ValueClass::Empty || c == ValueClass::Unrecognised || c == ValueClass::KeywordList) {
    s.AttributeError("type", type);
    return;
  }
  // A number or another name (Monitor, say) only sets the context, as do the other devices.
  if (c != ValueClass::Keyword || p.FirstToken() != "Display") return;
  DisplayMessage(s);
}

void Handle(Statement& s) {
  const std::string result = s.Attr("result");
  const std::string unit = s.Attr("unit");
  const std::string min = s.Attr("min");
  const std::string max = s.Attr("max");
  const std::string typeVar = s.Attr("type_var");
  const std::string description = s.Attr("description");

  if (!s.Required("result", result)) return;
  ValueParser& p = s.Parser();
  p.Load(keywords::ValueTypeHandle);
  if (p.Parse(typeVar) != ValueClass::Keyword) {
    s.AttributeError("type_var", typeVar);
    return;
  }
  const std::int32_t type = p.IntValue();
  const bool real = p.FirstToken() != "INT";
  namespace measurement = layout::measurement;
  s.Word(measurement::ValueType, static_cast<std::uint32_t>(type));

  // Only a limit that reads as a number takes part in the check; a negative one does not
  // begin with a digit and so is not tested, though its value still travels.
  // The limits are read in decimal: a "0x" limit would read as 0 and check against 0.
  for (const auto* limit : {&min, &max}) {
    if (numbers::WritesHexadecimal(*limit)) {
      s.AttributeError(limit == &min ? "min" : "max", *limit);
      return;
    }
  }
  p.Reset();
  std::uint32_t flags = 0;
  if (p.Parse(min) == ValueClass::Number) flags |= measurement::kMinimumGiven;
  if (p.Parse(max) == ValueClass::Number) flags |= measurement::kMaximumGiven;
  s.Word(measurement::Limits, flags);

  // The field of the other number kind carries nothing and is left 0.
  const auto limits = [real](const std::string& text, kshared::CommandRecord& record) {
    record.VALUE.Float = real ? numbers::ScanFloat(text) : 0.0f;
    record.VALUE.Int = real ? 0 : numbers::ScanDecimal(text);
  };

  s.Command(Display, display::kMeasurementBegin);
  s.work.name = result;
  s.work.dop_name = unit;
  limits(min, s.work);
  s.Append();

  s.Command(Display, display::kMeasurementCheck);
  s.work.name = description;
  s.work.dop_name = min;
  s.work.text3 = max;
  limits(max, s.work);
  s.Append();
}

void Debug(Statement& s) {
  const std::string hex = s.Attr("hex");
  if (!YesNoOrNothing(s, "hex", hex)) return;
  s.Command(Display, display::kDebug);
  s.work.name = s.Attr("var");
  s.work.dop_name = s.Attr("description");
  s.Word(layout::debug::Hex, hex == "YES" ? 1 : 0);
  s.Append();
}

void Description(Statement& s) {
  const std::string onDisplay = s.Attr("on_display");
  if (!YesNoOrNothing(s, "on_display", onDisplay) || onDisplay != "YES") return;
  s.Command(Display, display::kDescription);
  s.work.name = "Описание: " + kxml::TextOf(&s.element);
  s.Append();
}

void CheckButtonPush(Statement& s) {
  const std::string var = s.Attr("var");
  const std::string value = s.Attr("value");
  if (!s.Required("var", var)) return;
  ValueParser& p = s.Parser();
  p.Load(kButton);
  if (p.Parse(value) != ValueClass::Keyword) {
    s.AttributeError("value", value);
    return;
  }
  s.Command(Display, display::kCheckButtonPush);
  s.work.name = var;
  s.Word(layout::check_button::Expected, static_cast<std::uint32_t>(p.IntValue()));
  s.Append();
}

void ProgressorInit(Statement& s) { Progress(s, "max", display::kProgressInit); }
void ProgressorSet(Statement& s) { Progress(s, "value", display::kProgressSet); }

}  // namespace quillor::console
