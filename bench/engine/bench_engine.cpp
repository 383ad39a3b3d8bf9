// Benchmark of the report engine: a room with 10,000 half-carcass lines in
// lots of about 70, printed by a two-column child report with its column
// header repeated per column, a lot total per group, and page header and
// footer on every page. Prints one line:
//   engine_10k_lines_seconds=X pages=N peak_mb=M
// and, on stderr, the CPU time (of every thread). The whole process does
// what "r08 report" does to its pages and nothing more, so its time and
// memory are the report's. With --pictures it then lays the pages out once
// more and says what painting a page picture for the screen at 100% costs
// (page_picture_ms, over the first pages), a figure of its own.
//   r08-bench-engine [LINES [PDF]] [--pictures]
#include "Report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace reportengine;

namespace {
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool pictures = args.removeAll(QStringLiteral("--pictures")) > 0;
    const int lines = !args.isEmpty() ? args[0].toInt() : 10000;

    TablePipeline rooms(QStringLiteral("rooms"), {QStringLiteral("ROOM"), QStringLiteral("NAME")});
    rooms.appendRow({1, QStringLiteral("Câmara 01")});
    TablePipeline items(QStringLiteral("items"),
                        {QStringLiteral("LOT"), QStringLiteral("SEQ"), QStringLiteral("SIDE"), QStringLiteral("CLASS"),
                         QStringLiteral("ID"), QStringLiteral("ANOMALY"), QStringLiteral("STATUS")});
    QVector<TablePipeline::Row> rows;
    rows.reserve(lines);
    for (int i = 0; i < lines; ++i)
        rows.append({i / 70 + 1, i + 1, (i % 2) ? QStringLiteral("B") : QStringLiteral("A"), QStringLiteral("UE"),
                     QStringLiteral("%1").arg(105000000000000LL + i), (i % 9) ? QString() : QStringLiteral("12"),
                     QStringLiteral("UE, CHN")});
    items.setRows(std::move(rows));

    Report report(QStringLiteral("bench"));
    report.setPageSetup(PageSetup::a4(Orientation::Landscape));
    report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    report.setPageNoDescFormat(QStringLiteral("Página %1 de %2"));
    report.setPipeline(&rooms);
    Band *header = report.addBand(BandKind::PageHeader, QStringLiteral("header"), 20);
    header->add<Label>(QStringLiteral("title"), QRectF(150, 0, 130, 7), QStringLiteral("Mapeamento"))
        ->setFont(QStringLiteral("Arial"), 14, true);
    header->add<DataText>(QStringLiteral("name"), QRectF(0, 10, 100, 5), QStringLiteral("NAME"));
    Band *footer = report.addBand(BandKind::PageFooter, QStringLiteral("footer"), 7.9);
    footer->add<Line>(QStringLiteral("footerLine"), QRectF(0, 0, 284.3, 1));
    footer->add<SystemVariable>(QStringLiteral("printed"), QRectF(100, 2, 50, 4), SystemVariableKind::PrintDateTime);
    auto *pageNo = footer->add<SystemVariable>(QStringLiteral("pageNo"), QRectF(234, 2, 50, 4),
                                               SystemVariableKind::PageNoDesc);
    pageNo->setAlignment(Qt::AlignRight | Qt::AlignTop);

    Band *detail = report.addBand(BandKind::Detail, QStringLiteral("detail"), 5);
    auto *sub = detail->add<SubReport>(QStringLiteral("list"), QRectF(0, 0, 284.3, 5), QStringLiteral("child"));
    sub->setSpanPages(true);
    Report *child = sub->childReport();
    child->setPipeline(&items);
    PageSetup &setup = child->pageSetup();
    setup.columnCount = 2;
    setup.columnWidthMm = 142.15;
    setup.columnPositionsMm = {0, 142.15};
    Band *columnHeader = child->addBand(BandKind::ColumnHeader, QStringLiteral("colHeader"), 8.2);
    const QStringList headings = {QStringLiteral("Lote"),         QStringLiteral("Seq."),   QStringLiteral("Banda"),
                                  QStringLiteral("Habilitação"),  QStringLiteral("SISBOV"), QStringLiteral("Motivo"),
                                  QStringLiteral("Conforme Para")};
    const double widths[] = {12, 14, 12, 20, 30, 22, 30};
    double x = 0;
    Band *line = child->addBand(BandKind::Detail, QStringLiteral("line"), 2.9);
    line->setStretch(true);
    const QStringList fields = items.fieldNames();
    for (int i = 0; i < headings.size(); ++i) {
        auto *box = columnHeader->add<Shape>(QStringLiteral("h%1").arg(i), QRectF(x, 0, widths[i], 8.2));
        box->setFillColor(Qt::lightGray);
        auto *caption = columnHeader->add<Label>(QStringLiteral("hl%1").arg(i), QRectF(x, 2, widths[i], 4),
                                                 headings[i]);
        caption->setFont(QStringLiteral("Arial"), 7, false);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        line->add<Shape>(QStringLiteral("c%1").arg(i), QRectF(x, 0, widths[i], 2.9))->setStretchWithParent(true);
        auto *cell = line->add<DataText>(QStringLiteral("t%1").arg(i), QRectF(x + 0.3, 0, widths[i] - 0.6, 2.9),
                                         fields[i]);
        cell->setFont(QStringLiteral("Arial"), 7, false);
        cell->setAlignment((i < 3 ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignTop);
        if (i == 6) {
            cell->setWordWrap(true);
            cell->setStretch(true);
        }
        x += widths[i];
    }
    Group *lot = child->addGroup(QStringLiteral("lotGroup"), QStringLiteral("LOT"));
    lot->setKeepTogether(true);
    Band *lotFooter = lot->addFooter(QStringLiteral("lotFooter"), 4);
    lotFooter->add<Shape>(QStringLiteral("totalBox"), QRectF(0, 0.5, x, 3));
    lotFooter->add<Label>(QStringLiteral("totalCaption"), QRectF(2, 1, 20, 3), QStringLiteral("TOTAL:"));
    auto *count = lotFooter->add<Calc>(QStringLiteral("total"), QRectF(30, 1, 20, 3), CalcKind::Count,
                                       QStringLiteral("SEQ"));
    count->setResetGroup(lot);
    count->setDisplayFormat(QStringLiteral("#,0;-#,0"));

    QTemporaryDir dir;
    const QString path = args.size() > 1 ? args[1] : dir.filePath(QStringLiteral("bench.pdf"));
    QElapsedTimer timer;
    timer.start();
    const std::clock_t cpuStart = std::clock();
    // Pages are painted as they are laid out, as "r08 report" writes them.
    const int pages = report.writePdf(path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // Details on stderr; the one result line on stdout.
    std::fprintf(stderr, "cpu_seconds=%.3f\n", cpuSeconds);
    std::printf("engine_10k_lines_seconds=%.3f pages=%d peak_mb=%.0f\n", seconds, pages, peakMb());
    std::fflush(stdout);
    if (!pictures)
        return 0;
    // Pictures as the preview paints them; the first one warms the font
    // caches up and is not counted.
    const PageModel model = report.generate();
    const int shown = qMin(model.pageCount(), 21);
    Report::pageImage(model, 0, 96);
    timer.restart();
    for (int page = 1; page < shown; ++page)
        Report::pageImage(model, page, 96);
    if (shown > 1)
        std::fprintf(stderr, "page_picture_ms=%.1f\n", timer.nsecsElapsed() / 1e6 / (shown - 1));
    return 0;
}
