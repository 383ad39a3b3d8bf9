// The preview window driven by real key presses, opened modally as the
// callers open it; each test drives it from a timer while Execute runs.
#include "DayOverview.h"
#include "ErrorDisplay.h"
#include "FileDialogKeys.h"
#include "ModalDriver.h"
#include "OutlinePanel.h"
#include "PageView.h"
#include "PageThumbnails.h"
#include "PreviewSettings.h"
#include "SampleReport.h"
#include "SidePanels.h"
#include "TestEnv.h"
#include "U_Preview7.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QMessageBox>
#include <QProcess>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>
#include <functional>

using namespace reportengine;

namespace {
SampleData manyPages()
{
    SampleData data;
    data.lotsPerRoom = {{60, 60, 60}, {5}, {5}};
    return data;
}

// Opens the window modally with report and runs body once the report is
// generated (or, with waitForGeneration false, once the window is shown).
// Returns whether Execute returned (the window closed).
bool runPreview(Report &report, const std::function<void(TCF_Preview7 &)> &body, bool waitForGeneration = true)
{
    TCF_Preview7 window;
    bool bodyRan = false;
    ModalDriver::when([&](QWidget *modal) { return modal == &window; },
                      [&](QWidget *) {
                          if (waitForGeneration && !QTest::qWaitFor([&] { return window.Executed; }, 10000))
                              qWarning("the preview window did not get ready within 10 s");
                          body(window);
                          bodyRan = true;
                          if (window.isVisible())
                              window.close();
                      });
    window.Execute(&report);
    ModalDriver::cancelAll();
    return bodyRan;
}

QScrollBar *vertical(TCF_Preview7 &w)
{
    return w.ppViewer1->verticalScrollBar();
}

// Turns the mouse wheel over the pages by notches (positive: away from the
// operator), with the modifiers held.
void turnWheel(TCF_Preview7 &w, int notches, Qt::KeyboardModifiers modifiers)
{
    QWidget *pages = w.ppViewer1->viewport();
    const QPoint at = pages->rect().center();
    QWheelEvent wheel(at, pages->mapToGlobal(at), QPoint(), QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pages, &wheel);
}

// A right click as the window system reports it: the press, then the
// request for a context menu there.
void rightClick(QWidget *widget, QPoint at)
{
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
}

int pdfPages(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return int(process.readAllStandardOutput().count('\f'));
}
} // namespace

class TestPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test starts with nothing remembered, in a settings folder of its own.
    void init() { TestEnv::freshConfigHome(); }
    void opensAtPageWidthOnFirstPage();
    void typedPageAndNavigationButtons();
    void pageDownAndUpCrossPages();
    void homeEndAndArrows_data();
    void homeEndAndArrows();
    void zoomItems();
    void ctrlWheelStepsThroughZoomItems_data();
    void ctrlWheelStepsThroughZoomItems();
    void viewRememberedBetweenOpenings();
    void escapeCloses();
    void escapeClosesTheOpenListFirst_data();
    void escapeClosesTheOpenListFirst();
    void zoomKeys_data();
    void zoomKeys();
    void sidePanelWidthKeptForTheNextWindow();
    void restoredWindowHasAUsefulSize();
    void threeSaversProposeOneNameAndFolder();
    void ctrlPPrintsAndStaysOpen();
    void menuShortcutsMoveTheFocus();
    void generationErrorIsShownAndRetried();
};

