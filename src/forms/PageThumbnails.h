#pragma once
// Side panel of the preview: small pictures of the pages, one below the
// other, drawn only when they come into view. A click goes to that page; the
// page shown is marked; pages still being made appear as they arrive.
#include <QListView>

class FixedSizeDelegate;
class PageView;

class PageThumbnails : public QListView {
    Q_OBJECT
public:
    PageThumbnails(PageView *viewer, QWidget *parent);

    // Width of a page picture, in pixels.
    static constexpr int pictureWidth = 110;
    // Pages drawn so far (the pictures are kept for the pages seen lately).
    int drawnPages() const;

private:
    class Model;
    void markPage(int pageNo);
    void fitPictures(QSizeF pageMm);
    PageView *viewer_;
    Model *model_;
    FixedSizeDelegate *delegate_;
};
