#pragma once
// The pages with side panels beside them (thumbnails, parts of the report,
// the overview...), in a splitter: the operator drags a panel's width
// within that panel's limits, the pages keep what is left, and a panel
// shown again, or in a new window, comes back at the width it was left at
// (PreviewSettings). Growing or shrinking the window changes the pages'
// width only.
#include <QSplitter>
#include <QString>
#include <vector>

class SidePanels : public QSplitter {
    Q_OBJECT
public:
    // centre is what the panels stand beside; it takes the rest of the width.
    explicit SidePanels(QWidget *centre, QWidget *parent = nullptr);

    enum class Side { Left, Right };
    // Adds panel on one side of the centre, next to it (the panels already
    // on that side move out). key names its width in the settings;
    // width is its first width, between minimum and maximum.
    void addPanel(QWidget *panel, Side side, const QString &key, int width, int minimum, int maximum);
    // The width the panel is shown at (or will be, when shown).
    int panelWidth(const QWidget *panel) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Panel {
        QWidget *widget;
        QString key;
        int width;
    };
    Panel *find(const QWidget *widget);
    const Panel *find(const QWidget *widget) const;
    void fitPanels();
    void rememberWidths();
    QWidget *centre_;
    std::vector<Panel> panels_;
};
