#pragma once
// What a page view paints over its pages besides the search hits (the
// check's marks): given each page as it is drawn, never painted into the
// page pictures, so the pages saved and printed stay as laid out.
#include <QPointF>

class QPainter;

class PageOverlay {
public:
    virtual ~PageOverlay() = default;
    // Paints over page (0-based), drawn with its top-left corner at origin
    // and pixelsPerMm pixels to the millimetre.
    virtual void paintOverPage(QPainter &painter, int page, QPointF origin, double pixelsPerMm) const = 0;
};
