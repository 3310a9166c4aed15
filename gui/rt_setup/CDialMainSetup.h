// The main page of the terminal setup: own address, coupling, command processing, implemented
// status bits, wrap-around, the RT-RT message parameters with their data words, and the unit
// description with the testing personnel.
#pragma once

#include <QWidget>

#include "DutParams.h"

namespace kengine {
class Configuration;
}  // namespace kengine

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QListWidget;
class QRadioButton;

class CDialMainSetup : public QWidget {
  Q_OBJECT
 public:
  explicit CDialMainSetup(QWidget* parent = nullptr);

  // The description the page starts from (the application context's).
  void SetDescription(const DutParams& dut);
  // The configuration the page edits; the controls are loaded from it.
  void SetConfiguration(kengine::Configuration* configuration);
  // Writes every control into the configuration.
  void Apply();

  // The page's own copy of the unit description, edited through DialParamRT.
  DutParams dut;

  void OnBnClickedBroadcastSupport();
  void OnBnClickedWrapAround();
  void OnBnClickedSelfTest(QCheckBox* changed);
  void OnCbnSelchangeAddress(int index);
  void OnBnClickedDataWords();
  void OnBnClickedEdit();
  void FillDescription();

 private:
  // The page's groups in the order they are made (and tabbed through), each connected.
  QHBoxLayout* BuildAddressRow();
  QGroupBox* BuildCouplingGroup();
  QGroupBox* BuildCommandsGroup();
  QGroupBox* BuildWrapGroup();
  QGroupBox* BuildStatusGroup();
  QGroupBox* BuildMessagesGroup();
  QGroupBox* BuildUnitGroup();
  void Load();

  kengine::Configuration* configuration_ = nullptr;
  QComboBox* wrapTransmit_;       // 1032
  QComboBox* wrapReceive_;        // 1015
  QComboBox* address_;            // 1013
  QComboBox* rtrtAddress_;        // 1016
  QComboBox* rtrtTransmit_;       // 1033
  QComboBox* rtrtReceive_;        // 1034
  QRadioButton* transformer_;     // 1008
  QRadioButton* direct_;          // 1009
  QCheckBox* illegal_;            // 1072
  QCheckBox* broadcast_;          // 1007
  QCheckBox* broadcastValid_;     // 1154
  QCheckBox* wrapAround_;         // 1014
  QCheckBox* messageError_;       // 1017
  QCheckBox* serviceRequest_;     // 1019
  QCheckBox* broadcastReceived_;  // 1020
  QCheckBox* busy_;               // 1021
  QCheckBox* subsystemFault_;     // 1022
  QCheckBox* busControl_;         // 1023
  QCheckBox* terminalFault_;      // 1024
  QCheckBox* selfTest_;           // 1199
  QListWidget* description_;      // 1012
};
