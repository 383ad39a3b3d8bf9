// r08-bench-report CONNECTION_FILE [LINE] [dd/mm/yyyy]
// Runs the chilling-room mapping report of a whole day through the run and
// the template into a PDF (in a temporary folder), as "r08 report" does, and
// prints one line:
//   report_large_seconds=X first_page_seconds=F first_page_visible_s=V pages=N queries=Q peak_mb=M find_large_ms=S
//   xlsx_large_s=W outline_large_ms=O
// first_page_seconds: from the start of the run to the first page laid out.
// first_page_visible_s: from Alt+V on the report form (offscreen) to page 1
// painted in the preview (measured last, as r08-bench-preview does).
// outline_large_ms: adding the outline (the bookmarks) to the finished PDF,
// part of report_large_seconds; goal: under 5% of it.
// find_large_ms: finding a SISBOV printed on the last room's page across all
// pages, as the preview's find bar does the first time (the pages' texts
// indexed, then searched); measured after peak_mb, on pages kept in memory.
// xlsx_large_s: writing the spreadsheet of that report from the rows it
// fetched (as "Salvar planilha..." does once the pages are made).
// Load the `large` (or `xlarge`) demo day first: scripts/demo-db DIR large.
// Goals: first page within 0.4 of the whole; the whole within 1.15 of the
// floor (../shared/perf/floor-ratio.sh); under 80 MB on the large day; the
// xlarge day within 2.1 times the time and 1.3 times the memory of large;
// find under 100 ms on the large day; the spreadsheet under 1 s.
#include "BenchSession.h"
#include "DevicePageWriter_p.h"
#include "PreviewTiming.h"
#include "Errors.h"
#include "PdfOutline_p.h"
#include "R08DataSets.h"
#include "R08Run.h"
#include "R08Spreadsheet.h"
#include "R08Template.h"
#include "SqlQuery.h"
#include "TextSearch.h"
#include "U_Global_Library.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace reportengine;

namespace {
// Notes when the first and the last page are laid out, and passes the pages on.
class TimedSink : public PageSink {
public:
    TimedSink(PageSink &next, const QElapsedTimer &clock) : next_(next), clock_(clock) {}
    void addPage(Page &&page, const PageResources &resources) override
    {
        if (firstPage < 0)
            firstPage = clock_.nsecsElapsed() / 1e9;
        next_.addPage(std::move(page), resources);
    }
    void finish(int pageCount, const PageResources &resources) override
    {
        laidOut = clock_.nsecsElapsed() / 1e9;
        next_.finish(pageCount, resources);
    }
    double firstPage = -1, laidOut = 0;

private:
    PageSink &next_;
    const QElapsedTimer &clock_;
};

struct Written {
    int pages = 0;
    double firstPage = 0, laidOut = 0;
    double outlineMs = 0; // adding the outline to the finished PDF
    int bookmarks = 0;
};

// The same output as Report::writePdf, with the clock in between.
Written writePdf(Report &report, const QString &path, const QElapsedTimer &clock)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw R08Error(QStringLiteral("cannot write %1").arg(path));
    Written written;
    std::vector<OutlineEntry> outline;
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(1200);
        pdf.setTitle(report.documentTitle());
        DevicePageWriter writer(pdf);
        TimedSink sink(writer, clock);
        written.pages = report.generate(sink);
        written.firstPage = sink.firstPage;
        written.laidOut = sink.laidOut;
        outline = writer.outline();
    }
    const qint64 before = clock.nsecsElapsed();
    PdfOutline::append(file, outline);
    written.outlineMs = (clock.nsecsElapsed() - before) / 1e6;
    written.bookmarks = int(outline.size());
    return written;
}
} // namespace

