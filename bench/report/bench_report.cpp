// r08-bench-report CONNECTION_FILE [LINE] [dd/mm/yyyy]
// Runs the chilling-room mapping report of a whole day through the run and
// the template into a PDF (in a temporary folder) and prints one line:
//   report_large_seconds=X pages=N queries=Q peak_mb=M
// Load the `large` demo day first: scripts/demo-db DIR large.
// Goals on the reference machine: under 3 s, at most 2 queries per room + 10,
// under 300 MB.
#include "ConnectionText.h"
#include "DbConnection.h"
#include "Errors.h"
#include "R08DataSets.h"
#include "R08Run.h"
#include "R08Template.h"
#include "SqlQuery.h"
#include "U_Global_Library.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: r08-bench-report CONNECTION_FILE [LINE] [dd/mm/yyyy]\n");
        return 2;
    }
    const double line = argc > 2 ? QString::fromLocal8Bit(argv[2]).toDouble() : 1;
    const QDate date = argc > 3 ? QDate::fromString(QString::fromLocal8Bit(argv[3]), "dd/MM/yyyy") : QDate(2026, 11, 10);
    try {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly))
            throw R08Error(QStringLiteral("cannot read %1").arg(file.fileName()));
        const ConnectionText text(QString::fromLocal8Bit(file.readAll()));
        Global_Library = new TGlobal_Library();
        DbConnection *c = Global_Library->DBXConnection;
        c->setDatabase(text.value("SERVER NAME"));
        c->setUserName(text.value("USER NAME"));
        c->setPassword(text.value("PASSWORD"));
        if (!text.value("DEFAULT COMPANY").isEmpty())
            c->setParam("DEFAULT COMPANY", text.value("DEFAULT COMPANY"));
        c->open();

        QTemporaryDir dir;
        R08DataSets data;
        R08Run run(data);
        R08Report report(data);
        run.readCompanyParameters(1, true);

        // Timed: what an operator waits for after pressing the button. The
        // first report of a new database session is the one measured (the
        // server warms its caches then); a second one in the same session
        // is reported on stderr.
        double seconds = 0, prepared = 0;
        qint64 queries = 0;
        int pages = 0;
        for (int round = 0; round < 2; ++round) {
            const qint64 before = SqlQuery::statementCount();
            QElapsedTimer timer;
            timer.start();
            R08RunInput in;
            in.idLinhaProducao = line;
            in.dataAbate = date;
            if (!run.prepare(in)) {
                std::fprintf(stderr, "nothing found for the day (load the large demo day)\n");
                return 3;
            }
            const double ran = timer.nsecsElapsed() / 1e9;
            report.applySwitchableParts();
            const int n = R08Run::writePdfAtomically(report.ppRel(), dir.filePath("r08.pdf"));
            const double total = timer.nsecsElapsed() / 1e9;
            // Where the time went (stderr, so the result line stays one line).
            std::fprintf(stderr, "%s: run_seconds=%.3f layout_and_pdf_seconds=%.3f total_seconds=%.3f\n",
                         round == 0 ? "first report of the session" : "second report of the session", ran,
                         total - ran, total);
            if (round == 0) {
                seconds = total;
                prepared = ran;
                pages = n;
                queries = SqlQuery::statementCount() - before;
            }
        }
        Q_UNUSED(prepared);

        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("report_large_seconds=%.3f pages=%d queries=%lld peak_mb=%.1f\n", seconds, pages,
                    static_cast<long long>(queries), usage.ru_maxrss / 1024.0);
        std::fflush(stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    delete Global_Library;
    Global_Library = nullptr;
    return 0;
}
