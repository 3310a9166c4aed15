// The program's global objects, in one translation unit so that they are built in this order
// before main() and destroyed in the reverse order after it.
#include "AppContext.h"
#include "AppSettings.h"
#include "CKestrinApp.h"
#include "EngineRunControl.h"

CKestrinApp theApp;
AppSettings theSettings;
AppContext theContext;

AppContext::AppContext() : runControl(std::make_unique<kgui::EngineRunControl>()) {}
AppContext::~AppContext() = default;
