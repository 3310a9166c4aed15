// The device dialog: every adapter that the device libraries report for the device types the
// loaded project needs, with the state the library's status query answers; and the properties
// of one entry with the library files registered for its type.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QTreeWidget;
namespace kgui {
class RunControl;
}  // namespace kgui

struct DeviceListEntry {
  bool active = false;  // the status reply's open flag
  bool busy = false;    // its state flag
  int instance = 0;
  std::uint32_t code = 0;
  std::string description;  // Windows-1251
  std::string library;      // the first registered library file, "" when none
};

class DevicesControl : public QDialog {
  Q_OBJECT
 public:
  // Lists the devices of the project that `runControl` has loaded.
  explicit DevicesControl(kgui::RunControl& runControl, QWidget* parent = nullptr);

  int exec() override;  // fills the list first

  // Rebuilds the entries with the journal held off; nothing at all without a project.
  void FillList();
  void OnProperties();  // of the selected entry; nothing without a selection
  const std::vector<DeviceListEntry>& Entries() const { return entries_; }

 private:
  void BuildEntries();

  kgui::RunControl& runControl_;
  std::vector<DeviceListEntry> entries_;
  QTreeWidget* list_;
};

class DevicesControlProperties : public QDialog {
  Q_OBJECT
 public:
  // Shows the library files that `runControl` has registered for the entry's type.
  explicit DevicesControlProperties(kgui::RunControl& runControl, QWidget* parent = nullptr);

  const DeviceListEntry* entry = nullptr;  // set before exec; not owned
  int exec() override;

 private:
  kgui::RunControl& runControl_;
  QLabel* text_;
  QComboBox* libraries_;
};
