#include "FocusMark.h"

#include <QApplication>
#include <QPainter>

FocusMark::FocusMark(QWidget *window) : QFocusFrame(window), window_(window)
{
    setObjectName(QStringLiteral("FocusMark"));
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
}

void FocusMark::follow(QWidget *focused)
{
    // Another window taking the focus (a message box, a search) leaves the
    // mark where the focus comes back to.
    if (!focused || focused->window() != window_)
        return;
    setWidget(focused);
}

void FocusMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