void TestPreview::opensAtPageWidthOnFirstPage()
{
    SampleReport sample(manyPages());
    const bool closed = runPreview(sample.report, [&](TCF_Preview7 &w) {
        QCOMPARE(w.windowTitle(), QStringLiteral("Visualização"));
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(w.isModal());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.NumEdit1));
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        QCOMPARE(w.AdrockComboBox1->count(), 9);
        QCOMPARE(w.NumEdit1->value(), 1);
        QCOMPARE(w.ppViewer1->absolutePageNo(), 1);
        QCOMPARE(w.ppViewer1->zoomSetting(), PageView::ZoomSetting::PageWidth);
        QCOMPARE(w.ppViewer1->deadSpace(), 30);
        // Page width: the page and its dead space fill the viewer's width.
        QCOMPARE(w.ppViewer1->currentPageImage().width() + 60, w.ppViewer1->viewport()->width());
        const int pages = w.ppViewer1->pageCount();
        QVERIFY(pages >= 5);
        QCOMPARE(w.L_Status->text(), QStringLiteral("Página 1 de %1").arg(pages));
        QVERIFY(w.L_Status->font().bold());
        // The status line is as tall as its bold text, descenders included.
        QVERIFY(w.L_Status->height() >= QFontMetrics(w.L_Status->font()).height());
        QVERIFY(w.Panel1->contentsRect().contains(w.L_Status->geometry()));
        // One page at a time, no thumbnails: the defaults with nothing remembered.
        QVERIFY(!w.ppViewer1->isContinuous() && !w.continuousButton->isChecked());
        QVERIFY(!w.thumbnails->isVisible() && !w.thumbnailsButton->isChecked());
        QVERIFY(w.NumEdit1->font().bold());
        QCOMPARE(w.NumEdit1->alignment(), Qt::AlignCenter);
    });
    QVERIFY(closed);
    // Generated once for the showing.
    QCOMPARE(sample.reportEvents, 1);
}

void TestPreview::typedPageAndNavigationButtons()
{
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        QTest::keyClick(w.NumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.NumEdit1, QStringLiteral("3"));
        QTest::keyClick(w.NumEdit1, Qt::Key_Return);
        QCOMPARE(w.ppViewer1->absolutePageNo(), 3);
        QCOMPARE(w.L_Status->text(), QStringLiteral("Página 3 de %1").arg(w.ppViewer1->pageCount()));
        // The box follows every page change made with the buttons.
        QTest::mouseClick(w.SpeedButton5, Qt::LeftButton);
        QCOMPARE(w.ppViewer1->absolutePageNo(), 4);
        QCOMPARE(w.NumEdit1->value(), 4);
        QTest::mouseClick(w.SpeedButton4, Qt::LeftButton);
        QCOMPARE(w.NumEdit1->value(), 3);
        QTest::mouseClick(w.SpeedButton6, Qt::LeftButton);
        QCOMPARE(w.NumEdit1->value(), w.ppViewer1->pageCount());
        QTest::mouseClick(w.SpeedButton3, Qt::LeftButton);
        QCOMPARE(w.NumEdit1->value(), 1);
        // A number past the end shows the last page.
        QTest::keyClick(w.NumEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.NumEdit1, QStringLiteral("999"));
        QTest::keyClick(w.NumEdit1, Qt::Key_Enter);
        QCOMPARE(w.ppViewer1->absolutePageNo(), w.ppViewer1->pageCount());
        QCOMPARE(w.NumEdit1->value(), w.ppViewer1->pageCount());
    }));
}

void TestPreview::pageDownAndUpCrossPages()
{
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        // A zoom at which the page is taller than the view (the test screen is small).
        w.AdrockComboBox1->setCurrentText(QStringLiteral("150%"));
        QScrollBar *bar = vertical(w);
        QVERIFY(bar->maximum() > 10 * bar->singleStep());
        // Inside the page, Page Down scrolls by ten increments.
        QTest::keyClick(w.NumEdit1, Qt::Key_PageDown);
        QCOMPARE(w.ppViewer1->absolutePageNo(), 1);
        QCOMPARE(bar->value(), qMin(bar->maximum(), 10 * bar->singleStep()));
        // At the bottom, Page Down shows the top of the next page.
        QTest::keyClick(w.NumEdit1, Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(w.NumEdit1, Qt::Key_PageDown);
        QCOMPARE(w.ppViewer1->absolutePageNo(), 2);
        QCOMPARE(w.NumEdit1->value(), 2);
        QCOMPARE(bar->value(), 0);
        // At the top, Page Up shows the bottom of the previous page.
        QTest::keyClick(w.NumEdit1, Qt::Key_PageUp);
        QCOMPARE(w.ppViewer1->absolutePageNo(), 1);
        QCOMPARE(bar->value(), bar->maximum());
        // Not at the top: Page Up scrolls up within the page.
        QTest::keyClick(w.NumEdit1, Qt::Key_PageUp);
        QCOMPARE(w.ppViewer1->absolutePageNo(), 1);
        QCOMPARE(bar->value(), qMax(0, bar->maximum() - 10 * bar->singleStep()));
    }));
}

