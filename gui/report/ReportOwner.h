// What the bench's installation puts on every report page: the owner's name, its registration
// number and its logo.
#pragma once

#include <QImage>

namespace kgui {

// Windows-1251.
inline constexpr const char* kReportOwnerName = "Испытательная лаборатория стенда";
inline constexpr const char* kReportOwnerRegistration = "1";

// The logo: a monochrome 211 x 95 bitmap.
inline constexpr int kLogoWidth = 211;
inline constexpr int kLogoHeight = 95;
const QImage& ReportLogo();

}  // namespace kgui
