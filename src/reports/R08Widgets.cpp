#include "R08Widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>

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
    connect(this, &QDateTimeEdit::dateChanged, this, [this] { refreshMark(); });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { refreshMark(); });
}

bool R08DateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // An empty editor opens its calendar on the current month, not on the
    // empty date's.
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty())
        calendarWidget()->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    return QDateEdit::eventFilter(watched, event);
}

namespace {
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
// Where the eight digits of a date stand in its text "dd/mm/yyyy".
constexpr int DigitPositions[8] = {0, 1, 3, 4, 6, 7, 8, 9};
const QRegularExpression DateShape(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d$"));
} // namespace

QDate R08DateEdit::readDate(const QString &text) const
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, DateFormat);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid() || d <= emptyValue() || d > maximumDate())
        return {};
    return d;
}

QDate R08DateEdit::date() const
{
    return readDate(text());
}

void R08DateEdit::setDate(const QDate &date)
{
    typed_.clear();
    QDateEdit::setDate(date.isValid() ? date : emptyValue());
    refreshMark();
}

bool R08DateEdit::isEmpty() const
{
    return typed_.isEmpty() && text().trimmed().isEmpty();
}

bool R08DateEdit::hasInvalidDate() const
{
    return typed_.isEmpty() && !text().trimmed().isEmpty() && !date().isValid();
}

int R08DateEdit::typingStart() const
{
    if (text().trimmed().isEmpty())
        return 0;
    const QLineEdit *edit = lineEdit();
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // The part the cursor stands in; at the end of a part, the next one.
    if (at <= 1)
        return 0;
    if (at <= 4)
        return 2;
    return 4;
}

bool R08DateEdit::focusNextPrevChild(bool next)
{
    // Qt's editor would move to its next part first; the parts are reached
    // with the arrow keys, and Tab goes on to the next control: the editor's
    // own override is skipped on purpose.
    return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
}

void R08DateEdit::keyPressEvent(QKeyEvent *event)
{
    // F4 and Alt+Down drop the calendar down, as they drop a list down
    // (Qt's editor would step the date on Alt+Down).
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier)) {
        if (!typed_.isEmpty())
            finishTyping();
        openCalendar();
        event->accept();
        return;
    }
    const QString key = event->text();
    const bool digit = key.size() == 1 && key.at(0).isDigit()
                       && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (digit) {
        typeDigit(key.at(0));
        event->accept();
        return;
    }
    if (key == QLatin1String("/") && typeSeparator()) {
        event->accept();
        return;
    }
    // Nothing but digits goes into a date.
    if (key.size() == 1 && key.at(0).isPrint() && key != QLatin1String("/")
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QApplication::beep();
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
    // Qt's editor puts its last date back when its text is none; the text
    // stays as the operator left it, marked.
    const QString shown = lineEdit()->text();
    const bool invalid = hasInvalidDate();
    QDateEdit::focusOutEvent(event);
    if (invalid)
        showText(shown);
}

void R08DateEdit::focusInEvent(QFocusEvent *event)
{
    // Coming back, Qt's editor shows its last date again; the text to mend
    // stays, selected to be typed over.
    const QString shown = lineEdit()->text();
    const bool invalid = hasInvalidDate();
    QDateEdit::focusInEvent(event);
    if (invalid) {
        showText(shown);
        lineEdit()->selectAll();
    } else if (event->reason() == Qt::BacktabFocusReason && !isEmpty()) {
        // Qt's editor selects the year coming back with Shift+Tab; a date
        // is typed from its day, as after Tab.
        setSelectedSection(QDateTimeEdit::DaySection);
    }
}

void R08DateEdit::openCalendar()
{
    // The editor opens its calendar when its drop-down button is pressed:
    // pressed where that button is drawn.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    const QRect button = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    const QPointF at = QRectF(button).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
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
        start_ = typingStart();
        // Digits are laid over the text shown; over an empty or broken one,
        // over today's date.
        under_ = lineEdit()->text().trimmed();
        if (!DateShape.match(under_).hasMatch()) {
            const QDate shown = date();
            under_ = (shown.isValid() ? shown : QDate::currentDate()).toString(DateFormat);
            if (!shown.isValid())
                start_ = 0;
        }
    }
    typed_ += digit;
    showTyped();
}

bool R08DateEdit::typeSeparator()
{
    // "3/2/2026" reads 03/02/2026; after a whole day or month the "/" is
    // the one already shown.
    if (typed_.isEmpty())
        return false;
    const int filled = start_ + int(typed_.size());
    if (filled == 1 || filled == 3)
        typed_.insert(typed_.size() - 1, QLatin1Char('0'));
    else if (filled != 2 && filled != 4)
        return false;
    showTyped();
    return true;
}

void R08DateEdit::showTyped()
{
    QString shown = under_;
    const int filled = start_ + int(typed_.size());
    for (int i = 0; i < typed_.size(); ++i)
        shown[DigitPositions[start_ + i]] = typed_.at(i);
    {
        // Quietly: Qt's editor reads its text whenever the cursor moves and
        // would fit the day to the month shown. It is read when typing stops.
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(shown);
        if (filled < 8)
            lineEdit()->setCursorPosition(DigitPositions[filled]);
    }
    if (filled >= 8)
        finishTyping();
}

void R08DateEdit::finishTyping()
{
    const QString shown = lineEdit()->text();
    typed_.clear();
    const QDate typed = readDate(shown);
    if (typed.isValid()) {
        setDate(typed);
        return;
    }
    QApplication::beep();
    showText(shown);
}

void R08DateEdit::showText(const QString &text)
{
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(text);
    }
    refreshMark();
}

void R08DateEdit::refreshMark()
{
    const QString hint = hasInvalidDate() ? invalidDateHint() : QString();
    if (toolTip() != hint)
        setToolTip(hint);
    update();
}

bool R08DateEdit::event(QEvent *event)
{
    // The mark follows the text shown, also where Qt's editor changed it.
    if (event->type() == QEvent::ToolTip && toolTip() != (hasInvalidDate() ? invalidDateHint() : QString()))
        refreshMark();
    return QDateEdit::event(event);
}

void R08DateEdit::paintEvent(QPaintEvent *event)
{
    QDateEdit::paintEvent(event);
    if (!hasInvalidDate())
        return;
    QPainter painter(this);
    painter.setPen(QPen(QColor(220, 0, 0), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

QValidator::State R08DateEdit::validate(QString &input, int &pos) const
{
    // While digits are being typed the text is left as typed: Qt's reading
    // would already move the day to fit the month shown.
    if (!typed_.isEmpty())
        return QValidator::Intermediate;
    // Nor is a text that is no date: it stays as it stands, marked.
    if (!input.trimmed().isEmpty() && !readDate(input).isValid())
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
    // A text that is no date is not made into one (Qt would move its day).
    if (!readDate(input).isValid())
        return;
    QDateEdit::fixup(input);
}

void R08LookupComboBox::hidePopup()
{
    // Qt hides the list also when the box itself hides (its window closed by
    // code, say, while a preview runs): no choice was made then.
    const bool listWasOpen = view() && view()->window()->isVisible();
    QComboBox::hidePopup();
    // A choice made in the list (Enter, click) is applied right after the
    // list hides: tell once the box shows the chosen line.
    if (listWasOpen)
        QMetaObject::invokeMethod(this, &R08LookupComboBox::closeUp, Qt::QueuedConnection);
}
