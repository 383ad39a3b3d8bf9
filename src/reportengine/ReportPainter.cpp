#include "ReportPainter_p.h"

#include "TextMetrics_p.h"

#include <QPainter>

namespace reportengine {

namespace {
QRectF toDevice(const QRectF &mm, double k)
{
    return QRectF(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
}

// Keeps the painter's pen, brush and font unchanged between items that share
// them: every change costs a state switch on PDF and printer devices.
class PainterState {
public:
    PainterState(QPainter &painter, double k) : painter_(painter), k_(k) {}

    void pen(const QColor &color, float widthPt)
    {
        if (hasPen_ && color == penColor_ && widthPt == penWidth_)
            return;
        QPen pen(color);
        pen.setWidthF(qMax(0.0, double(widthPt) * 25.4 / 72.0 * k_));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter_.setPen(pen);
        hasPen_ = true;
        penColor_ = color;
        penWidth_ = widthPt;
    }
    // Texts are filled with the pen's colour alone: a text keeps the pen of
    // the box or line before it when the colours match, instead of switching
    // pens twice per table cell.
    void textPen(const QColor &color)
    {
        if (hasPen_ && penWidth_ >= 0 && color == penColor_)
            return;
        pen(color, 0);
    }
    void noPen()
    {
        if (hasPen_ && penWidth_ < 0)
            return;
        painter_.setPen(Qt::NoPen);
        hasPen_ = true;
        penWidth_ = -1;
    }
    void brush(const QColor &color)
    {
        if (hasBrush_ && color == brushColor_)
            return;
        if (color.alpha() == 0)
            painter_.setBrush(Qt::NoBrush);
        else
            painter_.setBrush(color);
        hasBrush_ = true;
        brushColor_ = color;
    }

private:
    QPainter &painter_;
    double k_;
    bool hasPen_ = false, hasBrush_ = false;
    QColor penColor_, brushColor_;
    float penWidth_ = 0;
};

// Texts are placed with the metrics of the reference resolution (that of the
// layout and of the PDF). A device at another resolution, such as a page
// picture for the screen, would lay each line out again with its own hinted
// metrics: wider or narrower than measured, so a text could leave its box.
// There the page is painted at the reference scale under a transform that
// brings it down to the device: every line is laid out by the very font
// engine, at the very size, that measured it, and only the glyphs' drawing
// is scaled.
class ReferenceScale {
public:
    ReferenceScale(QPainter &painter, double k) : painter_(painter)
    {
        constexpr double referenceK = TextMetrics::referenceDpi / 25.4;
        const int deviceDpi = painter.device() ? painter.device()->logicalDpiY() : TextMetrics::referenceDpi;
        if (deviceDpi == TextMetrics::referenceDpi && qFuzzyCompare(k, referenceK)) {
            k_ = k;
            return;
        }
        k_ = referenceK;
        fontScale_ = double(TextMetrics::referenceDpi) / deviceDpi;
        painter_.save();
        painter_.scale(k / referenceK, k / referenceK);
        scaled_ = true;
    }
    ~ReferenceScale()
    {
        if (scaled_)
            painter_.restore();
    }
    ReferenceScale(const ReferenceScale &) = delete;
    ReferenceScale &operator=(const ReferenceScale &) = delete;

    // Pixels per millimetre to paint with.
    double k() const { return k_; }
    // The font to paint with: the device resolves it to the size the layout
    // measured (a font sized in pixels has that size already).
    QFont font(const QFont &font) const
    {
        if (!scaled_ || font.pointSizeF() <= 0)
            return font;
        QFont sized = font;
        sized.setPointSizeF(font.pointSizeF() * fontScale_);
        return sized;
    }

private:
    QPainter &painter_;
    double k_ = 1.0;
    double fontScale_ = 1.0;
    bool scaled_ = false;
};

} // namespace

void ReportPainter::paintPage(QPainter &painter, const PageModel &model, int page, double pixelsPerMm)
{
    if (page < 0 || page >= model.pageCount())
        return;
    paintPage(painter, model.pages[size_t(page)], model.resources, pixelsPerMm);
}

void ReportPainter::paintPage(QPainter &painter, const Page &page, const PageResources &resources, double pixelsPerMm)
{
    const ReferenceScale scale(painter, pixelsPerMm);
    const double k = scale.k();
    PainterState state(painter, k);
    int currentFont = -1;
    const FontMetricsMm *metrics = nullptr;
    for (const PageItem &item : page.items) {
        const QRectF rect = toDevice(item.rect, k);
        switch (item.kind) {
        case PageItem::Kind::Box:
            if (item.penWidthPt > 0)
                state.pen(item.color, item.penWidthPt);
            else
                state.noPen();
            state.brush(item.fill);
            if (item.penWidthPt > 0 || item.fill.alpha() > 0)
                painter.drawRect(rect);
            break;
        case PageItem::Kind::Line:
            state.pen(item.color, item.penWidthPt);
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case PageItem::Kind::Outline:
            break;
        case PageItem::Kind::Image:
            if (item.image >= 0 && size_t(item.image) < resources.images.size())
                painter.drawImage(rect, resources.images[size_t(item.image)]);
            break;
        case PageItem::Kind::Text: {
            if (item.fill.alpha() > 0) {
                state.noPen();
                state.brush(item.fill);
                painter.drawRect(rect);
            }
            if (item.text.isEmpty() || item.font < 0 || size_t(item.font) >= resources.fonts.size())
                break;
            if (item.font != currentFont) {
                painter.setFont(scale.font(resources.fonts[size_t(item.font)]));
                metrics = &TextMetrics::forFont(resources.fonts[size_t(item.font)]);
                currentFont = item.font;
            }
            state.textPen(item.color);
            // Lines are placed with the reference metrics used by layout, so
            // every device puts the text at the same place.
            const int lineCount = int(item.text.count(QLatin1Char('\n'))) + 1;
            const auto drawLine = [&](const QString &line, int index) {
                const QPointF at = lineTopLeftMm(item, *metrics, index, lineCount, line);
                painter.drawText(QPointF(at.x() * k, (at.y() + metrics->ascentMm()) * k), line);
            };
            if (lineCount == 1) {
                drawLine(item.text, 0);
            } else {
                int index = 0;
                for (const QString &line : item.text.split(QLatin1Char('\n')))
                    drawLine(line, index++);
            }
            break;
        }
        }
    }
}

QPointF ReportPainter::lineTopLeftMm(const PageItem &item, const FontMetricsMm &metrics, int lineIndex, int lineCount,
                                     const QString &line)
{
    const double lineHeight = item.lineHeightMm;
    double top = item.rect.top();
    if (item.alignment & Qt::AlignVCenter)
        top += (item.rect.height() - lineHeight * lineCount) / 2.0;
    else if (item.alignment & Qt::AlignBottom)
        top += item.rect.height() - lineHeight * lineCount;
    double x = item.rect.left();
    if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
        const double width = lineCount == 1 && item.lineWidthMm >= 0 ? double(item.lineWidthMm) : metrics.widthMm(line);
        x = (item.alignment & Qt::AlignRight) ? item.rect.right() - width
                                              : item.rect.left() + (item.rect.width() - width) / 2.0;
    }
    return {x, top + lineIndex * lineHeight};
}

} // namespace reportengine
