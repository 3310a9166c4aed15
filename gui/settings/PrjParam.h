// Name, description and dates of a project, asked before it is saved.
#pragma once

#include <QDate>
#include <QDialog>
#include <cstdint>
#include <string>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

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
