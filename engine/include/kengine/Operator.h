// The operator's side of a running test: what each display record the engine hands its console
// asks of the operator, decoded once. A side (the window, the command-line runner) implements
// Operator; AnswerOperatorRequest reads the record, calls the side and writes its answer back.
#pragma once

#include <cstdint>
#include <string>

#include "kshared/CommandRecord.h"

namespace kengine {

// The end of a value entry, however it ended: a cancelled entry ends the test.
struct EnteredValue {
  float value = 0.0f;
  bool exclude = false;   // the operator excluded the measurement
  bool accepted = false;  // false when cancelled or closed
};

class Operator {
 public:
  virtual ~Operator() = default;

  // OUT: a box of the record's text with the buttons and icon of type (MB_*); the button pressed.
  virtual int ShowMessage(const std::string& text, unsigned type) = 0;
  // IN: the operator's value for the prompt; excluding it is offered when allowExclude.
  virtual EnteredValue EnterValue(const std::string& prompt, bool allowExclude) = 0;
  // DEBUG: the statement's text and the variable's line (DebugValueLine; "" for a long one).
  virtual void ShowDebugValue(const std::string& text, const std::string& line) = 0;
  // DESCRIPTION: a console text; the engine's errors begin with Processor::kErrorLinePrefix.
  virtual void ShowDescription(const std::string& text) = 0;
  // PROGRESSOR_INIT and PROGRESSOR_SET.
  virtual void SetProgressRange(int range) = 0;
  virtual void SetProgressPosition(int position) = 0;

 private:
  friend int AnswerOperatorRequest(kshared::CommandRecord& record, Operator& side);
  // The button of the last message box, which CHECK_BUTTON_PUSH asks for.
  std::int32_t lastAnswer_ = 0;
};

// Answers one display record through the side: 0 when a value entry was cancelled (the engine
// ends the test), 1 otherwise; a record of no request the operator answers is left as it is.
int AnswerOperatorRequest(kshared::CommandRecord& record, Operator& side);

}  // namespace kengine
