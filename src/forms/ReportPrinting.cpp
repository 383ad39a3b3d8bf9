#include "ReportPrinting.h"

#include "PageModel.h"
#include "PageSink.h"
#include "Report.h"
#include "WaitingRun.h"

#include <QPrintDialog>
#include <QPrinter>

namespace ReportPrinting {

namespace {
// Keeps every page, and gives the waiting box a turn after each one: laying
// a large day out takes a second or two between its statements.
class PausingCollector : public reportengine::PageCollector {
public:
    void addPage(reportengine::Page &&page, const reportengine::PageResources &resources) override
    {
        PageCollector::addPage(std::move(page), resources);
        WaitingRun::pause();
    }
};

struct PageRange {
    int from = 0, to = 0; // 1-based, 0: all
};

// pageCount 0: not known yet. currentPage 0: no page shown.
bool askPages(QPrinter &printer, int pageCount, int currentPage, QWidget *parent, PageRange &range)
{
    const int maxPage = pageCount > 0 ? pageCount : 9999;
    printer.setFromTo(1, maxPage);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, currentPage > 0);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        range = {printer.fromPage(), printer.toPage()};
        break;
    case QPrinter::CurrentPage:
        range = {currentPage, currentPage};
        break;
    default:
        range = {};
        break;
    }
    return true;
}
} // namespace

bool printReport(reportengine::Report &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    report.setUpPrinter(printer);
    PageRange range;
    if (report.printDialogEnabled() && !askPages(printer, 0, 0, parent, range))
        return false;
    // The band events query while the pages are laid out: the windows keep
    // answering, and Cancelar stops the job. Every page is made before the
    // first one goes out, so that a run that fails (a lost session, say)
    // sends no page: the printer gets the whole report or nothing.
    PausingCollector collector;
    if (!WaitingRun::run(parent, QStringLiteral("Imprimindo o relatório..."), [&] { report.generate(collector); }))
        return false;
    const reportengine::PageModel pages = collector.take();
    report.printTo(pages, printer, range.from, range.to);
    return true;
}

bool printPages(const reportengine::Report &report, const reportengine::PageModel &pages, int currentPage,
                QWidget *parent)
{
    if (pages.isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    report.setUpPrinter(printer, &pages);
    PageRange range;
    if (report.printDialogEnabled() && !askPages(printer, pages.pageCount(), currentPage, parent, range))
        return false;
    report.printTo(pages, printer, range.from, range.to);
    return true;
}

} // namespace ReportPrinting
