// The rules of a stepped stack that the switch itself enforces: no switch
// while an exception is being handled on the run's stack (the caller's own
// handling does not count), and a run being stopped gets the cancellation at
// its next resume instead of going on with its work.
#include "ExceptionText.h"
#include "GenerationCancelled.h"
#include "SteppedRun.h"

#include <QScopeGuard>
#include <QTest>
#include <stdexcept>

using support::GenerationCancelled;
using support::SteppedRun;

namespace {
bool isCancellation(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const GenerationCancelled &) {
        return true;
    } catch (...) {}
    return false;
}
} // namespace

class TestSupportSteppedRun : public QObject {
    Q_OBJECT
private slots:
    void noSwitchWhileAnExceptionIsHandled();
    void theCallersExceptionIsNotTheRuns();
    void noSwitchWhileUnwinding();
    void stoppedRunIsCancelledAtItsNextResume();
    void stoppedParkReturnsAtOnce();
};

// A yield or a park inside a catch block is refused before it switches, with
// a text that says why; after the block the run switches as before.
void TestSupportSteppedRun::noSwitchWhileAnExceptionIsHandled()
{
    QStringList refusals;
    bool mayInCatch = true;
    bool mayAfter = false;
    SteppedRun run([&](SteppedRun &self) {
        try {
            throw std::runtime_error("falha do corpo");
        } catch (const std::runtime_error &) {
            mayInCatch = self.mayYield();
            try {
                self.yield();
            } catch (const std::logic_error &e) {
                refusals << QString::fromUtf8(e.what());
            }
            try {
                self.park();
            } catch (const std::logic_error &e) {
                refusals << QString::fromUtf8(e.what());
            }
        }
        mayAfter = self.mayYield();
        self.yield();
    });
    QVERIFY(run.resume()); // stopped at the yield after the catch block
    QVERIFY(!mayInCatch);
    QVERIFY(mayAfter);
    QCOMPARE(refusals.size(), 2);
    QVERIFY2(refusals.at(0).startsWith(QStringLiteral("SteppedRun::yield while an exception is being handled")),
             qPrintable(refusals.at(0)));
    QVERIFY2(refusals.at(1).startsWith(QStringLiteral("SteppedRun::park while an exception is being handled")),
             qPrintable(refusals.at(1)));
    QVERIFY(!run.resume());
    QVERIFY(!run.error());
}

// A caller that resumes the run from inside its own catch block does not
// make the run's switches wrong: only the run's own exceptions count.
void TestSupportSteppedRun::theCallersExceptionIsNotTheRuns()
{
    int slices = 0;
    SteppedRun run([&](SteppedRun &self) {
        for (int i = 0; i < 3; ++i) {
            ++slices;
            self.yield();
        }
    });
    try {
        throw std::runtime_error("falha de quem chama");
    } catch (const std::runtime_error &) {
        while (run.resume()) {}
    }
    QCOMPARE(slices, 3);
    QVERIFY(!run.error());
}

// A destructor that runs while an exception unwinds the run's stack may not
// switch either.
void TestSupportSteppedRun::noSwitchWhileUnwinding()
{
    struct Probe {
        SteppedRun &run;
        bool &may;
        ~Probe() { may = run.mayYield(); }
    };
    bool mayUnwinding = true;
    SteppedRun run([&](SteppedRun &self) {
        const Probe probe{self, mayUnwinding};
        throw std::runtime_error("desfeito");
    });
    QVERIFY(!run.resume());
    QVERIFY(!mayUnwinding);
    QCOMPARE(whatOf(run.error()), QStringLiteral("desfeito"));
    QVERIFY(!run.mayYield()); // outside the run
}

// Stopped between slices, the run's yield throws GenerationCancelled when it
// is resumed: the rest of its work never runs, and its clean-up does.
void TestSupportSteppedRun::stoppedRunIsCancelledAtItsNextResume()
{
    int slices = 0;
    bool cleanedUp = false;
    SteppedRun run([&](SteppedRun &self) {
        const auto cleanUp = qScopeGuard([&] { cleanedUp = true; });
        for (int i = 0; i < 1000; ++i) {
            ++slices;
            self.yield();
        }
    });
    QVERIFY(run.resume());
    QCOMPARE(slices, 1);
    run.stop();
    QVERIFY(run.isStopping());
    QVERIFY(!run.resume());
    QCOMPARE(slices, 1);
    QVERIFY(cleanedUp);
    QVERIFY(isCancellation(run.error()));
}

// A run stopped while parked sees park() return false on its resume, and a
// later park or yield does not wait: one returns false, the other throws.
void TestSupportSteppedRun::stoppedParkReturnsAtOnce()
{
    QList<bool> parks;
    bool yieldThrew = false;
    SteppedRun run([&](SteppedRun &self) {
        parks << self.park();
        parks << self.park();
        try {
            self.yield();
        } catch (const GenerationCancelled &) {
            yieldThrew = true;
        }
    });
    QVERIFY(run.resume());
    QVERIFY(run.isParked());
    run.stop();
    QVERIFY(!run.resume());
    QCOMPARE(parks, (QList<bool>{false, false}));
    QVERIFY(yieldThrew);
    QVERIFY(!run.error());
}

QTEST_GUILESS_MAIN(TestSupportSteppedRun)
#include "tst_support_stepped_run.moc"
