// The preview window while the viewer is still laying the report out: page 1
// at once, navigation and waiting for pages not made yet, Esc and Ctrl+P
// during the generation, and the page count filled in at the end. Driven by
// real key presses from inside the modal window's loop; the generation goes
// on between the steps because it runs from the event loop.
#include "ErrorDisplay.h"
#include "ModalDriver.h"
#include "OutlinePanel.h"
#include "PageTexts.h"
#include "PageThumbnails.h"
#include "PreviewFindBar.h"
#include "Report.h"
#include "PageView.h"
#include "SteppedGeneration.h"
#include "TestEnv.h"
#include "U_Preview7.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QProcess>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace reportengine;

namespace {

// A plain numbered list, about fifty lines to a page, "Página N de M" in the
// footer and the line count at the end. While slow is set every line burns
// half a millisecond, so the generation is still running whenever a step
// looks at the window; a step clears it to let the rest go at full speed.
class LongList {
public:
    // sectionSize > 0: the lines go in sections of that many, each under a
    // header that starts an entry of the outline ("Seção N").
    explicit LongList(int count = 4000, int sectionSize = 0)
        : lines(QStringLiteral("lines"), {QStringLiteral("SEQ"), QStringLiteral("TEXT"), QStringLiteral("SECTION")})
    {
        for (int i = 1; i <= count; ++i)
            lines.appendRow({i, QStringLiteral("Linha %1").arg(i), sectionSize > 0 ? (i - 1) / sectionSize + 1 : 0});
        report.setPageSetup(PageSetup::a4(Orientation::Portrait));
        report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        report.setPageNoDescFormat(QStringLiteral("Página %1 de %2"));
        report.setPipeline(&lines);
        report.setPrintDateTime(QDateTime(QDate(2026, 11, 10), QTime(8, 0)));
        report.setBeforePrint([this] { ++reportEvents; });
        Band *header = report.addBand(BandKind::PageHeader, QStringLiteral("header"), 12);
        header->add<Label>(QStringLiteral("title"), QRectF(0, 0, 120, 7), QStringLiteral("Lista longa"))
            ->setFont(QStringLiteral("Arial"), 14, true);
        Band *footer = report.addBand(BandKind::PageFooter, QStringLiteral("footer"), 8);
        footer->add<Line>(QStringLiteral("footerLine"), QRectF(0, 0, 197.3, 1));
        footer->add<SystemVariable>(QStringLiteral("pageNo"), QRectF(137.3, 2, 60, 4), SystemVariableKind::PageNoDesc)
            ->setAlignment(Qt::AlignRight | Qt::AlignTop);
        if (sectionSize > 0) {
            Band *head = report.addGroup(QStringLiteral("sections"), QStringLiteral("SECTION"))
                             ->addHeader(QStringLiteral("sectionHeader"), 6);
            auto *caption = head->add<Label>(QStringLiteral("sectionCaption"), QRectF(0, 1, 60, 4));
            caption->setFont(QStringLiteral("Arial"), 9, true);
            head->setBeforePrint([this, caption] {
                caption->setCaption(QStringLiteral("Seção %1").arg(lines.value(QStringLiteral("SECTION")).toInt()));
            });
            head->setOutlineTitleFrom(caption);
        }
        Band *detail = report.addBand(BandKind::Detail, QStringLiteral("detail"), 5);
        detail->add<DataText>(QStringLiteral("seq"), QRectF(0, 0, 20, 4), QStringLiteral("SEQ"))
            ->setAlignment(Qt::AlignRight | Qt::AlignTop);
        detail->add<DataText>(QStringLiteral("text"), QRectF(25, 0, 100, 4), QStringLiteral("TEXT"));
        detail->setBeforePrint([this] {
            if (!slow)
                return;
            QElapsedTimer burn;
            burn.start();
            while (burn.nsecsElapsed() < 500000) {}
        });
        Band *summary = report.addBand(BandKind::Summary, QStringLiteral("summary"), 6);
        auto *total = summary->add<Calc>(QStringLiteral("lineCount"), QRectF(0, 1, 40, 4), CalcKind::Count,
                                         QStringLiteral("SEQ"));
        total->setDisplayFormat(QStringLiteral("#,0"));
    }

