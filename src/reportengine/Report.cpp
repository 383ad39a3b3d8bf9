#include "Report.h"

#include "DevicePageWriter.h"
#include "EngineInternal.h"
#include "LayoutEngine.h"
#include "PdfOutline.h"
#include "ReportPainter.h"
#include "TextMetrics.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QPrinter>
#include <memory>
#include <optional>

namespace reportengine {

Report::Report(QString name)
    : ReportComponent(std::move(name)), locale_(QLocale::Portuguese, QLocale::Brazil),
      pageNoDesc_(QStringLiteral("Página %1 de %2"))
{}

Report::~Report() = default;

PipelineSource *Report::addPipeline(std::unique_ptr<PipelineSource> pipeline)
{
    ownedPipelines_.push_back(std::move(pipeline));
    return ownedPipelines_.back().get();
}

Band *Report::addBand(BandKind kind, const QString &name, double heightMm)
{
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        throw ReportError(QStringLiteral("Faixas de grupo são criadas pelo grupo: ") + name);
    if (band(kind))
        throw ReportError(QStringLiteral("Faixa repetida no relatório %1: %2").arg(this->name(), name));
    bands_.push_back(std::make_unique<Band>(this, kind, name, heightMm));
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
    if (!element->name().isEmpty() && !names.contains(element->name()))
        names.insert(element->name(), element);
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
    for (ReportComponent *component : std::as_const(names))
        if (const auto *text = dynamic_cast<const TextElement *>(component))
            TextMetrics::forFont(text->font()).widthMm(QStringLiteral("0"));
}

ReportComponent *Report::findComponent(const QString &name) const
{
    if (namesVersion_ != internal::structureVersion()) {
        names_.clear();
        registerComponents(names_);
        namesVersion_ = internal::structureVersion();
    }
    return names_.value(name, nullptr);
}

int Report::generate(PageSink &sink)
{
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

namespace {
// Hands pages already made to a sink, as the engine would.
void replay(const PageModel &model, PageSink &sink)
{
    for (int page = 0; page < model.pageCount(); ++page) {
        Page copy = model.pages[size_t(page)];
        sink.addPage(std::move(copy), model.resources);
    }
    sink.finish(model.pageCount(), model.resources);
}

void setUpPdf(QPdfWriter &writer, const QString &title)
{
    writer.setResolution(TextMetrics::referenceDpi);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("r08 report engine"));
}

// A print job that went to a PDF file gets the outline as a saved PDF does.
void addOutlineToPrintedFile(const QPrinter &printer, const std::vector<OutlineEntry> &outline)
{
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        && printer.printerState() != QPrinter::Aborted)
        PdfOutline::append(printer.outputFileName(), outline);
}

QString cannotWrite(const QString &path, const QString &why)
{
    return why.isEmpty() ? QStringLiteral("Não foi possível gravar o arquivo %1").arg(path)
                         : QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, why);
}

// PDF output to a file, closed and checked at the end. Atomic: written under
// a temporary name and put in place only when complete (QSaveFile), so a
// failure leaves no file and an existing file untouched.
class PdfFile {
public:
    PdfFile(const QString &path, const QString &title, bool atomic)
    {
        if (atomic)
            file_ = std::make_unique<QSaveFile>(path);
        else
            file_ = std::make_unique<QFile>(path);
        // Read as well: the outline is added to the finished document.
        const QIODevice::OpenMode mode = atomic ? QIODevice::WriteOnly : QIODevice::ReadWrite | QIODevice::Truncate;
        if (!file_->open(mode))
            throw ReportError(cannotWrite(path, file_->errorString()));
        writer_.emplace(file_.get());
        setUpPdf(*writer_, title);
    }
    QPdfWriter &writer() { return *writer_; }
    // Ends the document, adds its outline and puts it in place.
    void close(const std::vector<OutlineEntry> &outline)
    {
        writer_.reset();
        // The reason is taken before closing, which forgets it.
        bool ok = file_->flush() && file_->error() == QFileDevice::NoError;
        const QString why = ok ? QString() : internal::writeFailure(*file_);
        if (ok)
            PdfOutline::append(*file_, outline);
        if (auto *atomic = qobject_cast<QSaveFile *>(file_.get()))
            ok = atomic->commit() && ok;
        else
            file_->close();
        if (!ok || file_->error() != QFileDevice::NoError)
            throw ReportError(cannotWrite(file_->fileName(), why.isEmpty() ? file_->errorString() : why));
    }

private:
    std::unique_ptr<QFileDevice> file_;
    std::optional<QPdfWriter> writer_;
};
} // namespace

int Report::writePdf(const QString &path)
{
    PdfFile pdf(path, title_.isEmpty() ? name() : title_, false);
    DevicePageWriter writer(pdf.writer());
    const int pages = generate(writer);
    pdf.close(writer.outline());
    return pages;
}

void Report::writePdf(const PageModel &model, const QString &path) const
{
    PdfFile pdf(path, title_.isEmpty() ? name() : title_, true);
    std::vector<OutlineEntry> outline;
    {
        DevicePageWriter writer(pdf.writer());
        replay(model, writer);
        outline = writer.outline();
    }
    pdf.close(outline);
}

void Report::setUpPrinter(QPrinter &printer, const PageModel *pages) const
{
    printer.setDocName(title_.isEmpty() ? name() : title_);
    printer.setFullPage(true);
    if (!printerFile_.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printerFile_);
    }
    const QSizeF paper = pages && !pages->isEmpty() ? pages->pages.front().sizeMm : pageSetup_.paperSizeMm();
    printer.setPageLayout(pageLayoutForSize(paper));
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
    printer.setFullPage(true);
    DevicePageWriter writer(printer, fromPage, toPage);
    writer.setBlankPageWhenEmpty(false);
    replay(model, writer);
    addOutlineToPrintedFile(printer, writer.outline());
}

int Report::printTo(QPrinter &printer, int fromPage, int toPage)
{
    printer.setFullPage(true);
    DevicePageWriter writer(printer, fromPage, toPage);
    writer.setBlankPageWhenEmpty(false);
    const int pages = generate(writer);
    addOutlineToPrintedFile(printer, writer.outline());
    return pages;
}

QImage Report::pageImage(const PageModel &model, int page, double dotsPerInch)
{
    if (page < 0 || page >= model.pageCount())
        return {};
    return pageImage(model.pages[size_t(page)], model.resources, dotsPerInch);
}

QImage Report::pageImage(const Page &page, const PageResources &resources, double dotsPerInch)
{
    const double pxPerMm = dotsPerInch / 25.4;
    const QSizeF sizeMm = page.sizeMm;
    QImage image(qMax(1, qRound(sizeMm.width() * pxPerMm)), qMax(1, qRound(sizeMm.height() * pxPerMm)),
                 QImage::Format_RGB32);
    const int dpm = qRound(dotsPerInch / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    ReportPainter::paintPage(painter, page, resources, pxPerMm);
    return image;
}

} // namespace reportengine
