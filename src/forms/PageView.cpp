/*
 * Shows report pages in a QScrollArea whose widget is a Canvas that hands painting and mouse
 * events back to the view, so all state lives in PageView. Pages arrive through addPage() and
 * finish() between startPages() and endPages(). dropPages() and a complete endPages() bump
 * modelSerial_, which makes both the single-page image_ and the continuous imageCache_ stale.
 * render() derives pixelsPerMm_ from the zoom setting and the viewport, then either lays out every
 * page (continuous) or paints one image of page_. paintCanvas() draws pages, search hits, the
 * selection and the overlay at whichever scale is in use. gotoPage() may instead record a wanted
 * page that addPage() or endPages() later shows.
 */
#include "PageView.h"

#include "Report.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

using namespace reportengine;

namespace {
// The size a picture painted for a device pixel ratio takes on the screen.
QSize shownSize(const QImage &image)
{
    // deviceIndependentSize() divides the pixel size by the image's device pixel ratio: a
    // 1478×2090 image at ratio 2 takes 739×1045 logical pixels, which sizes both the canvas and
    // the page rect.
    return image.deviceIndependentSize().toSize();
}
} // namespace

// The scroll area's widget: it fills the exposed area with the dark palette colour, then leaves
// the pages and all mouse handling to PageView.
class PageView::Canvas : public QWidget {
public:
    explicit Canvas(PageView *view) : QWidget(view), view_(view) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        view_->paintCanvas(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent *event) override { view_->pressed(event); }
    void mouseMoveEvent(QMouseEvent *event) override { view_->dragged(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { view_->released(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            view_->selectTextAt(mapTo(view_->viewport(), event->position().toPoint()));
        event->accept();
    }

private:
    PageView *view_;
};

PageView::PageView(QWidget *parent) : QScrollArea(parent), canvas_(new Canvas(this))
{
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    setWidget(canvas_);
    // With no pages, the canvas is just the dead space on each side.
    canvas_->resize(2 * deadSpace_, 2 * deadSpace_);
    // In continuous mode, scrolling moves page_ to the page mostly in view (followScroll() ignores
    // single-page mode).
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { followScroll(); });
}

PageView::~PageView()
{
    // Pages that stop coming with the window give the cursor back.
    stopWaiting();
}

void PageView::startPages()
{
    // Marks more pages as coming, so gotoPage() can wait for pages beyond the current count.
    dropPages(true);
}

void PageView::clearPages()
{
    // The wait cursor is restored before the model goes, because nothing will arrive to resolve a
    // pending page.
    stopWaiting();
    dropPages(false);
    updateStatus();
}

void PageView::dropPages(bool moreComing)
{
    morePagesComing_ = moreComing;
    complete_ = false;
    model_ = PageModel();
    // A new serial makes cached images stale even when the page index and size happen to match the
    // old ones.
    ++modelSerial_;
    page_ = 0;
    hits_.clear();
    currentHit_ = -1;
    // Read before the reset, so selectionChanged is emitted only if there was a selection to lose.
    const bool selected = hasSelection();
    selection_ = TextHit{-1, -1, 0, 0};
    render();
    if (selected)
        Q_EMIT selectionChanged();
    Q_EMIT pagesReset();
}

void PageView::addPage(Page &&page, const PageResources &resources)
{
    // Resources are adopted before the page is stored, so the render triggered below finds its
    // fonts and images.
    model_.adoptResources(resources);
    model_.pages.push_back(std::move(page));
    const int count = model_.pageCount();
    // With one page, showPage() → render() lays out the pages anyway; only later pages need an
    // explicit layout.
    if (continuous_ && count > 1)
        layoutPages();
    // Page 1 shows as soon as it arrives. A pending page shows once enough pages exist: waiting
    // for page 5, the fifth arrival shows index 4. INT_MAX (the last page) is left for endPages().
    if (count == 1) {
        showPage(0);
    } else if (wanted_ > 0 && count >= wanted_ && wanted_ != INT_MAX) {
        // Copied first, because stopWaiting() resets wanted_ to 0.
        const int wanted = wanted_;
        stopWaiting();
        showPage(wanted - 1);
    }
    updateStatus();
    Q_EMIT pageAdded(count);
}

void PageView::finish(int pageCount, const PageResources &resources)
{
    model_.adoptResources(resources);
    // Nothing is repainted here; endPages(true) bumps the serial so images with the page count are
    // drawn again.
    model_.bindPageCount(pageCount);
}

void PageView::endPages(bool complete)
{
    morePagesComing_ = false;
    complete_ = complete;
    // Copied before stopWaiting() clears it. If the run is not complete, the pending page is
    // simply dropped.
    const int wanted = wanted_;
    stopWaiting();
    if (complete_) {
        ++modelSerial_; // the page count is in the texts now
        render();
        // A wanted INT_MAX (lastPage() while pages were coming) is clamped by gotoPage() to the
        // real last page.
        if (wanted > 0)
            gotoPage(wanted);
    }
    updateStatus();
    Q_EMIT pagesEnded();
}

// Shows a 0-based page with no waiting logic; in single mode, page 0 also resets the scroll to the
// top-left corner.
void PageView::showPage(int page)
{
    page_ = page;
    render();
    if (continuous_) {
        scrollToPage(page);
    } else if (page == 0) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    Q_EMIT pageChanged(absolutePageNo());
}

void PageView::waitFor(int pageNo)
{
    wanted_ = pageNo;
    // waitCursor_ keeps a single override on the stack however often waitFor() runs, so a single
    // restore undoes it.
    if (!waitCursor_) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    }
}

void PageView::stopWaiting()
{
    // Safe to call repeatedly: the cursor is restored only if it was set.
    wanted_ = 0;
    if (waitCursor_) {
        QGuiApplication::restoreOverrideCursor();
        waitCursor_ = false;
    }
}

void PageView::gotoPage(int pageNo)
{
    // 1-based. While pages are still arriving, a number past the count waits instead of being
    // clamped.
    if (morePagesComing_ && pageNo > model_.pageCount()) {
        waitFor(pageNo);
        return;
    }
    stopWaiting();
    if (model_.isEmpty())
        return;
    // Clamped to 1..count: with 3 pages, 7 → index 2 and 0 → index 0.
    const int page = qBound(1, pageNo, model_.pageCount()) - 1;
    if (continuous_) {
        page_ = page;
        scrollToPage(page);
        updateStatus();
        Q_EMIT pageChanged(absolutePageNo());
        return;
    }
    // The same page only re-emits pageChanged, so listeners get the number shown back without a
    // repaint.
    if (page == page_) {
        Q_EMIT pageChanged(absolutePageNo());
        return;
    }
    page_ = page;
    render();
    Q_EMIT pageChanged(absolutePageNo());
}

void PageView::firstPage()
{
    gotoPage(1);
}
void PageView::priorPage()
{
    // From page 1 this asks for 0, which gotoPage() clamps back to page 1.
    gotoPage(absolutePageNo() - 1);
}
void PageView::nextPage()
{
    gotoPage(absolutePageNo() + 1);
}
void PageView::lastPage()
{
    // While pages are arriving, INT_MAX waits for the end; addPage() never satisfies it, only
    // endPages() does.
    gotoPage(morePagesComing_ ? INT_MAX : model_.pageCount());
}

void PageView::setZoomSetting(ZoomSetting setting)
{
    zoomSetting_ = setting;
    render();
}

void PageView::setZoomPercentage(int percent)
{
    zoomSetting_ = ZoomSetting::Percentage;
    // Kept to between 1 and 1000 percent.
    percent_ = qBound(1, percent, 1000);
    render();
}

double PageView::screenPixelsPerMm() const
{
    // Logical dots per inch over 25.4 mm per inch: 96 dpi gives about 3.78 px/mm, so 100% shows
    // the page at its real size.
    return logicalDpiX() / 25.4;
}

int PageView::zoomPercentage() const
{
    if (zoomSetting_ == ZoomSetting::Percentage)
        return percent_;
    // For the fitted zooms the percentage is derived: 5.0 px/mm at 96 dpi → 5 / 3.78 × 100 ≈ 132.
    return qRound(pixelsPerMm_ / screenPixelsPerMm() * 100.0);
}

void PageView::setDeadSpace(int pixels)
{
    // A negative value counts as no dead space.
    deadSpace_ = qMax(0, pixels);
    render();
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Only the fitted zooms depend on the viewport size; the cursor is updated anyway because the
    // scroll ranges, and so canDrag(), may change.
    if (zoomSetting_ != ZoomSetting::Percentage)
        render();
    updateCursor();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // One step per notch (120); a touchpad's small turns add up to one.
    zoomWheel_ += event->angleDelta().y();
    // Integer division truncates toward zero and the remainder is kept: deltas of 40, 40 and 50
    // give one step at 130, leaving 10; −130 gives −1, leaving −10.
    const int steps = zoomWheel_ / QWheelEvent::DefaultDeltasPerStep;
    zoomWheel_ -= steps * QWheelEvent::DefaultDeltasPerStep;
    event->accept();
    if (steps != 0)
        Q_EMIT zoomStepsRequested(steps);
}

void PageView::render()
{
    // Without pages, the image and layout are cleared so paintCanvas() draws only the background.
    if (model_.isEmpty()) {
        image_ = QImage();
        pageTops_.clear();
        canvas_->resize(2 * deadSpace_, 2 * deadSpace_);
        canvas_->update();
        updateStatus();
        return;
    }
    // The scale comes from page_'s size; in continuous mode every page is laid out at this single
    // scale.
    const QSizeF pageMm = model_.pages[size_t(page_)].sizeMm;
    // Room for a vertical scroll bar is kept so page width does not flicker.
    const double width = qMax(10, viewport()->width() - 2 * deadSpace_);
    const double height = qMax(10, viewport()->height() - 2 * deadSpace_);
    switch (zoomSetting_) {
    case ZoomSetting::PageWidth:
        // Example: 800 px of viewport less 2 × 30 dead space on a 210 mm page → 740 / 210 ≈ 3.52
        // px/mm.
        pixelsPerMm_ = width / pageMm.width();
        break;
    case ZoomSetting::WholePage:
        // The smaller of the two ratios, so both the width and the height fit.
        pixelsPerMm_ = qMin(width / pageMm.width(), height / pageMm.height());
        break;
    case ZoomSetting::Percentage:
        pixelsPerMm_ = screenPixelsPerMm() * percent_ / 100.0;
        break;
    }
    if (continuous_) {
        // Compared before layoutPages() overwrites laidOutPixelsPerMm_.
        const bool zoomed = pixelsPerMm_ != laidOutPixelsPerMm_;
        layoutPages();
        // A new zoom keeps the page shown at the top of the view.
        if (zoomed)
            scrollToPage(page_);
        canvas_->update();
        updateStatus();
        updateCursor();
        return;
    }
    // Painted pixel for pixel of the screen: at a scale of 1.5 or 2 the text
    // is as sharp as at 1.
    const qreal ratio = devicePixelRatioF();
    // Device pixels: 210 mm × 3.52 × 2 ≈ 1478 px wide. The image is repainted only when its size,
    // ratio, page or model serial differs.
    const QSize wanted(qRound(pageMm.width() * pixelsPerMm_ * ratio), qRound(pageMm.height() * pixelsPerMm_ * ratio));
    if (image_.size() != wanted || image_.devicePixelRatio() != ratio || renderedPage_ != page_
        || renderedSerial_ != modelSerial_) {
        image_ = shownPageImage(page_, pixelsPerMm_, ratio);
        renderedPage_ = page_;
        renderedSerial_ = modelSerial_;
    }
    const QSize shown = shownSize(image_);
    // The canvas is sized in logical pixels, the image plus dead space on each side.
    canvas_->resize(shown.width() + 2 * deadSpace_, shown.height() + 2 * deadSpace_);
    canvas_->update();
    updateStatus();
    updateCursor();
}

QImage PageView::shownPageImage(int page, double pixelsPerMm, qreal devicePixelRatio) const
{
    // Out-of-range pages give a null image.
    if (page < 0 || page >= model_.pageCount())
        return {};
    // Pixels per mm × ratio × 25.4 mm per inch: 3.78 × 2 × 25.4 ≈ 192 dpi.
    const double dotsPerInch = pixelsPerMm * devicePixelRatio * 25.4;
    const Page &shown = model_.pages[size_t(page)];
    QImage image;
    if (shown.lateItems == 0) {
        image = Report::pageImage(shown, model_.resources, dotsPerInch);
    } else {
        // Shown before the page count is known: "..." stands in for it.
        Page copy = shown;
        for (PageItem &item : copy.items)
            if (item.late != LateText::None)
                item.text = lateText(item, page + 1, -1, model_.resources.locale);
        image = Report::pageImage(copy, model_.resources, dotsPerInch);
    }
    // The ratio goes on the image so QPainter draws it at its logical size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage PageView::currentPageImage() const
{
    if (!continuous_)
        return image_;
    // In continuous mode the picture comes from the same cache the canvas paints from.
    return model_.isEmpty() ? QImage() : cachedPageImage(page_);
}

void PageView::setContinuous(bool on)
{
    if (on == continuous_)
        return;
    continuous_ = on;
    // The cached images and layout belong to the old mode; a zero laid-out scale makes render()
    // treat the next layout as a new zoom.
    imageCache_.clear();
    laidOutPixelsPerMm_ = 0.0;
    // Forces a fresh single-page image on the way back from continuous mode.
    renderedPage_ = -1;
    render();
    if (continuous_) {
        scrollToPage(page_);
    } else {
        // Blocked so that valueChanged is not emitted for this reset of the scroll position.
        const QSignalBlocker quiet(verticalScrollBar());
        verticalScrollBar()->setValue(0);
    }
}

void PageView::layoutPages()
{
    // Records the scale the layout used; pageRect(), painting and the cache all read this, not
    // pixelsPerMm_.
    laidOutPixelsPerMm_ = pixelsPerMm_;
    pageTops_.resize(size_t(model_.pageCount()));
    // Pages are stacked with dead space above, between and below them: at 2 px/mm two 297 mm pages
    // get tops 30 and 654 and a canvas height of 1278. pageTops_ thus ascends, which the
    // upper_bound searches rely on.
    int y = deadSpace_, widest = 0;
    for (int i = 0; i < model_.pageCount(); ++i) {
        pageTops_[size_t(i)] = y;
        const QSizeF mm = model_.pages[size_t(i)].sizeMm;
        y += qRound(mm.height() * pixelsPerMm_) + deadSpace_;
        widest = qMax(widest, qRound(mm.width() * pixelsPerMm_));
    }
    canvas_->resize(widest + 2 * deadSpace_, y);
}

QRect PageView::pageRect(int page) const
{
    if (!continuous_) {
        // Single mode only knows the page whose image is painted; any other page has an empty
        // rect.
        if (page != page_ || image_.isNull())
            return {};
        // The canvas is exactly the image plus dead space wide, so this corner also centres the
        // page.
        return QRect(QPoint(deadSpace_, deadSpace_), shownSize(image_));
    }
    if (page < 0 || size_t(page) >= pageTops_.size())
        return {};
    const QSizeF mm = model_.pages[size_t(page)].sizeMm;
    const QSize size(qRound(mm.width() * laidOutPixelsPerMm_), qRound(mm.height() * laidOutPixelsPerMm_));
    // Continuous pages are centred horizontally, so narrower pages sit in the middle of the
    // widest.
    return QRect(QPoint((canvas_->width() - size.width()) / 2, pageTops_[size_t(page)]), size);
}

void PageView::scrollToPage(int page)
{
    if (!continuous_ || page < 0 || size_t(page) >= pageTops_.size())
        return;
    // valueChanged runs followScroll() at once; scrolling_ makes it ignore this scroll, so page_
    // is not changed underneath.
    scrolling_ = true;
    // Leaves the dead space above the page in view.
    verticalScrollBar()->setValue(pageTops_[size_t(page)] - deadSpace_);
    scrolling_ = false;
}

// Continuous pages: the page box and the status follow the page that is
// mostly in view (the page shown stays so on a tie).
void PageView::followScroll()
{
    if (!continuous_ || scrolling_ || pageTops_.empty())
        return;
    const int top = verticalScrollBar()->value(), bottom = top + viewport()->height();
    // The first top past the scroll position, minus one, is the page holding the top edge: tops 30
    // and 654 with top 700 give page 1.
    auto first = std::upper_bound(pageTops_.begin(), pageTops_.end(), top);
    int page = int(first - pageTops_.begin()) - 1;
    page = qMax(0, page);
    int best = page_, bestSeen = -1;
    // Visits each page starting above the bottom edge, measuring how many of its rows are in view.
    for (; page < int(pageTops_.size()) && pageTops_[size_t(page)] < bottom; ++page) {
        const QRect rect = pageRect(page);
        const int seen = qMin(bottom, rect.bottom() + 1) - qMax(top, rect.top());
        // A strict greater-than keeps the earlier page on other ties; page_ wins any tie it is
        // part of.
        if (seen > bestSeen || (seen == bestSeen && page == page_)) {
            best = page;
            bestSeen = seen;
        }
    }
    // A non-positive value means only dead space is in view.
    if (bestSeen <= 0 || best == page_)
        return;
    page_ = best;
    updateStatus();
    Q_EMIT pageChanged(absolutePageNo());
}

const QImage &PageView::cachedPageImage(int page) const
{
    const qreal ratio = devicePixelRatioF();
    // Any change of model, laid-out scale or screen ratio drops the whole cache at once.
    if (cacheSerial_ != modelSerial_ || cachePixelsPerMm_ != laidOutPixelsPerMm_ || cacheDevicePixelRatio_ != ratio) {
        imageCache_.clear();
        cacheSerial_ = modelSerial_;
        cachePixelsPerMm_ = laidOutPixelsPerMm_;
        cacheDevicePixelRatio_ = ratio;
    }
    auto found = imageCache_.find(page);
    if (found != imageCache_.end())
        return found->second;
    // A few pages stay drawn; the one farthest from the page shown goes.
    constexpr size_t kept = 8;
    // With the cache holding pages 0–7 and page 12 asked for, page 0 is 12 away and is erased; on
    // equal distance the lower page number goes.
    if (imageCache_.size() >= kept) {
        auto farthest = imageCache_.begin();
        for (auto it = imageCache_.begin(); it != imageCache_.end(); ++it)
            if (qAbs(it->first - page) > qAbs(farthest->first - page))
                farthest = it;
        imageCache_.erase(farthest);
    }
    // The reference points into the map and stays valid until that entry is erased by a later
    // call.
    return imageCache_.emplace(page, shownPageImage(page, laidOutPixelsPerMm_, ratio)).first->second;
}

void PageView::paintCanvas(QPainter &painter, const QRect &exposed) const
{
    const QColor shadow = palette().color(QPalette::Shadow);
    if (!continuous_) {
        if (image_.isNull())
            return;
        // Moved to a screen of another scale: painted again for it.
        if (image_.devicePixelRatio() != devicePixelRatioF())
            QMetaObject::invokeMethod(const_cast<PageView *>(this), &PageView::render, Qt::QueuedConnection);
        const QRect rect = pageRect(page_);
        // The shadow is offset 3 px and drawn first; then the page, hits, selection and overlay
        // are layered in that order.
        painter.fillRect(rect.translated(3, 3), shadow);
        painter.drawImage(rect.topLeft(), image_);
        paintHits(painter, page_, rect.topLeft());
        paintSelection(painter, page_, rect.topLeft());
        if (overlay_)
            overlay_->paintOverPage(painter, page_, rect.topLeft(), pixelsPerMm_);
        return;
    }
    if (pageTops_.empty())
        return;
    // Starts at the page holding the exposed top and stops at the first page starting below the
    // exposed bottom.
    auto first = std::upper_bound(pageTops_.begin(), pageTops_.end(), exposed.top());
    for (int page = qMax(0, int(first - pageTops_.begin()) - 1);
         page < int(pageTops_.size()) && pageTops_[size_t(page)] <= exposed.bottom(); ++page) {
        const QRect rect = pageRect(page);
        // Skips a page whose rect lies only in the dead space around the exposed area.
        if (!rect.intersects(exposed))
            continue;
        painter.fillRect(rect.translated(3, 3), shadow);
        painter.drawImage(rect.topLeft(), cachedPageImage(page));
        paintHits(painter, page, rect.topLeft());
        paintSelection(painter, page, rect.topLeft());
        if (overlay_)
            overlay_->paintOverPage(painter, page, rect.topLeft(), laidOutPixelsPerMm_);
    }
}

void PageView::paintHits(QPainter &painter, int page, QPoint origin) const
{
    // Matches only hits on this page by page number, which needs hits_ ordered by page, as reading
    // order gives them.
    const auto [begin, end] = std::equal_range(hits_.begin(), hits_.end(), TextHit{page, 0, 0, 0},
                                               [](const TextHit &a, const TextHit &b) { return a.page < b.page; });
    if (begin == end)
        return;
    // The scale the pages are drawn at in the current mode.
    const double k = continuous_ ? laidOutPixelsPerMm_ : pixelsPerMm_;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Multiplied over the page, so the text stays readable under the mark.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // Millimetres to canvas pixels from the page's origin, widened by 1 px on each side.
    const auto pixels = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.left() * k, origin.y() + mm.top() * k, mm.width() * k, mm.height() * k)
            .adjusted(-1, 0, 1, 0);
    };
    for (auto hit = begin; hit != end; ++hit) {
        // The current hit is recognised by its index in hits_.
        const bool current = int(hit - hits_.begin()) == currentHit_;
        painter.setBrush(current ? QColor(255, 150, 40) : QColor(255, 240, 80));
        for (const QRectF &mm : TextSearch::hitRects(model_, *hit))
            painter.drawRect(pixels(mm));
    }
    // The current match is outlined as well: a fill alone vanishes on a
    // cell printed in red or orange.
    if (currentHit_ >= 0 && hits_[size_t(currentHit_)].page == page) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 40, 160), 2));
        for (const QRectF &mm : TextSearch::hitRects(model_, hits_[size_t(currentHit_)]))
            painter.drawRect(pixels(mm).adjusted(-2, -2, 2, 2));
    }
    painter.restore();
}

