// The step debugger's dialog: one test node's program command by command with breakpoints,
// the interpreter's variables and each command's full record. The test's operator requests
// come to this dialog's own callback, never to the main window's.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <memory>
#include <string>

#include "kshared/CommandRecord.h"

namespace kengine {
class NodeTree;
class StepDebugger;
}  // namespace kengine
namespace kgui {
class RunControl;
}  // namespace kgui
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class DialDebug : public QDialog {
  Q_OBJECT
 public:
  // Row marks of the command list (an image index each).
  enum : int { kNoMark = 0, kBreakpoint = 1, kCurrent = 2, kBreakpointCurrent = 3 };

  // Claims the devices of `runControl` for debugging (OnInitDialog) and lets them go at its end.
  explicit DialDebug(kgui::RunControl& runControl, QWidget* parent = nullptr);
  ~DialDebug() override;

  kengine::NodeTree* node = nullptr;  // set before exec; not owned

  int exec() override;  // builds the debugger first (OnInitDialog) unless done already
  void OnInitDialog();

  void OnBnClickedRun();
  void OnBnClickedStep();
  void OnBnClickedBreakpoint();    // on the command list's selection
  void ToggleBreakpoint(int row);  // -1: none
  void OnBnClickedStop();
  void OnBnClickedResults();
  void OnBnClickedHex();
  void ShowCommand(int row);
  // The record of a row: the interpreter's own while its program stands, else the copy taken
  // when it was built; null beyond the program.
  const kshared::CommandRecord* RecordAt(int row) const;
  int OperatorCallback(kshared::CommandRecord* record);

  int RowImage(int row) const;
  bool HasBreakpoint(int row) const;
  bool IsCurrentRow(int row) const;
  int CurrentRow() const { return currentRow_; }
  bool Hexadecimal() const { return hex_; }
  kengine::StepDebugger* Debugger() const { return debugger_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QHBoxLayout* BuildHeading();              // the test, its channel and the state icon
  QHBoxLayout* BuildVariablesAndConsole();  // under the command list
  QHBoxLayout* BuildButtons();              // the bottom row, connected
  void LoadNode();
  void Operate(bool run);
  void ClearCurrentMark();
  void UpdateState();
  void SelectCurrentRow();
  void FillVariables();
  void SetRowImage(int row, int image);
  std::string NodeName() const;

  kgui::RunControl& runControl_;
  bool initialised_ = false;
  int currentRow_ = 0;
  std::unique_ptr<kengine::StepDebugger> debugger_;
  bool claimed_ = false;  // the devices are held for debugging
  bool hex_ = false;
  int lastAnswer_ = 0;  // of this callback's last message box; apart from the main window's
  QPixmap runningIcon_;
  QPixmap stoppedIcon_;

  QTreeWidget* commands_;
  QTreeWidget* variables_;
  QListWidget* console_;
  QListWidget* details_;
  QLabel* stateIcon_;
  QLabel* testName_;
  QPushButton* run_;
  QPushButton* step_;
  QCheckBox* hexBox_;
  QRadioButton* channelA_;
  QRadioButton* channelB_;
  QLabel* channelText_;
};
