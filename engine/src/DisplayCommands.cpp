// The display commands: requests to the operator through the console, with the values the
// engine reads into them before the call or writes from the answer after it; and the measured
// value with its limits, which the engine checks itself and writes into the test node's result.
#include "kengine/DisplayMeasurement.h"

#include <array>
#include <cmath>
#include <string>

#include "kengine/Device.h"
#include "kengine/Processor.h"
#include "kengine/Register.h"
#include "kplatform/Text.h"
#include "kshared/DisplayCommandNumbers.h"
#include "kshared/DisplayRecords.h"

namespace kengine {

namespace {

using kshared::CommandRecord;
namespace layout = kshared::display_record;

// The entered number truncated toward zero, refused when it is no finite number or leaves the
// int range: a cast of such a value is undefined and would store garbage in the variable.
bool EntryAsInt(float entered, int& value) {
  if (!std::isfinite(entered)) return false;
  const double truncated = std::trunc(static_cast<double>(entered));
  if (truncated < -2147483648.0 || truncated > 2147483647.0) return false;
  value = static_cast<int>(truncated);
  return true;
}

class DisplayCommands {
 public:
  DisplayCommands(Processor& processor, DisplayMeasurement& m, std::array<std::string, 5>& texts)
      : p_(processor), vars_(processor.Variables()), m_(m), texts_(texts) {}

  // The console's answer; false when no operator callback is installed.
  bool Pass(CommandRecord& r) {
    Console* console = p_.GetConsole();
    return console && console->CallOutput(r);
  }

  void Entry(CommandRecord& r);
  void MeasurementBegin(const CommandRecord& r);
  void MeasurementCheck(const CommandRecord& r);
  void DebugValue(CommandRecord& r);
  void ButtonAnswer(CommandRecord& r);
  // A bar position from a variable that is missing, or holds a real or a text, read as -1.
  void Progress(CommandRecord& r) {
    if (!r.name.empty() && !p_.IntegerOf(p_.NameOf(r), r.VALUE.Int)) return;
    Pass(r);
  }

 private:
  bool RefuseEntry(const CommandRecord& r) {
    p_.ReportError(platform::Format(" Введённое значение %g не подходит для переменной ",
                                    static_cast<double>(r.VALUE.Float)) +
                       r.dop_name,
                   0, true);
    return false;
  }
  bool StoreEntry(const CommandRecord& r);
  // "min - max", "min = min" or "max = max" by the limits given.
  std::string RangeText(const std::string& min, const std::string& max) const {
    if (m_.minimumGiven && m_.maximumGiven) return min + " - " + max;
    if (m_.minimumGiven) return "min = " + min;
    if (m_.maximumGiven) return "max = " + max;
    return {};  // no limit: nothing to show, and no earlier measurement's range either
  }