    Report report{QStringLiteral("longList")};
    TablePipeline lines;
    bool slow = true;
    int reportEvents = 0;
};

// Shows window modally with report and runs body the first time ready holds;
// closes the window when body leaves it open. Returns whether body ran.
bool drive(TCF_Preview7 &window, Report &report, const std::function<bool(TCF_Preview7 &)> &ready,
           const std::function<void(TCF_Preview7 &)> &body)
{
    ModalDriver::Watchdog watchdog;
    bool ran = false;
    ModalDriver::when([&](QWidget *modal) { return modal == &window && ready(window); },
                      [&](QWidget *) {
                          body(window);
                          ran = true;
                          if (window.isVisible())
                              window.close();
                      });
    window.Execute(&report);
    ModalDriver::cancelAll();
    return ran;
}

bool showingWhileGenerating(TCF_Preview7 &w)
{
    return w.ppViewer1->pageCount() >= 1 && w.generation->isRunning();
}
bool generated(TCF_Preview7 &w)
{
    return w.Executed;
}

bool waitForEnd(TCF_Preview7 &w)
{
    return QTest::qWaitFor([&] { return !w.generation->isRunning(); }, 10000);
}

bool waitCursorShown()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// The picture the viewer should show for page (0-based) at its zoom.
QImage expectedImage(const PageView &viewer, int page)
{
    const PageModel &model = viewer.pageModel();
    return Report::pageImage(model.pages[size_t(page)], model.resources, viewer.pixelsPerMm() * 25.4);
}

QString pageOf(int page, int count)
{
    return QStringLiteral("Página %1 de %2").arg(page).arg(count);
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void typePage(TCF_Preview7 &w, int page)
{
    QTest::keyClick(w.NumEdit1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.NumEdit1, QString::number(page));
    QTest::keyClick(w.NumEdit1, Qt::Key_Return);
}

} // namespace

class TestPreviewStreaming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void firstPageAtOnceAndTotalAtTheEnd();
    void pageDownWhileGenerating();
    void waitsForAPageNotMadeYet_data();
    void waitsForAPageNotMadeYet();
    void escapeStopsAndCloses_data();
    void escapeStopsAndCloses();
    void ctrlPPrintsWhenComplete();
    void lastPageShownBeforeTheEndGetsTheTotal_data();
    void lastPageShownBeforeTheEndGetsTheTotal();
    void findAndThumbnailsFollowNewPages();
    void partsListFollowsNewPages();

private:
    int fullPages_ = 0;
};

void TestPreviewStreaming::initTestCase()
{
    TestEnv::freshConfigHome();
    LongList list;
    list.slow = false;
    fullPages_ = list.report.generate().pageCount();
    QVERIFY2(fullPages_ >= 40, qPrintable(QString::number(fullPages_)));
}

