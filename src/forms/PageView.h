#pragma once
// Shows the pages of a report inside a scroll area: one page at a time (or,
// continuous, all pages one below the other), with a zoom, page navigation,
// a status text and search hits marked on the pages.
//
// Pages may arrive while they are being made: the view is the page sink of a
// generation (SteppedGeneration), between startPages() and endPages(). Page 1
// shows as soon as it arrives; going to a page not made yet waits for it
// under the wait cursor; the last page waits for the end.
//
// The mouse drags the page where it is larger than the view (hand cursor);
// a double-click (or a right click) on a text of the page selects that text,
// the page model's own, never pixels, and copySelection() puts it on the
// clipboard.
//
// A widget, so it lives with the forms, over the engine's page model and
// TextSearch.
#include "PageModel.h"
#include "PageOverlay.h"
#include "PageSink.h"
#include "TextSearch.h"

#include <QImage>
#include <QScrollArea>
#include <map>
#include <vector>

class PageView : public QScrollArea, public reportengine::PageSink {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit PageView(QWidget *parent = nullptr);
    ~PageView() override;

    // Drops the pages shown: more arrive through addPage() until endPages().
    void startPages();
    // The next page, and the fonts and images it uses.
    void addPage(reportengine::Page &&page, const reportengine::PageResources &resources) override;
    // The last page has arrived: the page count goes into the pages' texts.
    void finish(int pageCount, const reportengine::PageResources &resources) override;
    // No more pages arrive; complete: all of them arrived (and finish() was
    // called).
    void endPages(bool complete);
    // Drops every page (a run that did not end leaves nothing to look at).
    void clearPages();
    // Pages are still arriving.
    bool morePagesComing() const { return morePagesComing_; }
    // All pages are made (and the page count in their texts is known).
    bool isComplete() const { return complete_; }
    const reportengine::PageModel &pageModel() const { return model_; }
    // Pages made so far.
    int pageCount() const { return model_.pageCount(); }

    // 1-based page shown (0 when there is none).
    int absolutePageNo() const { return model_.isEmpty() ? 0 : page_ + 1; }
    // Out-of-range numbers go to the first or the last page. A page not made
    // yet is shown when it arrives (the last page: when the pages end).
    void gotoPage(int pageNo);
    // The page asked for and not made yet (0 when none).
    int pendingPageNo() const { return wanted_; }
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();

    ZoomSetting zoomSetting() const { return zoomSetting_; }
    void setZoomSetting(ZoomSetting setting);
    // Sets ZoomSetting::Percentage with this percentage (100 = real size).
    void setZoomPercentage(int percent);
    // Effective percentage of the page shown (also for page width / whole page).
    int zoomPercentage() const;
    // Pixels (of the widget's coordinates) per millimetre of the page shown;
    // its picture has devicePixelRatio() times as many.
    double pixelsPerMm() const { return pixelsPerMm_; }

    // Empty space around the page, in pixels.
    int deadSpace() const { return deadSpace_; }
    void setDeadSpace(int pixels);

    // Continuous pages: all pages one below the other, scrolled across their
    // edges; the page shown is then the one mostly in view. Off by default.
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool on);

    QString statusText() const { return status_; }
    // The picture of the page shown (at the current zoom), painted for the
    // screen's device pixel ratio (the image carries it).
    QImage currentPageImage() const;
    // Picture of page (0-based) as shown, pixelsPerMm logical pixels per
    // millimetre painted for a screen of that device pixel ratio: before the
    // page count is known it reads "..." in its place.
    QImage shownPageImage(int page, double pixelsPerMm, qreal devicePixelRatio = 1.0) const;

    // Search hits marked on the pages (in reading order, as TextSearch gives
    // them); current (an index into hits, -1 for none) has its own colour.
    void setSearchHits(std::vector<reportengine::TextHit> hits, int current);
    void setCurrentSearchHit(int current);
    const std::vector<reportengine::TextHit> &searchHits() const { return hits_; }
    int currentSearchHit() const { return currentHit_; }
    // Goes to the page of hit number index and scrolls it into view.
    void revealSearchHit(int index);
    // Where hit number index is, in the scroll area's viewport (empty when
    // it is not on a page shown).
    QRect searchHitViewportRect(int index) const;
    // Goes to page (0-based) and scrolls the area (mm on it) into view.
    void revealArea(int page, const QRectF &areaMm);

    // Painted over the pages (not owned; nullptr for none); overlayChanged()
    // repaints it.
    void setOverlay(const PageOverlay *overlay);
    void overlayChanged();

    // The text of the page under a point of the viewport becomes the
    // selection (none there: no selection); true when one was selected.
    bool selectTextAt(QPoint viewportPos);
    void clearSelection();
    bool hasSelection() const { return selection_.page >= 0; }
    // The selected text as the page shows it (its lines joined by blanks).
    QString selectedText() const;
    // Where the selected text is, in the viewport (empty when not shown).
    QRect selectionViewportRect() const;
    // Where a text item of a page is, in the viewport (empty when not shown).
    QRect textViewportRect(int page, int item) const;
    // Puts the selected text on the clipboard; false when none is selected.
    bool copySelection() const;
    // The page is larger than the view: the mouse drags it.
    bool canDrag() const;

