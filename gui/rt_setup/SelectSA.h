// The word counts (1..32) of one subaddress that a command word may use, as check boxes.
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
