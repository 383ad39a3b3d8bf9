/*
 * Holds a report template: page setup, data pipelines, bands, groups and the event that runs
 * before printing. It also provides name lookup over the template and its child reports, through a
 * table rebuilt whenever the global structure version moves on. Generation runs a LayoutEngine
 * that feeds a PageSink; the outputs send those pages, or a finished PageModel, to PdfOutput,
 * PrinterOutput or PageImage. Metadata is passed to the outputs as a callable, so they read
 * documentInfo() as the band events left it.
 */
#include "Report.h"

#include "EngineInternal_p.h"
#include "LayoutEngine_p.h"
#include "PageImage_p.h"
#include "PdfOutput_p.h"
#include "PrinterOutput_p.h"
#include "TextMetrics_p.h"

#include <QPrinter>
#include <memory>

namespace reportengine {

Report::Report(QString name)
    : ReportComponent(std::move(name)), locale_(QLocale::c()), pageNoDesc_(QStringLiteral("Page %1 of %2"))
{}

Report::~Report() = default;

// The returned pointer stays valid for as long as the report lives, because the unique_ptr only
// moves into the vector.
PipelineSource *Report::addPipeline(std::unique_ptr<PipelineSource> pipeline)
{
    ownedPipelines_.push_back(std::move(pipeline));
    return ownedPipelines_.back().get();
}

Band *Report::addBand(BandKind kind, const QString &name, double heightMm)
{
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        throw ReportError(QStringLiteral("Faixas de grupo são criadas pelo grupo: ") + name);
    // band() searches the bands in the order they were added, and only one band of each kind is
    // allowed.
    if (band(kind))
        throw ReportError(QStringLiteral("Faixa repetida no relatório %1: %2").arg(this->name(), name));
    bands_.push_back(std::make_unique<Band>(this, kind, name, heightMm));
    // Bumping the counter makes the next findComponent() rebuild its table, in this report and in
    // every other report.
    ++internal::structureVersion();
    return bands_.back().get();
}

Band *Report::band(BandKind kind) const
{
    for (const auto &band : bands_)
        if (band->kind() == kind)
            return band.get();
    return nullptr;
}

Group *Report::addGroup(const QString &name, const QString &fieldName, PipelineSource *pipeline)
{
    groups_.push_back(std::make_unique<Group>(this, name, fieldName, pipeline));
    ++internal::structureVersion();
    return groups_.back().get();
}

namespace {
void registerElements(const std::vector<std::unique_ptr<Element>> &elements, QHash<QString, ReportComponent *> &names);

void registerElement(Element *element, QHash<QString, ReportComponent *> &names)
{
    // When two components share a name, the one registered first keeps it: the report itself, then
    // its bands in the order added, then the groups with their header and footer.
    if (!element->name().isEmpty() && !names.contains(element->name()))
        names.insert(element->name(), element);
    // Elements inside regions and child reports are registered in the same table, so a name can be
    // found from the main report.
    if (auto *region = dynamic_cast<Region *>(element))
        registerElements(region->elements(), names);
    else if (auto *sub = dynamic_cast<SubReport *>(element))
        sub->childReport()->registerComponents(names);
}

void registerElements(const std::vector<std::unique_ptr<Element>> &elements, QHash<QString, ReportComponent *> &names)
{
    for (const auto &element : elements)
        registerElement(element.get(), names);
}

void registerBand(Band *band, QHash<QString, ReportComponent *> &names)
{
    if (!band)
        return;
    if (!band->name().isEmpty() && !names.contains(band->name()))
        names.insert(band->name(), band);
    registerElements(band->elements(), names);
}
} // namespace

void Report::registerComponents(QHash<QString, ReportComponent *> &names) const
{
    if (!name().isEmpty() && !names.contains(name()))
        names.insert(name(), const_cast<Report *>(this));
    for (const auto &band : bands_)
        registerBand(band.get(), names);
    for (const auto &group : groups_) {
        if (!group->name().isEmpty() && !names.contains(group->name()))
            names.insert(group->name(), group.get());
        registerBand(group->header(), names);
        registerBand(group->footer(), names);
    }
}

void Report::loadFonts() const
{
    QHash<QString, ReportComponent *> names;
    registerComponents(names);
    // Measuring one character with each font makes TextMetrics load that font. Only text elements
    // that have a name are in the table, so unnamed texts are not preloaded.
    for (ReportComponent *component : std::as_const(names))
        if (const auto *text = dynamic_cast<const TextElement *>(component))
            TextMetrics::forFont(text->font()).widthMm(QStringLiteral("0"));
}

ReportComponent *Report::findComponent(const QString &name) const
{
    // namesVersion_ starts at the largest value, so the first call always builds the table. Later
    // calls rebuild it only after some structure change.
    if (namesVersion_ != internal::structureVersion()) {
        names_.clear();
        registerComponents(names_);
        namesVersion_ = internal::structureVersion();
    }
    return names_.value(name, nullptr);
}

int Report::generate(PageSink &sink)
{
    // The time is fixed before layout, so every PrintDateTime value and the PDF's creation date
    // come from the same instant.
    printTime_ = fixedPrintTime_.isValid() ? fixedPrintTime_ : QDateTime::currentDateTime();
    LayoutEngine engine(this, sink);
    return engine.run();
}

PageModel Report::generate()
{
    PageCollector collector;
    generate(collector);
    return collector.take();
}

QString Report::outputTitle() const
{
    return info_.title.isEmpty() ? name() : info_.title;
}

PdfArchive::Metadata Report::pdfMetadata() const
{
    PdfArchive::Metadata metadata;
    metadata.info = info_;
    metadata.info.title = outputTitle();
    // An empty language is taken from the locale, so "pt_BR" gives "pt-BR".
    if (metadata.info.language.isEmpty())
        metadata.info.language = locale_.name().replace(QLatin1Char('_'), QLatin1Char('-'));
    metadata.created = printTime_;
    return metadata;
}

namespace {
// A file that cannot be written is the engine's failure to its callers: what
// the band events and pipelines throw goes on as it is.
template <class Write>
auto asReportError(Write write)
{
    // Returns whatever write returns, so the page count from writePdf comes back through this
    // wrapper.
    try {
        return write();
    } catch (const support::AtomicFile::FileError &e) {
        throw ReportError(e.message());
    }
}
} // namespace

int Report::writePdf(const QString &path, const support::AtomicFile::PartFileObserver &partFileChanged)
{
    return asReportError([&] {
        // The metadata callable is handed over rather than its value, so details that band events
        // fill in during generation still reach the PDF.
        return PdfOutput([this] { return pdfMetadata(); }, partFileChanged).write(path, [this](PageSink &sink) {
            return generate(sink);
        });
    });
}

void Report::writePdf(const PageModel &model, const QString &path) const
{
    asReportError([&] {
        PdfOutput([this] { return pdfMetadata(); }).write(path, [&model](PageSink &sink) {
            return replay(model, sink);
        });
    });
}

void Report::setUpPrinter(QPrinter &printer, const PageModel *pages) const
{
    // Paper comes from the first page of an existing model, so a printout matches the pages that
    // were generated. Without a model it comes from the page setup.
    const QSizeF paper = pages && !pages->isEmpty() ? pages->pages.front().sizeMm : pageSetup_.paperSizeMm();
    PrinterOutput::setUp(printer, outputTitle(), paper, printerFile_);
}

bool Report::print(const PageModel &model) const
{
    if (model.isEmpty())
        return false;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, &model);
    printTo(model, printer);
    return true;
}

void Report::printTo(const PageModel &model, QPrinter &printer, int fromPage, int toPage) const
{
    if (model.isEmpty())
        return;
    PrinterOutput::print(
        printer, fromPage, toPage, [&model](PageSink &sink) { return replay(model, sink); },
        [this] { return pdfMetadata(); });
}

int Report::printTo(QPrinter &printer, int fromPage, int toPage)
{
    return PrinterOutput::print(
        printer, fromPage, toPage, [this](PageSink &sink) { return generate(sink); }, [this] { return pdfMetadata(); });
}

QImage Report::pageImage(const PageModel &model, int page, double dotsPerInch)
{
    // A page index outside the model gives a null QImage, and nothing is rendered.
    if (page < 0 || page >= model.pageCount())
        return {};
    return PageImage::render(model.pages[size_t(page)], model.resources, dotsPerInch);
}

QImage Report::pageImage(const Page &page, const PageResources &resources, double dotsPerInch)
{
    return PageImage::render(page, resources, dotsPerInch);
}

} // namespace reportengine
