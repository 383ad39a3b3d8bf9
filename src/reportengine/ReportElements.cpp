/*
 * Implements the out-of-line parts of the template elements: font resolution with a cached
 * substitution table, the Calc aggregate, adding elements to containers and building sub-reports.
 * Every font made by makeFont goes through resolveFontFamily, which checks the installed families
 * once per requested name and then either keeps the name, takes a mapped substitute or warns.
 * Adding an element or creating a sub-report increments the process-wide counter returned by
 * structureVersion. Calc keeps a sum, a minimum, a maximum and two counts, which accumulate
 * updates and reset clears.
 */
#include "ReportElements.h"

#include "EngineInternal_p.h"
#include "HeapText.h"
#include "Report.h"

#include <QFontDatabase>
#include <QHash>
#include <QVariant>

namespace reportengine {

namespace internal {

quint64 &structureVersion()
{
    // A function-local static, so one counter is shared by every report in the process; callers
    // increment it through the returned reference.
    static quint64 version = 0;
    return version;
}

QString resolveFontFamily(const QString &family)
{
    // The cache is keyed by the name exactly as asked, so "Arial" and "arial" are resolved
    // separately. Each name queries the font database only once, including a name that ended in a
    // warning.
    static QHash<QString, QString> resolved;
    auto it = resolved.constFind(family);
    if (it != resolved.constEnd())
        return it.value();
    static const QHash<QString, QString> substitutes = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("verdana"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
    };
    QString result = family;
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(family, Qt::CaseInsensitive)) {
        // Substitutes are looked up by lower-cased name. A substitute that is not installed either
        // leaves the requested family in place and warns.
        const QString substitute = substitutes.value(family.toLower());
        if (!substitute.isEmpty() && installed.contains(substitute, Qt::CaseInsensitive))
            result = substitute;
        else
            // The pages would then be laid out in whatever font the system
            // picks, with other widths (and maybe more pages).
            qWarning("%s", qUtf8Printable(
                               QStringLiteral("a fonte '%1' não está instalada%2: o relatório usa outra "
                                              "(instale fonts-liberation).")
                                   .arg(family, substitute.isEmpty()
                                                    ? QString()
                                                    : QStringLiteral(", nem '%1', que a substitui").arg(substitute))));
    }
    resolved.insert(family, result);
    return result;
}

QFont makeFont(const QString &family, double pointSize, bool bold)
{
    QFont font(support::heapText(resolveFontFamily(family)));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    // Layout measures with unhinted metrics so every device agrees.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace internal

// Every text element starts as 8-point regular Arial, which goes through the same substitution as
// setFont.
TextElement::TextElement(QString name, const QRectF &rectMm)
    : Element(std::move(name), rectMm), font_(internal::makeFont(QStringLiteral("Arial"), 8, false))
{}

void TextElement::setFont(const QString &family, double pointSize, bool bold)
{
    font_ = internal::makeFont(family, pointSize, bold);
}

DataMemo::DataMemo(QString name, const QRectF &rectMm, QString fieldName, PipelineSource *pipeline)
    : DataText(std::move(name), rectMm, std::move(fieldName), pipeline)
{
    setWordWrap(true);
    setStretch(true);
}

double Calc::value() const
{
    switch (calcKind_) {
    case CalcKind::Count:
        return double(count_);
    case CalcKind::Sum:
        return sum_;
    case CalcKind::Minimum:
        return min_;
    case CalcKind::Maximum:
        return max_;
    case CalcKind::Average:
        // Divides by valueCount_, not count_, so null or non-numeric rows do not pull the average
        // down. For example, 4, null, 8 gives count_ 3, valueCount_ 2 and an average of 6; with no
        // numeric value the average is 0.
        return valueCount_ ? sum_ / double(valueCount_) : 0.0;
    }
    // Reached only when calcKind_ holds a value outside the listed cases.
    return 0.0;
}

void Calc::reset()
{
    sum_ = min_ = max_ = 0;
    count_ = valueCount_ = 0;
}

void Calc::accumulate(const QVariant &value)
{
    // The row is counted before any check, so Count includes rows whose value is null or not
    // numeric.
    ++count_;
    if (calcKind_ == CalcKind::Count || value.isNull() || !value.isValid())
        return;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return;
    // The first numeric value seeds both min and max. Seeding from the reset 0 would make the
    // minimum of all-positive values 0. For example, 5 then 3 gives min 3 and max 5.
    if (valueCount_ == 0) {
        min_ = max_ = number;
    } else {
        min_ = qMin(min_, number);
        max_ = qMax(max_, number);
    }
    sum_ += number;
    ++valueCount_;
}

void ElementContainer::adopt(std::unique_ptr<Element> element)
{
    elements_.push_back(std::move(element));
    ++internal::structureVersion();
}

SubReport::SubReport(QString name, const QRectF &rectMm, const QString &childReportName)
    : Element(std::move(name), rectMm),
      child_(std::make_unique<Report>(childReportName.isEmpty() ? this->name() + QStringLiteral("Child")
                                                                : childReportName))
{
    child_->subReport_ = this;
    // A child report has no paper of its own on the page: default to a
    // single column as wide as the element.
    PageSetup &setup = child_->pageSetup();
    setup.paper = Paper::Custom;
    // The width is copied once from the rectangle passed here; a later setRect on the element
    // leaves the child's page width unchanged.
    setup.customWidthMm = rectMm.width();
    setup.customHeightMm = 297.0;
    setup.marginLeftMm = setup.marginRightMm = setup.marginTopMm = setup.marginBottomMm = 0.0;
    ++internal::structureVersion();
}

SubReport::~SubReport() = default;

} // namespace reportengine
