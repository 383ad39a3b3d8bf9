// The driver of stepped stacks: a slice per turn of the event loop, none
// while the body is parked, the next one on its wake; unwinding (a body that
// would go on is cancelled at its next yield, the statement wait's pause
// included), dropping and what the body threw.
#include "ExceptionText.h"
#include "GenerationCancelled.h"
#include "RunServerWait.h"
#include "SteppedDriver.h"
#include "SteppedRun.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using support::SteppedRun;

namespace {
// Runs the event loop's pending events once.
void oneTurn()
{
    QCoreApplication::processEvents();
}
} // namespace

class TestSteppedDriver : public QObject {
    Q_OBJECT
private slots:
    void oneSlicePerTurn();
    void parkedUntilWoken();
    void unwindStopsAParkedBody();
    void unwindCancelsABodyThatWouldGoOn();
    void unwindCancelsAtTheWaitsPause();
    void dropForgetsABodyNotBegun();
    void whatTheBodyThrowsIsPassedOn();
    void destroyedWhileParkedUnwindsQuietly();
};

void TestSteppedDriver::oneSlicePerTurn()
{
    SteppedDriver driver;
    QSignalSpy finished(&driver, &SteppedDriver::finished);
    int slices = 0;
    driver.start([&](SteppedRun &run) {
        for (int i = 0; i < 3; ++i) {
            ++slices;
            run.yield();
        }
    });
    // Nothing runs before the loop turns.
    QCOMPARE(slices, 0);
    QVERIFY(driver.isActive());
    QVERIFY(!driver.hasBegun());
    oneTurn();
    QCOMPARE(slices, 1);
    oneTurn();
    QCOMPARE(slices, 2);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(slices, 3);
    QVERIFY(!driver.isActive());
    QVERIFY(!finished.at(0).at(0).value<std::exception_ptr>());
}

void TestSteppedDriver::parkedUntilWoken()
{
    SteppedDriver driver;
    QSignalSpy finished(&driver, &SteppedDriver::finished);
    SteppedRun *parkedRun = nullptr;
    bool woken = false;
    bool after = false;
    driver.start([&](SteppedRun &run) {
        parkedRun = &run;
        woken = run.park();
        after = true;
    });
    oneTurn();
    QVERIFY(parkedRun);
    // Parked: the turns of the loop leave it alone.
    for (int i = 0; i < 5; ++i)
        oneTurn();
    QVERIFY(!after);
    QVERIFY(driver.isActive());
    // The answer arrives: the wake schedules the next slice.
    QTimer::singleShot(0, [&] { parkedRun->wake(); });
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(woken);
    QVERIFY(after);
}

void TestSteppedDriver::unwindStopsAParkedBody()
{
    SteppedDriver driver;
    QSignalSpy finished(&driver, &SteppedDriver::finished);
    bool woken = true;
    driver.start([&](SteppedRun &run) {
        woken = run.park();
        if (!woken)
            throw std::runtime_error("stopped");
    });
    oneTurn();
    QVERIFY(driver.hasBegun());
    driver.unwind();
    // Over before unwind returns, with what the body threw on the way out.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!woken);
    QVERIFY(!driver.isActive());
    QCOMPARE(whatOf(finished.at(0).at(0).value<std::exception_ptr>()), QStringLiteral("stopped"));
}

// A body that only yields (no park to return false) would run all its work
// inside unwind(): it gets GenerationCancelled at its next resume instead.
void TestSteppedDriver::unwindCancelsABodyThatWouldGoOn()
{
    SteppedDriver driver;
    QSignalSpy finished(&driver, &SteppedDriver::finished);
    int slices = 0;
    driver.start([&](SteppedRun &run) {
        for (int i = 0; i < 100000; ++i) {
            ++slices;
            run.yield();
        }
    });
    oneTurn();
    QCOMPARE(slices, 1);
    driver.unwind();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(slices, 1);
    QCOMPARE(whatOf(finished.at(0).at(0).value<std::exception_ptr>()),
             QString::fromUtf8(support::GenerationCancelled().what()));
}

// The pause that a statement's long conversion takes (ServerWait::pause) is
// where a run being stopped ends, too.
void TestSteppedDriver::unwindCancelsAtTheWaitsPause()
{
    SteppedDriver driver;
    QSignalSpy finished(&driver, &SteppedDriver::finished);
    RunServerWait wait;
    const ServerWait::Scope waiting(&wait);
    int rows = 0;
    driver.start([&](SteppedRun &) {
        for (int i = 0; i < 100000; ++i) {
            ++rows;
            ServerWait::installed()->pause();
        }
    });
    oneTurn();
    QCOMPARE(rows, 1);
    driver.unwind();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rows, 1);
    QCOMPARE(whatOf(finished.at(0).at(0).value<std::exception_ptr>()),
             QString::fromUtf8(support::GenerationCancelled().what()));
}

void TestSteppedDriver::dropForgetsABodyNotBegun()
{
    SteppedDriver driver;
    QSignalSpy finished(&driver, &SteppedDriver::finished);
    bool ran = false;
    driver.start([&](SteppedRun &) { ran = true; });
    driver.drop();
    QVERIFY(!driver.isActive());
    for (int i = 0; i < 3; ++i)
        oneTurn();
    QVERIFY(!ran);
    QCOMPARE(finished.count(), 0);

    // A body that has begun is not dropped: it must be unwound.
    driver.start([&](SteppedRun &run) {
        ran = true;
        run.park();
    });
    oneTurn();
    driver.drop();
    QVERIFY(ran);
    QVERIFY(driver.isActive());
    driver.unwind();
    QCOMPARE(finished.count(), 1);
}

void TestSteppedDriver::whatTheBodyThrowsIsPassedOn()
{
    SteppedDriver driver;
    QSignalSpy finished(&driver, &SteppedDriver::finished);
    driver.start([](SteppedRun &run) {
        run.yield();
        throw std::runtime_error("falhou");
    });
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(whatOf(finished.at(0).at(0).value<std::exception_ptr>()), QStringLiteral("falhou"));
    // The driver takes the next body.
    bool next = false;
    driver.start([&](SteppedRun &) { next = true; });
    QTRY_COMPARE(finished.count(), 2);
    QVERIFY(next);
}

void TestSteppedDriver::destroyedWhileParkedUnwindsQuietly()
{
    bool woken = true;
    bool unwound = false;
    int emitted = 0;
    {
        SteppedDriver driver;
        connect(&driver, &SteppedDriver::finished, this, [&] { ++emitted; });
        driver.start([&](SteppedRun &run) {
            woken = run.park();
            unwound = true;
        });
        oneTurn();
        QVERIFY(driver.hasBegun());
    }
    QVERIFY(!woken);
    QVERIFY(unwound);
    QCOMPARE(emitted, 0);
}

QTEST_MAIN(TestSteppedDriver)
#include "tst_forms_stepped_driver.moc"