void TestPreviewStreaming::cleanup()
{
    // A failed step must not leave the wait cursor to the next test.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TestPreviewStreaming::firstPageAtOnceAndTotalAtTheEnd()
{
    LongList list;
    TCF_Preview7 window;
    QStringList statuses;
    connect(window.ppViewer1, &PageView::statusChanged, this, [&](const QString &text) { statuses << text; });
    QVERIFY(drive(window, list.report, showingWhileGenerating, [&](TCF_Preview7 &w) {
        PageView *viewer = w.ppViewer1;
        QVERIFY(w.generation->isRunning());
        QCOMPARE(viewer->absolutePageNo(), 1);
        QVERIFY(!viewer->currentPageImage().isNull());
        QCOMPARE(w.NumEdit1->value(), 1);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.NumEdit1));
        QVERIFY2(w.L_Status->text().startsWith(QStringLiteral("Gerando o relatório")), qPrintable(w.L_Status->text()));
        // The footer's page count is not known yet: page 1 is not painted
        // the way it will be with the total.
        const PageModel &model = viewer->pageModel();
        QVERIFY(model.pages[0].lateItems > 0);
        QVERIFY(!textsOf(model, 0).contains(pageOf(1, fullPages_)));
        Page withTotal = model.pages[0];
        withTotal.bindPageCount(1, fullPages_, model.resources.locale);
        const QImage early = viewer->currentPageImage();
        const QImage finished = Report::pageImage(withTotal, model.resources, viewer->pixelsPerMm() * 25.4);
        QCOMPARE(early.size(), finished.size());
        QVERIFY(early != finished);

        list.slow = false;
        QVERIFY(waitForEnd(w));
        QVERIFY(viewer->isComplete());
        QVERIFY(w.Executed);
        const int pages = viewer->pageCount();
        QCOMPARE(pages, fullPages_);
        QVERIFY(textsOf(viewer->pageModel(), 0).contains(pageOf(1, pages)));
        QVERIFY(textsOf(viewer->pageModel(), pages - 1).contains(pageOf(pages, pages)));
        QVERIFY(textsOf(viewer->pageModel(), pages - 1).contains(QStringLiteral("4.000")));
        QCOMPARE(countText(viewer->pageModel(), pageOf(1, pages)), 1);
        QCOMPARE(viewer->absolutePageNo(), 1);
        QCOMPARE(w.NumEdit1->value(), 1);
        QCOMPARE(w.L_Status->text(), pageOf(1, pages));
        // Page 1 is painted again, now with the real total.
        QVERIFY(viewer->currentPageImage() == expectedImage(*viewer, 0));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }));
    QCOMPARE(list.reportEvents, 1);
    // Every page made is counted in the status, in order.
    QStringList expected = {QStringLiteral("Gerando o relatório..."),
                            QStringLiteral("Gerando o relatório... 1 página")};
    for (int count = 2; count <= fullPages_; ++count)
        expected << QStringLiteral("Gerando o relatório... %1 páginas").arg(count);
    expected << pageOf(1, fullPages_);
    QCOMPARE(statuses, expected);
}

void TestPreviewStreaming::pageDownWhileGenerating()
{
    LongList list;
    TCF_Preview7 window;
    auto twoPages = [](TCF_Preview7 &w) { return w.ppViewer1->pageCount() >= 2 && w.generation->isRunning(); };
    QVERIFY(drive(window, list.report, twoPages, [&](TCF_Preview7 &w) {
        PageView *viewer = w.ppViewer1;
        QScrollBar *bar = viewer->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Ten increments at a time down page 1, then page 2 from its top.
        for (int presses = 0; viewer->absolutePageNo() == 1; ++presses) {
            QVERIFY2(presses < 100, "Page Down never left page 1");
            const int before = bar->value();
            const bool atBottom = before >= bar->maximum();
            QTest::keyClick(w.NumEdit1, Qt::Key_PageDown);
            if (!atBottom) {
                QCOMPARE(viewer->absolutePageNo(), 1);
                QCOMPARE(bar->value(), qMin(bar->maximum(), before + 10 * bar->singleStep()));
            }
        }
        QCOMPARE(viewer->absolutePageNo(), 2);
        QCOMPARE(w.NumEdit1->value(), 2);
        QCOMPARE(bar->value(), 0);
        QVERIFY(w.generation->isRunning());
        QCOMPARE(viewer->pendingPageNo(), 0);
        QVERIFY(w.L_Status->text().startsWith(QStringLiteral("Gerando o relatório")));
        // And back: the bottom of page 1.
        QTest::keyClick(w.NumEdit1, Qt::Key_PageUp);
        QCOMPARE(viewer->absolutePageNo(), 1);
        QCOMPARE(w.NumEdit1->value(), 1);
        QCOMPARE(bar->value(), bar->maximum());
    }));
}

void TestPreviewStreaming::waitsForAPageNotMadeYet_data()
{
    QTest::addColumn<int>("typed"); // 0: Ctrl+End
    QTest::newRow("Ctrl+End: the last page, at the end") << 0;
    QTest::newRow("typed page 10: as soon as it is made") << 10;
}

