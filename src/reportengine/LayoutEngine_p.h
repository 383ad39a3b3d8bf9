#pragma once
// Walks a report's data and lays its pages out, handing each finished page
// to a sink (internal to the engine). Each item is placed once: a block too
// tall for the space left is cut at its breaks and its parts go to the next
// columns and pages as they are; nothing is copied again.
#include "BandLayout_p.h"
#include "Block_p.h"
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
    // A block waiting to be placed. fullWidth: it takes a whole row of its
    // own when the columns are filled left to right.
    struct QueuedBlock {
        Block block;
        bool fullWidth = false;
    };
    // Entries [from, to) of a kept group's blocks.
    struct EntryRange {
        size_t from = 0, to = 0;
    };
    // A kept-together group, collected whole before it is placed.
    struct KeptGroup {
        bool collecting = false;
        std::vector<QueuedBlock> blocks;
        std::vector<EntryRange> inner; // the kept groups nested in it
        int minRowsAtCut = 0;          // of its group
    };
    // A group header that prints again at the top of every page its group
    // goes on to.
    struct Reprint {
        const Group *group = nullptr;
        Block block;         // as the header printed first, without its outline entry
        bool landed = false; // it has printed where the group starts
    };
    // Items [firstItem, endItem) of a page.
    struct PageItems {
        int page = -1;
        size_t firstItem = 0, endItem = 0;
    };
    // One of the blocks put last in a column, each right below the one
    // before: a group footer that does not fit takes the last row (with the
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

    // The columns a report's bands go down, with its column header and footer.
    struct Area {
        explicit Area(Report *report);
        Report *report;
        ColumnCursor cursor;
        Band *columnHeader;
        Band *columnFooter;
    };
    // Placing on a page: the main report, or a list flowing down the pages.
    struct PageArea : Area {
        using Area::Area;
        double fresh = 0; // room of an empty column on a new page
        KeptGroup kept;
        std::optional<QueuedBlock> held; // a title or group header waiting for what follows
        // The column shows headings (its column header, or a group header or
        // title above a list that starts in it) and no row yet: a kept group
        // starts here rather than leave them bare.
        bool headingsOnly = false;
        PageItems columnHeaderItems; // where the current column's header lies
        // A list flowing down its parent's columns: its left edge from the
        // parent's column, and its own columns from there.
        double leftInParent = 0;
        std::vector<double> ownColumns;
        std::vector<Placed> lastPlaced;
        // The headers of the open groups that print again on each new page,
        // outermost first, and the room of a column on a new page without them.
        std::vector<Reprint> reprints;
        double roomBeforeReprints = 0;
    };
    // Capturing a child report laid out in block mode: its bands go into
    // one block, down columns with no bottom.
    struct BlockCapture : Area {
        BlockCapture(Report *report, Block &block);
        // Puts a band's block at `at`; its top is a break of the captured block.
        void put(Block &&band, QPointF at);
        Block *block;
        bool glueNext = false; // the band put last goes with the next one
    };

    // Where the bands of the report being walked go: on the page, or into
    // the block a child is captured in (a child's children are captured too).
    enum class Mode { PlacingOnPage, CapturingBlock };
    Mode mode() const { return captures_.empty() ? Mode::PlacingOnPage : Mode::CapturingBlock; }
    // The columns of the report being walked, in either mode.
    Area &area();
    PageArea &pageArea() { return pageAreas_.back(); }

    // pages
    void startPage();
    // Places the page header and returns where the page's content starts.
    double placePageHeader();
    void finishPage();
    void newPage();
    void advance(PageArea &area);
    void nextColumn(PageArea &area);
    // The column starts: no block placed last yet, its column header on top.
    void beginColumn(PageArea &area, bool headingsOnly);
    void endColumn(PageArea &area);
    void placeColumnHeader(PageArea &area);
    // The column header to put at the top of the cursor's column, if any.
    std::optional<Block> columnHeaderOf(Area &area);
    // Takes a column header with nothing under it off the page.
    void dropBareColumnHeader(PageArea &area);
    double contentBottom() const;
    double freshRoom(const PageArea &area) const { return area.fresh; }
    // The room of an empty column on the pages to come, under the group
    // headers they will print again.
    static double nextPagesRoom(const PageArea &area);
    // The group headers to print again, at the top of a new page.
    void placeReprints(PageArea &area);
    // A block holding the group headers waiting to print has been placed:
    // from the next page on, they print again.
    static void noteReprintsLanded(PageArea &area);
    // Nothing placed in the column yet, and all of a new page's room left.
    bool atFreshColumn(const PageArea &area) const;

    // placing
    // reprinted: the group whose header this is, when it prints again on
    // the group's next pages.
    void placeBand(Band *band, Report *report, bool fullWidth, Glue glue = Glue::None,
                   const Group *reprinted = nullptr);
    // A band holding a list that flows down the pages: the band, the list, then
    // the band's part below it.
    void placeSpanningBand(Block &&band, bool fullWidth);
    // Into the block being captured, or on the page.
    void placeBlock(Block block, bool fullWidth);
    // A kept group being collected takes it; a title or group header is held
    // for what follows; a group footer that does not fit takes the last row
    // along.
    void placeOnPage(PageArea &area, Block block, bool fullWidth);
    // Fits, or goes to the next column or page, or is cut at its breaks and
    // placed part by part; each item is placed once.
    void placeWholeOrCut(PageArea &area, Block block, bool fullWidth);
    void placeWhole(PageArea &area, Block &&block, bool fullWidth, bool footer);
    void placeInParts(PageArea &area, Block block, bool fullWidth, bool footer);
    void putOnPage(Block &&block, QPointF at);
    void putItem(PageItem item, QPointF offset);
    // The kept group collected: whole where it fits, moved on to where it
    // does, or split where it starts when no column holds it.
    void placeKeptGroup(PageArea &area);
    // The kept group collected, with the held header at its head.
    KeptGroup takeKeptGroup(PageArea &area);
    // Goes on to the next column or page until a group of height need fits,
    // or the column is fresh or shows only headings; returns whether it fits.
    bool moveToFit(PageArea &area, double need);
    // A kept group split where it starts, as the blocks to place: its inner
    // kept groups that fit in a fresh column joined into one block each, a
    // header joined to what follows and a footer to what precedes.
    static std::vector<QueuedBlock> joinedForSplit(std::vector<QueuedBlock> blocks, std::vector<EntryRange> inner,
                                                   double freshRoom);
    // Per entry of a kept group, the end of the outermost range of its inner
    // kept groups that starts there and that a fresh column holds, or 0.
    static std::vector<size_t> wholeRangeEnds(const std::vector<QueuedBlock> &blocks, std::vector<EntryRange> inner,
                                              double freshRoom);
    // The entries of a split kept group with its first and its last
    // minRows entries joined, so that no cut leaves fewer beside it; all of
    // them joined when there are fewer than twice as many.
    static std::vector<QueuedBlock> joinedAtEnds(std::vector<QueuedBlock> blocks, size_t minRows);
    void flushHeld(PageArea &area);
    // The last row of the column with the footers below it, taken back off
    // the page (nullopt when it cannot be).
    std::optional<Block> takeBackLast(PageArea &area);
    void notePlaced(PageArea &area, size_t firstItem, QPointF at, double height, bool footer, bool afterOthers);
    // A spanning list's area starts a column at its parent's current column
    // and cursor, with its column header.
    void startListColumn(PageArea &list, const PageArea &parent);

    // the data walk (LayoutDataWalk.cpp)
    struct RowWalk; // one report's walk over its rows
    // The main report, whose pipeline already stands on its first row.
    void runMainReport();
    // A child report: its before-print event, then its bands from its first row.
    void runChildReport(Report *child);
    // Resets the report's calculations and places its title.
    void startReport(Report *report);
    // The detail band once per row, with the group headers and footers.
    void placeRows(Report *report);
    void placeRow(RowWalk &walk);
    void openGroups(RowWalk &walk, int level, bool firstRow);
    void closeGroups(RowWalk &walk, int downTo);
    void keepGroupTogether(RowWalk &walk, int level);
    void endKeptGroup(RowWalk &walk, int level);
    // Places the summary and what is still held.
    void finishReport(Report *report);
    // Runs a list that flows down the pages; returns its last rows, which a
    // footer of the parent may take along.
    std::vector<Placed> runSpanning(SubReport *sub);
    // The list's last rows, as its parent sees them, or none when something
    // was placed after them.
    std::vector<Placed> lastRowsOf(PageArea &list, const PageArea &parent, double end);
    Block layoutChildBlock(SubReport *sub);
    // Walks a child into its capture: column header, bands, column footer.
    void captureChild(BlockCapture &capture);
    const std::vector<Calc *> &calcsOf(Report *report);
    const QStringList &footerFieldsOf(Report *report);

    Report *main_;
    PageSink &sink_;
    PageResources resources_; // fonts, images and locale of the pages
    BandLayout bands_;
    QSizeF paper_;
    Page page_;         // the page being filled
    int pagesDone_ = 0; // pages handed to the sink
    std::deque<PageArea> pageAreas_;
    std::deque<BlockCapture> captures_; // the innermost last
    std::unordered_map<Report *, std::vector<Calc *>> calcs_;
    std::unordered_map<Report *, QStringList> footerFields_;
};

} // namespace reportengine
