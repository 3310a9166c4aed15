#include "ReportPrintDialog.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

#include "ModalHook.h"
#include "QtReportCanvas.h"

namespace kgui {

std::unique_ptr<ReportCanvas> ChooseReportPrinter() {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setPageSize(QPageSize(QPageSize::A4));
  printer->setPageOrientation(QPageLayout::Portrait);
  {
    QPrintDialog dialog(printer.get(), QApplication::activeWindow());
    // The whole report, no page range or selection; a file is offered where no printer is.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (ExecModal(dialog) != QDialog::Accepted) return nullptr;
  }
  return std::make_unique<QtReportCanvas>(std::move(printer));
}

}  // namespace kgui
