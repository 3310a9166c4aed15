/*
 * Routes a display command record to the matching method of the operator's side and puts replies
 * back into the record. The result is 0 only when the operator did not accept a value entry; other
 * commands, unknown ones included, give 1.
 */
#include "kengine/Operator.h"

#include "kengine/OperatorRequests.h"
#include "kshared/DisplayCommandNumbers.h"
#include "kshared/DisplayRecords.h"

namespace kengine {

int AnswerOperatorRequest(kshared::CommandRecord& record, Operator& side) {
  namespace display = kshared::display;
  switch (record.Word().Number()) {
    case display::kOut:
      // Kept on the side because the test asks for the pressed button with a separate, later
      // command, kCheckButtonPush.
      side.lastAnswer_ =
          side.ShowMessage(record.name, record.buff.At(kshared::display_record::out::Buttons));
      return 1;
    case display::kIn: {
      // A non-empty text3 turns on the second argument of EnterValue.
      const EnteredValue entry = side.EnterValue(record.name, !record.text3.empty());
      // Written whichever way the entry ended.
      StoreEnteredValue(record, entry.value, entry.exclude);
      return entry.accepted ? 1 : 0;
    }
    case display::kDebug: side.ShowDebugValue(record.dop_name, DebugValueLine(record)); return 1;
    case display::kCheckButtonPush: record.VALUE.Int = side.lastAnswer_; return 1;
    case display::kDescription: side.ShowDescription(record.name); return 1;
    // Only the low 16 bits count for the range.
    case display::kProgressInit: side.SetProgressRange(record.VALUE.Int & 0xFFFF); return 1;
    case display::kProgressSet: side.SetProgressPosition(record.VALUE.Int); return 1;
    default: return 1;
  }
}

}  // namespace kengine