void TestPreview::homeEndAndArrows_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("expectedPage"); // -1: the last page
    QTest::addColumn<QString>("position"); // top, bottom, step (one increment down), up, same
    QTest::newRow("Ctrl+End: last page") << int(Qt::Key_End) << int(Qt::ControlModifier) << 2 << -1 << "any";
    QTest::newRow("Ctrl+Home: first page") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 3 << 1 << "any";
    QTest::newRow("Ctrl+Shift+End: bottom of the page")
        << int(Qt::Key_End) << int(Qt::ControlModifier | Qt::ShiftModifier) << 2 << 2 << "bottom";
    QTest::newRow("End: bottom of the page") << int(Qt::Key_End) << 0 << 2 << 2 << "bottom";
    QTest::newRow("Home: top of the page") << int(Qt::Key_Home) << 0 << 2 << 2 << "top";
    QTest::newRow("Down: one increment") << int(Qt::Key_Down) << 0 << 2 << 2 << "step";
}

void TestPreview::homeEndAndArrows()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, startPage);
    QFETCH(int, expectedPage);
    QFETCH(QString, position);
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        w.AdrockComboBox1->setCurrentText(QStringLiteral("150%"));
        w.ppViewer1->gotoPage(startPage);
        QScrollBar *bar = vertical(w);
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int before = bar->value();
        QTest::keyClick(w.NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.ppViewer1->absolutePageNo(), expectedPage < 0 ? w.ppViewer1->pageCount() : expectedPage);
        QCOMPARE(w.NumEdit1->value(), w.ppViewer1->absolutePageNo());
        if (position == QLatin1String("bottom"))
            QCOMPARE(bar->value(), bar->maximum());
        else if (position == QLatin1String("top"))
            QCOMPARE(bar->value(), 0);
        else if (position == QLatin1String("step"))
            QCOMPARE(bar->value(), before + bar->singleStep());
    }));
}

void TestPreview::zoomItems()
{
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        PageView *viewer = w.ppViewer1;
        w.AdrockComboBox1->setCurrentText(QStringLiteral("Tamanho Normal"));
        QCOMPARE(viewer->zoomPercentage(), 100);
        const QSize normal = viewer->currentPageImage().size();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.NumEdit1));
        w.AdrockComboBox1->setCurrentText(QStringLiteral("50%"));
        QCOMPARE(viewer->zoomPercentage(), 50);
        QVERIFY(viewer->currentPageImage().width() < normal.width());
        w.AdrockComboBox1->setCurrentText(QStringLiteral("100%"));
        QCOMPARE(viewer->zoomPercentage(), 100);
        QCOMPARE(viewer->currentPageImage().size(), normal);
        // Real size: 297 mm at the screen's resolution.
        QVERIFY(qAbs(normal.width() - 297.0 / 25.4 * viewer->logicalDpiX()) <= 1.0);
        w.AdrockComboBox1->setCurrentText(QStringLiteral("Página Inteira"));
        QCOMPARE(viewer->zoomSetting(), PageView::ZoomSetting::WholePage);
        QVERIFY(viewer->currentPageImage().height() + 60 <= viewer->viewport()->height());
        QVERIFY(viewer->currentPageImage().width() + 60 <= viewer->viewport()->width());
        w.AdrockComboBox1->setCurrentText(QStringLiteral("Largura da Página"));
        QCOMPARE(viewer->zoomSetting(), PageView::ZoomSetting::PageWidth);
    }));
}

// Ctrl+wheel goes through the percentages of the zoom list, one item per
// notch, from the zoom shown, and stops at either end; the list shows the
// item. The wheel alone scrolls.
void TestPreview::ctrlWheelStepsThroughZoomItems_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QString>("expected"); // empty: the first percentage above the zoom shown
    QTest::newRow("in from 100%") << "100%" << 1 << "150%";
    QTest::newRow("out from 100%") << "100%" << -1 << "75%";
    QTest::newRow("two notches out from 50%") << "50%" << -2 << "10%";
    QTest::newRow("out past the smallest") << "25%" << -3 << "10%";
    QTest::newRow("in past the largest") << "150%" << 1 << "150%";
    QTest::newRow("out from Tamanho Normal") << "Tamanho Normal" << -1 << "75%";
    QTest::newRow("in from page width") << "Largura da Página" << 1 << "";
}

