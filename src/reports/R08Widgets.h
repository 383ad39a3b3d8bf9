#pragma once
// Small controls of the report filter form: a list memo that reports leaving
// it and its key presses, a date editor that can be empty, and a lookup combo
// box that tells when its list closes.
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QPlainTextEdit>

// Multi-line memo, one value per line. exited() fires when the focus moves to
// another control of the form (not when a dialog or another window takes it).
class R08Memo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit R08Memo(QWidget *parent = nullptr);
    QStringList lines() const;

signals:
    void exited();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// Date editor "dd/mm/yyyy" with a calendar pop-up that may be left empty.
// The empty date is the editor's lowest value, shown blank; the operator
// empties the editor by deleting its text. date() and setDate() speak of the
// empty date as a null QDate.
//
// The text shown is the date: digits typed from the start of a part (day,
// month or year) are laid over the shown date as on a mask and read as one
// date when the typing stops (the last digit of the year, another key,
// leaving the editor). A text that is no date (31/11/2026) stays as typed,
// framed in red with the tool tip "Data inválida", and date() is then null
// with hasInvalidDate() true: nothing reads another date than the one shown.
// (Qt's editor reads each part as it is typed, moves a day that the month
// cannot hold and, leaving, puts the previous date back without a word.)
//
// Tab and Shift+Tab leave the editor at once; the arrow keys and typing move
// between its parts; a date typed after either starts at the day. F4 and
// Alt+Down open the calendar.
class R08DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit R08DateEdit(QWidget *parent = nullptr);
    // The date shown; null when the editor is empty or shows no real date.
    QDate date() const;
    void setDate(const QDate &date); // a null date empties the editor
    void clearDate() { setDate(QDate()); }
    bool isEmpty() const;
    // The editor shows a text that is not a real date.
    bool hasInvalidDate() const;
    // The value that stands for "no date" (the zero date of the host system).
    static QDate emptyValue() { return QDate(1899, 12, 30); }
    static QString invalidDateHint() { return QStringLiteral("Data inválida"); }

protected:
    bool event(QEvent *event) override;
    void fixup(QString &input) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The date a text names ("dd/mm/yyyy", or "d/m/yyyy"); null when none.
    QDate readDate(const QString &text) const;
    int typingStart() const; // digit where typing at the cursor starts; -1: not here
    void typeDigit(QChar digit);
    bool typeSeparator();
    void showTyped();
    void finishTyping();
    void showText(const QString &text);
    void refreshMark();
    void openCalendar();

    QString typed_; // digits typed so far
    int start_ = 0; // the digit (0 to 7) where they began
    QString under_; // the text they are laid over
};

// Combo box over a list; closeUp() fires whenever its drop-down list closes
// (queued, so that the line chosen in the list is already the current one).
class R08LookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit R08LookupComboBox(QWidget *parent = nullptr) : QComboBox(parent) {}
    void hidePopup() override;

signals:
    void closeUp();
};
