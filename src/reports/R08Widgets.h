#pragma once
// Small controls of the report filter form: a list memo that reports leaving
// it and its key presses, a date editor that can be empty, and a lookup combo
// box that tells when its list closes.
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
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

// Masked date editor "dd/mm/yyyy" that may be left empty.
class R08DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit R08DateEdit(QWidget *parent = nullptr);
    // Null when empty or not a valid date.
    QDate date() const;
    void setDate(const QDate &date); // a null date empties the editor
    void clearDate() { setDate(QDate()); }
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