void TestPreview::ctrlWheelStepsThroughZoomItems()
{
    QFETCH(QString, from);
    QFETCH(int, notches);
    QFETCH(QString, expected);
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        PageView *viewer = w.ppViewer1;
        w.AdrockComboBox1->setCurrentText(from);
        if (expected.isEmpty()) {
            const int shown = viewer->zoomPercentage();
            for (const int percent : {10, 25, 50, 75, 100, 150})
                if (percent > shown) {
                    expected = QStringLiteral("%1%").arg(percent);
                    break;
                }
        }
        turnWheel(w, notches, Qt::ControlModifier);
        QCOMPARE(w.AdrockComboBox1->currentText(), expected);
        QCOMPARE(viewer->zoomPercentage(), expected.chopped(1).toInt());
        QCOMPARE(w.NumEdit1->value(), 1);
        // Without Ctrl the wheel scrolls the page and leaves the zoom alone.
        w.AdrockComboBox1->setCurrentText(QStringLiteral("150%"));
        const int top = vertical(w)->value();
        turnWheel(w, -1, Qt::NoModifier);
        QVERIFY(vertical(w)->value() > top);
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("150%"));
    }));
}

// The zoom item, the thumbnails and continuous pages chosen in one opening
// are there in the next (kept in the test's own settings folder).
void TestPreview::viewRememberedBetweenOpenings()
{
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClicks(w.AdrockComboBox1, QStringLiteral("75"));
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("75%"));
        QTest::mouseClick(w.thumbnailsButton, Qt::LeftButton);
        QTest::mouseClick(w.continuousButton, Qt::LeftButton);
        QVERIFY(w.ppViewer1->isContinuous());
        QVERIFY(w.continuousAction->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }));
    QVERIFY(PreviewSettings::filePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/')));
    QVERIFY(QFile::exists(PreviewSettings::filePath()));

    SampleReport again(manyPages());
    QVERIFY(runPreview(again.report, [&](TCF_Preview7 &w) {
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("75%"));
        QCOMPARE(w.ppViewer1->zoomPercentage(), 75);
        QVERIFY(w.thumbnails->isVisible());
        QVERIFY(w.thumbnailsButton->isChecked());
        QVERIFY(w.ppViewer1->isContinuous());
        QVERIFY(w.continuousButton->isChecked());
        QVERIFY(w.continuousAction->isChecked());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.NumEdit1));
        // Ctrl+0 goes back to the zoom remembered, the user's own.
        QTest::keyClick(w.NumEdit1, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("100%"));
        QTest::keyClick(w.NumEdit1, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("75%"));
        // Back to one page at a time from the menu's item.
        w.continuousAction->trigger();
        QVERIFY(!w.continuousButton->isChecked());
    }));
    QCOMPARE(PreviewSettings::view().continuous, false);
    QCOMPARE(PreviewSettings::view().zoomItem, QStringLiteral("75%"));
}

void TestPreview::escapeCloses()
{
    SampleReport sample(manyPages());
    bool visibleAfterEscape = true;
    TCF_Preview7 *window = nullptr;
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        window = &w;
        QTest::keyClick(w.NumEdit1, Qt::Key_Escape);
        visibleAfterEscape = w.isVisible();
    }));
    QVERIFY(!visibleAfterEscape);
}

// Esc with the zoom list dropped down, or the window's menu open, closes
// that only; the next Esc closes the window.
void TestPreview::escapeClosesTheOpenListFirst_data()
{
    QTest::addColumn<bool>("menu");
    QTest::newRow("zoom list dropped down with Alt+Down") << false;
    QTest::newRow("window's menu opened with the mouse") << true;
}

