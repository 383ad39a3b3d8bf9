#include "WaitingRun.h"

#include "DbConnection.h"
#include "GenerationCancelled.h"
#include "SessionRun.h"
#include "RunServerWait.h"
#include "SteppedDriver.h"
#include "SteppedRun.h"

#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

using support::SteppedRun;

namespace {
// The waiting run going on (they do not nest: the box is modal).
bool *cancelRequested = nullptr;

// Calls start once, when the box has painted itself: a window system that
// maps the box late (X) would otherwise leave it black while the work holds
// the thread. Should no paint come at all, the work starts a little later.
class WhenPainted : public QObject {
public:
    WhenPainted(QWidget *box, std::function<void()> start) : start_(std::move(start))
    {
        box->installEventFilter(this);
        QTimer::singleShot(500, this, [this] { begin(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Queued: the painted box reaches the screen first.
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this, [this] { begin(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void begin()
    {
        if (!start_)
            return;
        const std::function<void()> start = std::move(start_);
        start_ = nullptr;
        start();
    }
    std::function<void()> start_;
};
} // namespace

namespace WaitingRun {

void pause()
{
    SteppedRun *run = SteppedRun::current();
    if (!cancelRequested || !run)
        return;
    run->yield();
    if (*cancelRequested)
        throw support::GenerationCancelled();
}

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
    bool *const outer = cancelRequested;
    cancelRequested = &cancelled;
    bool over = false;
    QObject::connect(&steps, &SteppedDriver::finished, &loop, [&](const std::exception_ptr &thrown) {
        error = thrown;
        over = true;
        loop.quit();
    });
    // Resumed without its answer, a waiting statement is cancelled on the
    // server and the work unwinds; work not begun yet is dropped.
    const auto cancel = [&] {
        if (over || steps.isInSlice())
            return;
        cancelled = true;
        if (steps.hasBegun()) {
            steps.unwind();
            return;
        }
        steps.drop();
        loop.quit();
    };
    QObject::connect(&box, &QProgressDialog::canceled, &loop, cancel);
    // The session closed on purpose (DBSyncXE, LibExit) stops the work first,
    // while the statement waited for can still be cancelled on it.
    if (DbConnection *connection = SessionRun::libraryConnection())
        QObject::connect(connection, &DbConnection::closing, &loop, cancel);
    box.show();
    const WhenPainted painted(&box, [&] {
        if (!cancelled)
            steps.start([&work](SteppedRun &) { work(); });
    });
    loop.exec();
    box.hide();
    cancelRequested = outer;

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
