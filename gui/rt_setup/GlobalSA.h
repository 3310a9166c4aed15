// Every subaddress (1..30) at once: set all its word counts, clear them all, or leave it.
#pragma once

#include <QDialog>
#include <array>

class QCheckBox;

class GlobalSA : public QDialog {
  Q_OBJECT
 public:
  // Per subaddress 1..30 (index 0..29): set every word count, clear every one, or leave it.
  enum State : int { kSetAll = 0, kClearAll = 1, kLeave = 2 };

  explicit GlobalSA(QWidget* parent = nullptr);

  std::array<int, 30> states{};  // the caller sets them before showing; read after OK

  int exec() override;  // the boxes show the states
  void ShowStates();
  void OnBnClickedSetAll();
  void OnBnClickedReset();
  void OnOK();

  // The tri-state check box of subaddress 1..30.
  static int BoxId(int subaddress);

 private:
  std::array<QCheckBox*, 30> boxes_{};
};