void TestPreview::escapeClosesTheOpenListFirst()
{
    QFETCH(bool, menu);
    SampleReport sample(manyPages());
    bool onlyTheListClosed = false, closedAfter = false;
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        if (menu) {
            rightClick(w.ppViewer1->viewport(), w.ppViewer1->viewport()->rect().center());
            QVERIFY(w.PopupMenu1->isVisible());
        } else {
            QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(w.AdrockComboBox1, Qt::Key_Down, Qt::AltModifier);
            QVERIFY(w.AdrockComboBox1->view()->isVisible());
        }
        QWidget *list = QApplication::activePopupWidget();
        QVERIFY(list && list->isVisible());
        // The keys go to the list while it is open.
        QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Escape);
        onlyTheListClosed = QApplication::activePopupWidget() == nullptr && !list->isVisible() && w.isVisible();
        QCOMPARE(w.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        QTest::keyClick(menu ? static_cast<QWidget *>(w.NumEdit1) : w.AdrockComboBox1, Qt::Key_Escape);
        closedAfter = !w.isVisible();
    }));
    QVERIFY(onlyTheListClosed);
    QVERIFY(closedAfter);
}

// Ctrl++ and Ctrl+- step through the zoom list's percentages from the zoom
// shown, as the wheel does; Ctrl+0 goes back to the zoom the window opened
// with. The list shows the item, and the page box keeps the keys.
void TestPreview::zoomKeys_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("expected");
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("Ctrl++ from 100%") << "100%" << int(Qt::Key_Plus) << ctrl << "150%";
    QTest::newRow("Ctrl+= from 50%") << "50%" << int(Qt::Key_Equal) << ctrl << "75%";
    QTest::newRow("Ctrl++ on the keypad") << "75%" << int(Qt::Key_Plus) << (ctrl | int(Qt::KeypadModifier)) << "100%";
    QTest::newRow("Ctrl+- from 100%") << "100%" << int(Qt::Key_Minus) << ctrl << "75%";
    QTest::newRow("Ctrl+- past the smallest") << "10%" << int(Qt::Key_Minus) << ctrl << "10%";
    QTest::newRow("Ctrl+0 back to the opening zoom") << "150%" << int(Qt::Key_0) << ctrl << "Largura da Página";
}

void TestPreview::zoomKeys()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, expected);
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        w.AdrockComboBox1->setCurrentText(from);
        QTest::keyClick(w.NumEdit1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.AdrockComboBox1->currentText(), expected);
        if (expected.endsWith(QLatin1Char('%')))
            QCOMPARE(w.ppViewer1->zoomPercentage(), expected.chopped(1).toInt());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.NumEdit1));
        QCOMPARE(w.NumEdit1->value(), 1);
    }));
}

// The width the thumbnails' edge is dragged to (with the mouse, on the
// splitter's handle) is the width of the thumbnails in the next window; the
// pages take what is left.
void TestPreview::sidePanelWidthKeptForTheNextWindow()
{
    int dragged = 0;
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        QTest::mouseClick(w.thumbnailsButton, Qt::LeftButton);
        QVERIFY(w.thumbnails->isVisible());
        const int before = w.thumbnails->width();
        QCOMPARE(before, 160);
        const int pagesBefore = w.ppViewer1->width();
        // The handle on the panel's right edge (those of hidden panels are hidden).
        QSplitterHandle *handle = nullptr;
        for (int i = w.sidePanels->indexOf(w.thumbnails) + 1; !handle && i < w.sidePanels->count(); ++i)
            if (w.sidePanels->handle(i)->isVisible())
                handle = w.sidePanels->handle(i);
        QVERIFY(handle);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(40, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(40, 0));
        dragged = w.thumbnails->width();
        QCOMPARE(dragged, before + 40);
        QCOMPARE(w.ppViewer1->width(), pagesBefore - 40);
        // Dragged past its limit, a panel stops there.
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(400, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(400, 0));
        QCOMPARE(w.thumbnails->width(), w.thumbnails->minimumWidth());
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip + QPoint(dragged - w.thumbnails->minimumWidth(), 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(dragged - w.thumbnails->minimumWidth(), 0));
        QCOMPARE(w.thumbnails->width(), dragged);
        // Hidden and shown again, it keeps its width.
        w.thumbnailsAction->trigger();
        QVERIFY(!w.thumbnails->isVisible());
        w.thumbnailsAction->trigger();
        QVERIFY(QTest::qWaitFor([&] { return w.thumbnails->width() == dragged; }, 5000));
    }));
    SampleReport again(manyPages());
    QVERIFY(runPreview(again.report, [&](TCF_Preview7 &w) {
        QVERIFY(w.thumbnails->isVisible());
        QCOMPARE(w.thumbnails->width(), dragged);
        // Another panel opens beside it; where the window is too narrow for
        // both widths the panels give way so that the pages keep two fifths
        // of it, and the widths kept stay as they were.
        QTest::mouseClick(w.outlineButton, Qt::LeftButton);
        QVERIFY(w.outlinePanel->isVisible());
        const int room = w.sidePanels->width() - 2 * w.sidePanels->handleWidth();
        QVERIFY(QTest::qWaitFor([&] { return w.ppViewer1->width() >= room * 2 / 5 - 1; }, 5000));
        QVERIFY(w.outlinePanel->width() >= w.outlinePanel->minimumWidth());
        QCOMPARE(w.sidePanels->panelWidth(w.thumbnails), dragged);
        QCOMPARE(w.sidePanels->panelWidth(w.outlinePanel), 280);
    }));
}

