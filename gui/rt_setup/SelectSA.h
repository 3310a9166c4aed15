// The two small dialogs of the command-word grids: the 32 word counts of one subaddress
// (SelectSA), and every subaddress at once (GlobalSA).
#pragma once

#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QTextEdit;

class SelectSA : public QDialog {
  Q_OBJECT
 public:
  explicit SelectSA(QWidget* parent = nullptr);

  int subaddress = 0;  // shown in the title
  std::string title;   // Windows-1251; empty: "Подадрес %d :"
  std::string label;   // Windows-1251; empty: the word-count caption

  // Word count 0..32, 0 standing for 32; setting a flag also sets its box.
  void SetFlag(int wordCount, bool permitted);
  bool Flag(int wordCount) const;

  int exec() override;
  void OnSetAll();
  void OnClearAll();
  void OnOK();

  // The check box of word count 1..32.
  static int BoxId(int wordCount);

 private:
  std::array<bool, 33> flags_{};
  std::array<QCheckBox*, 33> boxes_{};  // by word count, 0 and 32 sharing the box "32"
  QTextEdit* label_;
};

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
