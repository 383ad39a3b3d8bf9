#pragma once
// Paints the pages of a report on any QPainter: PDF writer, printer, or an
// image for the screen. Millimetres are converted with the pixels per
// millimetre given; fonts keep their point sizes. Texts stand where the
// layout measured them on every device: a device at another resolution than
// the layout's reference (the screen) gets the page painted at the reference
// scale and scaled down to it.
#include "PageModel.h"

#include <QPointF>

class QPainter;

namespace reportengine {

class FontMetricsMm;

class ReportPainter {
public:
    // Paints page (0-based) with its top-left corner at the painter's origin.
    // pixelsPerMm: device pixels per millimetre (dpi / 25.4).
    static void paintPage(QPainter &painter, const PageModel &model, int page, double pixelsPerMm);
    // Paints page, whose fonts and images are those of resources.
    static void paintPage(QPainter &painter, const Page &page, const PageResources &resources, double pixelsPerMm);
    // Top-left corner, in millimetres, of line lineIndex (of lineCount) of a
    // text item, as it is painted.
    static QPointF lineTopLeftMm(const PageItem &item, const FontMetricsMm &metrics, int lineIndex, int lineCount,
                                 const QString &line);
};

} // namespace reportengine
