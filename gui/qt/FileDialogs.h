// The program's file dialogs in Russian throughout: Qt's own dialog, whose list shows sizes and
// dates in the Russian way and a folder as "Папка" (Qt's catalog and the system's locale leave
// those English).
#pragma once

class QFileDialog;

namespace kgui {

// Makes the dialog Qt's own (not the desktop's) and gives its file list Russian sizes, folder
// type and dates.
void MakeRussian(QFileDialog& dialog);

}  // namespace kgui
