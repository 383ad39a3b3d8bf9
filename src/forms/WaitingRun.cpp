#include "WaitingRun.h"

#include "ReportError.h"
#include "RunServerWait.h"
#include "SteppedRun.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

using reportengine::SteppedRun;

namespace WaitingRun {

bool run(QWidget *parent, const QString &status, const std::function<void()> &work)
{
    SteppedRun steps([&work](SteppedRun &) { work(); });
    RunServerWait wait;
    const ServerWait::Scope waiting(&wait);

    QProgressDialog box(status, QStringLiteral("Cancelar"), 0, 0, parent);
    box.setObjectName(QStringLiteral("WaitingRun"));
    box.setWindowTitle(parent ? parent->windowTitle() : QString());
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(0);

    QEventLoop loop;
    bool cancelled = false;
    // The body goes on at each turn of the loop while it has work, and when
    // the server's answer wakes it after a park.
    QTimer again;
    again.setInterval(0);
    QObject::connect(&again, &QTimer::timeout, &loop, [&] {
        if (steps.isRunning() || steps.isParked() || steps.isFinished())
            return;
        if (!steps.resume())
            loop.quit();
        if (steps.isFinished() || steps.isParked())
            again.stop();
    });
    steps.setWakeHandler([&] { again.start(); });
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [&] {
        if (steps.isFinished() || steps.isRunning())
            return;
        cancelled = true;
        again.stop();
        // Resumed without its answer, the waiting statement is cancelled on
        // the server and the body unwinds.
        while (steps.resume()) {}
        loop.quit();
    });
    box.show();
    again.start();
    loop.exec();
    again.stop();
    box.hide();

    if (const std::exception_ptr error = steps.error()) {
        try {
            std::rethrow_exception(error);
        } catch (const reportengine::GenerationCancelled &) {
            return false;
        }
    }
    return !cancelled;
}

} // namespace WaitingRun
