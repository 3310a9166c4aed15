// What the main window, the run sequencer and the terminal setup share.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "RunControl.h"

class CKestrinDlg;
class QProgressBar;

// The unit under test as the operator describes it.
struct DutParams {
  std::string name;
  std::string maker;
  std::string chip;
  std::string transceiver;
  std::vector<std::string> personnel;
};

struct AppContext {
  AppContext();
  ~AppContext();

  // The engine's run controller; every run-control call of the operator interface goes here.
  std::unique_ptr<kgui::RunControl> manager;
  // Set once the main window has initialised; the journal listener and the callbacks test them.
  std::atomic<CKestrinDlg*> mainWindow{nullptr};
  std::atomic<QProgressBar*> progress{nullptr};
  DutParams dut;
};

extern AppContext theContext;
