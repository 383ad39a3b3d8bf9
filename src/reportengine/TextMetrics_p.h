#pragma once
// Text measurement on a fixed 1200 dpi reference, independent of the screen,
// so layout is the same on every output device. Metrics are cached per font
// and widths per (font, text).
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace reportengine {

class FontMetricsMm {
public:
    explicit FontMetricsMm(const QFont &font);
    double lineHeightMm() const { return lineHeight_; }
    double ascentMm() const { return ascent_; }
    double widthMm(const QString &text) const;

private:
    QFontMetricsF metrics_;
    double lineHeight_;
    double ascent_;
    mutable QHash<QString, double> widths_;
};

class TextMetrics {
public:
    // Resolution texts are measured at; the PDF is written at it too.
    static constexpr int referenceDpi = 1200;
    // Metrics of a font, for the calling thread; the reference stays valid
    // for the thread's lifetime.
    static const FontMetricsMm &forFont(const QFont &font);
};

// Breaks text into lines no wider than widthMm. Explicit '\n' always breaks.
// wordWrap breaks between words (a word longer than the line is cut between
// characters); charWrap breaks between any characters. With neither, every
// paragraph stays one line.
QStringList breakLines(const QString &text, double widthMm, bool wordWrap, bool charWrap,
                       const std::function<double(const QString &)> &widthOf);

// A line that does not wrap, cut at its box's edge: it keeps the characters
// that fit before a "…" marking the cut (just the mark, or nothing, in a box
// too narrow for more). A line that fits comes back unchanged.
QString clipLine(const QString &line, double widthMm, const std::function<double(const QString &)> &widthOf);

} // namespace reportengine
