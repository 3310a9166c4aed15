// Message boxes of the whole process (the engine's and the libraries' too) as Qt boxes: the
// buttons, icon and default button of the Win32 type word, answering Win32 codes.
#pragma once

#include "kplatform/MessageBox.h"

namespace kgui {

// Shows the box on the GUI thread (through the bridge from any other thread) and answers the
// code of the button chosen; while the program is closing, the type's default answer.
int ShowQtMessageBox(const platform::MessageBoxRequest& request);

// Makes ShowQtMessageBox the process's presenter; RemoveQtMessagePresenter restores the default.
void InstallQtMessagePresenter();
void RemoveQtMessagePresenter();

}  // namespace kgui
