// One grid of permitted command words: 30 data subaddresses by 32 word counts, for one
// direction and one broadcast kind. Edited row by row (SelectSA) or all rows at once (GlobalSA).
#pragma once

#include <QWidget>
#include <cstdint>

class QTableWidget;

class PageVL : public QWidget {
  Q_OBJECT
 public:
  explicit PageVL(QWidget* parent = nullptr);

  // Subaddress 1..30, word count 0..32 (0 stands for 32); anything else is ignored (get: false).
  void SetPermitted(int subaddress, int wordCount, bool permitted);
  bool GetPermitted(int subaddress, int wordCount) const;

  void OnDblClickList();
  void OnAllSubaddresses();
  void RedrawRow(int row);

  QTableWidget* List() const { return list_; }

 private:
  std::uint8_t flags_[30][32] = {};
  QTableWidget* list_;
};
