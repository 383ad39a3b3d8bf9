#pragma once
// The generated report: pages of positioned items, in millimetres from the
// top-left corner of the paper. Layout hands the pages over one at a time
// (PageSink); the PDF writer, the printer and the screen viewer all paint
// these same pages (ReportPainter). Items are plain values (no QObject).
//
// Texts that need the page count ("Página N de M") are bound late: until the
// last page is known such an item keeps its pattern in text and its kind in
// late, and the page counts it in lateItems.
//
// An outline mark (a bookmark) is an item that paints nothing: it says that
// an entry of the document's outline starts here, and travels with the items
// of its band wherever the band lands.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace reportengine {

// A text that waits for the page count.
enum class LateText : quint8 {
    None,
    PageNumber, // text: display format of the number (bound as the item lands on a page)
    PageCount,  // text: display format of the number
    PageNoDesc, // text: pattern with %1 (page number) and %2 (page count)
};

struct PageItem {
    enum class Kind : quint8 {
        Text,    // text lines inside rect (lines separated by '\n')
        Box,     // rectangle: fill (if not transparent) then frame (if penWidthPt > 0)
        Line,    // segment from rect.topLeft() to rect.bottomRight()
        Image,   // PageResources::images[image] stretched to rect
        Outline, // text: title of an outline entry that starts at rect.topLeft() (not painted)
    };
    Kind kind = Kind::Text;
    QRectF rect;                   // mm on the page
    QString text;                  // Text: already broken into lines
    QString name;                  // name of the element that produced the item
    QColor color = Qt::black;      // text, frame or line colour
    QColor fill = Qt::transparent; // background of Text and Box
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    float penWidthPt = 0.0f;   // Box frame / Line width, points
    float lineHeightMm = 0.0f; // Text: distance between line tops
    float lineWidthMm = -1.0f; // Text of one line: its width as layout measured it (< 0: not measured)
    qint16 font = 0;           // index into PageResources::fonts
    qint16 image = -1;         // index into PageResources::images
    LateText late = LateText::None;
};

// An entry of the document's outline: where a titled part of the report
// starts (a bookmark in the PDF, an entry in the viewer's list).
struct OutlineEntry {
    QString title;
    int page = 0;   // 0-based
    double yMm = 0; // top of the band that starts it
};

struct Page {
    QSizeF sizeMm;
    std::vector<PageItem> items; // in painting order
    int lateItems = 0;           // items still waiting for the page count

    // Gives the late texts of this page (number pageNo, 1-based) their final
    // text. pageCount < 0: not known yet, "..." stands in for it.
    void bindPageCount(int pageNo, int pageCount, const QLocale &locale);
    // Adds the outline entries that start on this page (number pageIndex,
    // 0-based), in the report's order.
    void appendOutline(int pageIndex, std::vector<OutlineEntry> &entries) const;
};

// The text of a late item on page pageNo of pageCount (< 0: not known yet).
QString lateText(const PageItem &item, int pageNo, int pageCount, const QLocale &locale);

// What the items of a generation's pages refer to: their fonts and images
// (by index), and the locale that writes the numbers of late texts. Fonts
// and images only grow while a report is laid out.
struct PageResources {
    std::vector<QFont> fonts;   // fonts used by Text items
    std::vector<QImage> images; // images used by Image items
    QLocale locale;             // numbers of late texts
};

class PageModel {
public:
    std::vector<Page> pages;
    PageResources resources; // of the pages

    int pageCount() const { return int(pages.size()); }
    // Takes the resources of the generation the pages come from.
    void adoptResources(const PageResources &latest);
    // Gives the late texts of every page their final text.
    void bindPageCount(int pageCount);
    bool isEmpty() const { return pages.empty(); }
    // The outline entries of every page, in page order.
    std::vector<OutlineEntry> outline() const;
    // Items of a page produced by the element with this name.
    std::vector<const PageItem *> itemsNamed(int page, const QString &name) const;
};

} // namespace reportengine
