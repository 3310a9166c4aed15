#include "CKestrinApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "AppContext.h"
#include "CKestrinDlg.h"
#include "GuiBridge.h"
#include "QtMessagePresenter.h"
#include "QtTranslation.h"

int CKestrinApp::Run(int argc, char** argv) {
  const char* platformName = std::getenv("QT_QPA_PLATFORM");
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      (!platformName || !*platformName)) {
    std::fprintf(stderr,
                 "Kestrin: no display found (DISPLAY and WAYLAND_DISPLAY are unset).\n"
                 "Run it on a desktop, or without a screen: QT_QPA_PLATFORM=offscreen Kestrin\n");
    return 1;
  }
  QApplication app(argc, argv);
  // Before any window: standard buttons and dialogs read as the rest of the program.
  std::string translationError;
  if (!kgui::InstallRussianTranslation(app, &translationError))
    std::fprintf(stderr, "Kestrin: Qt's own texts stay English: %s\n", translationError.c_str());
  kgui::InstallQtMessagePresenter();
  int result = 0;
  {
    CKestrinDlg dialog;
    dialog.exec();
    result = dialog.result();
  }
  kgui::GuiBridge::SetClosing(true);
  // The devices are closed while their libraries are intact: at static destruction a device
  // library's own tables may be gone before the engine's registry would close its devices.
  theContext.runControl->CloseDevices();
  kgui::RemoveQtMessagePresenter();
  (void)result;
  return 0;
}
