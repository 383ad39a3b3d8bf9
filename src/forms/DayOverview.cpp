/*
 * Draws the day overview: one stacked horizontal bar per room with one segment per kind, a legend
 * of kinds with their totals, and a panel holding the chart with a button to save it as PNG.
 * OverviewChart derives every rectangle from its width alone in layoutFor, which places headings,
 * legend and rows in turn, each starting at the y where the last one ended. Painting, hit testing,
 * tooltips and the minimum height each compute that layout again and keep none of it. DayOverview
 * puts the chart in a scroll area. A click on a bar stores the bar's title in pending_ and jumps
 * to its outline entry, or waits for entriesAdded while that page is not laid out yet.
 */
#include "DayOverview.h"

#include "ErrorDisplay.h"
#include "ReportError.h"
#include "PageView.h"
#include "ViewerOutline.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

using reportengine::ReportError;

// The sum of the bar's counts over all kinds; a bar with no counts totals 0.
int OverviewData::Bar::total() const
{
    return std::accumulate(counts.begin(), counts.end(), 0);
}

namespace {
// A single Brazilian locale serves every number, so count(12345) gives 12.345 with its group
// separator.
const QLocale &brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

QString count(int n)
{
    return brazil().toString(n);
}

constexpr int Margin = 8;
// Below this width the captions go above their bars instead of beside them.
constexpr int WideFrom = 560;
} // namespace

// Every place of the chart at one width.
struct OverviewChart::Layout {
    struct LegendItem {
        QRect swatch;
        QRect text;
        QString caption;
    };
    struct Row {
        QRect area; // the whole row: a click anywhere on it counts
        QRect caption;
        QRectF bar;
        std::vector<QRectF> segments; // per kind
        QRect total;
    };
    QRect caption, subtitle, legendTitle;
    std::vector<LegendItem> legend;
    std::vector<Row> rows;
    int height = 0;
};

// paintEvent fills the whole widget white, so Qt need not clear it first. Mouse tracking lets
// hover follow the pointer with no button held.
OverviewChart::OverviewChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GraficoVisaoGeral"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The old hovered index may not exist in the new bars, and the legend and rows change the height,
// so both are reset here.
void OverviewChart::setData(OverviewData data)
{
    data_ = std::move(data);
    hovered_ = -1;
    setMinimumHeight(heightFor(width()));
    update();
}

QColor OverviewChart::kindColour(int kind)
{
    // Distinct hues that stay apart for readers with a red-green deficiency.
    static const QColor palette[] = {
        QColor(0x4E, 0x79, 0xA7), QColor(0xF2, 0x8E, 0x2B), QColor(0x59, 0xA1, 0x4F), QColor(0xB0, 0x7A, 0xA1),
        QColor(0xED, 0xC9, 0x48), QColor(0x76, 0xB7, 0xB2), QColor(0x9C, 0x75, 0x5F), QColor(0xFF, 0x9D, 0xA7),
        QColor(0xE1, 0x57, 0x59), QColor(0xBA, 0xB0, 0xAC),
    };
    // Past the palette the hue is (kind × 137) mod 360; kind 10 gives 1370 mod 360 = 290.
    constexpr int size = int(std::size(palette));
    if (kind < size)
        return palette[kind];
    // More kinds than colours: the golden angle keeps the next hues apart.
    return QColor::fromHsv((kind * 137) % 360, 150, 200);
}

OverviewChart::Layout OverviewChart::layoutFor(int width) const
{
    Layout l;
    // inner never drops below 100, so a very narrow widget still gets a usable layout, drawn past
    // its edge.
    const int inner = std::max(width - 2 * Margin, 100);
    // Each part returns the y below itself; the gaps of 4 and 6 pixels separate headings, legend
    // and bars.
    int y = layoutHeadings(l, Margin, inner) + 4;
    y = layoutLegend(l, y, inner) + 6;
    l.height = layoutRows(l, y, width, inner) + Margin;
    return l;
}

int OverviewChart::layoutHeadings(Layout &l, int y, int inner) const
{
    const QFontMetrics fm(font());
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics bm(bold);
    l.caption = QRect(Margin, y, inner, bm.height());
    y += bm.height() + 2;
    if (!data_.subtitle.isEmpty()) {
        // The subtitle's height is the wrapped text's height at the inner width, so a long
        // subtitle takes several lines.
        const int height =
            fm.boundingRect(QRect(0, 0, inner, 10 * fm.height()), Qt::TextWordWrap, data_.subtitle).height();
        l.subtitle = QRect(Margin, y, inner, height);
        y += height + 2;
    }
    return y;
}

