// The terminal setup of the loaded project: a main page and four pages of permitted command
// words and mode codes, all editing one working copy of the project's configuration. The
// project changes only when OK passes its checks; Cancel or closing leaves it as it was.
#pragma once

#include <QDialog>
#include <array>

#include "DutParams.h"
#include "kengine/Configuration.h"

namespace kengine {
class Project;
}  // namespace kengine

class CDialCW;
class CDialMainSetup;
class PageVL;
class QTabWidget;

class DRTSetup : public QDialog {
  Q_OBJECT
 public:
  // Tabs in order.
  enum Tab : int { kMain = 0, kReceive = 1, kTransmit = 2, kBroadcastReceive = 3, kModeCodes = 4 };

  // Edits the project's configuration, unit strings and personnel, and the unit description
  // the application keeps (`description`), which a successful OK replaces.
  DRTSetup(kengine::Project& project, DutParams& description, QWidget* parent = nullptr);
  ~DRTSetup() override;

  void OnOK();

  CDialMainSetup& MainPage() const { return *main_; }
  // The command-word grid of tab kReceive, kTransmit or kBroadcastReceive.
  PageVL& Grid(int tab) const;
  CDialCW& ModeCodes() const { return *modeCodes_; }
  QTabWidget* Tabs() const { return tabs_; }
  const kengine::Configuration& Working() const { return working_; }

 private:
  QTabWidget* tabs_;
  CDialMainSetup* main_;
  std::array<PageVL*, 3> grids_{};
  CDialCW* modeCodes_;
  kengine::Project& project_;
  DutParams& description_;
  kengine::Configuration working_;
};
