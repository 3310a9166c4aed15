// The program's global state, which the main window's files and the program's exit reach: the
// run control, the window and progress bar the engine's plain callbacks find, and the unit
// description. The dialogs are handed what they need by the main window instead.
#pragma once

#include <atomic>
#include <memory>

#include "DutParams.h"
#include "RunControl.h"

class CKestrinDlg;
class QProgressBar;

struct AppContext {
  AppContext();
  ~AppContext();

  // The engine's run controller; every run-control call of the operator interface goes here.
  std::unique_ptr<kgui::RunControl> runControl;
  // Set once the main window has initialised; the journal listener and the callbacks test them.
  std::atomic<CKestrinDlg*> mainWindow{nullptr};
  std::atomic<QProgressBar*> progress{nullptr};
  DutParams dut;
};

extern AppContext theContext;