// A swatch and the kind with its count, flowing left to right.
int OverviewChart::layoutLegend(Layout &l, int y, int inner) const
{
    const QFontMetrics fm(font());
    const int line = fm.height();
    // The legend totals add each kind over every bar; counts beyond the listed kinds are ignored,
    // and a bar with fewer counts adds nothing to the rest.
    std::vector<int> kindTotals(size_t(data_.kinds.size()), 0);
    for (const OverviewData::Bar &bar : data_.bars)
        for (size_t k = 0; k < bar.counts.size() && k < kindTotals.size(); ++k)
            kindTotals[k] += bar.counts[k];
    const int swatch = line - 4;
    int x = Margin;
    for (int k = 0; k < data_.kinds.size(); ++k) {
        Layout::LegendItem item;
        item.caption = QStringLiteral("%1 (%2)").arg(data_.kinds[k], count(kindTotals[size_t(k)]));
        const int textWidth = fm.horizontalAdvance(item.caption);
        const int itemWidth = swatch + 4 + textWidth + 12;
        // An item that would pass the right edge starts a new line, except the first on a line, so
        // an item wider than the chart is still placed.
        if (x > Margin && x + itemWidth > Margin + inner) {
            x = Margin;
            y += line + 2;
        }
        item.swatch = QRect(x, y + 2, swatch, swatch);
        item.text = QRect(x + swatch + 4, y, textWidth + 2, line);
        x += itemWidth;
        l.legend.push_back(item);
    }
    // The last legend line is closed only when there are items; no kinds means no legend height.
    if (!l.legend.empty())
        y += line + 2;
    return y;
}

// One bar a room: its caption beside it when the chart is wide, above it
// when narrow; the bars share one scale.
int OverviewChart::layoutRows(Layout &l, int y, int width, int inner) const
{
    const QFontMetrics fm(font());
    const int line = fm.height();
    int maxTotal = 0;
    int captionWidth = 0;
    for (const OverviewData::Bar &bar : data_.bars) {
        maxTotal = std::max(maxTotal, bar.total());
        captionWidth = std::max(captionWidth, fm.horizontalAdvance(bar.title));
    }
    // The total column is never narrower than the text of 10.000, so small totals don't shift the
    // bars.
    const int totalWidth = fm.horizontalAdvance(count(std::max(maxTotal, 10000))) + 6;
    const bool wide = width >= WideFrom;
    const int barHeight = std::max(10, line - 2);
    // When wide, the caption column fits the longest title up to two fifths of the inner width;
    // when narrow it is 0 and captions sit above.
    const int captionColumn = wide ? std::min(captionWidth + 10, inner * 2 / 5) : 0;
    const int barLeft = Margin + captionColumn;
    // The largest total fills fullLength. With inner 800, captions 200 and totals 60, it is 540
    // pixels, and a largest total of 270 gives 2 pixels per piece.
    const double fullLength = std::max(20, inner - captionColumn - totalWidth);
    // With every total 0 each segment has length 0, and no division by zero takes place.
    const double perUnit = maxTotal > 0 ? fullLength / maxTotal : 0.0;
    for (const OverviewData::Bar &bar : data_.bars) {
        Layout::Row row;
        const int top = y;
        int barTop = y;
        if (wide) {
            // The bar is centred in a line as tall as the larger of text and bar, beside its
            // caption.
            row.caption = QRect(Margin, y, captionColumn - 8, std::max(line, barHeight));
            barTop = y + (std::max(line, barHeight) - barHeight) / 2;
        } else {
            row.caption = QRect(Margin, y, inner, line);
            barTop = y + line + 1;
        }
        double left = barLeft;
        for (size_t k = 0; k < size_t(data_.kinds.size()); ++k) {
            // Each kind gets a segment, even an empty one, so segments[k] is always kind k, as
            // segmentRect and paint expect.
            const int n = k < bar.counts.size() ? bar.counts[k] : 0;
            const double length = n * perUnit;
            row.segments.emplace_back(left, barTop, length, barHeight);
            left += length;
        }
        row.bar = QRectF(barLeft, barTop, left - barLeft, barHeight);
        // The total is written 4 pixels past the bar's rounded-up end, vertically centred on it.
        row.total = QRect(int(std::ceil(left)) + 4, barTop + (barHeight - line) / 2, totalWidth, line);
        const int bottom = std::max(row.caption.bottom(), barTop + barHeight) + 1;
        y = bottom + (wide ? 4 : 7);
        // The area runs the full width and from 2 pixels above the row to 2 pixels above the next,
        // so consecutive areas touch and the gap between bars still hits one.
        row.area = QRect(0, top - 2, width, y - top);
        l.rows.push_back(std::move(row));
    }
    return y;
}

