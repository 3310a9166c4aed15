/*
 * Maps element names of the test language to the handlers that translate them. kStatements is the
 * constant table, checked at compile time for repeated names; FindStatement searches it through a
 * hash index and AllStatements exposes it whole. AnaliserRT runs a row's opening handler before
 * the element's children and its closing handler after them, so for MESSAGE the records of Message
 * come first, then those of the children, then those of CloseMessage. A null closing handler means
 * that the element's end appends nothing.
 */
#include "core/StatementTable.h"

#include <unordered_map>

#include "core/ClosingRecords.h"
#include "message_statements/MessageStatements.h"
#include "message_statements/MessageWordStatements.h"
#include "statements/ComparisonStatements.h"
#include "statements/ConsoleStatements.h"
#include "statements/CriteriaStatements.h"
#include "statements/MacroStatements.h"
#include "statements/RequestStatements.h"
#include "statements/ResultStatements.h"
#include "statements/StructureStatements.h"
#include "statements/TesterControlStatements.h"
#include "statements/TraceStatements.h"
#include "statements/VariableStatements.h"

namespace quillor {

namespace {

using namespace structure;
using namespace closing;

// ============================================================================================
// THE ONE PLACE WHERE STATEMENT HANDLERS ARE REGISTERED.
// Every element name of the test language has one row, with its handlers in the file of its
// statement group. (A row without an opening handler would give the unknown-element error
// record, its children still walked; no row is left so.)
// ============================================================================================
constexpr StatementEntry kStatements[] = {
    // Test structure and control flow (StructureStatements.cpp).
    {"UNDERTEST", &Undertest, &CloseUndertest},
    {"STEP", &Step, &CloseStep},
    {"STEP_LOG", &StepLog, nullptr},
    {"IF", &If, &CloseBlock},
    {"ELSE", &Else, &CloseBlock},
    {"WHILE", &While, &CloseBlock},
    {"CYCLE_UNDER", &CycleUnder, &CloseBlock},
    {"BREAK", &Break, nullptr},
    {"EXIT", &Exit, nullptr},
    {"PRAGMA", &Pragma, nullptr},
    {"EXECUTE", &Execute, nullptr},
    {"TIMER", &Timer, nullptr},
    {"BUILTINSTRUCTION", &BuiltinInstruction, nullptr},
    // Macros (MacroStatements.cpp).
    {"LOAD_MACRO", &macros::LoadMacro, nullptr},
    {"MACRO", &macros::Macro, nullptr},
    // Variables and arrays (VariableStatements.cpp).
    {"VARIABLE_DECL", &variables::VariableDecl, nullptr},
    {"VARIABLE_OP", &variables::VariableOp, nullptr},
    {"VARIABLE_OP2", &variables::VariableOp2, nullptr},
    {"CAST", &variables::Cast, nullptr},
    {"FORMAT_CONST", &variables::FormatConst, nullptr},
    {"LOG", &variables::Log, nullptr},
    {"REGISTER", &variables::Register, nullptr},
    {"ARRAY_DECL", &variables::ArrayDecl, nullptr},
    {"ARRAY_GET", &variables::ArrayGet, nullptr},
    {"ARRAY_SET", &variables::ArraySet, nullptr},
    // Comparisons (ComparisonStatements.cpp), configuration requests and devices
    // (RequestStatements.cpp).
    {"COMPARE", &comparisons::Compare, nullptr},
    {"COMPARE_CONST", &comparisons::CompareConst, nullptr},
    {"REQUEST", &requests::Request, nullptr},
    {"GET", &requests::Get, nullptr},
    {"REQUEST_MESSAGE_EXISTANCE", &requests::RequestMessageExistance, nullptr},
    {"RME", &requests::RequestMessageExistance, nullptr},
    {"OPEN_DEVICE", &requests::OpenDevice, nullptr},
    {"CLOSE_DEVICE", &requests::CloseDevice, nullptr},
    {"MESSAGE_REQUEST", &requests::MessageRequest, nullptr},
    {"IMPOSE_MESSAGE", &requests::ImposeMessage, nullptr},
    // Bus messages (MessageStatements.cpp, DirectMessageStatements.cpp).
    {"MESSAGE", &messages::Message, &CloseMessage},
    {"DATA", &messages::Data, nullptr},
    {"MESSAGE_AUTO", &messages::MessageAuto, &CloseMessage},
    {"LINE_CONFIGURATION", &messages::LineConfiguration, nullptr},
    {"MESSAGE_DIRECT", &messages::MessageDirect, &CloseMessageDirect},
    {"MD_INSERT", &messages::MdInsert, nullptr},
    {"MD_MAP", &messages::MdMap, nullptr},
    {"MESS_MAX_DATA", &messages::MessMaxData, nullptr},
    {"MESS_MIN_DATA", &messages::MessMinData, nullptr},
    // Message words (MessageWordStatements.cpp), tester control (TesterControlStatements.cpp)
    // and response criteria (CriteriaStatements.cpp).
    {"GET_MESSAGE", &words::GetMessage, nullptr},
    {"COPY", &words::Copy, nullptr},
    {"WORD_INJ_ERROR", &words::WordInjError, nullptr},
    {"WORD_CHANGE", &words::WordChange, nullptr},
    {"FLAGS", &words::Flags, nullptr},
    {"MESSAGE_TERM", &tester::MessageTerm, nullptr},
    {"CONFIG", &tester::Config, nullptr},
    {"SEND", &tester::Send, nullptr},
    {"START", &tester::Start, nullptr},
    {"LOAD_FRAME", &tester::LoadFrame, nullptr},
    {"WAIT", &tester::Wait, nullptr},
    {"RESET", &tester::Reset, nullptr},
    {"CRIT", &criteria::Crit, &CloseCrit},
    {"CRIT_TEMPL", &criteria::CritTempl, &CloseCritTempl},
    {"CONFIG_CRIT", &criteria::ConfigCrit, &CloseConfigCrit},
    {"TEMPLATE_WM", &criteria::TemplateWm, &CloseTemplateWm},
    {"RECORDS", &criteria::Records, &CloseRecords},
    {"ALTER", &criteria::Alter, &CloseAlter},
    {"ALTER_CC", &criteria::AlterCc, &CloseAlterCc},
    {"AUTHO", &criteria::Autho, nullptr},
    {"REC", &criteria::Rec, nullptr},
    // Console (ConsoleStatements.cpp).
    {"DEVICE", &console::Device, &CloseDevice},
    {"HANDLE", &console::Handle, nullptr},
    {"DEBUG", &console::Debug, nullptr},
    {"DESCRIPTION", &console::Description, nullptr},
    {"CHECK_BUTTON_PUSH", &console::CheckButtonPush, nullptr},
    {"PROGRESSOR_INIT", &console::ProgressorInit, nullptr},
    {"PROGRESSOR_SET", &console::ProgressorSet, nullptr},
    // Results and reports (ResultStatements.cpp), traces (TraceStatements.cpp).
    {"GET_RESULT", &results::GetResult, nullptr},
    {"WRITE_RESULT", &results::WriteResult, nullptr},
    {"WRITE_RESULT_NOISE", &results::WriteResultNoise, nullptr},
    {"WRITE", &results::Write, nullptr},
    {"ADD_REPORT", &results::AddReport, nullptr},
    {"FIX_MONITOR_TRACE", &results::FixMonitorTrace, nullptr},
    {"FINAL_REPORT", &results::FinalReport, nullptr},
    {"SET_TRACE_FILE", &traces::SetTraceFile, nullptr},
    {"SET_TRACE_ERR_FILE", &traces::SetTraceErrFile, nullptr},
    {"TRACE_BEGIN", &traces::TraceBegin, nullptr},
    {"TRACE_END", &traces::TraceEnd, nullptr},
    {"TRACE_COMPARE", &traces::TraceCompare, nullptr},
    {"SET_FLAGS", &traces::SetFlags, nullptr},
};
// ============================================================================================

// Each element name has one row: the lookup index keeps the first of two rows of one name.
constexpr bool EachNameOnce() {
  // Compares each row with the ones after it, so a pair is looked at once: three rows would give
  // 0-1, 0-2 and 1-2. The string_view on the left makes this a comparison of characters, not of
  // addresses. The quadratic cost falls on the build, where the static_assert evaluates it.
  for (std::size_t i = 0; i < std::size(kStatements); ++i)
    for (std::size_t j = i + 1; j < std::size(kStatements); ++j)
      if (std::string_view(kStatements[i].name) == kStatements[j].name) return false;
  return true;
}
// A repeated name stops the build here. Otherwise the second row would be silently dead: the index
// keeps the first, and the handlers of the second would not be reached by name. Two names may
// still share one handler, as RME and REQUEST_MESSAGE_EXISTANCE do.
static_assert(EachNameOnce(), "an element name given two rows");

}  // namespace

// Matching is exact and case-sensitive: "IF" finds its row, "if" gives null. Null is an ordinary
// result that callers must test for; AnaliserRT::Open turns it into an error record and
// AnaliserRT::Close ignores it.
const StatementEntry* FindStatement(std::string_view name) {
  // Built on the first call and kept for the rest of the run; the language guarantees that
  // concurrent first calls build it once. Later calls only read it, so they need no lock.
  static const std::unordered_map<std::string_view, const StatementEntry*> index = [] {
    std::unordered_map<std::string_view, const StatementEntry*> map;
    // Iterating by reference matters: the map stores the address of the row inside kStatements,
    // and a by-value loop variable would leave pointers to a dead copy. The keys are views that do
    // not own their text; they stay valid because the names are string literals.
    for (const StatementEntry& entry : kStatements) map.emplace(entry.name, &entry);
    return map;
  }();
  // Unlike operator[], find adds no entry for an unknown name, so the index stays as it was built.
  const auto it = index.find(name);
  return it == index.end() ? nullptr : it->second;
}

// A view of the table in row order, without a copy. It stays valid for the whole run, and a row
// added to the table shows up here with no further change.
std::span<const StatementEntry> AllStatements() { return kStatements; }

}  // namespace quillor
