#include "TextMetrics.h"

#include <QImage>
#include <unordered_map>

namespace reportengine {

namespace {
constexpr double MmPerPixel = 25.4 / TextMetrics::referenceDpi;

const QImage &referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(TextMetrics::referenceDpi / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return device;
}
} // namespace

FontMetricsMm::FontMetricsMm(const QFont &font)
    : metrics_(font, &referenceDevice()), lineHeight_(metrics_.height() * MmPerPixel),
      ascent_(metrics_.ascent() * MmPerPixel)
{}

double FontMetricsMm::widthMm(const QString &text) const
{
    auto it = widths_.constFind(text);
    if (it != widths_.constEnd())
        return it.value();
    const double width = metrics_.horizontalAdvance(text) * MmPerPixel;
    if (widths_.size() < 20000)
        widths_.insert(text, width);
    return width;
}

const FontMetricsMm &TextMetrics::forFont(const QFont &font)
{
    static std::unordered_map<std::string, std::unique_ptr<FontMetricsMm>> cache;
    const std::string key = font.key().toStdString();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, std::make_unique<FontMetricsMm>(font)).first;
    return *it->second;
}

namespace {
// Longest prefix of text (at least one character) that fits widthMm.
int fittingChars(const QString &text, double widthMm, const std::function<double(const QString &)> &widthOf)
{
    int low = 1, high = int(text.size());
    if (widthOf(text) <= widthMm)
        return high;
    // Binary search on the prefix length (widths grow with length).
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (widthOf(text.left(mid)) <= widthMm)
            low = mid;
        else
            high = mid - 1;
    }
    return qMax(1, low);
}
} // namespace

QStringList breakLines(const QString &text, double widthMm, bool wordWrap, bool charWrap,
                       const std::function<double(const QString &)> &widthOf)
{
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    if (!wordWrap && !charWrap)
        return paragraphs;
    QStringList lines;
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty() || widthOf(paragraph) <= widthMm) {
            lines << paragraph;
            continue;
        }
        if (charWrap) {
            QString rest = paragraph;
            while (!rest.isEmpty()) {
                const int n = fittingChars(rest, widthMm, widthOf);
                lines << rest.left(n);
                rest = rest.mid(n);
            }
            continue;
        }
        // Word wrap: greedy, words separated by spaces.
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        QString line;
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (widthOf(candidate) <= widthMm) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            // A word wider than the line is cut between characters.
            QString rest = word;
            while (!rest.isEmpty() && widthOf(rest) > widthMm) {
                const int n = fittingChars(rest, widthMm, widthOf);
                lines << rest.left(n);
                rest = rest.mid(n);
            }
            line = rest;
        }
        if (!line.isEmpty() || lines.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace reportengine
