#include "PreviewTiming.h"

#include "R08Widgets.h"
#include "PageView.h"
#include "SteppedGeneration.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

namespace {
// Notes the moments of the preview from the application's events.
class Watcher : public QObject {
public:
    explicit Watcher(const QElapsedTimer &clock) : clock_(clock) {}
    PreviewTimes times;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        TCF_Preview7 *window = CF_Preview7;
        if (!window)
            return false;
        if (event->type() == QEvent::Show && watched == window && times.windowShown < 0) {
            times.windowShown = seconds();
            connect(window->generation, &SteppedGeneration::ended, this, [this, window] {
                if (!window->ppViewer1->isComplete())
                    return;
                times.whole = seconds();
                times.pages = window->ppViewer1->pageCount();
                // Closed by the operator's key, once the run is over.
                QTimer::singleShot(0, window, [window] { QTest::keyClick(window, Qt::Key_Escape); });
            });
        }
        if (event->type() == QEvent::Paint && times.firstPageVisible < 0 && watched == window->ppViewer1->widget()
            && window->ppViewer1->pageCount() > 0)
            times.firstPageVisible = seconds();
        return false;
    }

private:
    double seconds() const { return clock_.nsecsElapsed() / 1e9; }
    const QElapsedTimer &clock_;
};
} // namespace

namespace PreviewTiming {

TF_RMapeamentoCamaraResfriamentoV6 *openForm(double line, const QDate &date)
{
    auto *form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QApplication::processEvents();
    const int index = form->DBLookupComboBoxLinha->findData(line);
    if (index >= 0)
        form->DBLookupComboBoxLinha->setCurrentIndex(index);
    form->cxDateEditDataAbate->setDate(date);
    return form;
}

PreviewTimes measure(TF_RMapeamentoCamaraResfriamentoV6 &form)
{
    QElapsedTimer clock;
    Watcher watcher(clock);
    qApp->installEventFilter(&watcher);
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(10);
    qint64 lastTick = 0;
    double maxGap = 0;
    QObject::connect(&ticks, &QTimer::timeout, &ticks, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (watcher.times.whole >= 0)
            return;
        maxGap = qMax(maxGap, (now - lastTick) / 1e6);
        lastTick = now;
    });
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return {};
    clock.start();
    ticks.start();
    // The button's mnemonic clicks it a moment later; the run is over when
    // the window has closed again.
    QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier);
    if (!QTest::qWaitFor([&] { return watcher.times.windowShown >= 0 && !CF_Preview7; }, 600000))
        watcher.times.pages = 0;
    // Returns when the window is closed; the ticks after the whole report
    // (closing the window) do not count.
    qApp->removeEventFilter(&watcher);
    PreviewTimes times = watcher.times;
    times.maxStallMs = maxGap;
    return times;
}

} // namespace PreviewTiming
