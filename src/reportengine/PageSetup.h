#pragma once
// Page set-up of a report or of a child report, in millimetres.
//
// For the main report the paper, orientation and margins place the bands on
// the page. For a child report (the report inside a SubReport element) only
// the horizontal set-up matters: the child prints inside its parent's pages,
// at the SubReport element's position, and its columns are placed relative to
// the LEFT EDGE OF THE SUB-REPORT ELEMENT (i.e. the child's paper edge, so a
// column position includes the child's left margin).
#include <QSizeF>
#include <vector>

namespace reportengine {

enum class Paper { A4, A3, Letter, Legal, Custom };
enum class Orientation { Portrait, Landscape };

// How the detail bands fill the columns of a multi-column report.
enum class ColumnFill {
    TopToBottom, // down the first column, then down the next one, then a new page
    LeftToRight, // one band per column along a row, then the next row
};

struct PageSetup {
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::Portrait;
    // Used when paper == Custom (portrait measures; landscape swaps them).
    double customWidthMm = 210.0;
    double customHeightMm = 297.0;

    double marginLeftMm = 6.35;
    double marginTopMm = 6.35;
    double marginRightMm = 6.35;
    double marginBottomMm = 6.35;

    // Columns. With columnCount > 1 and columnPositionsMm empty, the columns
    // share the printable width equally. columnPositionsMm (one per column)
    // are measured from the paper's left edge; columnWidthMm 0 means
    // "printable width / columnCount".
    int columnCount = 1;
    double columnWidthMm = 0.0;
    std::vector<double> columnPositionsMm;
    ColumnFill columnFill = ColumnFill::TopToBottom;

    // Paper size after orientation, in millimetres.
    QSizeF paperSizeMm() const;
    double printableWidthMm() const { return paperSizeMm().width() - marginLeftMm - marginRightMm; }
    double printableHeightMm() const { return paperSizeMm().height() - marginTopMm - marginBottomMm; }
    // Effective column geometry (positions from the paper's left edge).
    int effectiveColumnCount() const { return columnCount < 1 ? 1 : columnCount; }
    double effectiveColumnWidthMm() const;
    double columnPositionMm(int column) const;

    // Convenience: A4 landscape with equal margins.
    static PageSetup a4(Orientation orientation, double marginMm = 6.35);
};

} // namespace reportengine
