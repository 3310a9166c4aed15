// The 32 data words of a message, typed or filled in hexadecimal.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QLineEdit;

class DataSet : public QDialog {
  Q_OBJECT
 public:
  explicit DataSet(QWidget* parent = nullptr);

  // The caller writes them before showing the dialog and reads them after OK.
  std::array<std::uint16_t, 32> result{};

  int exec() override;  // the cells show the result words first
  void ShowWords();     // the working words into the cells

  void OnBnClickedAscending();
  void OnBnClickedDescending();
  void OnBnClickedOneValue();
  void OnBnClickedRandom();
  void OnOK();

  // One to four hexadecimal digits, nothing else: a 16-bit word; false for any other text.
  static bool ParseHex(const std::string& text, std::uint16_t* value);
  // The edit control of cell 1..32.
  static int CellId(int cell);

 private:
  bool ReadStart(std::uint16_t* start);
  bool ReadStep(std::uint16_t* step);

  std::array<std::uint16_t, 32> words_{};
  std::array<QLineEdit*, 32> cells_{};
  QLineEdit* start_;
  QLineEdit* step_;
};
