// The numbers of the commands the engine's own interpreter carries out (bits 24-31 of a record's
// command word addressed to PROCESSOR): one name each, for the loader that emits them and the
// engine that runs them. Stored translations speak these numbers, so they never change.
#pragma once

#include <cstdint>

#include "kshared/TesterCommandNumbers.h"

namespace kshared::processor {

enum Command : std::uint32_t {
  kTestBegin = 1,                       // UNDERTEST's opening: bind the test node
  kTestEnd = 2,                         // UNDERTEST's closing: report its result
  kStep = 3,                            // STEP: the step's name into the journal
  kStepLogOn = 5,                       // STEP_LOG ON
  kStepLogOff = 6,                      // STEP_LOG OFF
  kStepConfiguration = 10,              // STEP: the message-class mask
  kIf = 16,                             // IF
  kBlockBegin = 18,                     // sent by no statement: refused as illegal
  kBlockEnd = 19,                       // the end of every block
  kWhile = 21,                          // WHILE
  kRequestFlag = 22,                    // REQUEST of a flag item
  kRequestNumber = 23,                  // REQUEST of a number item
  kVariableDecl = 24,                   // VARIABLE_DECL
  kVariableOp = 25,                     // VARIABLE_OP: variable OP constant
  kVariableOp2 = 26,                    // VARIABLE_OP2: variable OP variable
  kRegister16FromVariable = 28,         // the 16-bit register := a variable
  kVariableFromRegister16 = 29,         // a variable := the 16-bit register
  kRegister32FromVariable = 30,         // the 32-bit register := a variable
  kVariableFromRegister32 = 31,         // a variable := the 32-bit register
  kCycleUnder = 32,                     // CYCLE_UNDER
  kStop = 33,                           // the stop record at a program's end
  kElse = 34,                           // ELSE
  kCompare = 35,                        // COMPARE
  kCompareConst = 37,                   // COMPARE_CONST
  kBreak = 38,                          // BREAK
  kInsertVariable = 40,                 // a variable's value for the record that follows
  kArrayDecl = 50,                      // ARRAY_DECL
  kTaggedValue = tester::kTaggedValue,  // the value of kInsertVariable, to any destination
  kArraySet = 52,                       // ARRAY_SET
  kArrayGet = 53,                       // ARRAY_GET
  kExecute = 54,                        // EXECUTE: a command line
  kExit = 55,                           // EXIT
  kTimer = 56,                          // TIMER
  kRequestMessageExistence = 57,        // REQUEST_MESSAGE_EXISTANCE
  kFormatConst = 58,                    // FORMAT_CONST
  kLog = 59,                            // LOG
  kClearMarked = 60,                    // the marked variables forgotten
  kGet = 61,                            // GET: an address code's value
  kPragma = 62,                         // PRAGMA
  kCast = 63,                           // CAST
  kRegister = 64,                       // REGISTER
  kWriteResultNoise = 65,               // WRITE_RESULT_NOISE
  kOpenDevice = 66,                     // OPEN_DEVICE
  kCloseDevice = 67,                    // CLOSE_DEVICE
  kSelectHandle = 68,                   // a handle device block's selection
  kHandleBlockEnd = 69,                 // a handle device block's end
  kLoaderError = 100,                   // the loader's error record
  kSetFlags = 253,                      // SET_FLAGS; the interpreter has no such command
};

}  // namespace kshared::processor
