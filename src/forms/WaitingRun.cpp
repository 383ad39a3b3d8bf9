#include "WaitingRun.h"

#include "DbConnection.h"
#include "GenerationCancelled.h"
#include "SessionRun.h"
#include "RunServerWait.h"
#include "SteppedDriver.h"
#include "SteppedRun.h"

#include <QEventLoop>
#include <QProgressDialog>

using support::SteppedRun;

namespace WaitingRun {

bool run(QWidget *parent, const QString &status, const std::function<void()> &work)
{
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
    SteppedDriver steps;
    std::exception_ptr error;
    bool cancelled = false;
    QObject::connect(&steps, &SteppedDriver::finished, &loop, [&](const std::exception_ptr &thrown) {
        error = thrown;
        loop.quit();
    });
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [&] {
        if (!steps.isActive() || steps.isInSlice())
            return;
        cancelled = true;
        // Resumed without its answer, the waiting statement is cancelled on
        // the server and the body unwinds.
        steps.unwind();
    });
    // The session closed on purpose (DBSyncXE, LibExit) stops the work first,
    // while the statement waited for can still be cancelled on it.
    if (DbConnection *connection = SessionRun::libraryConnection())
        QObject::connect(connection, &DbConnection::closing, &loop, [&] {
            if (steps.isActive() && !steps.isInSlice()) {
                cancelled = true;
                steps.unwind();
            }
        });
    box.show();
    steps.start([&work](SteppedRun &) { work(); });
    loop.exec();
    box.hide();

    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const support::GenerationCancelled &) {
            return false;
        }
    }
    return !cancelled;
}

} // namespace WaitingRun