// Restored from maximised, the window keeps a size to work with, centred
// on the screen; where it was left restored is where the next one stands.
void TestPreview::restoredWindowHasAUsefulSize()
{
    SampleReport sample(manyPages());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left = screen.adjusted(10, 20, -100, -60);
    // Restored: the window system gives the window its place back.
    const auto restore = [](TCF_Preview7 &w, const std::function<bool()> &placed) {
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        w.showNormal();
        QVERIFY(QTest::qWaitFor([&] { return !(w.windowState() & Qt::WindowMaximized) && placed(); }, 5000));
    };
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        restore(w, [&] { return w.width() < screen.width(); });
        const QRect normal = w.geometry();
        QVERIFY2(normal.width() >= screen.width() * 3 / 4 && normal.height() >= screen.height() * 3 / 4,
                 qPrintable(QStringLiteral("%1x%2").arg(normal.width()).arg(normal.height())));
        // Centred (give or take the window's frame).
        QVERIFY(qAbs(normal.center().x() - screen.center().x()) <= 30);
        QVERIFY(qAbs(normal.center().y() - screen.center().y()) <= 30);
        w.setGeometry(left);
        QVERIFY(QTest::qWaitFor([&] { return w.geometry() == left; }, 5000));
    }));
    SampleReport again(manyPages());
    QVERIFY(runPreview(again.report, [&](TCF_Preview7 &w) { restore(w, [&] { return w.geometry() == left; }); }));
}

// "Salvar PDF...", "Salvar planilha..." and "Salvar imagem..." propose the
// window's name with their own extension, in the folder last saved in
// (whichever of them saved there), and the status line says where the file
// went.
void TestPreview::threeSaversProposeOneNameAndFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString name = QStringLiteral("R08 ABATE BOVINOS - LINHA 1 2026-11-10");
    QStringList proposed, folders, titles, status;
    const auto answer = [&](const QString &folder) {
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&, folder](QWidget *modal) {
                              auto *dialog = static_cast<QFileDialog *>(modal);
                              titles << dialog->windowTitle();
                              folders << QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
                              proposed << dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
                              // The name proposed, in the folder chosen.
                              answerFileDialog(modal, QDir(folder).filePath(proposed.last()));
                          });
    };
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        w.saveName = name;
        w.setSpreadsheetExport({[](const QString &path) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("planilha") != 8)
                throw std::runtime_error("not written");
        }});
        answer(dir.path());
        QTest::keyClick(w.NumEdit1, Qt::Key_S, Qt::ControlModifier);
        status << w.L_Status->text();
        answer(dir.path());
        QTest::mouseClick(w.spreadsheetButton, Qt::LeftButton);
        status << w.L_Status->text();
        QTest::mouseClick(w.overviewButton, Qt::LeftButton);
        answer(dir.path());
        QTest::mouseClick(w.overview->saveButton(), Qt::LeftButton);
        status << w.L_Status->text();
    }));
    QCOMPARE(lastApplicationError(), QString());
    QCOMPARE(titles, (QStringList{QStringLiteral("Salvar em PDF"), QStringLiteral("Salvar planilha"),
                                  QStringLiteral("Salvar imagem")}));
    QCOMPARE(proposed, (QStringList{name + QStringLiteral(".pdf"), name + QStringLiteral(".xlsx"),
                                    name + QStringLiteral(".png")}));
    const QString saved = QFileInfo(dir.path()).canonicalFilePath();
    QCOMPARE(folders, (QStringList{home, saved, saved}));
    QStringList expected;
    for (const QString &extension : {QStringLiteral(".pdf"), QStringLiteral(".xlsx"), QStringLiteral(".png")}) {
        const QString file = dir.filePath(name + extension);
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
        expected << QStringLiteral("Salvo em %1").arg(file);
    }
    QCOMPARE(status, expected);
    QVERIFY(!QImage(dir.filePath(name + QStringLiteral(".png"))).isNull());
}

