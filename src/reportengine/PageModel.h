#pragma once
// The generated report: pages of positioned items, in millimetres from the
// top-left corner of the paper. Layout produces it once; the PDF writer, the
// printer and the screen viewer all paint this same model (ReportPainter).
// Items are plain values (no QObject), so a model of thousands of pages is
// cheap to keep and to copy.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace reportengine {

struct PageItem {
    enum class Kind : quint8 {
        Text,  // text lines inside rect (lines separated by '\n')
        Box,   // rectangle: fill (if not transparent) then frame (if penWidthPt > 0)
        Line,  // segment from rect.topLeft() to rect.bottomRight()
        Image, // model.images[image] stretched to rect
    };
    Kind kind = Kind::Text;
    QRectF rect;                 // mm on the page
    QString text;                // Text: already broken into lines
    QString name;                // name of the element that produced the item
    QColor color = Qt::black;    // text, frame or line colour
    QColor fill = Qt::transparent; // background of Text and Box
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    float penWidthPt = 0.0f;     // Box frame / Line width, points
    float lineHeightMm = 0.0f;   // Text: distance between line tops
    qint16 font = 0;             // index into PageModel::fonts
    qint16 image = -1;           // index into PageModel::images
};

struct Page {
    QSizeF sizeMm;
    std::vector<PageItem> items; // in painting order
};

class PageModel {
public:
    std::vector<Page> pages;
    std::vector<QFont> fonts;   // fonts used by Text items
    std::vector<QImage> images; // images used by Image items

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.empty(); }

    // Helpers for tests and diagnostics.
    // Items of a page produced by the element with this name.
    std::vector<const PageItem *> itemsNamed(int page, const QString &name) const;
    // All texts of a page, top to bottom then left to right.
    QStringList texts(int page) const;
    // Number of Text items on all pages whose text equals text.
    int countText(const QString &text) const;
};

} // namespace reportengine

// The engine's names are also usable without the namespace.
using reportengine::PageItem;
using reportengine::Page;
using reportengine::PageModel;
