#include "ClosingRecords.h"

#include "Keywords.h"

namespace quillor::closing {

namespace {

void ToTester(Statement& s, bool selectedHandle, std::uint32_t number) {
  s.Command(selectedHandle ? kshared::HANDLE : kshared::Tester, number);
  s.Append();
}

void ByDevice(Statement& s, std::uint32_t number) { ToTester(s, s.SelectByDevice(), number); }
void ByCriterion(Statement& s, std::uint32_t number) {
  ToTester(s, s.SelectByCriterion(), number);
}

}  // namespace

void CloseMessage(Statement& s) { ByDevice(s, 27); }
void CloseMessageDirect(Statement& s) { ByDevice(s, 62); }
void CloseConfigCrit(Statement& s) { ByCriterion(s, 42); }
void CloseAlter(Statement& s) { ByCriterion(s, 44); }
void CloseAlterCc(Statement& s) { ByCriterion(s, 48); }
void CloseCrit(Statement& s) { ByCriterion(s, 56); }

void CloseCritTempl(Statement& s) {
  s.Word(0, 1);
  ByCriterion(s, 70);
}

void CloseTemplateWm(Statement& s) {
  s.Word(0, 1);
  ByCriterion(s, 71);
}

void CloseRecords(Statement& s) {
  s.Word(0, 1);
  ByCriterion(s, 72);
}

void CloseDevice(Statement& s) {
  ValueParser& p = s.Parser();
  p.Load(keywords::DeviceClassify);
  const ValueClass c = p.Parse(s.analyser.deviceType);
  const bool listed = c == ValueClass::Keyword || c == ValueClass::KeywordList ||
                      c == ValueClass::Unrecognised;
  if (listed && p.FirstToken() == "HANDLE") {
    s.Command(kshared::PROCESSOR, 69);
    s.Append();
  }
}

}  // namespace quillor::closing
