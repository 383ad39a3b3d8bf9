#pragma once
// Lays out one band (or region, or block sub-report) into a Block: runs the
// band's before-print event, reads the field values, breaks and stretches
// texts, and turns elements into page items (internal to the engine).
#include "Block_p.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <optional>
#include <unordered_map>

namespace reportengine {

class Band;
class Element;
enum class ElementKind;
class FontMetricsMm;
class PipelineSource;
class Report;
class SubReport;
class TextElement;
struct StretchItem;

class BandLayout {
public:
    // Fonts and images of the items go to resources. childLayout lays out
    // a sub-report in block mode.
    BandLayout(Report *main, PageResources &resources, std::function<Block(SubReport *)> childLayout);

    // nullopt when the band is hidden (also when its event hid it). With
    // allowSpan, a visible spanning sub-report is left out and named in
    // Block::span for the caller to run.
    std::optional<Block> render(Band *band, Report *report, bool allowSpan);

    // The row a group footer reads once the cursor has moved past its group.
    struct Snapshot {
        PipelineSource *pipeline = nullptr;
        QHash<QString, QVariant> values; // lower-case field names
    };
    Snapshot &snapshot() { return snapshot_; }

    // The design height of a band or region without the room of hidden
    // parts at its end (a hidden region, or an element anchored to the
    // bottom, below everything that prints).
    static double heightWithoutHiddenEnd(const std::vector<std::unique_ptr<Element>> &elements, double designHeight);

private:
    struct FontRef {
        QFont font;
        int index = 0;
        const FontMetricsMm *metrics = nullptr;
    };

    struct Prepared;
    // How one kind of element is measured, and turned into page items once
    // placed at item.rect (ElementLayout.cpp).
    struct KindLayout {
        void (BandLayout::*measure)(Prepared &p, StretchItem &s, Report *report);
        void (BandLayout::*emitItems)(Prepared &p, PageItem item, Block &block);
    };
    // An element measured before the stretch of its container places it.
    struct Prepared {
        Element *element;
        QString text;
        int lines = 1;
        LateText late = LateText::None;
        const FontRef *font = nullptr;
        Block content; // regions and block sub-reports
        const KindLayout *layout = nullptr;
    };
    static const KindLayout &layoutOf(ElementKind kind);

    // Puts the mark of the outline entry the band starts, if any, at its top.
    static void markOutlineEntry(const Band *band, Block &block);
    Block layoutContainer(const std::vector<std::unique_ptr<Element>> &elements, double designHeight, bool grows,
                          Report *report, SubReport *skip);
    void measureText(Prepared &p, StretchItem &s, Report *report);
    void measureFixed(Prepared &p, StretchItem &s, Report *report);
    void measureRegion(Prepared &p, StretchItem &s, Report *report);
    void measureSubReport(Prepared &p, StretchItem &s, Report *report);
    void emitText(Prepared &p, PageItem item, Block &block);
    void emitShape(Prepared &p, PageItem item, Block &block);
    void emitLine(Prepared &p, PageItem item, Block &block);
    void emitImage(Prepared &p, PageItem item, Block &block);
    void emitRegion(Prepared &p, PageItem item, Block &block);
    void emitSubReport(Prepared &p, PageItem item, Block &block);
    QString textOf(TextElement *element, Report *report, LateText *late) const;
    QVariant readValue(PipelineSource *pipeline, const QString &field) const;
    const FontRef &fontFor(const TextElement *element);
    int imageIndex(const QImage &image);

    Report *main_;
    PageResources &resources_;
    std::function<Block(SubReport *)> childLayout_;
    std::unordered_map<const TextElement *, FontRef> fonts_;
    QHash<QString, int> fontIndex_;
    QHash<qint64, int> imageIndex_;
    Snapshot snapshot_;
};

} // namespace reportengine
