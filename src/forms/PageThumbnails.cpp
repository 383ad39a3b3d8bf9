/*
 * Shows a picture of each page of the viewer, drawn only when the list asks for it. The model's
 * row count follows the viewer: pagesReset recounts and drops every kept picture, pageAdded
 * appends rows up to the new count, and pagesEnded drops the pictures again so that those redrawn
 * carry the final page count. Pictures are pictureWidth pixels wide and kept in a cache of up to
 * 120. The delegate and uniform item sizes give every row one fixed size, so the view never draws
 * a page just to measure it.
 */
#include "PageThumbnails.h"

#include "PageView.h"

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QStyledItemDelegate>

class PageThumbnails::Model : public QAbstractListModel {
public:
    Model(PageView *viewer, QWidget *list) : QAbstractListModel(list), viewer_(viewer), list_(list)
    {
        connect(viewer_, &PageView::pagesReset, this, [this] {
            beginResetModel();
            pages_ = viewer_->pageCount();
            pictures_.clear();
            endResetModel();
        });
        connect(viewer_, &PageView::pageAdded, this, [this](int count) {
            // pageAdded carries the new page count; a count not above the known one adds no rows.
            if (count <= pages_)
                return;
            // With 3 rows known and a count of 5, rows 3 and 4 are inserted.
            beginInsertRows({}, pages_, count - 1);
            pages_ = count;
            endInsertRows();
        });
        // The page count is printed on the pages now.
        connect(viewer_, &PageView::pagesEnded, this, [this] {
            pictures_.clear();
            if (pages_ > 0)
                Q_EMIT dataChanged(index(0), index(pages_ - 1), {Qt::DecorationRole});
        });
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : pages_; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // A row the viewer has no page for answers nothing instead of indexing past its pages.
        if (!index.isValid() || index.row() >= viewer_->pageCount())
            return {};
        const int page = index.row();
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(page + 1);
        case Qt::ToolTipRole:
            return QStringLiteral("Página %1").arg(page + 1);
        case Qt::DecorationRole:
            return picture(page);
        default:
            return {};
        }
    }

    int drawn() const { return pictures_.size(); }

private:
    QPixmap picture(int page) const
    {
        // Painted for the screen the list is on.
        const qreal ratio = list_->devicePixelRatioF();
        // Pictures drawn for another pixel ratio would be the wrong size on this screen, so the
        // whole cache is dropped.
        if (ratio != picturesRatio_) {
            pictures_.clear();
            picturesRatio_ = ratio;
        }
        if (const QPixmap *kept = pictures_.object(page))
            return *kept;
        const double widthMm = viewer_->pageModel().pages[size_t(page)].sizeMm.width();
        // pictureWidth / widthMm pixels to the millimetre makes every page pictureWidth pixels
        // wide, whatever its size in millimetres.
        QPixmap drawn = QPixmap::fromImage(viewer_->shownPageImage(page, pictureWidth / widthMm, ratio));
        // The cache owns the copy it is given and may delete it later, so the picture returned is
        // a separate pixmap.
        pictures_.insert(page, new QPixmap(drawn));
        return drawn;
    }

    PageView *viewer_;
    QWidget *list_;
    int pages_ = 0;
    // Each picture costs 1, so at most 120 are kept.
    mutable QCache<int, QPixmap> pictures_{120};
    mutable qreal picturesRatio_ = 1.0;
};

// Every page has the same place in the list, known without drawing it: the
// view then asks for the pictures of the pages in view only.
class FixedSizeDelegate : public QStyledItemDelegate {
public:
    explicit FixedSizeDelegate(QObject *parent) : QStyledItemDelegate(parent) {}
    void setSize(QSize size) { size_ = size; }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return size_; }

private:
    QSize size_;
};

PageThumbnails::PageThumbnails(PageView *viewer, QWidget *parent)
    : QListView(parent), viewer_(viewer), model_(new Model(viewer, this))
{
    setObjectName(QStringLiteral("Miniaturas"));
    setModel(model_);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    // One size for all: only the pictures in view are asked for.
    setUniformItemSizes(true);
    delegate_ = new FixedSizeDelegate(this);
    setItemDelegate(delegate_);
    // A4 portrait until the first page gives the real size.
    fitPictures(QSizeF(210.0, 297.0));
    setSpacing(6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The keys stay with the page box.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Miniaturas"));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) { viewer_->gotoPage(index.row() + 1); });
    connect(viewer_, &PageView::pageChanged, this, [this](int pageNo) { markPage(pageNo); });
    connect(viewer_, &PageView::pageAdded, this, [this](int count) {
        // The first page after a reset sets the shape of every picture's place and is marked.
        if (count == 1) {
            fitPictures(viewer_->pageModel().pages.front().sizeMm);
            markPage(1);
        }
    });
}

void PageThumbnails::fitPictures(QSizeF pageMm)
{
    // The picture's place has the page's shape, so that each page number
    // stands right under its own picture, not halfway to the next one.
    const QSize picture(pictureWidth, qRound(pictureWidth * pageMm.height() / pageMm.width()));
    if (picture == iconSize())
        return;
    setIconSize(picture);
    // 10 pixels of margin and one line for the page number under the picture.
    delegate_->setSize(picture + QSize(10, fontMetrics().height() + 10));
    // The fixed item size has changed, so the items must be laid out again.
    scheduleDelayedItemsLayout();
}

int PageThumbnails::drawnPages() const
{
    return model_->drawn();
}

void PageThumbnails::markPage(int pageNo)
{
    // Page numbers count from 1 up to the rows known; rowCount with no parent gives that count.
    if (pageNo < 1 || pageNo > model_->rowCount({}))
        return;
    const QModelIndex index = model_->index(pageNo - 1);
    setCurrentIndex(index);
    scrollTo(index);
}