void TestPreviewStreaming::waitsForAPageNotMadeYet()
{
    QFETCH(int, typed);
    LongList list;
    TCF_Preview7 window;
    QVERIFY(drive(window, list.report, showingWhileGenerating, [&](TCF_Preview7 &w) {
        PageView *viewer = w.ppViewer1;
        if (typed) {
            QVERIFY(viewer->pageCount() < typed);
            typePage(w, typed);
            QCOMPARE(viewer->pendingPageNo(), typed);
        } else {
            QTest::keyClick(w.NumEdit1, Qt::Key_End, Qt::ControlModifier);
            QVERIFY(viewer->pendingPageNo() > viewer->pageCount());
        }
        QVERIFY(waitCursorShown());
        QCOMPARE(viewer->absolutePageNo(), 1);
        QVERIFY(w.generation->isRunning());

        if (typed) {
            // Shown as soon as it is made, the rest still to come.
            QVERIFY(QTest::qWaitFor([&] { return viewer->absolutePageNo() == typed; }, 10000));
            QVERIFY(w.generation->isRunning());
            QCOMPARE(w.NumEdit1->value(), typed);
            QCOMPARE(viewer->pendingPageNo(), 0);
            QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
            QVERIFY(w.L_Status->text().startsWith(QStringLiteral("Gerando o relatório")));
        }
        list.slow = false;
        QVERIFY(waitForEnd(w));
        const int pages = viewer->pageCount();
        const int expected = typed ? typed : pages;
        QCOMPARE(viewer->absolutePageNo(), expected);
        QCOMPARE(w.NumEdit1->value(), expected);
        QCOMPARE(viewer->pendingPageNo(), 0);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(w.L_Status->text(), pageOf(expected, pages));
        QVERIFY(viewer->currentPageImage() == expectedImage(*viewer, expected - 1));
    }));
}

void TestPreviewStreaming::escapeStopsAndCloses_data()
{
    QTest::addColumn<int>("key"); // pressed before Esc (0: none)
    QTest::addColumn<int>("modifiers");
    QTest::newRow("on page 1") << 0 << 0;
    QTest::newRow("waiting for the last page") << int(Qt::Key_End) << int(Qt::ControlModifier);
    QTest::newRow("print waiting for the end") << int(Qt::Key_P) << int(Qt::ControlModifier);
}

void TestPreviewStreaming::escapeStopsAndCloses()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    LongList list;
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    list.report.setPrintDialogEnabled(false);
    list.report.setPrinterOutputFile(printed);
    clearLastApplicationError();
    {
        TCF_Preview7 window;
        bool visibleAfterEscape = true;
        QVERIFY(drive(window, list.report, showingWhileGenerating, [&](TCF_Preview7 &w) {
            if (key)
                QTest::keyClick(w.NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QVERIFY(w.generation->isRunning());
            QCOMPARE(waitCursorShown(), key == Qt::Key_End);
            QTest::keyClick(w.NumEdit1, Qt::Key_Escape);
            visibleAfterEscape = w.isVisible();
        }));
        QVERIFY(!visibleAfterEscape);
        PageView *viewer = window.ppViewer1;
        QVERIFY(!window.generation->isRunning());
        QVERIFY(window.generation->wasCancelled());
        QVERIFY(!viewer->isComplete());
        QVERIFY(!window.Executed);
        QVERIFY2(viewer->pageCount() < fullPages_, qPrintable(QString::number(viewer->pageCount())));
        QCOMPARE(lastApplicationError(), QString());
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(!QFile::exists(printed));
    }
    QCOMPARE(list.reportEvents, 1);

    // The report is as good as new for the next window.
    list.slow = false;
    TCF_Preview7 again;
    QVERIFY(drive(again, list.report, generated, [&](TCF_Preview7 &w) {
        PageView *viewer = w.ppViewer1;
        QVERIFY(viewer->isComplete());
        QCOMPARE(viewer->pageCount(), fullPages_);
        QCOMPARE(viewer->absolutePageNo(), 1);
        QCOMPARE(w.L_Status->text(), pageOf(1, fullPages_));
        QVERIFY(textsOf(viewer->pageModel(), 0).contains(pageOf(1, fullPages_)));
        QVERIFY(textsOf(viewer->pageModel(), fullPages_ - 1).contains(QStringLiteral("4.000")));
    }));
    QCOMPARE(list.reportEvents, 2);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(!QFile::exists(printed));
}

