// The interpreter of a test program: one record per Clock, dispatched by its destination to
// the interpreter's own commands, the tester commands, the display commands or a device.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kengine/ComposedMessage.h"
#include "kengine/DisplayMeasurement.h"
#include "kengine/Order.h"
#include "kengine/VariableStore.h"
#include "kshared/CommandRecord.h"
#include "kshared/OperationCodes.h"

namespace kengine {

class Configuration;
class Console;
class Device;
class NodeTree;

// Operation and comparison codes of the test language.
namespace Operation = kshared::operation;
namespace Comparison = kshared::comparison;

struct Timer {
  std::int64_t start = 0;  // clock reading, milliseconds; 0 (the program's start) until set
  std::uint32_t unit = 0;  // non-zero: seconds, 0: milliseconds
};

// The time the timers read and the sleeps of their waits: the platform's clock unless a test
// puts its own in place.
class TimeSource {
 public:
  virtual ~TimeSource() = default;
  virtual std::int64_t NowMs() = 0;  // milliseconds since the program started
  virtual void SleepMs(std::uint32_t milliseconds) = 0;
};

// One thread clocks a Processor at a time (the run's worker, or the operator's thread for a
// step debugger's own); nothing in it is locked.
class Processor {
 public:
  // Channel values of the interpreter.
  static constexpr int kInterpreterChannelA = 0;
  static constexpr int kInterpreterChannelB = 128;
  // How every error line the engine prints to the console begins (the loader's too), so that
  // a console can tell them from a test's own output.
  static constexpr std::string_view kErrorLinePrefix = "(!) Произошла ошибка";

  Processor();
  virtual ~Processor();
  Processor(const Processor&) = delete;
  Processor& operator=(const Processor&) = delete;

  // Binds the tester, the console and the current project's configuration, and takes the
  // channel from that configuration (A without a project). True when tester, console and
  // project are all there, and the interpreter is then not stopped; false (journalled) leaves
  // the configuration bound before, if any. Called after every project load.
  bool Initial();
  // Not stopped, no test ended; the program, the variables and their name slots cleared.
  // Timers, registers, handle, step settings and display texts keep their values. Never from
  // inside a command: a command ends its test through ReportError, which defers the clearing.
  void Reset();
  bool IsStopped() const { return stopped_; }
  // The program's test has passed its end record, whose verdict the journal now holds; what
  // follows it (the progress display, the stop record) judges nothing more.
  bool TestEnded() const { return testEnded_; }
  // Executes the record at the program counter, at most one; nothing while stopped. An empty
  // program stops the interpreter (journalled). The counter advances when the command says so
  // and the test goes on; a command that ended the test has its program freed only after it
  // returned. Not re-entered: no command clocks its own interpreter.
  void Clock();

  // Re-addresses the record to the selected handle: bits 0-23 of its command word become the
  // handle's, the command number (bits 24-31) stays. Always true.
  bool SelectHandle(kshared::CommandRecord& record);
  // Clears the current test's result on the current channel; nothing when the project has no
  // node of that test id.
  void ResetCurrentResult();
  // The error path of every command: the text goes to the console and into a box; with stop
  // the test always ends, without it the operator chooses. Answers true when the test was ended
  // by it (its channel's result cleared, the interpreter stopped); the caller then returns at
  // once and touches neither its record nor the program again. False: the test goes on.
  bool ReportError(const std::string& text, int status, bool stop);

  // Any operation code is taken (Operation); an unknown one gives a. Integer operations wrap
  // as 32-bit two's complement; none is undefined. DIV and MOD by 0 ask the operator
  // (ReportError) and give a: callers check IsStopped() afterwards.
  int EvalOp(int operation, int a, int b);
  float EvalFloatOp(int operation, float a, float b);
  // INIT gives b, PLUS a then b, MIN and MAX the shorter or longer (a when equal); others a.
  static std::string EvalTextOp(const std::string& a, const std::string& b, int operation);
  // Any comparison code is taken (Comparison); an unknown one gives false.
  static bool CompareInt(int code, int a, int b);
  static bool CompareFloat(int code, float a, float b);  // NEQ with a NaN true, others false
  static bool CompareText(int code, const std::string& a, const std::string& b);

