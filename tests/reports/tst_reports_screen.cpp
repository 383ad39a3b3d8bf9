// The preview window on the typical demo day, loaded into a cluster of this
// test's own, against the PDF: at the zoom items and in the thumbnails, every
// text of the pages shown stands where the PDF puts it, and a text that fits
// its box on paper fits it on screen. What is compared is ink: on screen, the
// pixels of the picture the viewer shows that change when that one text is
// left out; on paper, the text painted alone at the PDF's resolution.
#include "ContentFixture.h"
#include "ErrorDisplay.h"
#include "PageThumbnails.h"
#include "Report.h"
#include "ReportPainter_p.h"
#include "PageView.h"
#include "TextMetrics_p.h"
#include "U_Preview7.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QtMath>
#include <QtTest>
#include <climits>
#include <optional>
#include <vector>

using namespace content;
using reportengine::Page;
using reportengine::PageItem;
using reportengine::PageModel;
using reportengine::PageResources;

namespace {
// Horizontal extent of a text, in millimetres from the left of the page.
struct Span {
    double left = 0, right = 0;
};

// Columns where two pictures of the same size differ in rows [top, bottom),
// in millimetres (origin: the pictures' left edge, at pixelsPerMm); nothing
// when equal.
std::optional<Span> changedColumns(const QImage &a, const QImage &b, double pixelsPerMm, double originMm = 0,
                                   int top = 0, int bottom = INT_MAX)
{
    int first = a.width(), last = -1;
    for (int y = qMax(0, top); y < qMin(bottom, a.height()); ++y) {
        const auto *rowA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rowB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (rowA[x] != rowB[x]) {
                first = qMin(first, x);
                last = qMax(last, x);
            }
    }
    if (last < 0)
        return std::nullopt;
    return Span{originMm + first / pixelsPerMm, originMm + (last + 1) / pixelsPerMm};
}

// Where a text item inks on paper: painted alone by the page painter at the
// PDF's resolution, on a strip of the page around its box.
std::optional<Span> paperInk(const PageItem &item, const PageResources &resources)
{
    const double dpi = reportengine::TextMetrics::referenceDpi;
    const double k = dpi / 25.4;
    Page alone;
    alone.items.push_back(item);
    alone.items.back().fill = Qt::transparent;
    const QRectF strip = item.rect.adjusted(-30, -1, 30, 1);
    const QPoint origin(qFloor(strip.left() * k), qFloor(strip.top() * k));
    QImage painted(qCeil(strip.width() * k) + 1, qCeil(strip.height() * k) + 1, QImage::Format_RGB32);
    painted.setDotsPerMeterX(qRound(dpi / 0.0254));
    painted.setDotsPerMeterY(qRound(dpi / 0.0254));
    // Light texts (on dark boxes) are painted on black.
    painted.fill(qGray(item.color.rgb()) > 128 ? Qt::black : Qt::white);
    const QImage blank = painted.copy();
    QPainter painter(&painted);
    painter.translate(-origin);
    reportengine::ReportPainter::paintPage(painter, alone, resources, k);
    painter.end();
    return changedColumns(painted, blank, k, origin.x() / k);
}

// The paper ink of every item of a page (nothing for items that are not
// texts or print nothing).
std::vector<std::optional<Span>> paperInks(const Page &page, const PageResources &resources)
{
    std::vector<std::optional<Span>> inks(page.items.size());
    for (size_t i = 0; i < page.items.size(); ++i) {
        const PageItem &item = page.items[i];
        if (item.kind == PageItem::Kind::Text && !item.text.trimmed().isEmpty())
            inks[i] = paperInk(item, resources);
    }
    return inks;
}

// How a page picture shown at pixelsPerMm places its texts against the PDF.
// The picture is compared with the same page painted without one text at a
// time: the pixels that change are that text's ink. Only the rows of the
// text's box and a margin are compared, so only the items near them are
// painted again (one left out would show as ink and fail). Every text whose ink
// stays inside its box on paper must stay inside it on screen, and start and
// end where it does on paper. Returns the faults found, one a line; worst
// gets the largest overflow, in pixels.
QStringList screenAgainstPaper(const QImage &shown, const PageModel &model, int pageIndex,
                               const std::vector<std::optional<Span>> &paperInks, double pixelsPerMm, double &worst,
                               int &checked)
{
    // Ink is found in whole pixels (up to one more than the glyphs cover),
    // and antialiasing greys half a pixel beyond the outline.
    constexpr double tolerancePx = 1.5;
    const Page &page = model.pages[size_t(pageIndex)];
    QStringList faults;
    if (reportengine::Report::pageImage(page, model.resources, pixelsPerMm * 25.4) != shown)
        faults << QStringLiteral("the picture shown is not the page painted at %1 px/mm").arg(pixelsPerMm);
    for (size_t i = 0; i < page.items.size(); ++i) {
        const PageItem &item = page.items[i];
        const std::optional<Span> &paper = paperInks[i];
        if (!paper || paper->left < item.rect.left() || paper->right > item.rect.right())
            continue;
        // Items reach a millimetre past their boxes at most (frames, glyphs),
        // and antialiasing two pixels.
        constexpr double marginMm = 3.0;
        const double top = item.rect.top() - marginMm, bottom = item.rect.bottom() + marginMm;
        const double reachMm = 1.0 + 2.0 / pixelsPerMm;
        Page without;
        without.sizeMm = page.sizeMm;
        for (size_t j = 0; j < page.items.size(); ++j) {
            const QRectF near = page.items[j].rect.normalized().adjusted(0, -reachMm, 0, reachMm);
            if (near.bottom() >= top && near.top() <= bottom)
                without.items.push_back(page.items[j]);
            if (j == i)
                without.items.back().text.clear();
        }
        const std::optional<Span> screen = changedColumns(
            shown, reportengine::Report::pageImage(without, model.resources, pixelsPerMm * 25.4), pixelsPerMm, 0,
            qFloor(top * pixelsPerMm), qCeil(bottom * pixelsPerMm));
        ++checked;
        const QString what =
            QStringLiteral("%1 \"%2\"").arg(item.name, item.text.left(60).replace(QLatin1Char('\n'), QLatin1Char('/')));
        if (!screen) {
            faults << what + QStringLiteral(": not painted");
            continue;
        }
        const double overflow = qMax(item.rect.left() - screen->left, screen->right - item.rect.right()) * pixelsPerMm;
        worst = qMax(worst, overflow);
        const double shift = qMax(qAbs(screen->left - paper->left), qAbs(screen->right - paper->right)) * pixelsPerMm;
        if (overflow > tolerancePx || shift > tolerancePx)
            faults << QStringLiteral("%1: box %2..%3 mm, paper %4..%5 mm, screen %6..%7 mm (%8 px out, %9 px off)")
                          .arg(what)
                          .arg(item.rect.left(), 0, 'f', 2)
                          .arg(item.rect.right(), 0, 'f', 2)
                          .arg(paper->left, 0, 'f', 2)
                          .arg(paper->right, 0, 'f', 2)
                          .arg(screen->left, 0, 'f', 2)
                          .arg(screen->right, 0, 'f', 2)
                          .arg(overflow, 0, 'f', 1)
                          .arg(shift, 0, 'f', 1);
    }
    return faults;
}

// Types a page number in the page box, as the operator does.
void goToPage(TCF_Preview7 *w, int pageNo)
{
    w->NumEdit1->setFocus();
    QTest::keyClick(w->NumEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->NumEdit1, QString::number(pageNo));
    QTest::keyClick(w->NumEdit1, Qt::Key_Return);
}
} // namespace

