// The small modal dialogs of start-up, exit and value entry.
#pragma once

#include <QDate>
#include <QDialog>
#include <cstdint>
#include <string>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Value entry for a running test (and the step debugger).
class Input : public QDialog {
  Q_OBJECT
 public:
  // channelCaption and testName are Windows-1251.
  Input(const std::string& channelCaption, const std::string& testName, QWidget* parent = nullptr);

  std::string prompt;        // Windows-1251
  float value = 0.0f;
  bool exclude = false;      // the operator chose "Исключить измерение"
  bool allowExclude = false;

  int exec() override;       // fills the controls from the members first

  // The text read as a value: "," taken as ".", only digits and points allowed, the longest
  // leading decimal number; false for an empty or invalid text.
  static bool ParseValue(std::string text, float* value, bool* empty);

 private:
  void OnOK();
  void OnExcludeMeasurement();

  QLineEdit* edit_;
  QLabel* promptStatic_;
  QLabel* testStatic_;
  QPushButton* excludeButton_;
};

// Why the active project did not load, and what to do instead.
class FailureProject : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDemo = 1;
  static constexpr int kPrint = 101;
  static constexpr int kCancel = 2;

  explicit FailureProject(QWidget* parent = nullptr);
  std::string reason;  // Windows-1251
  int exec() override;
  void reject() override { done(kCancel); }

 private:
  QLabel* reason_;
};

// Name, description and dates of a project before it is saved.
class PrjParam : public QDialog {
  Q_OBJECT
 public:
  explicit PrjParam(QWidget* parent = nullptr);

  // Windows-1251; the dates as "%d.%m.%Y" after OK. A creation date given before exec() is
  // the project's, kept; without one the project is new and created today.
  std::string date;
  std::string dateModification;
  std::string description = "Добавьте описание нового проекта";
  std::string name = "Добавьте название нового проекта";
  std::int64_t created = 0;
  std::int64_t modified = 0;

  int exec() override;

 private:
  void OnOK();

  QPlainTextEdit* description_;
  QLineEdit* name_;
  QDateEdit* created_;
  QDateEdit* modified_;
  bool keepsDate_ = false;  // the project had a creation date
  QDate shownCreated_;      // what the creation picker showed at the start
};
