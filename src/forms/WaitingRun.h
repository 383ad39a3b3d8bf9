#pragma once
// Work that sends statements, run from a window that has no pages to show
// meanwhile (printing from the form): a small modal box shows what is going
// on, with "Cancelar", while the work runs on a stack of its own and its
// statements wait without blocking the windows. Cancelar, Esc or closing the
// box cancels the waiting statement on the server.
#include <QString>
#include <functional>

class QWidget;

namespace WaitingRun {
// Runs work to its end; false when the operator cancelled it. What work
// throws is thrown again here.
bool run(QWidget *parent, const QString &status, const std::function<void()> &work);
} // namespace WaitingRun