void PageView::paintSelection(QPainter &painter, int page, QPoint origin) const
{
    // Only the page holding the selection is marked.
    if (selection_.page != page)
        return;
    const double k = continuous_ ? laidOutPixelsPerMm_ : pixelsPerMm_;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Multiplied over the page, as the search marks: the text stays legible.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setBrush(QColor(150, 190, 255));
    for (const QRectF &mm : TextSearch::hitRects(model_, selection_))
        painter.drawRect(QRectF(origin.x() + mm.left() * k, origin.y() + mm.top() * k, mm.width() * k, mm.height() * k)
                             .adjusted(-1, 0, 1, 0));
    painter.restore();
}

QRect PageView::itemCanvasRect(const TextHit &text) const
{
    // Empty when the page is not shown, such as another page in single mode; the union of the hit
    // rects is then rounded outward to whole pixels.
    const QRect page = pageRect(text.page);
    if (page.isEmpty())
        return {};
    const double k = continuous_ ? laidOutPixelsPerMm_ : pixelsPerMm_;
    QRectF united;
    for (const QRectF &mm : TextSearch::hitRects(model_, text))
        united |= QRectF(page.left() + mm.left() * k, page.top() + mm.top() * k, mm.width() * k, mm.height() * k);
    return united.toAlignedRect();
}

