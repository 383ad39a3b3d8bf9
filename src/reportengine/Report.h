#pragma once
// A banded report template and its generation.
//
// Building (report code):
//   Report report("ppRel");
//   report.setPageSetup(PageSetup::a4(Orientation::Landscape));
//   report.setPipeline(roomsPipeline);                   // not owned, or:
//   report.setPipeline(report.addPipeline(std::make_unique<CursorPipeline<DataSet>>(&cds, "P1")));
//   Band *header = report.addBand(BandKind::PageHeader, "ppHeaderBand2", 42.3);
//   header->add<Label>("ppLabel1", QRectF(150, 0, 130, 6), "Title")->setFont("Arial", 14, true);
//   Group *g = report.addGroup("ppGroup2", "NUMERO_CAMARA");
//   g->setNewPage(true);
//   g->addHeader("ppGroupHeaderBand2", 17.5);
//   Band *detail = report.addBand(BandKind::Detail, "ppDetailBand3", 10);
//   auto *sub = detail->add<SubReport>("ppSubReport4", QRectF(0, 0, 284.3, 10), "ppChildReport4");
//   sub->setSpanPages(true);
//   Report *child = sub->childReport();                   // same API as the main report
//   child->pageSetup().columnCount = 2; ...
//   report.setBeforePrint([&] { report.find<Label>("ppLabel18")->setCaption("..."); });
//
// Generation walks the data once and hands the pages over one at a time, as
// each is finished: generate(PageSink &) streams them (the PDF writer and the
// printer paint each page and let it go; the viewer shows page 1 while the
// rest is laid out), generate() collects them into a complete model. Band
// events run in print order; exceptions thrown by them, by pipelines or by
// the sink propagate unchanged out of generate() and every output call. The
// engine never shows a message. Only texts that need the page count ("Página
// N de M") wait for the last page; everything else is final when its page is.
//
// Layout is device independent: texts are measured with font metrics of a
// 1200 dpi reference, so the screen, the PDF and the printer get the very
// same pages.
#include "AtomicFile.h"
#include "Band.h"
#include "DocumentInfo.h"
#include "Group.h"
#include "PageModel.h"
#include "PageSetup.h"
#include "PageSink.h"
#include "PipelineSource.h"
#include "ReportComponent.h"
#include "ReportElements.h"
#include "ReportError.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace reportengine {

enum class DeviceType { Screen, Printer };

namespace PdfArchive {
struct Metadata;
}

class Report : public ReportComponent {
public:
    explicit Report(QString name = QStringLiteral("Report"));
    ~Report() override;

    // ---- template -------------------------------------------------------
    PageSetup &pageSetup() { return pageSetup_; }
    const PageSetup &pageSetup() const { return pageSetup_; }
    void setPageSetup(const PageSetup &setup) { pageSetup_ = setup; }

    // The pipeline whose rows drive the detail band (not owned).
    void setPipeline(PipelineSource *pipeline) { pipeline_ = pipeline; }
    PipelineSource *pipeline() const { return pipeline_; }
    // Keeps a pipeline alive as long as the report; returns it.
    PipelineSource *addPipeline(std::unique_ptr<PipelineSource> pipeline);

    // One band of each kind except GroupHeader/GroupFooter (use Group).
    // Adding a kind twice throws ReportError.
    Band *addBand(BandKind kind, const QString &name, double heightMm);
    Band *band(BandKind kind) const; // nullptr when absent

    Group *addGroup(const QString &name, const QString &fieldName, PipelineSource *pipeline = nullptr);
    const std::vector<std::unique_ptr<Group>> &groups() const { return groups_; }

    // Report-level before-print event: once at the start of every
    // generation (of the main report), or every time a child report starts.
    void setBeforePrint(std::function<void()> handler) { beforePrint_ = std::move(handler); }
    const std::function<void()> &beforePrint() const { return beforePrint_; }

    // The SubReport element holding this child report (nullptr for a main report).
    SubReport *subReport() const { return subReport_; }

    // ---- lookup ---------------------------------------------------------
    // Any band, group, element, region, sub-report or child report of this
    // report or of its child reports, by name (case-sensitive); nullptr when
    // absent or of another type.
    template <class T>
    T *find(const QString &name) const
    {
        return dynamic_cast<T *>(findComponent(name));
    }
    // Like find, but throws ReportError when absent.
    template <class T>
    T *get(const QString &name) const
    {
        T *found = find<T>(name);
        if (!found)
            throw ReportError(QStringLiteral("Componente de relatório não encontrado: ") + name);
        return found;
    }
    ReportComponent *findComponent(const QString &name) const;

