#include "PopupEscape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

PopupEscape::PopupEscape(QObject *parent) : QObject(parent) {}

void PopupEscape::install(QWidget *window)
{
    qApp->installEventFilter(new PopupEscape(window));
}

bool PopupEscape::eventFilter(QObject *watched, QEvent *event)
{
    // Taken as the open thing's own key, Esc is no shortcut; the list or
    // menu still sees it and closes.
    if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget()
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel))
        event->accept();
    return QObject::eventFilter(watched, event);
}
