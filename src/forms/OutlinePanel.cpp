/*
 * Keeps a two-column list (title, page number) in step with the outline's entries and with the
 * page the viewer shows. The outline's entriesReset empties the list and entriesAdded appends
 * items from the given index on, so row n is always entry n and a row number can index the entries
 * directly. A click moves the viewer to that entry's first page; the viewer's pageChanged, and
 * each batch of new entries, mark the entry that holds the shown page.
 */
#include "OutlinePanel.h"

#include "PageView.h"
#include "ViewerOutline.h"

#include <QHeaderView>

OutlinePanel::OutlinePanel(PageView *viewer, ViewerOutline *outline, QWidget *parent)
    : QTreeWidget(parent), viewer_(viewer), outline_(outline)
{
    setObjectName(QStringLiteral("Camaras"));
    setToolTip(QStringLiteral("Câmaras"));
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Câmaras"), QStringLiteral("Pág.")});
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    // The keys stay with the page box.
    setFocusPolicy(Qt::NoFocus);

    connect(outline_, &ViewerOutline::entriesReset, this, [this] { clear(); });
    connect(outline_, &ViewerOutline::entriesAdded, this, [this](int first) { addEntries(first); });
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        const int entry = indexOfTopLevelItem(item);
        if (entry < 0)
            return;
        setCurrentItem(item);
        // Entries keep 0-based pages while gotoPage counts from 1: an entry on page 0 goes to page
        // 1.
        viewer_->gotoPage(outline_->entries()[size_t(entry)].page + 1);
    });
    connect(viewer_, &PageView::pageChanged, this, [this](int pageNo) { markPage(pageNo); });
    // Entries the outline already has when the panel is made are listed at once.
    addEntries(0);
}

int OutlinePanel::markedEntry() const
{
    // -1 when no item is current, as after the list is cleared.
    return currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
}

void OutlinePanel::addEntries(int first)
{
    const auto &entries = outline_->entries();
    for (size_t i = size_t(first); i < entries.size(); ++i) {
        auto *item = new QTreeWidgetItem(this);
        const QString page = QString::number(entries[i].page + 1);
        item->setText(0, entries[i].title);
        item->setText(1, page);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, QStringLiteral("%1 (página %2)").arg(entries[i].title, page));
        item->setToolTip(1, QStringLiteral("Página %1").arg(page));
    }
    // The page shown may have been made before its entry was known.
    markPage(viewer_->absolutePageNo());
}

void OutlinePanel::markPage(int pageNo)
{
    const int entry = outline_->entryOfPage(pageNo, markedEntry());
    // Returns when the outline gives no entry, when that entry has no row yet, or when it is
    // already marked, so the list is not scrolled again for each page of the same part.
    if (entry < 0 || entry >= topLevelItemCount() || entry == markedEntry())
        return;
    QTreeWidgetItem *item = topLevelItem(entry);
    setCurrentItem(item);
    scrollToItem(item);
}
