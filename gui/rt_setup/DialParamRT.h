// The unit under test as the operator describes it: name, manufacturer, bus controller chip,
// transceiver and the people who test it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

class DialParamRT : public QDialog {
  Q_OBJECT
 public:
  explicit DialParamRT(QWidget* parent = nullptr);

  // Windows-1251; the caller fills them before showing the dialog and reads them after OK.
  std::string maker;
  std::string name;
  std::string chip;
  std::string transceiver;
  std::string person;  // the person to add
  std::vector<std::string> personnel;

  int exec() override;  // fills the controls from the members first

  void OnBnClickedAdd();
  void OnBnClickedDelete();
  void OnOK();

 private:
  void ReadEdits();

  QListWidget* list_;
  QLineEdit* maker_;
  QLineEdit* name_;
  QLineEdit* chip_;
  QLineEdit* transceiver_;
  QLineEdit* person_;
};
