#pragma once
// Walks a report's data and builds its page model (internal to the engine).
#include "PageModel.h"
#include "Pagination.h"
#include "Report.h"

#include <QHash>
#include <deque>
#include <optional>
#include <unordered_map>

namespace reportengine {

class FontMetricsMm;

class LayoutEngine {
public:
    explicit LayoutEngine(Report *report);
    PageModel run();

private:
    // A laid-out band (or part of one): items relative to its top-left.
    struct Block {
        double height = 0;
        std::vector<PageItem> items;
        std::vector<int> vars; // parallel to items when not empty: pending variable or -1
        SubReport *span = nullptr; // spanning sub-report still to run after the block
        double spanTrailing = 0;   // band height below the spanning sub-report
    };
    // A page area filled by one report: the main report, or a child report.
    struct Area {
        Report *report = nullptr;
        ColumnCursor cursor;
        Band *columnHeader = nullptr;
        Band *columnFooter = nullptr;
        bool buffering = false;
        std::vector<std::pair<Block, bool>> buffer; // kept-together group (block, full width)
    };
    struct PendingVar {
        SystemVariableKind kind;
        QString format;
    };
    struct FontRef {
        QFont font;
        int index = 0;
        const FontMetricsMm *metrics = nullptr;
    };

    bool bounded() const { return capture_.empty(); }
    Area &area() { return areas_.back(); }

    // pages
    void startPage();
    void finishPage();
    void newPage();
    void nextColumn(Area &area);
    void endColumn(Area &area);
    void placeColumnHeader(Area &area);
    double contentBottom() const;

    // placing
    void placeBand(Band *band, Report *report, bool fullWidth);
    void placeBlock(Block block, bool fullWidth);
    void placeCut(Area &area, Block block, bool fullWidth);
    void putBlock(const Block &block, QPointF at);
    void flushBuffer(Area &area);

    // reports
    void runReport(Report *report, bool started = false);
    void runSpanning(SubReport *sub, double left);
    Block layoutChildBlock(SubReport *sub);

    // bands and elements
    std::optional<Block> renderBand(Band *band, Report *report, bool allowSpan);
    Block layoutContainer(const std::vector<std::unique_ptr<Element>> &elements, double designHeight,
                          bool grows, Report *report, SubReport *skip);
    QString textOf(TextElement *element, Report *report, int *pendingVar);
    QVariant readValue(PipelineSource *pipeline, const QString &field) const;
    const FontRef &fontFor(const TextElement *element);
    int imageIndex(const QImage &image);
    const std::vector<Calc *> &calcsOf(Report *report);
    const QStringList &footerFieldsOf(Report *report);

    Report *main_;
    PageModel model_;
    QSizeF paper_;
    std::deque<Area> areas_;
    std::vector<Block *> capture_;
    std::vector<PendingVar> varDefs_;
    std::vector<std::pair<std::pair<int, int>, int>> pagePending_; // (page, item) -> var
    std::unordered_map<const TextElement *, FontRef> fonts_;
    QHash<QString, int> fontIndex_;
    QHash<qint64, int> imageIndex_;
    std::unordered_map<Report *, std::vector<Calc *>> calcs_;
    std::unordered_map<Report *, QStringList> footerFields_;
    // Last row of a group, read by its footer once the cursor has moved on.
    PipelineSource *snapshotPipeline_ = nullptr;
    QHash<QString, QVariant> snapshot_;
};

} // namespace reportengine
