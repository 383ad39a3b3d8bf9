// r08-bench-preview CONNECTION_FILE [LINE] [dd/mm/yyyy]
// Drives the real report form offscreen: Alt+V, then the preview until the
// page count is bound, and prints one line (seconds from the key press):
//   window_s=W first_page_visible_s=F whole_s=T max_stall_ms=S esc_cancel_ms=E
// window_s: the preview window is shown; first_page_visible_s: page 1 is
// painted in the viewer; whole_s: the page count is bound; max_stall_ms: the
// longest gap between two ticks of a 10 ms timer from the key press to the
// end; esc_cancel_ms: from Esc, pressed while the summary's statement runs
// (stretched by a pg_sleep written into the benchmark's copy of its text), to
// the end of the run.
// Load the `large` demo day first: scripts/demo-db DIR large. Goals on the
// large day: window_s <= 0.2, max_stall_ms <= 100, first_page_visible_s <=
// 0.35 of whole_s, esc_cancel_ms <= 300.
#include "BenchSession.h"
#include "DbConnection.h"
#include "Errors.h"
#include "PreviewTiming.h"
#include "R08DataSets.h"
#include "PageView.h"
#include "SqlQuery.h"
#include "U_Global_Library.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// Esc while the summary's statement runs; milliseconds from Esc to the end
// of the run.
double escapeDuringSummary(TF_RMapeamentoCamaraResfriamentoV6 &form, DbConnection &watch)
{
    R08DataSets &data = form.data();
    const QStringList kept = data.sqlResumoOriginal;
    QStringList stretched{QStringLiteral("SELECT s.* FROM (SELECT pg_sleep(30)) p CROSS JOIN (")};
    stretched << kept << QStringLiteral(") s");
    data.sqlResumoOriginal = stretched;

    SqlQuery sleeping(&watch);
    sleeping.setSqlText(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                                       "AND state = 'active' AND query LIKE '%pg_sleep(30)%CROSS JOIN%'"));
    double escMs = -1;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        TCF_Preview7 *window = CF_Preview7;
        if (!window || clock.isValid())
            return;
        SqlResult r = sleeping.run();
        if (!r.next() || r.value(0).toInt() == 0)
            return;
        clock.start();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form))
        return -1;
    poll.start();
    QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier);
    // The run has ended when the form's action is over: the window closed
    // and nothing of the report left running on the server.
    if (QTest::qWaitFor([&] { return clock.isValid() && !CF_Preview7 && !form.BotaoClicado; }, 600000))
        escMs = clock.nsecsElapsed() / 1e6;
    data.sqlResumoOriginal = kept;
    return escMs;
}
} // namespace

int main(int argc, char **argv)
{
    BenchSession::preferOffscreen();
    BenchSession::freshSettingsFolder();
    QApplication app(argc, argv);
    BenchArgs args;
    if (!BenchSession::parseArgs(argc, argv, "r08-bench-preview", args))
        return 2;
    try {
        const ConnectionText text = BenchSession::connectLibrary(args.connectionFile);
        // A session of its own watches the server for the Esc measure.
        DbConnection watch(QStringLiteral("BenchWatch"));
        applyConnectionText(watch, text);
        watch.open();

        std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV6> form(PreviewTiming::openForm(args.line, args.date));
        const PreviewTimes times = PreviewTiming::measure(*form);
        if (times.pages == 0) {
            std::fprintf(stderr, "no pages (load the large demo day)\n");
            return 3;
        }
        const double escMs = escapeDuringSummary(*form, watch);
        std::fprintf(stderr, "pages=%d\n", times.pages);
        std::printf("window_s=%.3f first_page_visible_s=%.3f whole_s=%.3f max_stall_ms=%.0f esc_cancel_ms=%.0f\n",
                    times.windowShown, times.firstPageVisible, times.whole, times.maxStallMs, escMs);
        std::fflush(stdout);
        form.reset();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    BenchSession::disconnectLibrary();
    return 0;
}
