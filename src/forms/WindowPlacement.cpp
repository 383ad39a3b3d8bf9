/*
 * Computes a centred place for a top-level window on the active window's screen. It shifts the
 * place diagonally by a title-bar height while another visible window of the same class already
 * has its corner exactly there, and centre moves the window to the result.
 */
#include "WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace WindowPlacement {

QScreen *activeScreen(const QWidget *except)
{
    const QWidget *active = QApplication::activeWindow();
    if (active && active != except && active->isVisible())
        return active->screen();
    if (QScreen *underMouse = QGuiApplication::screenAt(QCursor::pos()))
        return underMouse;
    return QGuiApplication::primaryScreen();
}

QRect centred(QSize size, const QWidget *window)
{
    QScreen *screen = activeScreen(window);
    // With no screen, a 1024x768 area at the origin is used. The size is clipped to the free area,
    // so the centred rectangle never exceeds it.
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QRect place(QPoint(), size.boundedTo(free.size()));
    place.moveCenter(free.center());
    // Not exactly over a window of the same kind that is open already.
    const int step = window ? window->style()->pixelMetric(QStyle::PM_TitleBarHeight) : 24;
    // Whole passes repeat until none moves the place, since one shift can land on another window's
    // corner. Shifting stops when the next step would leave the free area, and with no window
    // nothing shifts.
    for (bool moved = true; moved;) {
        moved = false;
        for (const QWidget *other : QApplication::topLevelWidgets()) {
            if (other == window || !other->isVisible() || !window || other->metaObject() != window->metaObject()
                || other->geometry().topLeft() != place.topLeft())
                continue;
            if (!free.contains(place.translated(step, step)))
                break;
            place.translate(step, step);
            moved = true;
        }
    }
    return place;
}

void centre(QWidget *window)
{
    // A window not yet resized by code takes its size hint first.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    window->move(centred(window->size(), window).topLeft());
}

} // namespace WindowPlacement