bool PageView::selectTextAt(QPoint viewportPos)
{
    // canvas_->pos() is the canvas's offset in the viewport, negative once scrolled.
    const QPoint onCanvas = viewportPos - canvas_->pos();
    int page = -1;
    if (!continuous_) {
        if (pageRect(page_).contains(onCanvas))
            page = page_;
    } else {
        // Page rects do not overlap, so the first that contains the point is the only one.
        for (size_t i = 0; i < pageTops_.size() && page < 0; ++i)
            if (pageRect(int(i)).contains(onCanvas))
                page = int(i);
    }
    TextHit found{-1, -1, 0, 0};
    if (page >= 0) {
        const double k = continuous_ ? laidOutPixelsPerMm_ : pixelsPerMm_;
        // Canvas pixels relative to the page corner, divided by the scale, give millimetres on the
        // page.
        const QPointF mm = QPointF(onCanvas - pageRect(page).topLeft()) / k;
        const std::vector<PageItem> &items = model_.pages[size_t(page)].items;
        // The text painted last (on top) under the point, that shows something.
        for (int i = int(items.size()) - 1; i >= 0 && found.page < 0; --i) {
            const PageItem &item = items[size_t(i)];
            if (item.kind != PageItem::Kind::Text || !item.rect.contains(mm))
                continue;
            const QString text = TextSearch::shownText(model_, page, i);
            if (!text.trimmed().isEmpty())
                found = TextHit{page, i, 0, int(text.size())};
        }
    }
    // A click off any text leaves found empty, which clears a previous selection; the signal is
    // emitted only on change.
    if (!(found == selection_)) {
        selection_ = found;
        canvas_->update();
        Q_EMIT selectionChanged();
    }
    return hasSelection();
}