int OverviewChart::heightFor(int width) const
{
    return layoutFor(width).height;
}

// Computed again from the current width at each call; an out-of-range bar gives an empty rect.
QRectF OverviewChart::barRect(int bar) const
{
    const Layout l = layoutFor(width());
    return bar >= 0 && size_t(bar) < l.rows.size() ? l.rows[size_t(bar)].bar : QRectF();
}

QRectF OverviewChart::segmentRect(int bar, int kind) const
{
    const Layout l = layoutFor(width());
    if (bar < 0 || size_t(bar) >= l.rows.size() || kind < 0 || size_t(kind) >= l.rows[size_t(bar)].segments.size())
        return {};
    return l.rows[size_t(bar)].segments[size_t(kind)];
}

// Returns the first row whose area holds the point, or -1 above, below or with no bars.
int OverviewChart::barAt(const QPoint &point) const
{
    const Layout l = layoutFor(width());
    for (size_t i = 0; i < l.rows.size(); ++i)
        if (l.rows[i].area.contains(point))
            return int(i);
    return -1;
}

void OverviewChart::paint(QPainter &painter, const Layout &l, int hovered) const
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(l.caption, Qt::AlignLeft | Qt::AlignVCenter, data_.caption);
    painter.setFont(font());
    if (!l.subtitle.isNull()) {
        painter.setPen(QColor(0x40, 0x40, 0x40));
        painter.drawText(l.subtitle, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, data_.subtitle);
    }
    for (size_t k = 0; k < l.legend.size(); ++k) {
        const Layout::LegendItem &item = l.legend[k];
        painter.fillRect(item.swatch, kindColour(int(k)));
        painter.setPen(Qt::black);
        painter.drawText(item.text, Qt::AlignLeft | Qt::AlignVCenter, item.caption);
    }
    // With no bars only the waiting message is drawn, near the bottom of the layout's height.
    if (data_.bars.empty()) {
        painter.setPen(QColor(0x60, 0x60, 0x60));
        painter.drawText(QRect(Margin, l.height - Margin - 40, std::max(100, width() - 2 * Margin), 30),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("A visão geral aparece quando o relatório estiver completo."));
        return;
    }
    for (size_t i = 0; i < l.rows.size(); ++i) {
        const Layout::Row &row = l.rows[i];
        const OverviewData::Bar &bar = data_.bars[i];
        // The hover background goes first so the caption, segments and total are drawn over it.
        if (int(i) == hovered)
            painter.fillRect(row.area, QColor(0xE8, 0xF0, 0xFA));
        painter.setPen(Qt::black);
        // The title is cut with an ellipsis at the caption's width: the caption column when wide,
        // the full inner width when narrow.
        painter.drawText(row.caption, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(bar.title, Qt::ElideRight, row.caption.width()));
        // Segments of zero width are skipped, so empty kinds leave no mark.
        for (size_t k = 0; k < row.segments.size(); ++k)
            if (row.segments[k].width() > 0)
                painter.fillRect(row.segments[k], kindColour(int(k)));
        painter.setPen(QColor(0x30, 0x30, 0x30));
        painter.drawText(row.total, Qt::AlignLeft | Qt::AlignVCenter, count(bar.total()));
    }
}

void OverviewChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    paint(painter, layoutFor(width()), hovered_);
}

// Drawn at the given width whatever the widget's size, with no row hovered, and with the widget's
// font so the text measures as in the layout.
QImage OverviewChart::picture(int width) const
{
    const Layout l = layoutFor(width);
    QImage image(width, l.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font());
    paint(painter, l, -1);
    return image;
}

void OverviewChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The height follows the width: captions go above the bars when narrow.
    setMinimumHeight(heightFor(width()));
}

