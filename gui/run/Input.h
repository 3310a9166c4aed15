// Value entry for a running test and the step debugger.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class Input : public QDialog {
  Q_OBJECT
 public:
  // channelCaption and testName are Windows-1251.
  Input(const std::string& channelCaption, const std::string& testName, QWidget* parent = nullptr);

  std::string prompt;  // Windows-1251
  float value = 0.0f;
  bool exclude = false;  // the operator chose "Исключить измерение"
  bool allowExclude = false;

  int exec() override;  // fills the controls from the members first

 private:
  void OnOK();
  void OnExcludeMeasurement();

  QLineEdit* edit_;
  QLabel* promptStatic_;
  QLabel* testStatic_;
  QPushButton* excludeButton_;
};