void PageView::clearSelection()
{
    if (!hasSelection())
        return;
    selection_ = TextHit{-1, -1, 0, 0};
    canvas_->update();
    Q_EMIT selectionChanged();
}

QString PageView::selectedText() const
{
    if (!hasSelection())
        return {};
    // Lines are joined by blanks, then the ends are trimmed: "Total\n 12 " → "Total  12".
    return TextSearch::shownText(model_, selection_.page, selection_.item)
        .split(QLatin1Char('\n'))
        .join(QLatin1Char(' '))
        .trimmed();
}

QRect PageView::selectionViewportRect() const
{
    if (!hasSelection())
        return {};
    const QRect onCanvas = itemCanvasRect(selection_);
    return onCanvas.isEmpty() ? QRect() : onCanvas.translated(canvas_->pos());
}

QRect PageView::textViewportRect(int page, int item) const
{
    // Invalid page or item indices give an empty rect, not an out-of-range access.
    if (page < 0 || page >= model_.pageCount() || item < 0 || item >= int(model_.pages[size_t(page)].items.size()))
        return {};
    const TextHit text{page, item, 0, int(TextSearch::shownText(model_, page, item).size())};
    const QRect onCanvas = itemCanvasRect(text);
    return onCanvas.isEmpty() ? QRect() : onCanvas.translated(canvas_->pos());
}

