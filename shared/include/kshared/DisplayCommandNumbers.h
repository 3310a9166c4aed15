// The numbers of the display commands (bits 24-31 of a record's command word addressed to
// Display): one name each, for the loader that emits them, the engine that runs or passes them
// and the operator interface that answers them. Stored translations speak these numbers.
#pragma once

#include <cstdint>

namespace kshared::display {

enum Command : std::uint32_t {
  kOut = 1,               // DEVICE Display OUT: a message box
  kIn = 7,                // DEVICE Display IN: the operator's input into a variable
  kMeasurementBegin = 8,  // HANDLE's first record: measured value, lower limit
  kMeasurementCheck = 9,  // HANDLE's second record: upper limit, check, result item
  kDeviceReturn = 10,     // DEVICE with var_return; no effect
  kAddReport = 11,        // ADD_REPORT to Display; no effect
  kFinalReport = 12,      // FINAL_REPORT to Display; no effect
  kReserved13 = 13,       // sent by nothing; no effect
  kReserved14 = 14,       // sent by nothing; no effect
  kDebug = 15,            // DEBUG: a variable's value to the console
  kCheckButtonPush = 16,  // CHECK_BUTTON_PUSH: the operator's answer into a variable
  kDescription = 20,      // DESCRIPTION: a console text
  kProgressInit = 21,     // PROGRESSOR_INIT: the progress indicator's range
  kProgressSet = 22,      // PROGRESSOR_SET, UNDERTEST's closing: its position
};

}  // namespace kshared::display