void OverviewChart::mouseMoveEvent(QMouseEvent *event)
{
    const int bar = barAt(event->position().toPoint());
    setCursor(bar >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (bar != hovered_) {
        hovered_ = bar;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void OverviewChart::mousePressEvent(QMouseEvent *event)
{
    // Only a left click on a row emits barClicked; other buttons give -1 and emit nothing.
    const int bar = event->button() == Qt::LeftButton ? barAt(event->position().toPoint()) : -1;
    if (bar >= 0)
        Q_EMIT barClicked(bar);
    QWidget::mousePressEvent(event);
}

void OverviewChart::leaveEvent(QEvent *event)
{
    // Leaving the widget clears the hover highlight, which mouseMoveEvent would not see.
    if (hovered_ >= 0) {
        hovered_ = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

bool OverviewChart::event(QEvent *event)
{
    // Outside any bar the tooltip is hidden and the event ignored. Over a bar it lists its title,
    // each kind with a nonzero count, and the total.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int bar = barAt(help->pos());
        if (bar < 0) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const OverviewData::Bar &b = data_.bars[size_t(bar)];
        QStringList lines{b.title};
        for (size_t k = 0; k < b.counts.size() && k < size_t(data_.kinds.size()); ++k)
            if (b.counts[k] > 0)
                lines << QStringLiteral("%1: %2").arg(data_.kinds[int(k)], count(b.counts[k]));
        lines << QStringLiteral("Total: %1").arg(count(b.total()));
        QToolTip::showText(help->globalPos(), lines.join(QLatin1Char('\n')), this);
        return true;
    }
    return QWidget::event(event);
}

// ---- the panel ------------------------------------------------------------------

DayOverview::DayOverview(PageView *viewer, ViewerOutline *outline, QWidget *parent)
    : QWidget(parent), viewer_(viewer), outline_(outline)
{
    setObjectName(QStringLiteral("VisaoGeral"));
    setToolTip(QStringLiteral("Visão geral"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(2);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("VisaoGeralRolagem"));
    // The chart takes the scroll area's width, with no horizontal scroll bar, and its minimum
    // height decides when the area scrolls vertically.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setBackgroundRole(QPalette::Base);
    chart_ = new OverviewChart(scroll_);
    scroll_->setWidget(chart_);
    layout->addWidget(scroll_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->addStretch(1);
    save_ = new QPushButton(QStringLiteral("Salvar imagem..."), this);
    save_->setObjectName(QStringLiteral("B_SalvarImagem"));
    save_->setToolTip(QStringLiteral("Salvar a visão geral como imagem PNG"));
    save_->setFocusPolicy(Qt::NoFocus);
    buttons->addWidget(save_);
    layout->addLayout(buttons);

    connect(chart_, &OverviewChart::barClicked, this, [this](int bar) { goToBar(bar); });
    connect(save_, &QPushButton::clicked, this, &DayOverview::saveRequested);
    // Each new batch of outline entries retries a pending jump; a reset outline drops it, as the
    // old title may never appear.
    connect(outline_, &ViewerOutline::entriesAdded, this, [this] { goToPendingBar(); });
    connect(outline_, &ViewerOutline::entriesReset, this, [this] { pending_.clear(); });
}

void DayOverview::setData(OverviewData data)
{
    // New data drops any pending jump to a bar of the old data.
    pending_.clear();
    chart_->setData(std::move(data));
}

void DayOverview::goToBar(int bar)
{
    if (bar < 0 || size_t(bar) >= chart_->data().bars.size())
        return;
    // The bar is looked up in the outline by its title, kept as pending_ until an entry with that
    // title exists.
    pending_ = chart_->data().bars[size_t(bar)].title;
    goToPendingBar();
}

void DayOverview::goToPendingBar()
{
    if (pending_.isEmpty())
        return;
    const int entry = outline_->find(pending_);
    // While the report is still being made the title may appear later, so pending_ is kept for
    // entriesAdded; once it is complete it never will, so it is dropped.
    if (entry < 0) {
        // Not laid out yet: the page is shown once it is made. Meanwhile
        // the generation goes on between the window's events.
        if (viewer_->isComplete())
            pending_.clear();
        return;
    }
    pending_.clear();
    // gotoPage is given the entry's page plus one.
    viewer_->gotoPage(outline_->entries()[size_t(entry)].page + 1);
}

void DayOverview::savePicture(const QString &path) const
{
    // A fixed width of 1000 makes the saved picture independent of the panel's size.
    const QImage image = chart_->picture(1000);
    QSaveFile file(path);
    // QSaveFile replaces the file at path only when commit succeeds, so a failed open, encode or
    // commit leaves any earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        const QString why = file.errorString();
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, why));
    }
}