bool PageView::copySelection() const
{
    if (!hasSelection())
        return false;
    QGuiApplication::clipboard()->setText(selectedText());
    return true;
}

bool PageView::canDrag() const
{
    // Dragging is possible when either scroll bar has any range.
    return horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
}

void PageView::updateCursor()
{
    // Left alone during a drag, so the closed hand stays until release.
    if (!dragging_)
        canvas_->setCursor(canDrag() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void PageView::pressed(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The text under a right click is what the menu's "Copiar" copies.
        selectTextAt(canvas_->mapTo(viewport(), event->position().toPoint()));
        // Ignored so the event goes on to the parent widget after the text is selected.
        event->ignore();
        return;
    }
    if (event->button() != Qt::LeftButton || !canDrag()) {
        event->ignore();
        return;
    }
    dragging_ = true;
    // Global coordinates, because the canvas itself moves as the drag scrolls it.
    dragFrom_ = event->globalPosition().toPoint();
    dragScrolledAt_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    canvas_->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void PageView::dragged(QMouseEvent *event)
{
    if (!dragging_) {
        event->ignore();
        return;
    }
    // The page follows the hand.
    const QPoint moved = event->globalPosition().toPoint() - dragFrom_;
    // Opposite to the hand's movement: 40 px to the right from scroll x 200 sets 160; the scroll
    // bars clamp to their range.
    horizontalScrollBar()->setValue(dragScrolledAt_.x() - moved.x());
    verticalScrollBar()->setValue(dragScrolledAt_.y() - moved.y());
    event->accept();
}

void PageView::released(QMouseEvent *event)
{
    // Only the left button ends a drag, matching the button that started it.
    if (!dragging_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    updateCursor();
    event->accept();
}

void PageView::setSearchHits(std::vector<TextHit> hits, int current)
{
    hits_ = std::move(hits);
    // An index outside hits_ means no current hit.
    currentHit_ = current >= 0 && current < int(hits_.size()) ? current : -1;
    canvas_->update();
}

void PageView::setCurrentSearchHit(int current)
{
    currentHit_ = current >= 0 && current < int(hits_.size()) ? current : -1;
    canvas_->update();
}

QRect PageView::hitCanvasRect(int index) const
{
    // Canvas rect of one hit, built like itemCanvasRect(); empty for a bad index or a page not
    // shown.
    if (index < 0 || index >= int(hits_.size()))
        return {};
    const TextHit &hit = hits_[size_t(index)];
    const QRect page = pageRect(hit.page);
    if (page.isEmpty())
        return {};
    const double k = continuous_ ? laidOutPixelsPerMm_ : pixelsPerMm_;
    QRectF united;
    for (const QRectF &mm : TextSearch::hitRects(model_, hit))
        united |= QRectF(page.left() + mm.left() * k, page.top() + mm.top() * k, mm.width() * k, mm.height() * k);
    return united.toAlignedRect();
}

QRect PageView::searchHitViewportRect(int index) const
{
    const QRect onCanvas = hitCanvasRect(index);
    if (onCanvas.isEmpty())
        return {};
    return onCanvas.translated(canvas_->pos());
}

void PageView::revealSearchHit(int index)
{
    if (index < 0 || index >= int(hits_.size()))
        return;
    QRectF area;
    // The hit's rects are joined in millimetres, then revealArea() converts them at the scale in
    // use.
    for (const QRectF &mm : TextSearch::hitRects(model_, hits_[size_t(index)]))
        area |= mm;
    revealArea(hits_[size_t(index)].page, area);
}

void PageView::setOverlay(const PageOverlay *overlay)
{
    overlay_ = overlay;
    canvas_->update();
}

void PageView::overlayChanged()
{
    canvas_->update();
}

void PageView::revealArea(int page, const QRectF &areaMm)
{
    if (page < 0 || page >= model_.pageCount())
        return;
    // In single mode, render() is what paints the new page before its rect can be found.
    if (page != page_) {
        page_ = page;
        render();
    }
    const QRect pageOnCanvas = pageRect(page);
    const double k = continuous_ ? laidOutPixelsPerMm_ : pixelsPerMm_;
    const QRect rect = pageOnCanvas.isEmpty()
                           ? QRect()
                           : QRectF(pageOnCanvas.left() + areaMm.left() * k, pageOnCanvas.top() + areaMm.top() * k,
                                    areaMm.width() * k, areaMm.height() * k)
                                 .toAlignedRect();
    if (!rect.isEmpty()) {
        // scrolling_ keeps followScroll() from choosing another page while the view scrolls to
        // this area.
        scrolling_ = true;
        // Centres on the area, with 60 px of margin beyond its half-size on each side.
        ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 60, rect.height() / 2 + 60);
        scrolling_ = false;
    }
    updateStatus();
    // pageChanged is emitted even when the page stayed the same.
    Q_EMIT pageChanged(absolutePageNo());
}

void PageView::updateStatus()
{
    const int count = model_.pageCount();
    // While pages arrive, the text gives the count so far, with its own wording for none and for
    // one page.
    if (morePagesComing_) {
        setStatus(count == 0   ? tr("Gerando o relatório...")
                  : count == 1 ? tr("Gerando o relatório... 1 página")
                               : tr("Gerando o relatório... %1 páginas").arg(count));
    } else if (count > 0) {
        setStatus(tr("Página %1 de %2").arg(page_ + 1).arg(count));
    } else {
        setStatus(QString());
    }
}

void PageView::setStatus(const QString &text)
{
    // statusChanged fires only on a real change, so frequent updateStatus() calls emit nothing
    // extra.
    if (text == status_)
        return;
    status_ = text;
    Q_EMIT statusChanged(status_);
}
