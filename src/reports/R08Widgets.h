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
// Only real dates can be entered. The empty date is the editor's lowest
// value, shown blank; the operator empties the editor by deleting its text.
// date() and setDate() speak of the empty date as a null QDate.
//
// Digits typed from the start of the day on are laid over the shown date as
// on a mask and read as one date when the typing stops (eight digits, another
// key, leaving the editor): an impossible date is refused and the editor
// keeps its date. (Qt's editor reads each part as it is typed and moves a day
// that the month shown cannot hold: 31/12 typed over a November date would
// become 30/12.)
class R08DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit R08DateEdit(QWidget *parent = nullptr);
    // Null when the editor is empty (also when its text was just deleted).
    QDate date() const;
    void setDate(const QDate &date); // a null date empties the editor
    void clearDate() { setDate(QDate()); }
    bool isEmpty() const { return !date().isValid(); }
    // The value that stands for "no date" (the zero date of the host system).
    static QDate emptyValue() { return QDate(1899, 12, 30); }

protected:
    void fixup(QString &input) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool typingStartsHere() const;
    void typeDigit(QChar digit);
    bool typeSeparator();
    void showTyped();
    void finishTyping();

    QString typed_; // digits typed so far, at most eight
    QString under_; // the text they are laid over
    QDate before_;  // the date before the typing (null: empty)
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
