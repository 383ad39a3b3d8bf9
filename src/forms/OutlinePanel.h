#pragma once
// Side panel of the preview, "Câmaras": the parts of the report as its
// outline lists them (each room as its header prints it, then "Resumo" and
// the legends), each with its first page. A click goes to that page; the
// entry of the page shown is marked; entries appear as the pages are made.
#include <QTreeWidget>

class PageView;
class ViewerOutline;

class OutlinePanel : public QTreeWidget {
    Q_OBJECT
public:
    OutlinePanel(PageView *viewer, ViewerOutline *outline, QWidget *parent);

    // The entry marked (an index into the outline's entries; -1 for none).
    int markedEntry() const;

private:
    void addEntries(int first);
    void markPage(int pageNo);
    PageView *viewer_;
    ViewerOutline *outline_;
};
