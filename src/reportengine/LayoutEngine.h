#pragma once
// Walks a report's data and lays its pages out, handing each finished page
// to a sink (internal to the engine). Each item is placed once: a block too
// tall for the space left is cut at its breaks and its parts go to the next
// columns and pages as they are; nothing is copied again.
#include "BandLayout.h"
#include "Block.h"
#include "PageSink.h"
#include "Report.h"

#include <deque>
#include <vector>
#include <optional>
#include <unordered_map>

namespace reportengine {

// Shared by placement (LayoutEngine.cpp) and the data walk (LayoutDataWalk.cpp).
namespace layout {
inline constexpr double Unbounded = 1.0e9; // the bottom of a child laid out in block mode
inline constexpr double Epsilon = 0.001;
// The left edges of the page's columns, from offset.
std::vector<double> columnsOf(const PageSetup &setup, double offset);
// The height of a band, or 0 when it is absent or hidden.
double visibleHeight(Band *band);
} // namespace layout

class LayoutEngine {
public:
    LayoutEngine(Report *report, PageSink &sink);
    // Returns the page count. Throws what band events, pipelines and the sink throw.
    int run();

private:
    // A page area filled by one report: the main report, or a spanning child.
    struct Area {
        Report *report = nullptr;
        ColumnCursor cursor;
        Band *columnHeader = nullptr;
        Band *columnFooter = nullptr;
        double fresh = 0; // room of an empty column on a new page
        bool buffering = false;
        std::vector<std::pair<Block, bool>> buffer; // kept-together group (block, full width)
        // Kept groups nested in the buffered one: [first, last) entries of buffer.
        std::vector<std::pair<size_t, size_t>> keptRanges;
        std::optional<std::pair<Block, bool>> held; // a title or group header waiting for what follows
        // The last block put on the page after others in its column: a group
        // footer that does not fit below it takes it along to the next column.
        struct Placed {
            int page = -1, column = -1;
            size_t firstItem = 0, endItem = 0;
            QPointF at;
            double height = 0;
        } last;
    };
    // A child report laid out in block mode collects its bands here.
    struct Capture {
        Block *block = nullptr;
        bool glueNext = false;
    };

    bool bounded() const { return capture_.empty(); }
    Area &area() { return areas_.back(); }

    // pages
    void startPage();
    void finishPage();
    void newPage();
    void advance(Area &area);
    void nextColumn(Area &area);
    void endColumn(Area &area);
    void placeColumnHeader(Area &area);
    double contentBottom() const;
    double freshRoom(const Area &area) const { return area.fresh; }
    // Nothing placed in the column yet, and all of a new page's room left.
    bool atFreshColumn(const Area &area) const;

    // placing
    void placeBand(Band *band, Report *report, bool fullWidth, Glue glue = Glue::None);
    void placeBlock(Block block, bool fullWidth);
    void placeBounded(Area &area, Block block, bool fullWidth);
    void putBlock(Block &&block, QPointF at);
    void putItem(PageItem item, QPointF offset);
    void flushBuffer(Area &area);
    void flushHeld(Area &area);
    // The last block of the column, taken back off the page (nullopt when it cannot be).
    std::optional<Block> takeBackLast(Area &area);

    // the data walk (LayoutDataWalk.cpp)
    void runReport(Report *report, bool started = false);
    void runSpanning(SubReport *sub, double left);
    Block layoutChildBlock(SubReport *sub);
    const std::vector<Calc *> &calcsOf(Report *report);
    const QStringList &footerFieldsOf(Report *report);

    Report *main_;
    PageSink &sink_;
    PageModel resources_; // fonts, images and locale of the pages (no pages)
    BandLayout bands_;
    QSizeF paper_;
    Page page_;         // the page being filled
    int pagesDone_ = 0; // pages handed to the sink
    std::deque<Area> areas_;
    std::vector<Capture> capture_;
    std::unordered_map<Report *, std::vector<Calc *>> calcs_;
    std::unordered_map<Report *, QStringList> footerFields_;
};

} // namespace reportengine