  // The record is the program's own copy and may be changed (values written back into it).
  // True: advance the counter; false: the command left the counter where it wants it, or ended
  // the test (IsStopped()), after which neither record nor program may be touched.
  bool ExecuteOwn(kshared::CommandRecord& record);
  bool ExecuteTester(kshared::CommandRecord& record);
  bool ExecuteDisplay(kshared::CommandRecord& record);

  // Null: the platform's clock.
  void SetTimeSource(TimeSource* source) { time_ = source; }
  // What the long waits (TIMER WAIT, EXECUTE) look at to end early: the operator's stop of the
  // run. Empty: nothing ends them.
  void SetStopRequest(std::function<bool()> stop) { stopRequest_ = std::move(stop); }
  bool StopRequested() const { return stopRequest_ && stopRequest_(); }
  // index 0..10; another throws std::out_of_range.
  const Timer& GetTimer(std::size_t index) const { return timers_.at(index); }

  Order& GetOrder() { return program_; }
  // The record's variable names (name, dop_name) with the slots the program's build gave them.
  VarName NameOf(const kshared::CommandRecord& record) const {
    return {record.name, program_.NameSlotOf(record)};
  }
  VarName DopNameOf(const kshared::CommandRecord& record) const {
    return {record.dop_name, program_.DopNameSlotOf(record)};
  }
  VariableStore& Variables() { return variables_; }
  // kInterpreterChannelA or kInterpreterChannelB, nothing else.
  int Channel() const { return channel_; }
  bool OnChannelA() const { return channel_ == kInterpreterChannelA; }
  // The console the display commands and error reports use (a step debugger sets its own).
  void SetConsole(Console* console) { console_ = console; }
  Console* GetConsole() const { return console_; }
  Device* GetTester() const { return tester_; }
  NodeTree* CurrentNode() const { return currentNode_; }
  const std::string& TestId() const { return testId_; }
  bool StepLogging() const { return stepLogging_; }
  std::uint16_t StepConfiguration() const { return stepConfiguration_; }
  std::uint32_t SelectedHandle() const { return selectedHandle_; }
  void SetSelectedHandle(std::uint32_t code) { selectedHandle_ = code; }
  // The 32 words that REGISTER fills with random numbers 0..32767.
  const std::array<std::uint16_t, 32>& DataRegister() const { return dataRegister_; }
  // The bus message the tester commands are composing.
  const ComposedMessage& Message() const { return message_; }
  // The word count of the composed message with its codes resolved against the terminal
  // configuration (the subaddress may be chosen too); a code that cannot be resolved is
  // reported and gives 0.
  std::uint16_t ResolveWordCount();
  // The short mark a channel's text takes for a state: empty for not run, passed and failed,
  // "искл." excluded, "?" passed with excluded, "ERROR!" above those, empty below. Any state is
  // taken: a stored file may hold one this program never wrote.
  static std::string StateMark(int state);
  // The integer that the variable marked with the bit holds (an INT or a LONG; value stays as
  // it is when none is marked). False after the report that ends the test when it is a real or
  // a text, which a statement would otherwise take as 0.
  bool MarkedInt(std::int16_t bit, int& value);
  // Element 0 of the variable as an integer (an INT or a LONG); false after the report that
  // ends the test when the variable does not exist or holds a real or a text.
  bool IntegerOf(const VarName& name, int& value);
  // The variable a statement writes an integer result into: an INT or a LONG (element 0).
  // Null after the report that ends the test when it does not exist (NotFoundText) or holds a
  // real or a text, whose old value the test would otherwise go on judging; a statement with a
  // text of its own for a variable that cannot take its result gives it as refusal.
  Variable* IntegerTarget(const VarName& name, const std::string& refusal = {});
  // The integer result into the variable IntegerTarget gives; false after its report.
  bool StoreInteger(const VarName& name, int value, const std::string& refusal = {}) {
    Variable* v = IntegerTarget(name, refusal);
    if (v) v->ints[0] = value;
    return v != nullptr;
  }
  // The stop's text for a variable a statement works on that does not exist (for one given in
  // place of a value the text is UndefinedVariableText's).
  static std::string NotFoundText(const std::string& name);
  // Restarts the generator of the data register (the Processor seeds it from the clock): the
  // same seed gives the same numbers on every platform.
  void SeedRandom(std::uint32_t seed);

