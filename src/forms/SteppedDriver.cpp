#include "SteppedDriver.h"

#include "SteppedRun.h"

#include <QTimer>

using support::SteppedRun;

SteppedDriver::SteppedDriver(QObject *parent) : QObject(parent) {}

SteppedDriver::~SteppedDriver()
{
    // Nobody listens any more.
    blockSignals(true);
    if (hasBegun())
        unwind();
}

void SteppedDriver::start(std::function<void(SteppedRun &)> body)
{
    if (run_)
        return;
    run_ = std::make_unique<SteppedRun>(std::move(body));
    // A body parked on the database goes on when its answer is there.
    run_->setWakeHandler([this] { QTimer::singleShot(0, this, &SteppedDriver::step); });
    // The first slice runs once the window has shown what it is doing.
    QTimer::singleShot(0, this, &SteppedDriver::step);
}

bool SteppedDriver::hasBegun() const
{
    return run_ && run_->isStarted();
}

bool SteppedDriver::isInSlice() const
{
    return run_ && run_->isRunning();
}

void SteppedDriver::step()
{
    if (!run_ || run_->isRunning() || run_->isParked())
        return;
    if (!run_->resume())
        finish();
    else if (!run_->isParked())
        QTimer::singleShot(0, this, &SteppedDriver::step);
}

void SteppedDriver::unwind()
{
    if (!run_ || run_->isRunning())
        return;
    // Each yield from now on throws GenerationCancelled, each park returns
    // false: the body unwinds instead of going on with its work.
    run_->stop();
    while (run_->resume()) {}
    finish();
}

void SteppedDriver::drop()
{
    if (run_ && !run_->isStarted())
        run_.reset();
}

void SteppedDriver::finish()
{
    const std::exception_ptr error = run_->error();
    run_.reset();
    Q_EMIT finished(error);
}
