// r08-bench-check CONNECTION_FILE [LINE] [dd/mm/yyyy]
// The report form driven offscreen (Alt+V), then the preview's check
// ("Conferência") fed as a barcode reader feeds it: one SISBOV read while
// page 1 is the only page (it waits for its page), then, once every page is
// made, reads of pieces spread over the whole day. Prints one line:
//   pieces=N reads=R answer_ms_mean=A read_ms_mean=M read_ms_p95=P read_ms_max=X waited_ms=W record_kb=K save_all_ms=S
// answer_ms: from Enter to the answer in the panel and the view on the
// piece; read_ms: from Enter to the answer shown, the view on the piece and the
// record written (every event of the read handled); waited_ms: from the
// read before its page to its answer; save_all_ms: writing the record of a
// day whose every piece is checked, once it was written before (as every
// read writes it). Goal on the xlarge day: a read within
// 50 ms. Load the day first: scripts/demo-db DIR large|xlarge.
#include "BenchSession.h"
#include "CheckPanel.h"
#include "CheckStore.h"
#include "PageView.h"
#include "PreviewTiming.h"
#include "SteppedGeneration.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
struct Times {
    int pieces = 0;
    std::vector<double> reads;
    std::vector<double> answers;
    double waitedMs = -1;
    qint64 recordBytes = 0;
    double saveAllMs = -1;
};

void type(CheckPanel *panel, const QString &text)
{
    QTest::keyClicks(panel->input(), text);
}

// Enter, and everything the read sets off (the answer, the page painted,
// the record written); answered: when the answer was there.
double enter(CheckPanel *panel, double *answered = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(panel->input(), Qt::Key_Return);
    if (answered)
        *answered = clock.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    return clock.nsecsElapsed() / 1e6;
}

void check(TCF_Preview7 *window, Times &times)
{
    CheckPanel *panel = window->conference;
    QTest::mouseClick(window->conferenceButton, Qt::LeftButton);
    // Before its page: the first piece of the day's last page waits.
    QElapsedTimer waited;
    const bool early = window->generation->isRunning();
    if (early) {
        type(panel, QStringLiteral("999999999999998"));
        waited.start();
        enter(panel);
    }
    if (!QTest::qWaitFor([&] { return window->Executed; }, 600000))
        return;
    if (early)
        times.waitedMs = waited.nsecsElapsed() / 1e6;
    const PieceIndex &index = panel->session().index();
    times.pieces = int(index.pieces().size());
    // Pieces spread over the day: every n-th, SISBOV where it has one.
    const int reads = std::min(times.pieces, 1000);
    const int step = std::max(1, times.pieces / std::max(1, reads));
    for (int i = 0; i < reads; ++i) {
        const PrintedPiece &p = index.piece((i * step + i % 7) % times.pieces);
        type(panel, p.id.isEmpty() ? QStringLiteral("%1/%2/%3").arg(p.key.lot, p.key.sequence, p.key.band) : p.id);
        double answered = 0;
        times.reads.push_back(enter(panel, &answered));
        times.answers.push_back(answered);
    }
    times.recordBytes = QFileInfo(panel->store()->path()).size();
    // The record of a day checked whole.
    CheckRecord all;
    for (const PrintedPiece &p : index.pieces())
        all.checks.push_back({p.part, p.key, p.kind, p.id, QDateTime::currentDateTimeUtc(), p.id});
    CheckStore store(QStringLiteral("bench-all"));
    store.save(all, QStringLiteral("bench"));
    // Every later save, as each read makes one.
    all.checks.push_back(all.checks.front());
    QElapsedTimer clock;
    clock.start();
    store.save(all, QStringLiteral("bench"));
    times.saveAllMs = clock.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    BenchSession::preferOffscreen();
    BenchSession::freshSettingsFolder();
    // The check's record goes to a folder of the run's own.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QApplication app(argc, argv);
    BenchArgs args;
    if (!BenchSession::parseArgs(argc, argv, "r08-bench-check", args))
        return 2;
    Times times;
    try {
        BenchSession::connectLibrary(args.connectionFile);
        std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV6> form(PreviewTiming::openForm(args.line, args.date));
        form->activateWindow();
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            TCF_Preview7 *window = CF_Preview7;
            if (!window || !window->isVisible() || window->ppViewer1->pageCount() == 0)
                return;
            poll.stop();
            check(window, times);
            QTest::keyClick(window->conference->input(), Qt::Key_Escape);
            QTest::keyClick(window, Qt::Key_Escape);
        });
        poll.start();
        QTest::keyClick(form.get(), Qt::Key_V, Qt::AltModifier);
        form.reset();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    BenchSession::disconnectLibrary();
    if (times.reads.empty()) {
        std::fprintf(stderr, "no pieces read (load the large or xlarge demo day)\n");
        return 3;
    }
    if (qEnvironmentVariableIsSet("R08_BENCH_VERBOSE"))
        for (size_t i = 0; i < times.reads.size(); ++i)
            std::fprintf(stderr, "read %zu: %.1f ms (answered %.1f)\n", i, times.reads[i], times.answers[i]);
    std::vector<double> sorted = times.reads;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0, answers = 0;
    for (double ms : sorted)
        sum += ms;
    for (double ms : times.answers)
        answers += ms;
    std::setlocale(LC_NUMERIC, "C"); // "28.3", whatever the session's language
    std::printf("pieces=%d reads=%d answer_ms_mean=%.1f read_ms_mean=%.1f read_ms_p95=%.1f read_ms_max=%.1f "
                "waited_ms=%.0f record_kb=%lld save_all_ms=%.1f\n",
                times.pieces, int(sorted.size()), answers / double(sorted.size()), sum / double(sorted.size()),
                sorted[size_t(double(sorted.size() - 1) * 0.95)], sorted.back(), times.waitedMs,
                static_cast<long long>(times.recordBytes / 1024), times.saveAllMs);
    return 0;
}
