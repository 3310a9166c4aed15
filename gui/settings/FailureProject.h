// Why the active project did not load at start-up, and the operator's choice what to do instead.
#pragma once

#include <QDialog>
#include <string>

class QLabel;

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
