#pragma once
// Esc belongs to the innermost thing open. While a drop-down list, a menu
// or a calendar is open, Esc closes that alone, never the window under it,
// whose own Esc ("Sair", "Cancela") would otherwise fire first: the list
// closed itself but left the key to the window's shortcut.
#include <QObject>

class QWidget;

class PopupEscape : public QObject {
    Q_OBJECT
public:
    // Watches the application's keys for as long as window lives.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PopupEscape(QObject *parent);
};
