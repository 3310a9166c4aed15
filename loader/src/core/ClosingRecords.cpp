/*
 * Appends the records that end a message, criteria or device element. The message and criteria
 * closers first try to select a handle from the device or criterion context, then send their
 * closing number to HANDLE or, without a selection, to Tester. They read that context as it stands
 * at the closing tag, after the children have been translated.
 */
#include "core/ClosingRecords.h"

#include "kshared/CriteriaRecords.h"
#include "kshared/ProcessorCommandNumbers.h"
#include "kshared/TesterCommandNumbers.h"
#include "values/Keywords.h"

namespace quillor::closing {

namespace {

namespace tester = kshared::tester;
namespace processor = kshared::processor;
namespace block = kshared::criteria_record::block;

void ToTester(Statement& s, bool selectedHandle, std::uint32_t number) {
  s.Command(selectedHandle ? kshared::HANDLE : kshared::Tester, number);
  s.Append();
}

// The selection runs while the arguments are evaluated, so its record lands in the list before the
// closing record that ToTester appends.
void ByDevice(Statement& s, std::uint32_t number) { ToTester(s, s.SelectByDevice(), number); }
void ByCriterion(Statement& s, std::uint32_t number) { ToTester(s, s.SelectByCriterion(), number); }

}  // namespace

void CloseMessage(Statement& s) { ByDevice(s, tester::kMessageEnd); }
void CloseMessageDirect(Statement& s) { ByDevice(s, tester::kMessageDirect); }
void CloseConfigCrit(Statement& s) { ByCriterion(s, tester::kCloseConfigCriteria); }
void CloseAlter(Statement& s) { ByCriterion(s, tester::kCloseAlter); }
void CloseAlterCc(Statement& s) { ByCriterion(s, tester::kCloseAlterCriteria); }
void CloseCrit(Statement& s) { ByCriterion(s, tester::kCloseCriteria); }

void CloseCritTempl(Statement& s) {
  // Has to precede ByCriterion, which appends a copy of the working record: a word set afterwards
  // would miss the list.
  s.Word(block::Closing, block::kClosing);
  ByCriterion(s, tester::kTemplateSet);
}

void CloseTemplateWm(Statement& s) {
  s.Word(block::Closing, block::kClosing);
  ByCriterion(s, tester::kTemplateWordMonitor);
}

void CloseRecords(Statement& s) {
  s.Word(block::Closing, block::kClosing);
  ByCriterion(s, tester::kTemplateRecords);
}

void CloseDevice(Statement& s) {
  ValueParser& p = s.Parser();
  p.Load(keywords::DeviceClassify);
  const ValueClass c = p.Parse(s.analyser.deviceType);
  const bool listed =
      c == ValueClass::Keyword || c == ValueClass::KeywordList || c == ValueClass::Unrecognised;
  // The first token decides, so a list that starts with HANDLE gets the block end too. For other
  // device types nothing is appended.
  if (listed && p.FirstToken() == "HANDLE") {
    s.Command(kshared::PROCESSOR, processor::kHandleBlockEnd);
    s.Append();
  }
}

}  // namespace quillor::closing
