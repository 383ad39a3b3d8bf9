// The small waiting box of the form's print: painted before the work
// starts and again while it computes, its "Cancelar" answering the mouse.
#include "ModalDriver.h"
#include "WaitingRun.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace {
// Counts the paints of the waiting box.
class BoxPaints : public QObject {
public:
    BoxPaints() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("WaitingRun"))
            ++count;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

class TestWaitingRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void paintedBeforeAndWhileTheWorkRuns();
    void cancelarWithTheMouseStopsTheWork();
};

// The work begins once the box has painted itself, and each pause() lets it
// paint again: a long layout no longer leaves a black rectangle.
void TestWaitingRun::paintedBeforeAndWhileTheWorkRuns()
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    form.show();
    BoxPaints paints;
    int paintsAtStart = -1, paintsAfterPauses = -1;
    QString title, label;
    const bool done = WaitingRun::run(&form, QStringLiteral("Imprimindo o relatório..."), [&] {
        paintsAtStart = paints.count;
        auto *box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        label = box->labelText();
        box->update();
        for (int turn = 0; turn < 100 && paints.count == paintsAtStart; ++turn)
            WaitingRun::pause();
        paintsAfterPauses = paints.count;
    });
    QVERIFY(done);
    QVERIFY(paintsAtStart >= 1);
    QVERIFY(paintsAfterPauses > paintsAtStart);
    QCOMPARE(title, form.windowTitle());
    QCOMPARE(label, QStringLiteral("Imprimindo o relatório..."));
    // Outside a waiting run a pause does nothing.
    WaitingRun::pause();
}

// "Cancelar", shown and clicked with the mouse while the work computes
// between its pauses, stops the work there; run() says it was cancelled.
void TestWaitingRun::cancelarWithTheMouseStopsTheWork()
{
    int turns = 0;
    bool buttonShown = false;
    ModalDriver::Watchdog watchdog;
    ModalDriver::when([&](QWidget *modal) { return modal->objectName() == QLatin1String("WaitingRun") && turns > 3; },
                      [&](QWidget *modal) {
                          auto *cancel = modal->findChild<QPushButton *>();
                          QVERIFY(cancel);
                          buttonShown = cancel->isVisible() && cancel->text() == QLatin1String("Cancelar");
                          QTest::mouseClick(cancel, Qt::LeftButton);
                      });
    const bool done = WaitingRun::run(nullptr, QStringLiteral("Imprimindo o relatório..."), [&] {
        for (;;) {
            ++turns;
            WaitingRun::pause();
        }
    });
    ModalDriver::cancelAll();
    QVERIFY(!done);
    QVERIFY(buttonShown);
    const int stoppedAt = turns;
    QCoreApplication::processEvents();
    QCOMPARE(turns, stoppedAt);
}

QTEST_MAIN(TestWaitingRun)
#include "tst_forms_waiting_run.moc"
