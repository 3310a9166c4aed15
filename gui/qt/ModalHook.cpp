/*
 * Queues a zero-delay timer before running a dialog, so the hook fires inside its modal loop, and
 * only if the dialog still exists.
 */
#include "ModalHook.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace kgui {
namespace {
ModalHook gHook;  // GUI thread only
}

void SetModalHook(ModalHook hook) { gHook = std::move(hook); }

int ExecModal(QDialog& dialog) {
  if (gHook) {
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [guard] {
      if (guard && gHook) gHook(guard.data());
    });
  }
  return dialog.exec();
}

}  // namespace kgui
