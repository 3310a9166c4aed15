// The numbers of the tester commands (bits 24-31 of a record's command word addressed to the
// tester or to a handle): one name each, for the loader that emits them, the engine that sends,
// rewrites or keeps them and the device library that carries them out. The numbers are what
// stored translations and the device library speak, so they never change.
#pragma once

#include <cstdint>

namespace kshared::tester {

enum Command : std::uint32_t {
  kResetCold = 1,              // RESET COLD
  kConfigWordMonitor = 2,      // CONFIG param_config WM
  kConfigGroupStatus = 3,      // CONFIG param_config GSW
  kConfigOnlyWordMonitor = 4,  // CONFIG param_config ONLY_WM
  kMessage = 5,                // the engine, MESSAGE's closing record: build the message, add it
  kMessageTerm = 6,            // MESSAGE_TERM: control entries
  kLoadFrame = 7,              // LOAD_FRAME: compile the frame
  kStartFrame = 8,             // START: compile and start
  kWait = 9,                   // WAIT: 0xFFFF for the frame's end, else milliseconds
  kStepBegin = 10,             // STEP's opening, always to the tester; the library ignores it
  kStepEnd = 11,               // STEP's closing; the library ignores it
  kResetHot = 12,              // RESET HOT
  kOpenProtocolLog = 13,       // UNDERTEST's opening
  kCloseProtocolLog = 14,      // UNDERTEST's closing
  kOpenErrorLog = 15,          // UNDERTEST's opening, SET_TRACE_ERR_FILE
  kCloseErrorLog = 16,         // UNDERTEST's closing
  kMessageNameExtended = 17,   // kept by the engine: a message's name, kind EXTENDED
  kSelectChannelA = 18,        // the engine, at the program's start on channel A
  kSelectChannelB = 19,        // the engine, at the program's start on channel B
  kResetFrame = 20,            // CONFIG command RESET_FRAME
  kWordFromVariable = 22,      // kept by the engine: one message word from a variable
  kWordFromRecord = 23,        // kept by the engine: one message word from the record
  kCopyField = 24,             // COPY: a message field into a variable (engine)
  kMessageBegin = 25,          // MESSAGE's opening (engine)
  kMessageField = 26,          // MESSAGE: one field from a variable (engine)
  kMessageEnd = 27,            // MESSAGE, MESSAGE_AUTO closing: the engine sends kMessage
  kMessageData = 28,           // DATA: data words (engine)
  kAddReport = 30,             // ADD_REPORT: check the frame's answers, write the frame report
  kFlags = 31,                 // FLAGS: queued for the next message
  kNextResult = 32,            // the engine, per entry of the final report
  kFinalReport = 33,           // FINAL_REPORT: merge the kept results
  kFixMonitorTrace = 34,       // FIX_MONITOR_TRACE
  kInvalidIsError = 35,        // SEND ON_ERR_INVALID
  kInvalidIsNoError = 36,      // SEND OFF_ERR_INVALID
  kGetResult = 40,             // GET_RESULT
  kOpenConfigCriteria = 41,    // CONFIG_CRIT's opening
  kCloseConfigCriteria = 42,   // CONFIG_CRIT's closing
  kOpenAlter = 43,             // ALTER's opening: criteria recording paused
  kCloseAlter = 44,            // ALTER's closing
  kAutho = 45,                 // AUTHO: one criterion
  kGetMessage = 46,            // GET_MESSAGE; no action anywhere yet
  kOpenAlterCriteria = 47,     // ALTER_CC's opening
  kCloseAlterCriteria = 48,    // ALTER_CC's closing
  kWriteResult = 50,           // WRITE_RESULT: a result line into the test node (engine)
  kTaggedValue = 51,           // the engine: a variable's value before a statement; WRITE_RESULT
  kWordChange = 52,            // WORD_CHANGE: queued for the next message
  kClearKeptResults = 53,      // the engine, after a report
  kImposeMessage = 54,         // IMPOSE_MESSAGE: overlay the last element
  kOpenCriteria = 55,          // CRIT's opening
  kCloseCriteria = 56,         // CRIT's closing
  kMessageRequest = 57,        // MESSAGE_REQUEST: a message parameter into a variable (engine)
  kAutoMessageBegin = 58,      // MESSAGE_AUTO's opening (engine)
  kLineConfiguration = 59,     // LINE_CONFIGURATION: is such a message permitted? (engine)
  kWordInjectError = 60,       // WORD_INJ_ERROR: queued for the next message
  kDirectBegin = 61,           // MESSAGE_DIRECT's opening (engine)
  kMessageDirect = 62,         // MESSAGE_DIRECT's closing record: a hand-made message
  kDirectWord = 63,            // MD_INSERT: one word of the direct message (engine)
  kDirectMap = 64,             // MD_MAP: word maps of the direct message (engine)
  kWordCountSearch = 65,       // MESS_MAX_DATA, MESS_MIN_DATA (engine)
  kWriteLine = 66,             // WRITE: a text line into the test node (engine)
  kTestStartReset = 67,        // UNDERTEST's opening
  kTestEndReset = 68,          // UNDERTEST's closing
  kResetTables = 69,           // RESET TABLES
  kTemplateSet = 70,           // CRIT_TEMPL
  kTemplateWordMonitor = 71,   // TEMPLATE_WM
  kTemplateRecords = 72,       // RECORDS
  kTemplateRecord = 73,        // REC
  kStatusQuery = 250,          // answered by the library's export itself
  kSelection = 251,            // sent by no statement
  kTraceFiles = 252,           // TRACE_BEGIN, TRACE_END, TRACE_COMPARE, SET_TRACE_FILE
  kBuiltInInstruction = 254,   // BUILTINSTRUCTION
};

// Word 1 of kSelection.
enum SelectionAction : std::uint16_t {
  kSelectionConfigure = 0,  // configuration register := 1
  kSelectionMark = 1,       // the addressed slot becomes the selected one
  kSelectionKeep2 = 2,      // nothing
  kSelectionKeep3 = 3,      // nothing
};

}  // namespace kshared::tester
