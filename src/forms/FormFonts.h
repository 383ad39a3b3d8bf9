#pragma once
// The screen fonts of the system's windows. They were drawn for Windows'
// 8-point "MS Sans Serif" and, for the search options, "Tahoma". Where those
// are missing, a family of about their width stands in (not the desktop's
// usual wider sans serif), so that captions fit the controls' fixed sizes.
#include <QFont>

namespace FormFonts {

// 8-point "MS Sans Serif" (11 pixels high).
QFont standard(bool bold = false);
// "Tahoma" of the given pixel size.
QFont tahoma(int pixelSize, bool bold = false);

} // namespace FormFonts