Q_SIGNALS:
    // The selected text changed (or went).
    void selectionChanged();
    // The pages were dropped: new ones come.
    void pagesReset();
    void pageChanged(int pageNo);
    void statusChanged(const QString &text);
    // A new page arrived (pageCount pages now).
    void pageAdded(int pageCount);
    // No more pages arrive (endPages()).
    void pagesEnded();
    // Ctrl+wheel: zoom in (steps > 0) or out by that many steps; the wheel
    // without Ctrl scrolls.
    void zoomStepsRequested(int steps);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void render();
    void dropPages(bool moreComing);
    void setStatus(const QString &text);
    void updateStatus();
    double screenPixelsPerMm() const;
    void showPage(int page);
    void waitFor(int pageNo);
    void stopWaiting();
    // Continuous pages.
    void layoutPages();
    void scrollToPage(int page);
    void followScroll();
    QRect pageRect(int page) const; // on the canvas
    const QImage &cachedPageImage(int page) const;
    QRect hitCanvasRect(int index) const;
    void paintCanvas(QPainter &painter, const QRect &exposed) const;
    void paintHits(QPainter &painter, int page, QPoint origin) const;
    void paintSelection(QPainter &painter, int page, QPoint origin) const;
    QRect itemCanvasRect(const reportengine::TextHit &text) const;
    // The mouse on the canvas.
    void pressed(QMouseEvent *event);
    void dragged(QMouseEvent *event);
    void released(QMouseEvent *event);
    void updateCursor();

    class Canvas;
    Canvas *canvas_;
    reportengine::PageModel model_;
    int page_ = 0;
    ZoomSetting zoomSetting_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    int deadSpace_ = 30;
    double pixelsPerMm_ = 1.0;
    QImage image_;
    int renderedPage_ = -1;
    quint64 modelSerial_ = 0, renderedSerial_ = 0;
    QString status_;
    bool morePagesComing_ = false;
    bool complete_ = false;
    int wanted_ = 0; // page waited for (1-based; INT_MAX: the last one)
    bool waitCursor_ = false;
    bool continuous_ = false;
    bool scrolling_ = false;    // the view scrolls itself
    std::vector<int> pageTops_; // continuous: canvas y of each page
    double laidOutPixelsPerMm_ = 0.0;
    mutable std::map<int, QImage> imageCache_; // continuous: pages drawn lately
    mutable quint64 cacheSerial_ = 0;
    mutable double cachePixelsPerMm_ = 0.0;
    mutable qreal cacheDevicePixelRatio_ = 0.0;
    std::vector<reportengine::TextHit> hits_;
    int currentHit_ = -1;
    int zoomWheel_ = 0;                             // Ctrl+wheel turned short of a whole step
    reportengine::TextHit selection_{-1, -1, 0, 0}; // the whole of one text item
    bool dragging_ = false;
    QPoint dragFrom_;       // global position where the drag began
    QPoint dragScrolledAt_; // the scroll bars' values then
    const PageOverlay *overlay_ = nullptr;
};
