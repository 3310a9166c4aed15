// The programme setup: which project the program loads at start-up, written to the settings
// file in the current folder.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;
class QRadioButton;

class DProgrammSetup : public QDialog {
  Q_OBJECT
 public:
  explicit DProgrammSetup(QWidget* parent = nullptr);

  // Windows-1251 texts of the controls.
  std::string currentFolder;  // set by the opener: where the settings file is written
  std::string defaultPath;
  std::string selectedPath;
  int radio = 0;  // 0 the selected project, 1 the default one

  int exec() override;  // fills the controls from the settings first

  void OnRadio();
  void OnBnClickedBrowse();
  void OnOK();
  // Stores the choice in the settings and writes the settings file; false when refused or
  // not written (the operator has been told why).
  bool SaveSettings();

 private:
  void UpdateData(bool fromControls);
  void StoreSettings();

  QLineEdit* selected_;
  QLineEdit* folder_;
  QLineEdit* default_;
  QRadioButton* chosen_;
  QRadioButton* byDefault_;
};
