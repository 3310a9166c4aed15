// The mode codes the unit accepts, for non-broadcast and broadcast commands and for both
// mode-code subaddress forms (00000 and 11111).
#pragma once

#include <QWidget>
#include <string>

namespace kengine {
class Configuration;
}  // namespace kengine

class QRadioButton;
class QTableWidget;

class CDialCW : public QWidget {
  Q_OBJECT
 public:
  // A flag per kind, form and code.
  enum Flag : int { kNotApplicable = -1, kNotPermitted = 0, kPermitted = 1 };

  explicit CDialCW(QWidget* parent = nullptr);

  // The configuration the page edits; the flags are loaded from it.
  void SetConfiguration(kengine::Configuration* configuration);
  // Stores every flag that the configuration can take into it.
  void Apply();

  void FillList();
  // A click on a cell of the list (row and column of the list).
  void OnNMClickList(int row, int column);
  void OnBnClickedNonBroadcast();
  void OnBnClickedBroadcast();

  int FlagOf(bool broadcast, bool subaddressZero, int code) const;
  // Whether the list of that kind shows the code.
  static bool Listed(int code, bool broadcast);
  static std::string CodeName(int code);  // Windows-1251
  static std::string BinaryText(int code);
  static bool Mandatory(int code);

  QTableWidget* List() const { return list_; }

 private:
  bool ShowsBroadcast() const;
  void Toggle(bool broadcast, bool subaddressZero, int code);

  // [broadcast][0: subaddress 00000, 1: 11111][code]
  int flags_[2][2][32] = {};
  kengine::Configuration* configuration_ = nullptr;
  QTableWidget* list_;
  QRadioButton* nonBroadcast_;  // 1159
  QRadioButton* broadcast_;     // 1009
};