class TestScreenPaper : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textsStandWherePaperHasThem();

private:
    Fixture fixture;
};

void TestScreenPaper::init()
{
    clearLastApplicationError();
    QVERIFY(fixture.init());
    QVERIFY(fixture.prepare(Fixture::input(kLineBand)));
}

void TestScreenPaper::cleanup()
{
    fixture.cleanup();
}

// The first page (page header with the SIF line beside the "R08" box, room
// header, rows), a page of the room lists, the first page of the summary and
// the last page (legends), at the zoom items and in the thumbnails.
void TestScreenPaper::textsStandWherePaperHasThem()
{
    fixture.preview([&](TCF_Preview7 *w) {
        PageView *viewer = w->ppViewer1;
        const PageModel &model = viewer->pageModel();
        const int summary = Fixture::summaryPage(model) + 1;
        QVERIFY(summary > 2);
        QTest::mouseClick(w->thumbnailsButton, Qt::LeftButton);
        for (const int pageNo : {1, summary / 2, summary, viewer->pageCount()}) {
            goToPage(w, pageNo);
            QCOMPARE(viewer->absolutePageNo(), pageNo);
            struct Shown {
                QString zoom;
                QImage picture;
                double pixelsPerMm;
            };
            std::vector<Shown> shown;
            for (const QString &zoom : {QStringLiteral("100%"), QStringLiteral("Largura da Página"),
                                        QStringLiteral("Página Inteira"), QStringLiteral("150%")}) {
                w->AdrockComboBox1->setCurrentText(zoom);
                QCOMPARE(w->AdrockComboBox1->currentText(), zoom);
                shown.push_back({zoom, viewer->currentPageImage(), viewer->pixelsPerMm()});
            }
            const std::vector<std::optional<Span>> paper = paperInks(model.pages[size_t(pageNo - 1)], model.resources);
            const QModelIndex thumbnail = w->thumbnails->model()->index(pageNo - 1, 0);
            w->thumbnails->scrollTo(thumbnail);
            const QImage picture = thumbnail.data(Qt::DecorationRole).value<QPixmap>().toImage();
            shown.push_back({QStringLiteral("miniatura"), picture.convertToFormat(QImage::Format_RGB32),
                             PageThumbnails::pictureWidth / model.pages[size_t(pageNo - 1)].sizeMm.width()});
            for (size_t i = 0; i < shown.size(); ++i) {
                const Shown &s = shown[i];
                // A window as wide as the page is tall shows the whole page
                // at its width: the same picture once is enough.
                if (i > 0 && s.pixelsPerMm == shown[i - 1].pixelsPerMm)
                    continue;
                double worst = 0;
                int checked = 0;
                const QStringList faults = screenAgainstPaper(s.picture, model, pageNo - 1, paper, s.pixelsPerMm, worst,
                                                              checked);
                qInfo("page %d, %s (%.3f px/mm): %d texts, largest overflow %.1f px", pageNo, qPrintable(s.zoom),
                      s.pixelsPerMm, checked, worst);
                for (const QString &fault : faults)
                    qInfo("  %s", qPrintable(fault));
                QVERIFY2(checked >= 10, qPrintable(s.zoom));
                QVERIFY2(faults.isEmpty(),
                         qPrintable(QStringLiteral("page %1, %2: %3 texts stand elsewhere than on paper")
                                        .arg(pageNo)
                                        .arg(s.zoom)
                                        .arg(faults.size())));
            }
        }
    });
}

QTEST_MAIN(TestScreenPaper)
#include "tst_reports_screen.moc"
