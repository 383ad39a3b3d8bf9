#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {
// Every glyph is drawn on a 16 by 16 grid and rendered at the sizes the
// buttons ask for, so that none is a blurred copy of another size.
using Drawing = std::function<void(QPainter &)>;

QIcon render(const Drawing &draw)
{
    QIcon icon;
    for (const int size : {12, 16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor Ink(40, 40, 40);
const QColor Tick(0, 110, 0);

QPen pen(const QColor &colour, qreal width = 1.0)
{
    QPen p(colour, width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// A check box at (x, y), 6 wide, ticked or empty.
void box(QPainter &p, qreal x, qreal y, bool ticked)
{
    p.setPen(pen(Ink));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(x + 0.5, y + 0.5, 6, 6));
    if (!ticked)
        return;
    p.setPen(pen(Tick, 1.6));
    QPainterPath tick;
    tick.moveTo(x + 1.8, y + 3.8);
    tick.lineTo(x + 3.2, y + 5.3);
    tick.lineTo(x + 5.6, y + 1.9);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// Two rows of the list: a box and the line of text beside it.
void markedList(QPainter &p, bool first, bool second)
{
    box(p, 0.5, 1.0, first);
    box(p, 0.5, 9.0, second);
    p.setPen(pen(Ink, 1.4));
    p.drawLine(QPointF(9.5, 4.5), QPointF(15.0, 4.5));
    p.drawLine(QPointF(9.5, 12.5), QPointF(15.0, 12.5));
}
} // namespace

namespace Glyphs {

QIcon printer()
{
    return render([](QPainter &p) {
        // Paper fed in at the back.
        p.setPen(pen(Ink));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        // The body.
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 170, 0));
        p.drawEllipse(QPointF(12.3, 8.6), 0.8, 0.8);
        // The printed page coming out at the front.
        p.setPen(pen(Ink));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 5));
        p.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
        p.drawLine(QPointF(6, 14), QPointF(9, 14));
    });
}

QIcon preview()
{
    return render([](QPainter &p) {
        // A page of text...
        p.setPen(pen(Ink));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 0.5, 10, 13));
        for (const qreal y : {3.0, 5.5, 8.0})
            p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
        // ...under a magnifying glass.
        p.setPen(pen(QColor(120, 70, 20), 2.4));
        p.drawLine(QPointF(12.0, 12.0), QPointF(15.0, 15.0));
        p.setPen(pen(Ink, 1.3));
        p.setBrush(QColor(190, 225, 255, 220));
        p.drawEllipse(QPointF(9.5, 9.5), 3.6, 3.6);
    });
}

QIcon continuousPages()
{
    return render([](QPainter &p) {
        // The foot of one page and the next page right below it.
        p.setPen(pen(Ink));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, -1.0, 9, 5.5));
        p.drawRect(QRectF(3.5, 6.5, 9, 9));
        p.drawLine(QPointF(5.5, 2.0), QPointF(10.5, 2.0));
        for (const qreal y : {9.0, 11.5, 14.0})
            p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
    });
}

QIcon markAll()
{
    return render([](QPainter &p) { markedList(p, true, true); });
}

QIcon unmarkAll()
{
    return render([](QPainter &p) { markedList(p, false, false); });
}

QIcon invertMarks()
{
    return render([](QPainter &p) {
        box(p, 0.5, 1.0, true);
        box(p, 0.5, 9.0, false);
        // A two-headed arrow: each mark goes to the other row.
        p.setPen(pen(QColor(0, 70, 160), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(12.0, 2.5), QPointF(12.0, 13.5));
        QPainterPath heads;
        heads.moveTo(9.5, 5.0);
        heads.lineTo(12.0, 2.5);
        heads.lineTo(14.5, 5.0);
        heads.moveTo(9.5, 11.0);
        heads.lineTo(12.0, 13.5);
        heads.lineTo(14.5, 11.0);
        p.drawPath(heads);
    });
}

QIcon barChart()
{
    return render([](QPainter &p) {
        // Three horizontal bars of two colours each, on an axis.
        p.setPen(pen(Ink));
        p.drawLine(QPointF(1.5, 1.0), QPointF(1.5, 15.0));
        p.setPen(Qt::NoPen);
        const struct {
            qreal y, first, second;
        } bars[] = {{2.0, 7.0, 4.0}, {6.5, 4.0, 7.5}, {11.0, 5.5, 2.5}};
        for (const auto &bar : bars) {
            p.setBrush(QColor(0x4E, 0x79, 0xA7));
            p.drawRect(QRectF(2.0, bar.y, bar.first, 3.0));
            p.setBrush(QColor(0xF2, 0x8E, 0x2B));
            p.drawRect(QRectF(2.0 + bar.first, bar.y, bar.second, 3.0));
        }
    });
}

} // namespace Glyphs
