// The comparison commands and the requests that put a fact of the terminal's configuration, an
// address, or the existence of a message into a test variable.
#include <string>

#include "kengine/Configuration.h"
#include "kengine/Processor.h"
#include "kshared/ConfigurationRequests.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/RequestRecords.h"
#include "kshared/ResolvedCodes.h"

namespace kengine {

namespace {

using kshared::CommandRecord;
namespace processor = kshared::processor;
namespace layout = kshared::request_record;

// Address codes of GET that stand for a configured address.
using kshared::resolved::kOtherTerminal;
using kshared::resolved::kOwnAddress;
namespace item = kshared::configuration_request;
using kshared::configuration_request::kStateChannelA;

// Element by element over the first variable's size; a second variable of another type or
// with fewer elements makes the outcome false.
bool CompareVariables(int code, const Variable& a, const Variable& b) {
  if (a.type != b.type || b.highestIndex < a.highestIndex) return false;
  for (int i = 0; i <= a.highestIndex; ++i) {
    const auto at = static_cast<std::size_t>(i);
    bool same = false;
    switch (a.type) {
      case VariableType::Int:
      case VariableType::Long: same = Processor::CompareInt(code, a.ints[at], b.ints[at]); break;
      case VariableType::Float:
        same = Processor::CompareFloat(code, a.floats[at], b.floats[at]);
        break;
      case VariableType::String:
        same = Processor::CompareText(code, a.strings[at], b.strings[at]);
        break;
      default: return false;
    }
    if (!same) return false;
  }
  return true;
}

// The configuration flag a command 22 item asks about; false for the items that are no flag.
bool Flag(const Configuration& c, int item, bool& flag) {
  switch (item) {
    case item::kIllegalCommandDetection: flag = c.illegalCommandDetection; return true;
    case item::kBroadcastReception: flag = c.broadcastReception; return true;
    case item::kWrapAround: flag = c.wrapAround; return true;
    case item::kCoupling: flag = c.coupling; return true;
    case item::kStatusMessageError: flag = c.statusME; return true;
    case item::kStatusServiceRequest: flag = c.statusSRB; return true;
    case item::kStatusBroadcastReceived: flag = c.statusBCR; return true;
    case item::kStatusBusy: flag = c.statusBUSY; return true;
    case item::kStatusSubsystemFlag:
    case item::kStatusTerminalFlag: flag = c.selfTest; return true;
    case item::kStatusDynamicBus: flag = c.statusDBA; return true;
    case item::kBroadcastValid: flag = c.broadcastValid; return true;
    default: return false;
  }
}

int RequestFlag(const Configuration& c, int item, int state) {
  const bool expected = state != 0;
  bool flag = false;
  if (Flag(c, item, flag)) return flag == expected ? 1 : 0;
  switch (item) {
    case item::kModeCode: return c.ModeCodeUsable(state) ? 1 : 0;
    case item::kChannel: return ((state == kStateChannelA) == c.currentChannel) == expected ? 1 : 0;
    default: return 0;  // no such item
  }
}

}  // namespace

bool Processor::ExecuteComparisonCommand(CommandRecord& r) {
  // The one word is the comparison, GET's code or REQUEST_MESSAGE_EXISTANCE's mask.
  static_assert(int{layout::compare_const::Comparison} == layout::compare::Comparison &&
                int{layout::get::Code} == layout::compare::Comparison &&
                int{layout::message_existence::Mask} == layout::compare::Comparison);
  const int code = r.buff.Peek(layout::compare::Comparison);
  switch (r.Word().Number()) {
    case processor::kCompare: {
      const std::string result = variables_.MarkedName(layout::compare::kResultTag);
      variables_.ClearMarked();
      // A variable that does not exist compared as nothing, and the result took 0 as if the
      // comparison had failed.
      const Variable* first = variables_.Find(NameOf(r));
      const Variable* second = variables_.Find(DopNameOf(r));
      if (!first || !second) {
        ReportError(NotFoundText(first ? r.dop_name : r.name), 0, true);
        return true;
      }
      StoreInteger(VarName{result}, CompareVariables(code, *first, *second) ? 1 : 0);
      return true;
    }
    case processor::kCompareConst: {
      const Variable* v = variables_.Find(r.name);
      bool outcome = false;
      switch (v ? v->type : 0) {
        case VariableType::Int: outcome = CompareInt(code, v->ints[0], r.VALUE.Int); break;
        case VariableType::Float: outcome = CompareFloat(code, v->floats[0], r.VALUE.Float); break;
        case VariableType::Long: outcome = CompareInt(code, v->ints[0], r.VALUE.Long); break;
        case VariableType::String:
          // The text the statement wrote, which is also the name of a variable.
          outcome = CompareText(code, v->strings[0],
                                variables_.MarkedName(layout::compare_const::kTextTag));
          variables_.ClearMarked();
          break;
        default: ReportError(NotFoundText(r.name), 0, true); return true;
      }
      // No result is taken as written: the comparison is then kept nowhere.
      if (!r.dop_name.empty()) StoreInteger(DopNameOf(r), outcome ? 1 : 0);
      return true;
    }
    default: break;
  }

  // The requests read the project's configuration.
  if (!configuration_) {
    ReportError("Нет конфигурации ОУ для запроса в переменную " + r.name, 0, true);
    return true;
  }
  const Configuration& c = *configuration_;
  switch (r.Word().Number()) {
    case processor::kRequestFlag:
      StoreInteger(NameOf(r), RequestFlag(c, r.buff.Peek(layout::request::Item),
                                          r.buff.Peek(layout::request::State)));
      break;
    case processor::kRequestNumber: {
      int value = 0;
      switch (r.buff.Peek(layout::request::Item)) {
        case item::kWrapReceiveSubaddress: value = c.wrapReceiveSubaddress; break;
        case item::kAddress: value = c.address; break;
        case item::kWrapTransmitSubaddress: value = c.wrapTransmitSubaddress; break;
        default:
          if (ReportError("Неверный запрос конфигурации для переменной: " + r.name, 0, false))
            return true;
          break;
      }
      StoreInteger(NameOf(r), value);
      break;
    }
    case processor::kGet: {
      const int value = code == kOwnAddress      ? c.address
                        : code == kOtherTerminal ? c.address2
                                                 : code;
      StoreInteger(NameOf(r), value);
      break;
    }
    case processor::kRequestMessageExistence: {
      namespace existence = layout::message_existence;
      int least = r.buff.Peek(existence::LeastCount);
      // A real or a text is no word count: read as 0, every subaddress would do.
      if ((code & existence::kCountTag) && !MarkedInt(existence::kCountTag, least)) return true;
      int wordCount = 1;
      const int subaddress =
          c.FindLargestWordCount(r.buff.Peek(existence::Kind), least, &wordCount, 1);
      if (subaddress < 0) wordCount = 1;
      const std::string enable = variables_.MarkedName(existence::kEnableTag);
      const std::string found = variables_.MarkedName(existence::kSubaddressTag);
      const std::string count = variables_.MarkedName(existence::kWordCountTag);
      variables_.ClearMarked();
      if (!StoreInteger(VarName{enable}, subaddress >= 0 ? 1 : 0)) return true;
      if (!StoreInteger(VarName{found}, subaddress)) return true;
      if (!count.empty()) StoreInteger(VarName{count}, wordCount);
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace kengine