void TestPreview::ctrlPPrintsAndStaysOpen()
{
    SampleReport sample(manyPages());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printed.pdf"));
    sample.report.setPrintDialogEnabled(false);
    sample.report.setPrinterOutputFile(path);
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        QTest::keyClick(w.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(QFile::exists(path));
        QCOMPARE(pdfPages(path), w.ppViewer1->pageCount());
        QVERIFY(w.isVisible());
        // Printing used the pages shown: no second generation.
        QCOMPARE(sample.reportEvents, 1);
        // The print button does the same.
        QFile::remove(path);
        QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
        QVERIFY(QFile::exists(path));
        QVERIFY(w.isVisible());
    }));
}

void TestPreview::menuShortcutsMoveTheFocus()
{
    SampleReport sample(manyPages());
    QVERIFY(runPreview(sample.report, [&](TCF_Preview7 &w) {
        QStringList items;
        for (QAction *action : w.PopupMenu1->actions())
            if (action->isVisible()) // a report that offers no spreadsheet hides its item
                items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items,
                 (QStringList{QStringLiteral("Imprime"), QStringLiteral("Salvar PDF..."), QStringLiteral("-"),
                              QStringLiteral("Ir para página ..."), QStringLiteral("Zoom"),
                              QStringLiteral("Localizar..."), QStringLiteral("-"), QStringLiteral("Miniaturas"),
                              QStringLiteral("Câmaras"), QStringLiteral("Visão geral"),
                              QStringLiteral("Páginas contínuas"), QStringLiteral("-"), QStringLiteral("Sair")}));
        QCOMPARE(w.Imprime1->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.AdrockComboBox1));
        QTest::keyClick(w.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.NumEdit1));
        // Coming back into the box does not generate again.
        QCOMPARE(sample.reportEvents, 1);
        // Esc from the zoom list also closes.
        QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(w.AdrockComboBox1, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }));
}

void TestPreview::generationErrorIsShownAndRetried()
{
    SampleReport sample(manyPages());
    sample.throwAtSeq = 5;
    clearLastApplicationError();
    // Answers the error box when it shows.
    QString shown, title;
    ModalDriver::whenShown<QMessageBox>([&](QMessageBox *box) {
        shown = box->text();
        title = box->windowTitle();
        box->accept();
    });
    QVERIFY(runPreview(
        sample.report,
        [&](TCF_Preview7 &w) {
            QVERIFY(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000));
            QCOMPARE(shown, QStringLiteral("falha no evento da linha"));
            // A window of its own: its own caption, not the program's name.
            QCOMPARE(title, QStringLiteral("Visualização"));
            QCOMPARE(lastApplicationError(), shown);
            QVERIFY(!w.Executed);
            QVERIFY(w.isVisible());
            // The next entry into the page box generates again.
            sample.throwAtSeq = 0;
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(w.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(w.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
            QVERIFY(QTest::qWaitFor([&] { return w.Executed; }, 10000));
            QVERIFY(w.ppViewer1->pageCount() >= 5);
        },
        false));
}

QTEST_MAIN(TestPreview)
#include "tst_preview_window.moc"