int main(int argc, char **argv)
{
    BenchSession::preferOffscreen();
    BenchSession::freshSettingsFolder();
    QApplication app(argc, argv);
    BenchArgs args;
    if (!BenchSession::parseArgs(argc, argv, "r08-bench-report", args))
        return 2;
    const double line = args.line;
    const QDate date = args.date;
    try {
        BenchSession::connectLibrary(args.connectionFile);

        QTemporaryDir dir;
        R08DataSets data;
        R08Run run(data);
        R08Report report(data);
        run.readCompanyParameters(1, R08Run::CompanyParameters::WithBandFlag);

        // Timed: what an operator waits for after pressing the button. The
        // first report of a new database session is the one measured (the
        // server warms its caches then); a second one in the same session
        // is reported on stderr.
        double seconds = 0, firstPage = 0, outlineMs = 0;
        qint64 queries = 0;
        int pages = 0;
        for (int round = 0; round < 2; ++round) {
            const qint64 before = SqlQuery::statementCount();
            QElapsedTimer timer;
            timer.start();
            R08RunInput in;
            in.idLinhaProducao = line;
            in.dataAbate = date;
            if (!run.prepare(in, R08Run::SummaryRows::WhenPrinted)) {
                std::fprintf(stderr, "nothing found for the day (load the large demo day)\n");
                return 3;
            }
            const double ran = timer.nsecsElapsed() / 1e9;
            report.applySwitchableParts();
            const Written times = writePdf(report.ppRel(), dir.filePath(QStringLiteral("r08.pdf")), timer);
            const double total = timer.nsecsElapsed() / 1e9;
            // Where the time went (stderr, so the result line stays one line).
            std::fprintf(stderr,
                         "%s: run_seconds=%.3f first_page_seconds=%.3f laid_out_seconds=%.3f total_seconds=%.3f "
                         "outline_ms=%.1f (%d bookmarks, %.1f%% of the whole)\n",
                         round == 0 ? "first report of the session" : "second report of the session", ran,
                         times.firstPage, times.laidOut, total, times.outlineMs, times.bookmarks,
                         100.0 * times.outlineMs / (total * 1000.0));
            if (round == 0) {
                seconds = total;
                firstPage = times.firstPage;
                outlineMs = times.outlineMs;
                pages = times.pages;
                queries = SqlQuery::statementCount() - before;
            }
        }

        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);

        // Find: the pages as the preview holds them, then one search.
        R08RunInput in;
        in.idLinhaProducao = line;
        in.dataAbate = date;
        if (!run.prepare(in))
            return 3;
        report.applySwitchableParts();
        const PageModel model = report.ppRel().generate();
        const QString sisbov = R08Report::lastSisbovPrinted(model);
        QElapsedTimer findClock;
        findClock.start();
        reportengine::TextSearch search;
        search.indexNewPages(model);
        const auto hits = search.find(sisbov);
        const double findMs = findClock.nsecsElapsed() / 1e6;
        findClock.restart();
        search.find(sisbov);
        std::fprintf(stderr, "find: %s, %d hits, first on page %d; again on the same index %.1f ms\n",
                     qPrintable(sisbov), int(hits.size()), hits.empty() ? 0 : hits.front().page + 1,
                     findClock.nsecsElapsed() / 1e6);
        if (sisbov.isEmpty() || hits.empty())
            throw R08Error(QStringLiteral("no SISBOV found on the pages"));

        // The spreadsheet of the report just made, from its rows.
        QElapsedTimer xlsxClock;
        xlsxClock.start();
        const qint64 statementsBefore = SqlQuery::statementCount();
        R08Spreadsheet::save(data, dir.filePath(QStringLiteral("r08.xlsx")));
        const double xlsxSeconds = xlsxClock.nsecsElapsed() / 1e9;
        std::fprintf(stderr, "xlsx: %lld bytes, %lld statements\n",
                     static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("r08.xlsx"))).size()),
                     static_cast<long long>(SqlQuery::statementCount() - statementsBefore));

        // The preview, as the operator sees it.
        std::unique_ptr<TF_RMapeamentoCamaraResfriamentoV6> form(PreviewTiming::openForm(line, date));
        const PreviewTimes preview = PreviewTiming::measure(*form);
        form.reset();

        std::printf("report_large_seconds=%.3f first_page_seconds=%.3f first_page_visible_s=%.3f pages=%d "
                    "queries=%lld peak_mb=%.1f find_large_ms=%.1f xlsx_large_s=%.3f outline_large_ms=%.1f\n",
                    seconds, firstPage, preview.firstPageVisible, pages, static_cast<long long>(queries),
                    usage.ru_maxrss / 1024.0, findMs, xlsxSeconds, outlineMs);
        std::fflush(stdout);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    BenchSession::disconnectLibrary();
    return 0;
}