void TestPreviewStreaming::ctrlPPrintsWhenComplete()
{
    LongList list;
    QTemporaryDir dir;
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    list.report.setPrintDialogEnabled(false);
    list.report.setPrinterOutputFile(printed);
    TCF_Preview7 window;
    QVERIFY(drive(window, list.report, showingWhileGenerating, [&](TCF_Preview7 &w) {
        QTest::keyClick(w.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(w.generation->isRunning());
        QVERIFY(!QFile::exists(printed));
        QVERIFY(w.isVisible());
        list.slow = false;
        QVERIFY(waitForEnd(w));
        // Printed from the end of the generation, with the real totals.
        QVERIFY(QFile::exists(printed));
        QVERIFY(w.isVisible());
        QCOMPARE(w.ppViewer1->absolutePageNo(), 1);
        const QString text = pdfText(printed);
        QCOMPARE(int(text.count(QLatin1Char('\f'))), fullPages_);
        QVERIFY(text.contains(pageOf(1, fullPages_)));
        QVERIFY(text.contains(pageOf(fullPages_, fullPages_)));
        QVERIFY(!text.contains(QStringLiteral(" de ...")));
    }));
    QCOMPARE(list.reportEvents, 1);
}

void TestPreviewStreaming::lastPageShownBeforeTheEndGetsTheTotal_data()
{
    QTest::addColumn<QString>("keys");
    QTest::newRow("no key") << "";
    QTest::newRow("Ctrl+End") << "ctrl+end";
    QTest::newRow("End, Page Down") << "end pagedown";
    QTest::newRow("typed page 2") << "2";
}

// A one-page list: its only page is made (and shown with "Página 1 de ...")
// one slice before the end. Keys queued from pageAdded land in that gap,
// asking for a page past it; the end must still paint the real total.
void TestPreviewStreaming::lastPageShownBeforeTheEndGetsTheTotal()
{
    QFETCH(QString, keys);
    LongList list(20);
    TCF_Preview7 window;
    bool pressedWhileGenerating = false;
    int pendingAfterKeys = -1;
    connect(window.ppViewer1, &PageView::pageAdded, this, [&](int count) {
        if (count != 1)
            return;
        QMetaObject::invokeMethod(
            &window,
            [&] {
                pressedWhileGenerating = window.generation->isRunning();
                if (keys == QLatin1String("ctrl+end")) {
                    QTest::keyClick(window.NumEdit1, Qt::Key_End, Qt::ControlModifier);
                } else if (keys == QLatin1String("end pagedown")) {
                    QTest::keyClick(window.NumEdit1, Qt::Key_End);
                    QTest::keyClick(window.NumEdit1, Qt::Key_PageDown);
                } else if (!keys.isEmpty()) {
                    typePage(window, keys.toInt());
                }
                pendingAfterKeys = window.ppViewer1->pendingPageNo();
            },
            Qt::QueuedConnection);
    });
    QVERIFY(drive(window, list.report, generated, [&](TCF_Preview7 &w) {
        PageView *viewer = w.ppViewer1;
        QVERIFY(pressedWhileGenerating);
        QCOMPARE(pendingAfterKeys > 0, !keys.isEmpty());
        QCOMPARE(viewer->pageCount(), 1);
        QCOMPARE(viewer->absolutePageNo(), 1);
        QCOMPARE(w.NumEdit1->value(), 1);
        QCOMPARE(viewer->pendingPageNo(), 0);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(w.L_Status->text(), pageOf(1, 1));
        QVERIFY(textsOf(viewer->pageModel(), 0).contains(pageOf(1, 1)));
        QVERIFY2(viewer->currentPageImage() == expectedImage(*viewer, 0),
                 "the page shown still has the footer made before the page count was known");
    }));
}

// Find and the thumbnails work on the pages made so far and follow the new
// ones; once the page count is known, the find looks at the real footers.
void TestPreviewStreaming::findAndThumbnailsFollowNewPages()
{
    LongList list;
    TCF_Preview7 window;
    QVERIFY(drive(window, list.report, showingWhileGenerating, [&](TCF_Preview7 &w) {
        QTest::mouseClick(w.thumbnailsButton, Qt::LeftButton);
        const int rowsEarly = w.thumbnails->model()->rowCount();
        QVERIFY(rowsEarly >= 1 && rowsEarly < fullPages_);
        QCOMPARE(rowsEarly, w.ppViewer1->pageCount());

        // "Linha 39", "Linha 390".."399" and "Linha 3900".."3999".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w.findBar->findEdit(), QStringLiteral("linha 39"));
        QVERIFY(w.findBar->hitCount() < 111);
        QTest::keyClick(w.findBar->findEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.findBar->findEdit(), QStringLiteral("de ..."));
        const int unknownTotals = w.findBar->hitCount();
        QVERIFY(unknownTotals >= 1);
        // Not on the pages made so far: a page to come may have it.
        QTest::keyClick(w.findBar->findEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.findBar->findEdit(), QStringLiteral("linha 3999"));
        QCOMPARE(w.findBar->hitCount(), 0);
        QCOMPARE(w.findBar->resultText(), QStringLiteral("procurando..."));
        QTest::keyClick(w.findBar->findEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.findBar->findEdit(), QStringLiteral("linha 39"));

        list.slow = false;
        QVERIFY(waitForEnd(w));
        QCOMPARE(w.thumbnails->model()->rowCount(), fullPages_);
        QCOMPARE(w.findBar->hitCount(), 111);
        QCOMPARE(w.findBar->resultText().section(QLatin1Char(' '), 2), QStringLiteral("de 111"));
        QTest::keyClick(w.findBar->findEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.findBar->findEdit(), QStringLiteral("de ..."));
        QCOMPARE(w.findBar->resultText(), QStringLiteral("Nenhuma ocorrência"));
        QTest::keyClick(w.findBar->findEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.findBar->findEdit(), QStringLiteral("pagina %1 de %1").arg(fullPages_));
        QCOMPARE(w.findBar->resultText(), QStringLiteral("ocorrência 1 de 1"));
        QCOMPARE(w.NumEdit1->value(), fullPages_);
        QCOMPARE(w.thumbnails->currentIndex().row(), fullPages_ - 1);
    }));
}

// The list of parts fills as the pages arrive: each section as soon as its
// first page is made, with that page; a click goes to it, and the entry of
// the page shown is marked.
void TestPreviewStreaming::partsListFollowsNewPages()
{
    LongList list(4000, 500);
    TCF_Preview7 window;
    QVERIFY(drive(window, list.report, showingWhileGenerating, [&](TCF_Preview7 &w) {
        QVERIFY(!w.outlinePanel->isVisible());
        QTest::mouseClick(w.outlineButton, Qt::LeftButton);
        QVERIFY(w.outlinePanel->isVisible());
        QVERIFY(w.outlineAction->isChecked());
        const int early = w.outlinePanel->topLevelItemCount();
        QVERIFY2(early >= 1 && early < 8, qPrintable(QString::number(early)));
        QCOMPARE(w.outlinePanel->markedEntry(), 0);

        list.slow = false;
        QVERIFY(waitForEnd(w));
        const PageModel &model = w.ppViewer1->pageModel();
        QCOMPARE(w.outlinePanel->topLevelItemCount(), 8);
        for (int s = 1; s <= 8; ++s) {
            // The section's header is on the page the entry names.
            QTreeWidgetItem *item = w.outlinePanel->topLevelItem(s - 1);
            QCOMPARE(item->text(0), QStringLiteral("Seção %1").arg(s));
            const int page = item->text(1).toInt();
            QVERIFY(textsOf(model, page - 1).contains(QStringLiteral("Seção %1").arg(s)));
            QVERIFY(!textsOf(model, page - 2).contains(QStringLiteral("Seção %1").arg(s)));
        }
        QTreeWidgetItem *sixth = w.outlinePanel->topLevelItem(5);
        QTest::mouseClick(w.outlinePanel->viewport(), Qt::LeftButton, {},
                          w.outlinePanel->visualItemRect(sixth).center());
        QCOMPARE(w.ppViewer1->absolutePageNo(), sixth->text(1).toInt());
        QCOMPARE(w.outlinePanel->markedEntry(), 5);
        // Back a page: the previous section's lines end there.
        QTest::mouseClick(w.SpeedButton4, Qt::LeftButton);
        QCOMPARE(w.outlinePanel->markedEntry(), 4);
    }));
}

QTEST_MAIN(TestPreviewStreaming)
#include "tst_preview_streaming.moc"
