#include "R08Widgets.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "R08Run.h"

R08Memo::R08Memo(QWidget *parent) : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
}

QStringList R08Memo::lines() const { return R08Rules::memoLines(toPlainText()); }

void R08Memo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // Another window (a dialog, a message box) taking the focus is not leaving the memo.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        emit exited();
}

void R08Memo::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(event->key(), event->modifiers());
    QPlainTextEdit::keyPressEvent(event);
}

R08DateEdit::R08DateEdit(QWidget *parent) : QLineEdit(parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
}

QDate R08DateEdit::date() const
{
    const QStringList parts = displayText().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    bool okD = false, okM = false, okY = false;
    const QString y = QString(parts[2]).remove(QLatin1Char('_')).trimmed();
    const int day = QString(parts[0]).remove(QLatin1Char('_')).trimmed().toInt(&okD);
    const int month = QString(parts[1]).remove(QLatin1Char('_')).trimmed().toInt(&okM);
    const int year = y.toInt(&okY);
    if (!okD || !okM || !okY || y.size() != 4)
        return {};
    const QDate d(year, month, day);
    return d.isValid() ? d : QDate();
}

void R08DateEdit::setDate(const QDate &date)
{
    if (date.isValid())
        setText(date.toString(QStringLiteral("dd/MM/yyyy")));
    else
        setText(QString());
}

void R08LookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // A choice made in the list (Enter, click) is applied right after the
    // list hides: tell once the box shows the chosen line.
    QMetaObject::invokeMethod(this, &R08LookupComboBox::closeUp, Qt::QueuedConnection);
}
