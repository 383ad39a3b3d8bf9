/*
 * Renders one page into a white RGB32 image sized from its millimetres at the given resolution and
 * tagged with it, then has ReportPainter paint the items, antialiased, scaling millimetres by
 * pixels per millimetre.
 */
#include "PageImage_p.h"

#include "ReportPainter_p.h"

#include <QPainter>

namespace reportengine {

QImage PageImage::render(const Page &page, const PageResources &resources, double dotsPerInch)
{
    const double pxPerMm = dotsPerInch / 25.4;
    const QSizeF sizeMm = page.sizeMm;
    QImage image(qMax(1, qRound(sizeMm.width() * pxPerMm)), qMax(1, qRound(sizeMm.height() * pxPerMm)),
                 QImage::Format_RGB32);
    // Dots per metre is dpi / 0.0254; for example 96 dpi gives 3780.
    const int dpm = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ReportPainter::paintPage(painter, page, resources, pxPerMm);
    return image;
}

} // namespace reportengine
