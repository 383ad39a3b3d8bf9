#pragma once
// Where the library's windows open: centred on the screen that holds the
// host's active window, not over the library's hidden main window (which
// stands in the top-left corner). A second window of the same kind opened
// while the first is still there moves a step down and to the right, so
// one never hides the other exactly.
class QRect;
class QScreen;
class QSize;
class QWidget;

namespace WindowPlacement {
// The screen of the active window (other than except), else the one under
// the mouse, else the primary screen.
QScreen *activeScreen(const QWidget *except = nullptr);
// Where a window of this size stands centred on that screen's free area.
QRect centred(QSize size, const QWidget *window);
// Moves window, about to be shown, there.
void centre(QWidget *window);
} // namespace WindowPlacement
