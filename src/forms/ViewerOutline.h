#pragma once
// The outline entries of the pages a viewer holds (the rooms, the summary,
// the legends: whatever parts the report's bands start), kept up to date as
// the pages arrive. The preview's panels read them: the list of parts and
// the overview's bars both go to the first page of an entry.
#include "PageModel.h"

#include <QObject>
#include <vector>

class PageView;

class ViewerOutline : public QObject {
    Q_OBJECT
public:
    ViewerOutline(PageView *viewer, QObject *parent);

    const std::vector<reportengine::OutlineEntry> &entries() const { return entries_; }
    // The first entry titled title (white space simplified), or -1.
    int find(const QString &title) const;
    // The entry the page pageNo (1-based) belongs to: the first one that
    // starts on it, or else the last one that started before it; preferred
    // wins when it starts on that page. -1 when none has started yet.
    int entryOfPage(int pageNo, int preferred = -1) const;

Q_SIGNALS:
    // Entries first.. were added.
    void entriesAdded(int first);
    // The entries were dropped (a new generation or page model).
    void entriesReset();

private:
    void scan(int pageCount);
    PageView *viewer_;
    std::vector<reportengine::OutlineEntry> entries_;
    int scanned_ = 0; // pages read so far
};