 private:
  // Commands of the test structure and of the program counter.
  bool TestBegin(kshared::CommandRecord& record);
  bool TestEnd();
  bool If(kshared::CommandRecord& record);
  bool While(kshared::CommandRecord& record);
  bool CycleUnder(kshared::CommandRecord& record);
  bool Break();
  bool LoaderError(kshared::CommandRecord& record);
  bool InsertVariable(kshared::CommandRecord& record);
  // The stop's text for a variable a statement names that does not exist.
  static std::string UndefinedVariableText(const std::string& name);
  // The stop's text for a variable of that type where an integer is taken.
  static std::string NotIntegerText(const std::string& name, int type);
  // The stop's text for a text variable where a number, an integer or a real, is taken.
  static std::string NotNumberText(const std::string& name);
  bool StoreMarked(kshared::CommandRecord& record, const VarName& name);
  // Forwards a tester record to the device manager; a refusal is reported.
  void ForwardTester(kshared::CommandRecord& record);
  // The node of the current test, looked up in the project afresh (null when none).
  NodeTree* FindCurrentNode() const;

  // Tester commands with an engine action (TesterCommands.cpp): trace and error-file paths,
  // results into the node and into variables, configuration questions.
  void TesterFilePath(kshared::CommandRecord& record);
  void FinalReport(kshared::CommandRecord& record);
  void GetResult(kshared::CommandRecord& record);
  void WriteResult(kshared::CommandRecord& record);
  void WriteLine(kshared::CommandRecord& record);
  void ImposeMessage(kshared::CommandRecord& record);
  void LineConfiguration(kshared::CommandRecord& record);
  void WordCountSearch(kshared::CommandRecord& record);
  // After a result line: the channel's verdict again, and the marks of both channels.
  void EvaluateResult(NodeTree& node);
  // The composing, sending and reading back of bus messages (MessageCommands.cpp).
  bool ExecuteMessageCommand(kshared::CommandRecord& record);
  void StartMessage(const kshared::CommandRecord& record);
  void FieldFromVariable(const kshared::CommandRecord& record);
  void SendMessage(const kshared::CommandRecord& record);
  void DataWords(const kshared::CommandRecord& record);
  void StartAutoMessage(kshared::CommandRecord& record);
  void DirectWord(const kshared::CommandRecord& record);
  void SendDirectMessage(const kshared::CommandRecord& record);
  int ResolvedAddress(int address) const;

  // The display commands (DisplayCommands.cpp).
  bool ExecuteDisplayCommand(kshared::CommandRecord& record);
  // The variable and array commands (VariableCommands.cpp); the comparisons and the
  // configuration requests (ComparisonCommands.cpp).
  bool ExecuteVariableCommand(kshared::CommandRecord& record);
  bool ExecuteComparisonCommand(kshared::CommandRecord& record);
  // Devices opened and closed at run time, the handle selection (DeviceCommands.cpp).
  bool ExecuteDeviceCommand(kshared::CommandRecord& record);
  // The timers (TimerCommands.cpp); operating-system commands and noise results
  // (SystemCommands.cpp).
  bool ExecuteTimerCommand(const kshared::CommandRecord& record);
  std::int64_t NowMs();
  void SleepMs(std::uint32_t milliseconds);
  std::int64_t Elapsed(const Timer& timer);
  bool ExecuteSystemCommand(const kshared::CommandRecord& record);
  bool WriteResultNoise(const kshared::CommandRecord& record);

  // Ends the test: program and variables go, stopped is set. Inside a Clock the program is
  // freed only after the command has returned, so its record stays valid while it unwinds.
  void EndTest();

  Order program_;
  bool stopped_ = false;
  std::uint16_t stepConfiguration_ = 0;
  std::uint32_t selectedHandle_ = 0;
  std::array<std::uint16_t, 32> dataRegister_{};
  std::array<Timer, 11> timers_{};
  TimeSource* time_ = nullptr;
  std::function<bool()> stopRequest_;
  std::array<std::string, 5> displayTexts_;
  DisplayMeasurement measurement_;
  int channel_ = kInterpreterChannelA;
  VariableStore variables_;
  NodeTree* currentNode_ = nullptr;
  std::string testId_;
  bool testEnded_ = false;
  std::uint16_t register16_ = 0;
  std::int32_t register32_ = 0;
  std::uint32_t randomState_ = 1;
  Device* tester_ = nullptr;
  Console* console_ = nullptr;
  bool stepLogging_ = false;
  Configuration* configuration_ = nullptr;
  ComposedMessage message_;

  bool clocking_ = false;
  bool resetPending_ = false;
};

}  // namespace kengine
