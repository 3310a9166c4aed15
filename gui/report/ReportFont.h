// The one fixed font every report is drawn in, loaded from its file, so that the report's
// layout is the same on every machine whatever fonts the system prefers.
#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

namespace kgui {

// DejaVu Sans Mono (Debian fonts-dejavu-core) at 10 points.
inline constexpr const char* kReportFontFile =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline constexpr int kReportFontPoints = 10;
// The family of the report's font, loaded from kReportFontFile once; the system's fixed font
// when the file is missing.
QString ReportFontFamily();
// The report's font at its size for the device.
QFont ReportFont(const QPaintDevice* device);

}  // namespace kgui
