// Every modal dialog of the operator interface runs through ExecModal, so a test (or a
// scripted demonstration) can answer it the way an operator would: the hook is called with the
// dialog once its modal loop runs.
#pragma once

#include <functional>

class QDialog;

namespace kgui {

using ModalHook = std::function<void(QDialog*)>;

// Installs the hook for the whole program; an empty one removes it.
void SetModalHook(ModalHook hook);

// QDialog::exec with the hook; call on the GUI thread.
int ExecModal(QDialog& dialog);

}  // namespace kgui
