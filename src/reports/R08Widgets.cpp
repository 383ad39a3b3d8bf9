#include "R08Widgets.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalBlocker>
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

QStringList R08Memo::lines() const
{
    return R08Rules::memoLines(toPlainText());
}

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

R08DateEdit::R08DateEdit(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    setCalendarPopup(true);
    setMinimumDate(emptyValue());
    // Shown for the lowest value; one blank, since an empty text means none.
    setSpecialValueText(QStringLiteral(" "));
    QDateEdit::setDate(emptyValue());
    calendarWidget()->installEventFilter(this);
}

bool R08DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // An empty editor opens its calendar on the current month, not on the
    // empty date's.
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    return QDateEdit::eventFilter(watched, event);
}

QDate R08DateEdit::date() const
{
    if (text().trimmed().isEmpty())
        return {};
    const QDate d = QDateEdit::date();
    return d == emptyValue() ? QDate() : d;
}

void R08DateEdit::setDate(const QDate &date)
{
    QDateEdit::setDate(date.isValid() ? date : emptyValue());
}

namespace {
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
// Where the eight digits of a date stand in its text "dd/mm/yyyy".
constexpr int DigitPositions[8] = {0, 1, 3, 4, 6, 7, 8, 9};
} // namespace

bool R08DateEdit::typingStartsHere() const
{
    if (text().trimmed().isEmpty())
        return true;
    const QLineEdit *edit = lineEdit();
    return edit->hasSelectedText() ? edit->selectionStart() == 0 : edit->cursorPosition() == 0;
}

void R08DateEdit::keyPressEvent(QKeyEvent *event)
{
    const QString key = event->text();
    const bool digit = key.size() == 1 && key.at(0).isDigit()
                       && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (digit && (!typed_.isEmpty() || typingStartsHere())) {
        typeDigit(key.at(0));
        event->accept();
        return;
    }
    if (key == QLatin1String("/") && typeSeparator()) {
        event->accept();
        return;
    }
    if (!typed_.isEmpty())
        finishTyping();
    QDateEdit::keyPressEvent(event);
}

void R08DateEdit::focusOutEvent(QFocusEvent *event)
{
    if (!typed_.isEmpty())
        finishTyping();
    QDateEdit::focusOutEvent(event);
}

void R08DateEdit::mousePressEvent(QMouseEvent *event)
{
    if (!typed_.isEmpty())
        finishTyping();
    QDateEdit::mousePressEvent(event);
}

void R08DateEdit::typeDigit(QChar digit)
{
    if (typed_.isEmpty()) {
        before_ = date();
        // An empty editor takes the digits over today's date.
        under_ = (before_.isValid() ? before_ : QDate::currentDate()).toString(DateFormat);
    }
    typed_ += digit;
    showTyped();
}

bool R08DateEdit::typeSeparator()
{
    // "3/2/2026" reads 03/02/2026; after a whole day or month the "/" is
    // the one already shown.
    const int n = typed_.size();
    if (n != 1 && n != 2 && n != 3 && n != 4)
        return false;
    if (n == 1 || n == 3)
        typed_.insert(n - 1, QLatin1Char('0'));
    showTyped();
    return true;
}

void R08DateEdit::showTyped()
{
    QString shown = under_;
    for (int i = 0; i < typed_.size(); ++i)
        shown[DigitPositions[i]] = typed_.at(i);
    {
        // Quietly: Qt's editor reads its text whenever the cursor moves and
        // would fit the day to the month shown. It is read when typing stops.
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(shown);
        if (typed_.size() < 8)
            lineEdit()->setCursorPosition(DigitPositions[typed_.size()]);
    }
    if (typed_.size() == 8)
        finishTyping();
}

void R08DateEdit::finishTyping()
{
    const QDate typed = QDate::fromString(lineEdit()->text(), DateFormat);
    typed_.clear();
    if (typed.isValid() && typed > emptyValue() && typed <= maximumDate()) {
        setDate(typed);
    } else {
        QApplication::beep();
        setDate(before_);
    }
}

QValidator::State R08DateEdit::validate(QString &input, int &pos) const
{
    // While digits are being typed the text is left as typed: Qt's reading
    // would already move the day to fit the month shown.
    if (!typed_.isEmpty())
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void R08DateEdit::fixup(QString &input) const
{
    // Text deleted down to nothing is the empty date, not a typing slip.
    if (input.trimmed().isEmpty()) {
        input = specialValueText();
        return;
    }
    QDateEdit::fixup(input);
}

void R08LookupComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // A choice made in the list (Enter, click) is applied right after the
    // list hides: tell once the box shows the chosen line.
    QMetaObject::invokeMethod(this, &R08LookupComboBox::closeUp, Qt::QueuedConnection);
}
