#include "ReportPainter.h"

#include <QPainter>

namespace reportengine {

namespace {
QRectF toDevice(const QRectF &mm, double k)
{
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

QPen penFor(const QColor &color, float widthPt, double k)
{
    QPen pen(color);
    pen.setWidthF(qMax(0.0, double(widthPt) * 25.4 / 72.0 * k));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}
} // namespace

void ReportPainter::paintPage(QPainter &painter, const PageModel &model, int pageIndex, double k)
{
    if (pageIndex < 0 || pageIndex >= model.pageCount())
        return;
    const Page &page = model.pages[size_t(pageIndex)];
    int currentFont = -1;
    for (const PageItem &item : page.items) {
        const QRectF rect = toDevice(item.rect, k);
        switch (item.kind) {
        case PageItem::Kind::Box:
            if (item.fill.alpha() > 0)
                painter.fillRect(rect, item.fill);
            if (item.penWidthPt > 0) {
                painter.setPen(penFor(item.color, item.penWidthPt, k));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
            }
            break;
        case PageItem::Kind::Line:
            painter.setPen(penFor(item.color, item.penWidthPt, k));
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case PageItem::Kind::Image:
            if (item.image >= 0 && size_t(item.image) < model.images.size())
                painter.drawImage(rect, model.images[size_t(item.image)]);
            break;
        case PageItem::Kind::Text: {
            if (item.fill.alpha() > 0)
                painter.fillRect(rect, item.fill);
            if (item.text.isEmpty())
                break;
            if (item.font != currentFont && item.font >= 0 && size_t(item.font) < model.fonts.size()) {
                painter.setFont(model.fonts[size_t(item.font)]);
                currentFont = item.font;
            }
            painter.setPen(item.color);
            const double lineHeight = item.lineHeightMm * k;
            const QStringList lines = item.text.split(QLatin1Char('\n'));
            const double blockHeight = lineHeight * lines.size();
            double y = rect.top();
            if (item.alignment & Qt::AlignVCenter)
                y += (rect.height() - blockHeight) / 2.0;
            else if (item.alignment & Qt::AlignBottom)
                y += rect.height() - blockHeight;
            const int horizontal = int(item.alignment & Qt::AlignHorizontal_Mask);
            for (const QString &line : lines) {
                painter.drawText(QRectF(rect.left(), y, rect.width(), lineHeight),
                                 horizontal | Qt::AlignTop | Qt::TextDontClip, line);
                y += lineHeight;
            }
            break;
        }
        }
    }
}

} // namespace reportengine
