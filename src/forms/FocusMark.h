#pragma once
// A frame in the selection colour around the control that has the focus in
// a window, wherever the focus came from: the style alone marks it only
// after a key moved it (and not at all on some controls), so at the first
// look nothing said where typing would go.
#include <QFocusFrame>

class FocusMark : public QFocusFrame {
    Q_OBJECT
public:
    // Follows the focus among the controls of window.
    explicit FocusMark(QWidget *window);
    // The control marked (nullptr when none).
    QWidget *marked() const { return widget(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow(QWidget *focused);
    QWidget *window_;
};