    // ---- settings ----------------------------------------------------------
    // Locale for numbers (decimal and thousands separators) and the PDF's
    // language. The engine's default is the C locale: a template says its own.
    QLocale locale() const { return locale_; }
    void setLocale(const QLocale &locale) { locale_ = locale; }
    // Wording of SystemVariableKind::PageNoDesc; %1 page, %2 page count
    // ("Page %1 of %2" unless the template says otherwise).
    QString pageNoDescFormat() const { return pageNoDesc_; }
    void setPageNoDescFormat(const QString &format) { pageNoDesc_ = format; }
    // Date-time printed by PrintDateTime variables; invalid (the default)
    // means "now" at the start of each generation.
    void setPrintDateTime(const QDateTime &when) { fixedPrintTime_ = when; }
    QDateTime printDateTime() const { return printTime_; } // of the last generation
    // Title of the PDF document and of the print job.
    QString documentTitle() const { return info_.title; }
    void setDocumentTitle(const QString &title) { info_.title = title; }
    // What a PDF of the report says about itself (its title is the one
    // above). A band event may fill it in: a PDF takes it once its last page
    // is written, with the print date-time as the document's creation date.
    const DocumentInfo &documentInfo() const { return info_; }
    void setDocumentInfo(const DocumentInfo &info) { info_ = info; }
    // Where the caller wants the report to go; stored for the caller.
    DeviceType deviceType() const { return device_; }
    void setDeviceType(DeviceType type) { device_ = type; }

    // ---- generation and output (main report) -------------------------------
    // Lays the report out, handing each page to sink as soon as it is done;
    // returns the page count. Throws what band events, pipelines and the sink
    // throw, and ReportError for a broken template.
    int generate(PageSink &sink);
    // Lays the report out and returns all its pages.
    PageModel generate();

    // The calls below hand the pages to PdfOutput, PrinterOutput and
    // PageImage, with this report's title, paper and printer settings.
    //
    // Generates and writes a PDF file page by page; returns the page count.
    // The file appears complete or not at all: the pages go to a hidden part
    // file beside it (AtomicFile), which partFileChanged hears of. Throws
    // ReportError when the file cannot be written; an existing file is then
    // untouched.
    int writePdf(const QString &path, const support::AtomicFile::PartFileObserver &partFileChanged = {});
    // Writes pages already generated, as above.
    void writePdf(const PageModel &model, const QString &path) const;

    // Printing. The window that prints asks where and what to print unless
    // printDialogEnabled() is off (on by default); then the job goes straight
    // to the default printer, or to printerOutputFile() as a PDF when that is
    // set (used by tests).
    bool printDialogEnabled() const { return printDialog_; }
    void setPrintDialogEnabled(bool on) { printDialog_ = on; }
    QString printerOutputFile() const { return printerFile_; }
    void setPrinterOutputFile(const QString &path) { printerFile_ = path; }
    // Gives printer this report's document name, paper (that of pages when
    // given) and output file.
    void setUpPrinter(QPrinter &printer, const PageModel *pages = nullptr) const;
    // Prints pages already generated, with no dialog; false when there is none.
    bool print(const PageModel &model) const;
    // Paints pages [fromPage, toPage] (1-based, 0 = all) on a set-up printer.
    void printTo(const PageModel &model, QPrinter &printer, int fromPage = 0, int toPage = 0) const;
    // Generates and paints pages [fromPage, toPage] on a set-up printer as
    // they are laid out; returns the page count of the report.
    int printTo(QPrinter &printer, int fromPage = 0, int toPage = 0);

    // Picture of one page (0-based) for the screen, dotsPerInch resolution.
    static QImage pageImage(const PageModel &model, int page, double dotsPerInch);
    static QImage pageImage(const Page &page, const PageResources &resources, double dotsPerInch);

    // Adds this report's components (and its children's) to a name table.
    void registerComponents(QHash<QString, ReportComponent *> &names) const;
    // Loads the fonts of the report's named texts (the system's font list
    // and the font files), which the first page would otherwise wait for;
    // a caller waiting for something else may do it meanwhile.
    void loadFonts() const;

private:
    friend class SubReport;
    // The title of the PDF document and of the print job: documentTitle(),
    // or the report's name when there is none.
    QString outputTitle() const;
    // documentInfo() with its blanks filled in, and the dates, as a PDF of
    // the report is described.
    PdfArchive::Metadata pdfMetadata() const;

    mutable QHash<QString, ReportComponent *> names_;
    mutable quint64 namesVersion_ = ~quint64(0);

    PageSetup pageSetup_;
    PipelineSource *pipeline_ = nullptr;
    std::vector<std::unique_ptr<PipelineSource>> ownedPipelines_;
    std::vector<std::unique_ptr<Band>> bands_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::function<void()> beforePrint_;
    SubReport *subReport_ = nullptr;
    QLocale locale_;
    QString pageNoDesc_;
    QDateTime fixedPrintTime_;
    QDateTime printTime_;
    DocumentInfo info_;
    DeviceType device_ = DeviceType::Screen;
    bool printDialog_ = true;
    QString printerFile_;
};

} // namespace reportengine