  Processor& p_;
  VariableStore& vars_;
  DisplayMeasurement& m_;
  std::array<std::string, 5>& texts_;
};

void DisplayCommands::Entry(CommandRecord& r) {
  if (!Pass(r)) {
    p_.ReportError("Тест прерван пользователем!", 0, true);
    return;
  }
  if (!StoreEntry(r)) return;
  // The operator's choice to exclude the measurement, when the statement asks for it.
  if (!r.text3.empty()) p_.StoreInteger(VarName{r.text3}, r.buff.At(layout::in::Excluded));
}

bool DisplayCommands::StoreEntry(const CommandRecord& r) {
  const float entered = r.VALUE.Float;
  switch (vars_.GetType(r.dop_name)) {
    case VariableType::Int:
    case VariableType::Long: {
      int value = 0;
      if (!EntryAsInt(entered, value)) return RefuseEntry(r);
      if (vars_.GetType(r.dop_name) == VariableType::Int) {
        vars_.SetInt(r.dop_name, value);
      } else {
        vars_.SetLong(r.dop_name, value);
      }
      return true;
    }
    case VariableType::Float:
      // Not a number would pass an upper limit later; infinity is no measurement either.
      if (!std::isfinite(entered)) return RefuseEntry(r);
      vars_.SetFloat(r.dop_name, entered);
      return true;
    default: p_.ReportError(Processor::NotFoundText(r.dop_name), 0, true); return false;
  }
}

void DisplayCommands::MeasurementBegin(const CommandRecord& r) {
  const Variable* v = vars_.Find(p_.NameOf(r));
  switch (v ? v->type : 0) {
    case VariableType::Int:
    case VariableType::Long:
      // A LONG is measured as the integer it holds.
      m_.valueInt = v->ints[0];
      m_.valueFloat = static_cast<float>(m_.valueInt);
      break;
    case VariableType::Float:
      vars_.GetFloat(r.name, m_.valueFloat);
      m_.valueInt = vars_.GetAsInt(r.name);  // truncated, saturating
      break;
    case VariableType::String:
      // The text itself: a text measurement has no number to read.
      vars_.GetString(r.name, m_.valueText);
      break;
    default: p_.ReportError(Processor::NotFoundText(r.name), 0, true); return;
  }
  // Both kinds of every number are kept, so a variable of the other kind than the statement
  // names is checked as the statement asks and never with an earlier measurement's value.
  m_.minimumInt = r.VALUE.Int;
  m_.minimumFloat = r.VALUE.Float;
  texts_[DisplayText::Unit] = r.dop_name;
  m_.valueType = r.buff.Peek(layout::measurement::ValueType);
  texts_[DisplayText::NodeId] = p_.TestId();
  const std::uint16_t limits = r.buff.Peek(layout::measurement::Limits);
  m_.minimumGiven = (limits & layout::measurement::kMinimumGiven) != 0;
  m_.maximumGiven = (limits & layout::measurement::kMaximumGiven) != 0;
}

void DisplayCommands::MeasurementCheck(const CommandRecord& r) {
  bool lower = true;
  bool upper = true;
  bool text = false;
  texts_[DisplayText::Description] = r.name;
  m_.maximumInt = r.VALUE.Int;
  m_.maximumFloat = r.VALUE.Float;
  switch (m_.valueType) {
    case VariableType::Int:
      if (m_.minimumGiven) lower = m_.valueInt >= m_.minimumInt;
      if (m_.maximumGiven) upper = m_.valueInt <= m_.maximumInt;
      texts_[DisplayText::Range] =
          RangeText(platform::Format("%d", m_.minimumInt), platform::Format("%d", m_.maximumInt));
      texts_[DisplayText::Value] = platform::Format("%d", m_.valueInt);
      m_.inLimits = lower && upper;
      break;
    case VariableType::Float:
      if (m_.minimumGiven) lower = m_.minimumFloat <= m_.valueFloat;
      if (m_.maximumGiven) upper = !(m_.maximumFloat < m_.valueFloat);
      texts_[DisplayText::Range] =
          RangeText(platform::Format("%.2f", static_cast<double>(m_.minimumFloat)),
                    platform::Format("%.2f", static_cast<double>(m_.maximumFloat)));
      texts_[DisplayText::Value] = platform::Format("%.2f", static_cast<double>(m_.valueFloat));
      m_.inLimits = lower && upper;
      break;
    case VariableType::String: {
      // The limits as written and the text measured; "-" when it is empty. (A literal
      // assigned here trips a false -Wrestrict of g++ 12, so the dash is built from a
      // character.)
      texts_[DisplayText::Range] = r.dop_name + " - " + r.text3;
      if (m_.valueText.empty()) {
        texts_[DisplayText::Value].assign(1, '-');
      } else {
        texts_[DisplayText::Value] = m_.valueText;
      }
      m_.inLimits = true;
      text = true;
      break;
    }
    default: m_.inLimits = true; break;
  }

  Project* project = Register::Instance().GetProject();
  NodeTree* node = project ? project->tree.FindById(texts_[DisplayText::NodeId]) : nullptr;
  if (!node) {
    p_.ReportError("Тест (узел дерева) не найден!\nGUID = " + texts_[DisplayText::NodeId], 0, true);
    return;
  }
  Result& result = node->result;
  ResultItem& item = result.work;
  item = ResultItem{};  // the measurement's own fields only: no counts or texts of a report
  item.range = texts_[DisplayText::Range];
  item.unit = texts_[DisplayText::Unit];
  item.electrical = true;
  item.messageName = texts_[DisplayText::Description];
  item.value = texts_[DisplayText::Value];
  item.result = text ? ResultMark::NotEvaluated : ResultItem::MarkFromCheck(m_.inLimits ? 1 : 0);

  const bool channel = p_.OnChannelA();
  result.Items(channel).push_back(item);
  if (item.result != ResultMark::Norm) {
    result.Text(channel) = texts_[DisplayText::Value] + " " + texts_[DisplayText::Unit];
  }
  result.EvaluateChannel(channel);
}

void DisplayCommands::DebugValue(CommandRecord& r) {
  const int type = vars_.GetType(r.name);
  switch (type) {
    case VariableType::Int: vars_.GetInt(r.name, r.VALUE.Int); break;
    case VariableType::Float: vars_.GetFloat(r.name, r.VALUE.Float); break;
    case VariableType::Long: vars_.GetLong(r.name, r.VALUE.Long); break;
    case VariableType::String: vars_.GetString(r.name, r.text3); break;
    default: break;
  }
  r.buff.At(layout::debug::Type) = static_cast<std::uint16_t>(type);
  Pass(r);
}

void DisplayCommands::ButtonAnswer(CommandRecord& r) {
  Pass(r);
  // The answer must be the expected button itself: dialog codes are numbers, not flags, so a
  // bitwise test would take NO (7) for YES (6). A match keeps the code as the value.
  const int expected = r.buff.At(layout::check_button::Expected);
  const int outcome = r.VALUE.Int == expected ? expected : 0;
  p_.StoreInteger(p_.NameOf(r), outcome);
}

}  // namespace

bool Processor::ExecuteDisplayCommand(kshared::CommandRecord& record) {
  namespace display = kshared::display;
  DisplayCommands commands(*this, measurement_, displayTexts_);
  switch (record.Word().Number()) {
    case display::kIn: commands.Entry(record); break;
    case display::kMeasurementBegin: commands.MeasurementBegin(record); break;
    case display::kMeasurementCheck: commands.MeasurementCheck(record); break;
    // The description and unit these set are replaced by the measurement's records before
    // any use.
    case display::kDeviceReturn:
    case display::kAddReport:
    case display::kFinalReport:
    case display::kReserved13:
    case display::kReserved14: break;
    case display::kDebug: commands.DebugValue(record); break;
    case display::kCheckButtonPush: commands.ButtonAnswer(record); break;
    case display::kProgressInit:
    case display::kProgressSet: commands.Progress(record); break;
    default: commands.Pass(record); break;  // the message box, the console text and the rest
  }
  return true;
}

}  // namespace kengine
