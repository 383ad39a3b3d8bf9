#include "TextMetrics_p.h"

#include <QImage>
#include <QTextBoundaryFinder>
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
    // One cache a thread: pages are painted in threads of their own, and a
    // font's metrics are no object two threads may use.
    thread_local std::unordered_map<std::string, std::unique_ptr<FontMetricsMm>> cache;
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
    // Never between a letter and its accent, nor inside a surrogate pair.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(qMax(1, low));
    if (!graphemes.isAtBoundary() && graphemes.toPreviousBoundary() <= 0) {
        graphemes.setPosition(qMax(1, low));
        graphemes.toNextBoundary();
    }
    return int(graphemes.position() > 0 ? graphemes.position() : qMax(1, low));
}

// Cuts a piece wider than a line between characters; a separator that would
// begin a line alone stays at the end of the line before.
void cutPiece(QString &rest, double widthMm, const std::function<double(const QString &)> &widthOf, QStringList &lines)
{
    while (!rest.isEmpty() && widthOf(rest) > widthMm) {
        int n = fittingChars(rest, widthMm, widthOf);
        const QString after = rest.mid(n);
        if (n > 1 && (after == QLatin1String(",") || after == QLatin1String(";")))
            n = fittingChars(rest.left(n - 1), widthMm, widthOf);
        lines << rest.left(n);
        rest = rest.mid(n);
    }
}

// Pieces of a paragraph that a line may end after: a run of text up to and
// including a comma or semicolon, or up to a blank (the blanks come with the
// piece after them).
QStringList breakablePieces(const QString &paragraph)
{
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        const QChar c = paragraph.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            pieces << paragraph.mid(start, i + 1 - start);
            start = i + 1;
        } else if (c == QLatin1Char(' ') && i > start && paragraph.at(i - 1) != QLatin1Char(' ')) {
            pieces << paragraph.mid(start, i - start);
            start = i;
        }
    }
    if (start < paragraph.size())
        pieces << paragraph.mid(start);
    return pieces;
}

// Greedy word wrap: a line ends after a comma or before a blank (the blanks
// at a break are dropped); a piece wider than a whole line is cut between
// characters.
void wrapWords(const QString &paragraph, double widthMm, const std::function<double(const QString &)> &widthOf,
               QStringList &lines)
{
    const auto trimmedStart = [](const QString &s) {
        qsizetype n = 0;
        while (n < s.size() && s.at(n) == QLatin1Char(' '))
            ++n;
        return s.mid(n);
    };
    QString line;
    for (const QString &piece : breakablePieces(paragraph)) {
        const QString candidate = line + piece;
        if (widthOf(candidate) <= widthMm) {
            line = candidate;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        QString rest = trimmedStart(piece);
        cutPiece(rest, widthMm, widthOf, lines);
        line = rest;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
}
} // namespace

QStringList breakLines(const QString &text, double widthMm, bool wordWrap, bool charWrap,
                       const std::function<double(const QString &)> &widthOf)
{
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList paragraphs = normalised.split(QLatin1Char('\n'));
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
        wrapWords(paragraph, widthMm, widthOf, lines);
    }
    return lines;
}

QString clipLine(const QString &line, double widthMm, const std::function<double(const QString &)> &widthOf)
{
    if (widthOf(line) <= widthMm)
        return line;
    const QString mark(QChar(0x2026));
    const double room = widthMm - widthOf(mark);
    if (room < 0)
        return QString();
    QString kept = line.left(fittingChars(line, room, widthOf));
    // The first character alone may not fit either.
    if (widthOf(kept) > room)
        kept.clear();
    while (kept.endsWith(QLatin1Char(' ')))
        kept.chop(1);
    return kept + mark;
}

} // namespace reportengine
