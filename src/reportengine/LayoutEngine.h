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
        // The column shows headings (its column header, or a group header or
        // title above a list that starts in it) and no row yet: a kept group
        // starts here rather than leave them bare.
        bool headingsOnly = false;
        // Where the column header of the current column lies on the page.
        struct Placement {
            int page = -1;
            size_t firstItem = 0, endItem = 0;
        } columnHeaderItems;
        // A list flowing down its parent's columns: its left edge from the
        // parent's column, and its own columns from there.
        double leftInParent = 0;
        std::vector<double> ownColumns;
        // The blocks put last in the column, each right below the one before:
        // a group footer that does not fit takes the last row (with the
        // footers already below it) to the next column.
        struct Placed {
            int page = -1, column = -1;
            size_t firstItem = 0, endItem = 0;
            QPointF origin; // subtracted from the items' positions when taken back
            double top = 0, bottom = 0;
            bool footer = false;      // a group footer, which goes with what precedes it
            bool afterOthers = false; // the column held other blocks above it
            bool keepCursor = false;  // beside another column of a list: taken back, the cursor stays
            double nextTop = 0;       // where a block that goes with it is placed next
        };
        std::vector<Placed> lastPlaced;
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
    // Takes a column header with nothing under it off the page.
    void dropBareColumnHeader(Area &area);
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
    // The last row of the column with the footers below it, taken back off
    // the page (nullopt when it cannot be).
    std::optional<Block> takeBackLast(Area &area);
    void notePlaced(Area &area, size_t firstItem, QPointF at, double height, bool footer, bool afterOthers);
    // A spanning list's area starts a column at its parent's current column
    // and cursor, with its column header.
    void startListColumn(Area &list, const Area &parent);

    // the data walk (LayoutDataWalk.cpp)
    void runReport(Report *report, bool started = false);
    // Runs a list that flows down the pages; returns its last rows, which a
    // footer of the parent may take along.
    std::vector<Area::Placed> runSpanning(SubReport *sub);
    Block layoutChildBlock(SubReport *sub);
    const std::vector<Calc *> &calcsOf(Report *report);
    const QStringList &footerFieldsOf(Report *report);

    Report *main_;
    PageSink &sink_;
    PageResources resources_; // fonts, images and locale of the pages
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
