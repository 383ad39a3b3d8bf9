#pragma once
// Side panel of the preview, "Visão geral": the day at a glance. One
// horizontal bar per part of the report (a room), as long as what it counts
// (its half-carcasses), divided by kind (Habilitação) with a legend of
// colours. A click on a bar goes to the first page of that part; "Salvar
// imagem..." asks the window to save the picture as PNG.
//
// Painted here rather than with Qt Charts: a bar chart is a few rectangles
// and texts, Qt Charts is superseded in later Qt versions (by Qt Graphs),
// and the picture saved must look like the one shown, which one painting
// routine gives for free.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class PageView;
class QPainter;
class QPushButton;
class QScrollArea;
class ViewerOutline;

// What the overview shows; filled by the report from the rows it fetched.
struct OverviewData {
    struct Bar {
        QString title;           // as the outline titles the part; also the bar's caption
        std::vector<int> counts; // per kind, in the order of kinds
        int total() const;
    };
    QString caption;  // what the bars count
    QString subtitle; // the run the picture belongs to (line, date)
    QStringList kinds;
    std::vector<Bar> bars;
    bool isEmpty() const { return bars.empty(); }
};

// The chart itself. Every measure comes from one layout, used for painting
// the widget, for the saved picture and for finding the bar under a click.
class OverviewChart : public QWidget {
    Q_OBJECT
public:
    explicit OverviewChart(QWidget *parent = nullptr);

    void setData(OverviewData data);
    const OverviewData &data() const { return data_; }
    // Colour of kind number kind.
    static QColor kindColour(int kind);

    // Where bar number bar and its part of kind kind lie in the widget
    // (empty when out of range or of no length).
    QRectF barRect(int bar) const;
    QRectF segmentRect(int bar, int kind) const;
    // The bar under a point of the widget, or -1.
    int barAt(const QPoint &point) const;
    // The picture as the widget shows it, width pixels wide.
    QImage picture(int width) const;
    // Height the chart takes at a width.
    int heightFor(int width) const;

Q_SIGNALS:
    void barClicked(int bar);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Layout;
    Layout layoutFor(int width) const;
    // The parts of a layout, top to bottom: each starts at y, within the
    // inner width, and returns the y below it.
    int layoutHeadings(Layout &l, int y, int inner) const;
    int layoutLegend(Layout &l, int y, int inner) const;
    int layoutRows(Layout &l, int y, int width, int inner) const;
    void paint(QPainter &painter, const Layout &layout, int hovered) const;
    OverviewData data_;
    int hovered_ = -1;
};

class DayOverview : public QWidget {
    Q_OBJECT
public:
    DayOverview(PageView *viewer, ViewerOutline *outline, QWidget *parent);

    void setData(OverviewData data);
    OverviewChart *chart() const { return chart_; }
    QPushButton *saveButton() const { return save_; }
    // Writes the picture to path as PNG (whole or not at all); throws
    // ReportError when it cannot.
    void savePicture(const QString &path) const;

Q_SIGNALS:
    // "Salvar imagem...": the window asks where, as for its other files.
    void saveRequested();

private:
    void goToBar(int bar);
    void goToPendingBar();
    PageView *viewer_;
    ViewerOutline *outline_;
    QScrollArea *scroll_;
    OverviewChart *chart_;
    QPushButton *save_;
    QString pending_; // title of a part clicked before its first page was made
};
