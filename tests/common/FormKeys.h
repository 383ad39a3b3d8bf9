#pragma once
// Typing into the report form's controls as an operator does.
#include "R08Widgets.h"

#include <QTest>

// Types a date (dd/mm/yyyy) into the date editor over what it held.
inline void typeDate(R08DateEdit *edit, const QString &ddmmyyyy)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, QString(ddmmyyyy).remove(QLatin1Char('/')));
}
