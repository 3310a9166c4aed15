// Where a report goes: the operator's choice of printer (or a PDF file) in Qt's print dialog.
#pragma once

#include <memory>

#include "ReportCanvas.h"

namespace kgui {

// Shows the print dialog over the active window; the canvas of the chosen printer, or null
// when the operator cancels.
std::unique_ptr<ReportCanvas> ChooseReportPrinter();

}  // namespace kgui
