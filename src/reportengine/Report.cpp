#include "Report.h"

#include "EngineInternal.h"
#include "LayoutEngine.h"
#include "ReportPainter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace reportengine {

Report::Report(QString name)
    : ReportComponent(std::move(name)), locale_(QLocale::Portuguese, QLocale::Brazil),
      pageNoDesc_(QStringLiteral("Página %1 de %2"))
{
}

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
void registerElements(const std::vector<std::unique_ptr<Element>> &elements,
                      QHash<QString, ReportComponent *> &names);

void registerElement(Element *element, QHash<QString, ReportComponent *> &names)
{
    if (!element->name().isEmpty() && !names.contains(element->name()))
        names.insert(element->name(), element);
    if (auto *region = dynamic_cast<Region *>(element))
        registerElements(region->elements(), names);
    else if (auto *sub = dynamic_cast<SubReport *>(element))
        sub->childReport()->registerComponents(names);
}

void registerElements(const std::vector<std::unique_ptr<Element>> &elements,
                      QHash<QString, ReportComponent *> &names)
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

ReportComponent *Report::findComponent(const QString &name) const
{
    if (namesVersion_ != internal::structureVersion()) {
        names_.clear();
        registerComponents(names_);
        namesVersion_ = internal::structureVersion();
    }
    return names_.value(name, nullptr);
}

PageModel Report::generate()
{
    printTime_ = fixedPrintTime_.isValid() ? fixedPrintTime_ : QDateTime::currentDateTime();
    LayoutEngine engine(this);
    return engine.run();
}

void Report::writePdf(const QString &path)
{
    const PageModel model = generate();
    writePdf(model, path);
}

namespace {
QPageLayout pageLayoutFor(const PageModel &model, int page)
{
    const QSizeF size = model.pages[size_t(page)].sizeMm;
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Millimeter);
}
} // namespace

void Report::writePdf(const PageModel &model, const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setTitle(title_.isEmpty() ? name() : title_);
    writer.setCreator(QStringLiteral("r08 report engine"));
    if (model.isEmpty()) {
        // An empty report still makes a valid document: one blank page.
        QPainter painter(&writer);
        painter.end();
        return;
    }
    writer.setPageLayout(pageLayoutFor(model, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo %1").arg(path));
    const double pxPerMm = writer.resolution() / 25.4;
    for (int page = 0; page < model.pageCount(); ++page) {
        if (page > 0) {
            writer.setPageLayout(pageLayoutFor(model, page));
            writer.newPage();
        }
        ReportPainter::paintPage(painter, model, page, pxPerMm);
    }
    painter.end();
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
}

bool Report::print(QWidget *parent)
{
    const PageModel model = generate();
    return print(model, parent);
}

bool Report::print(const PageModel &model, QWidget *parent) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title_.isEmpty() ? name() : title_);
    if (!printerFile_.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printerFile_);
    }
    if (!model.isEmpty())
        printer.setPageLayout(pageLayoutFor(model, 0));
    int from = 0, to = 0;
    if (printDialog_) {
        printer.setFromTo(1, qMax(1, model.pageCount()));
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, qMax(1, model.pageCount()));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (printer.printRange() == QPrinter::PageRange) {
            from = printer.fromPage();
            to = printer.toPage();
        }
    }
    printTo(model, printer, from, to);
    return true;
}

void Report::printTo(const PageModel &model, QPrinter &printer, int fromPage, int toPage) const
{
    if (model.isEmpty())
        return;
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? qMin(toPage, model.pageCount()) - 1 : model.pageCount() - 1;
    if (first > last)
        return;
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutFor(model, first));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Não foi possível iniciar a impressão."));
    const double pxPerMm = printer.resolution() / 25.4;
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            printer.setPageLayout(pageLayoutFor(model, page));
            printer.newPage();
        }
        ReportPainter::paintPage(painter, model, page, pxPerMm);
    }
    painter.end();
}

QImage Report::pageImage(const PageModel &model, int page, double dotsPerInch)
{
    if (page < 0 || page >= model.pageCount())
        return {};
    const double pxPerMm = dotsPerInch / 25.4;
    const QSizeF sizeMm = model.pages[size_t(page)].sizeMm;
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
    ReportPainter::paintPage(painter, model, page, pxPerMm);
    return image;
}

} // namespace reportengine
