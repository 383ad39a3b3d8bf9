/*
 * Derives paper size and column geometry from the set-up. The paper size is its portrait size,
 * swapped for landscape. Each column's left edge comes from an explicit position or else from
 * equal widths after the left margin.
 */
#include "PageSetup.h"

namespace reportengine {

QSizeF PageSetup::paperSizeMm() const
{
    QSizeF portrait;
    switch (paper) {
    case Paper::A4:
        portrait = QSizeF(210.0, 297.0);
        break;
    case Paper::A3:
        portrait = QSizeF(297.0, 420.0);
        break;
    case Paper::Letter:
        portrait = QSizeF(215.9, 279.4);
        break;
    case Paper::Legal:
        portrait = QSizeF(215.9, 355.6);
        break;
    case Paper::Custom:
        portrait = QSizeF(customWidthMm, customHeightMm);
        break;
    }
    return orientation == Orientation::Landscape ? portrait.transposed() : portrait;
}

double PageSetup::effectiveColumnWidthMm() const
{
    if (columnWidthMm > 0)
        return columnWidthMm;
    // For example, A4 portrait with 6.35 mm margins and 2 columns gives (210 - 12.7) / 2 = 98.65
    // mm per column.
    return printableWidthMm() / effectiveColumnCount();
}

double PageSetup::columnPositionMm(int column) const
{
    // A column without an explicit position, including a negative or out-of-range index, falls
    // back to equal spacing.
    if (column >= 0 && column < int(columnPositionsMm.size()))
        return columnPositionsMm[size_t(column)];
    return marginLeftMm + column * effectiveColumnWidthMm();
}

PageSetup PageSetup::a4(Orientation orientation, double marginMm)
{
    PageSetup setup;
    setup.paper = Paper::A4;
    setup.orientation = orientation;
    setup.marginLeftMm = setup.marginTopMm = setup.marginRightMm = setup.marginBottomMm = marginMm;
    return setup;
}

} // namespace reportengine
