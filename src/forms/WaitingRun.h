#pragma once
// Work that sends statements, run from a window that has no pages to show
// meanwhile (printing from the form): a small modal box shows what is going
// on, with "Cancelar", while the work runs on a stack of its own and its
// statements wait without blocking the windows. Cancelar, Esc or closing the
// box cancels the waiting statement on the server.
//
// The work starts once the box is on the screen and painted; work that
// computes for long between statements calls pause() now and then, so that
// the box repaints and its "Cancelar" answers the mouse.
#include <QString>
#include <functional>

class QWidget;

namespace WaitingRun {
// Runs work to its end; false when the operator cancelled it. What work
// throws is thrown again here.
bool run(QWidget *parent, const QString &status, const std::function<void()> &work);
// From inside work: lets the windows have a turn of the event loop; throws
// support::GenerationCancelled when the operator cancelled meanwhile.
// Outside a waiting run it does nothing.
void pause();
} // namespace WaitingRun
