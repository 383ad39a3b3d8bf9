// The preview window on the small demo day, used as an operator finds a
// half-carcass: the find bar (Ctrl+F, F3, Shift+F3, Esc), page thumbnails,
// continuous pages, saving as PDF and printing the page shown. Everything is
// driven by real keys and clicks from inside the window's own loop; what the
// window finds is checked against the database and the PDF read back.
#include "ErrorDisplay.h"
#include "FileDialogKeys.h"
#include "ModalDriver.h"
#include "PageTexts.h"
#include "PageThumbnails.h"
#include "PreviewFindBar.h"
#include "PageView.h"
#include "TestEnv.h"
#include "U_Preview7.h"
#include "ContentFixture.h"
#include "R08Spreadsheet.h"
#include "SqlQuery.h"
#include "TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWheelEvent>
#include <csignal>
#include <sys/resource.h>
#include <QtTest>
#include <functional>

using namespace content;
using reportengine::PageModel;

namespace {
QWidget *focused()
{
    return QApplication::focusWidget();
}

void typeFind(TCF_Preview7 *w, const QString &text)
{
    QTest::keyClick(focused(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit *edit = w->findBar->findEdit();
    QCOMPARE(focused(), edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

QString simplified(const QString &text)
{
    return text.simplified();
}

} // namespace

class TestR08Preview : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void findsSisbovOnItsPage();
    void findStartsFromThePageShown();
    void currentMatchOutlinedOnRedCells();
    void f3CyclesAndWraps();
    void missAndEscape();
    void thumbnailClickGoesToPage();
    void continuousPagesScrollAcrossEdges();
    void savePdfWritesThePagesShown();
    void savePdfFailureLeavesNothing();
    void printsTheCurrentPageOnly();
    void saveSpreadsheetFromTheMenu();
    void saveSpreadsheetFailureKeepsTheFile();

private:
    void preview(const std::function<void(TCF_Preview7 *)> &scenario) { fixture.preview(scenario); }
    static void menuItem(TCF_Preview7 *w, QAction *action);
    Fixture fixture;
    QTemporaryDir tmp;
};

void TestR08Preview::init()
{
    TestEnv::freshConfigHome();
    clearLastApplicationError();
    QVERIFY(fixture.init());
    QVERIFY(fixture.prepare(Fixture::input(kLineBand)));
}

void TestR08Preview::cleanup()
{
    ModalDriver::cancelAll();
    fixture.cleanup();
}

// Picks a menu item the way an operator does: the window's menu, then a click.
void TestR08Preview::menuItem(TCF_Preview7 *w, QAction *action)
{
    w->PopupMenu1->popup(w->mapToGlobal(QPoint(200, 200)));
    QVERIFY(QTest::qWaitForWindowExposed(w->PopupMenu1));
    QTest::mouseClick(w->PopupMenu1, Qt::LeftButton, {}, w->PopupMenu1->actionGeometry(action).center());
    QTRY_VERIFY(!w->PopupMenu1->isVisible());
}

// A SISBOV of the last room, read from the database, typed in the find bar:
// the view goes to the page that prints it and marks it there.
void TestR08Preview::findsSisbovOnItsPage()
{
    // The last piece of the day with a SISBOV, and how many lines print it.
    QString sisbov;
    const QVector<Half> halves = fixture.halves(kLineBand, demoDate());
    for (const Half &half : halves)
        if (!half.numeroDia.isEmpty())
            sisbov = half.numeroDia;
    QVERIFY(!sisbov.isEmpty());
    const int printed = int(
        std::count_if(halves.begin(), halves.end(), [&sisbov](const Half &half) { return half.numeroDia == sisbov; }));

    preview([&](TCF_Preview7 *w) {
        QCOMPARE(w->NumEdit1->value(), 1);
        typeFind(w, sisbov);
        QCOMPARE(w->findBar->resultText(), QStringLiteral("ocorrência 1 de %1").arg(printed));
        const int page = w->ppViewer1->absolutePageNo();
        QVERIFY(page > 1);
        QCOMPARE(w->NumEdit1->value(), page);
        QCOMPARE(w->L_Status->text(), QStringLiteral("Página %1 de %2").arg(page).arg(w->ppViewer1->pageCount()));
        // That page prints it, and so do the pages of the other hits only.
        const PageModel &model = w->ppViewer1->pageModel();
        QSet<int> hitPages;
        for (const reportengine::TextHit &hit : w->ppViewer1->searchHits())
            hitPages.insert(hit.page);
        QVERIFY(hitPages.contains(page - 1));
        for (int p = 0; p < model.pageCount(); ++p)
            QCOMPARE(textsOf(model, p).join(QLatin1Char('\n')).contains(sisbov), hitPages.contains(p));
        // The match is marked where it shows, inside the view.
        const QRect mark = w->ppViewer1->searchHitViewportRect(0);
        QVERIFY(!mark.isEmpty());
        QVERIFY(w->ppViewer1->viewport()->rect().contains(mark));
        const QImage shown = w->ppViewer1->viewport()->grab().toImage();
        const QColor marked = shown.pixelColor(mark.left() + 2, mark.center().y());
        QVERIFY2(marked.red() - marked.blue() > 80, qPrintable(marked.name()));
    });
}

// The find starts from the page shown (page 3, half scrolled down), not from
// the pages its first letters moved the view to; a text without a match puts
// the view back where it was, and the next search starts there again.
void TestR08Preview::findStartsFromThePageShown()
{
    preview([&](TCF_Preview7 *w) {
        PageView *viewer = w->ppViewer1;
        const PageModel &model = viewer->pageModel();
        QVERIFY(model.pageCount() >= 4);
        w->AdrockComboBox1->setCurrentText(QStringLiteral("150%"));
        w->NumEdit1->setFocus();
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), QStringLiteral("3"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(viewer->absolutePageNo(), 3);
        QScrollBar *bar = viewer->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();

        // The SISBOV printed last: one page only, far from page 3.
        const QString sisbov = R08Report::lastSisbovPrinted(model);
        int sisbovPage = -1;
        for (int p = 0; p < model.pageCount() && sisbovPage < 0; ++p)
            if (textsOf(model, p).join(QLatin1Char('\n')).contains(sisbov))
                sisbovPage = p + 1;
        QVERIFY(sisbovPage > 0 && sisbovPage != 3);
        typeFind(w, sisbov);
        QCOMPARE(viewer->absolutePageNo(), sisbovPage);
        // One letter more and nothing matches: back to page 3, where it was.
        QTest::keyClicks(focused(), QStringLiteral("X"));
        QCOMPARE(w->findBar->resultText(), QStringLiteral("Nenhuma ocorrência"));
        QCOMPARE(viewer->absolutePageNo(), 3);
        QCOMPARE(w->NumEdit1->value(), 3);
        QCOMPARE(bar->value(), scrolled);

        // The room caption, typed letter by letter: the first match on or
        // after page 3.
        int expected = -1, total = 0;
        for (int p = 0; p < model.pageCount(); ++p) {
            const int here = int(
                textsOf(model, p).join(QLatin1Char('\n')).count(QStringLiteral("CÂMARA DE RESFRIAMENTO")));
            if (expected < 0 && p >= 2 && here > 0)
                expected = total;
            total += here;
        }
        QVERIFY(expected > 0);
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), QStringLiteral("camara de resfriamento"));
        QCOMPARE(w->findBar->resultText(), QStringLiteral("ocorrência %1 de %2").arg(expected + 1).arg(total));
        QCOMPARE(viewer->absolutePageNo(), viewer->searchHits()[size_t(expected)].page + 1);
        QVERIFY(viewer->absolutePageNo() >= 3);

        // Another word typed over it starts from the page that shows now:
        // the SISBOV's page, then the caption from there.
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), sisbov);
        QCOMPARE(viewer->absolutePageNo(), sisbovPage);
        int fromSisbov = 0;
        reportengine::TextSearch index;
        index.indexNewPages(model);
        const std::vector<reportengine::TextHit> captions = index.find(QStringLiteral("camara de resfriamento"));
        for (int i = int(captions.size()) - 1; i >= 0; --i)
            if (captions[size_t(i)].page >= sisbovPage - 1)
                fromSisbov = i;
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), QStringLiteral("camara de resfriamento"));
        QCOMPARE(w->findBar->currentHit(), fromSisbov);
    });
}

// The current match stays visible on a cell printed in red ("GRAX"): it is
// outlined, not only filled.
void TestR08Preview::currentMatchOutlinedOnRedCells()
{
    preview([&](TCF_Preview7 *w) {
        PageView *viewer = w->ppViewer1;
        typeFind(w, QStringLiteral("GRAX"));
        QVERIFY(w->findBar->hitCount() >= 2);
        // The first match in a red cell (the legend's is on white).
        bool onRed = false;
        for (int i = 0; i < w->findBar->hitCount() && !onRed; ++i) {
            const QRect mark = viewer->searchHitViewportRect(w->findBar->currentHit());
            QVERIFY(!mark.isEmpty());
            QVERIFY(viewer->viewport()->rect().contains(mark));
            const QImage shown = viewer->viewport()->grab().toImage();
            const QColor cell = shown.pixelColor(mark.right() + 6, mark.center().y());
            onRed = cell.red() > 200 && cell.green() < 80 && cell.blue() < 80;
            if (!onRed) {
                QTest::keyClick(focused(), Qt::Key_F3);
                continue;
            }
            const QColor outline = shown.pixelColor(mark.left() - 3, mark.center().y());
            QVERIFY2(outline.blue() > outline.red() + 60, qPrintable(outline.name()));
            const QColor above = shown.pixelColor(mark.center().x(), mark.top() - 3);
            QVERIFY2(above.blue() > above.red() + 60, qPrintable(above.name()));
        }
        QVERIFY(onRed);
    });
}

// The room caption is typed without its accent; Enter and F3 go forward,
// Shift+F3 back, both wrapping around.
void TestR08Preview::f3CyclesAndWraps()
{
    preview([&](TCF_Preview7 *w) {
        const PageModel &model = w->ppViewer1->pageModel();
        int expected = 0;
        for (int p = 0; p < model.pageCount(); ++p)
            for (const QString &t : textsOf(model, p))
                expected += int(t.count(QStringLiteral("CÂMARA DE RESFRIAMENTO")));
        QVERIFY(expected >= 3);
        typeFind(w, QStringLiteral("camara de resfriamento"));
        const QString total = QString::number(expected);
        QCOMPARE(w->findBar->resultText(), QStringLiteral("ocorrência 1 de ") + total);

        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(w->findBar->resultText(), QStringLiteral("ocorrência 2 de ") + total);
        QTest::keyClick(focused(), Qt::Key_F3);
        QCOMPARE(w->findBar->resultText(), QStringLiteral("ocorrência 3 de ") + total);
        QTest::keyClick(focused(), Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(focused(), Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(focused(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(w->findBar->resultText(), QStringLiteral("ocorrência %1 de %1").arg(expected));
        const int lastPage = w->NumEdit1->value();
        QTest::keyClick(focused(), Qt::Key_F3);
        QCOMPARE(w->findBar->resultText(), QStringLiteral("ocorrência 1 de ") + total);
        QVERIFY(w->NumEdit1->value() <= lastPage);
        // Every hit is on the page the page box then shows.
        for (int i = 0; i < expected; ++i) {
            const int page = w->ppViewer1->searchHits()[size_t(w->findBar->currentHit())].page + 1;
            QCOMPARE(w->NumEdit1->value(), page);
            QTest::keyClick(focused(), Qt::Key_F3);
        }
        QCOMPARE(w->findBar->currentHit(), 0);
    });
}

// A miss says so in the bar, with no message box; the first Esc closes the
// bar, the second the window.
void TestR08Preview::missAndEscape()
{
    bool closedBySecondEscape = false;
    preview([&](TCF_Preview7 *w) {
        typeFind(w, QStringLiteral("zzz-nada-aqui"));
        QCOMPARE(w->findBar->resultText(), QStringLiteral("Nenhuma ocorrência"));
        QCOMPARE(QApplication::activeModalWidget(), w);
        QTest::keyClick(focused(), Qt::Key_F3);
        QCOMPARE(QApplication::activeModalWidget(), w);

        QTest::keyClick(focused(), Qt::Key_Escape);
        QVERIFY(!w->findBar->isVisible());
        QVERIFY(w->isVisible());
        QVERIFY(w->ppViewer1->searchHits().empty());
        QTest::keyClick(focused(), Qt::Key_Escape);
        closedBySecondEscape = !w->isVisible();
    });
    QVERIFY(closedBySecondEscape);
}

void TestR08Preview::thumbnailClickGoesToPage()
{
    preview([&](TCF_Preview7 *w) {
        QVERIFY(!w->thumbnails->isVisible());
        // A window lower than the list of the day's pages.
        w->setWindowState(Qt::WindowNoState);
        w->resize(w->width(), 460);
        QTRY_COMPARE(w->height(), 460);
        QTest::mouseClick(w->thumbnailsButton, Qt::LeftButton);
        QVERIFY(w->thumbnails->isVisible());
        QVERIFY(w->thumbnailsAction->isChecked());
        QCOMPARE(w->thumbnails->model()->rowCount(), w->ppViewer1->pageCount());
        QCOMPARE(w->thumbnails->currentIndex().row(), 0);
        // Each picture's place has the page's shape (landscape here), so its
        // number stands right under it, well before the next picture.
        const QSizeF page = w->ppViewer1->pageModel().pages.front().sizeMm;
        const QSize picture = w->thumbnails->iconSize();
        QCOMPARE(picture.height(), qRound(picture.width() * page.height() / page.width()));
        const QRect first = w->thumbnails->visualRect(w->thumbnails->model()->index(0, 0));
        const QRect second = w->thumbnails->visualRect(w->thumbnails->model()->index(1, 0));
        QVERIFY(first.height() <= picture.height() + w->thumbnails->fontMetrics().height() + 12);
        QVERIFY(second.top() - first.bottom() <= 2 * w->thumbnails->spacing() + 1);
        // Only the pages in view are drawn.
        QTRY_VERIFY(w->thumbnails->drawnPages() > 0);
        QVERIFY2(w->thumbnails->drawnPages() < w->ppViewer1->pageCount(),
                 qPrintable(QStringLiteral("%1 %2 %3")
                                .arg(w->thumbnails->drawnPages())
                                .arg(w->ppViewer1->pageCount())
                                .arg(w->thumbnails->height())));

        const QModelIndex third = w->thumbnails->model()->index(2, 0);
        QTest::mouseClick(w->thumbnails->viewport(), Qt::LeftButton, {}, w->thumbnails->visualRect(third).center());
        QCOMPARE(w->ppViewer1->absolutePageNo(), 3);
        QCOMPARE(w->NumEdit1->value(), 3);
        // The page box's keys still work, and the mark follows.
        QTest::keyClick(focused(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w->thumbnails->currentIndex().row(), w->ppViewer1->pageCount() - 1);

        menuItem(w, w->thumbnailsAction);
        QVERIFY(!w->thumbnails->isVisible());
        QVERIFY(!w->thumbnailsButton->isChecked());
    });
}

void TestR08Preview::continuousPagesScrollAcrossEdges()
{
    preview([&](TCF_Preview7 *w) {
        PageView *viewer = w->ppViewer1;
        QVERIFY(!viewer->isContinuous());
        menuItem(w, w->continuousAction);
        QVERIFY(viewer->isContinuous());
        QCOMPARE(w->NumEdit1->value(), 1);

        // The wheel goes on past the bottom of page 1 into page 2.
        QScrollBar *bar = viewer->verticalScrollBar();
        const QPoint at = viewer->viewport()->rect().center();
        for (int i = 0; i < 400 && w->NumEdit1->value() == 1; ++i) {
            QWheelEvent wheel(at, viewer->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewer->viewport(), &wheel);
        }
        QCOMPARE(w->NumEdit1->value(), 2);
        QCOMPARE(w->L_Status->text(), QStringLiteral("Página 2 de %1").arg(viewer->pageCount()));
        QVERIFY(bar->value() > 0 && bar->value() < bar->maximum());

        // Page Down scrolls on across the next edge too.
        for (int i = 0; i < 400 && w->NumEdit1->value() == 2; ++i)
            QTest::keyClick(focused(), Qt::Key_PageDown);
        QCOMPARE(w->NumEdit1->value(), 3);

        // Going to a page puts its top in view; the zoom items apply.
        QTest::keyClick(focused(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(w->NumEdit1->value(), viewer->pageCount());
        QTest::keyClick(focused(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        const int widthZoom = viewer->zoomPercentage();
        w->AdrockComboBox1->setCurrentText(QStringLiteral("50%"));
        QCOMPARE(viewer->zoomPercentage(), 50);
        QVERIFY(widthZoom != 50);
        QVERIFY(viewer->widget()->height() > viewer->pageCount() * 100);

        menuItem(w, w->continuousAction);
        QVERIFY(!viewer->isContinuous());
    });
}

// Ctrl+S, a name typed in the file dialog: the file holds the pages shown,
// and the status line says where it went.
void TestR08Preview::savePdfWritesThePagesShown()
{
    const QString path = tmp.filePath(QStringLiteral("mapa-salvo.pdf"));
    preview([&](TCF_Preview7 *w) {
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&](QWidget *modal) { answerFileDialog(modal, tmp.filePath(QStringLiteral("mapa-salvo"))); });
        QTest::keyClick(focused(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(lastApplicationError(), QString());
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(w->L_Status->text(), QStringLiteral("Salvo em %1").arg(path));
        // The next time the dialog opens in that folder.
        QString folder;
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&](QWidget *modal) {
                              folder = static_cast<QFileDialog *>(modal)->directory().absolutePath();
                              QTest::keyClick(modal, Qt::Key_Escape);
                          });
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        QCOMPARE(QFileInfo(folder).canonicalFilePath(), QFileInfo(tmp.path()).canonicalFilePath());
        const QStringList pages = Fixture::pdfPages(path);
        const PageModel &model = w->ppViewer1->pageModel();
        QCOMPARE(pages.size(), model.pageCount());
        for (int p = 0; p < model.pageCount(); ++p)
            for (const QString &t : textsOf(model, p))
                for (const QString &line : t.split(QLatin1Char('\n')))
                    QVERIFY2(simplified(pages[p]).contains(simplified(line)),
                             qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(line)));
    });
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mapa-salvo.pdf")});
}

// A file that cannot be written (its name links into a folder that does not
// exist): a clear message, and no file, partial or hidden, is left behind;
// cancelling the dialog writes nothing either.
void TestR08Preview::savePdfFailureLeavesNothing()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("mapa.pdf"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("sumiu/mapa.pdf")), target));
    QString message;
    preview([&](TCF_Preview7 *w) {
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&](QWidget *modal) { answerFileDialog(modal, target); });
        ModalDriver::whenMessageBox([&](QWidget *modal) {
            auto *box = static_cast<QMessageBox *>(modal);
            message = box->text();
            box->accept();
        });
        QTest::keyClick(focused(), Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!message.isEmpty());
        QCOMPARE(lastApplicationError(), message);
        clearLastApplicationError();
        ModalDriver::cancelAll();

        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QTest::mouseClick(w->saveButton, Qt::LeftButton);
        QVERIFY(w->isVisible());
    });
    clearLastApplicationError();
    QVERIFY2(message.contains(QStringLiteral("Não foi possível gravar o arquivo")), qPrintable(message));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             QStringList{QStringLiteral("mapa.pdf")});
    QVERIFY(QFileInfo(target).isSymLink() && !QFileInfo::exists(target));
}

// The print dialog offers the page shown; choosing it prints that one page.
void TestR08Preview::printsTheCurrentPageOnly()
{
    const QString path = tmp.filePath(QStringLiteral("pagina-atual.pdf"));
    fixture.report().ppRel().setPrintDialogEnabled(true);
    fixture.report().ppRel().setPrinterOutputFile(path);
    QStringList shownTexts;
    preview([&](TCF_Preview7 *w) {
        w->NumEdit1->setFocus();
        QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), QStringLiteral("3"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QCOMPARE(w->ppViewer1->absolutePageNo(), 3);
        shownTexts = textsOf(w->ppViewer1->pageModel(), 2);
        bool offered = false;
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QPrintDialog"); },
                          [&](QWidget *modal) {
                              auto *current = modal->findChild<QRadioButton *>(QStringLiteral("printCurrentPage"));
                              QVERIFY(current);
                              // The page choice is among the options, on a tab of its own.
                              for (QPushButton *b : modal->findChildren<QPushButton *>())
                                  if (b->text().contains(QStringLiteral("Options")) && b->isVisible())
                                      QTest::mouseClick(b, Qt::LeftButton);
                              for (QTabWidget *tabs : modal->findChildren<QTabWidget *>())
                                  for (int i = 0; i < tabs->count(); ++i)
                                      if (tabs->widget(i)->isAncestorOf(current))
                                          tabs->setCurrentIndex(i);
                              offered = current->isVisible() && current->isEnabled();
                              QTest::mouseClick(current, Qt::LeftButton);
                              auto *buttons = modal->findChild<QDialogButtonBox *>();
                              QVERIFY(buttons);
                              buttons->button(QDialogButtonBox::Ok)->click();
                          });
        QTest::keyClick(focused(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(offered);
    });
    const QStringList pages = Fixture::pdfPages(path);
    QCOMPARE(pages.size(), 1);
    for (const QString &t : shownTexts)
        for (const QString &line : t.split(QLatin1Char('\n')))
            QVERIFY2(simplified(pages[0]).contains(simplified(line)), qPrintable(line));
}

namespace {
// The report's side of "Salvar planilha...", as the report form gives it.
SpreadsheetExport spreadsheetOf(R08DataSets &data)
{
    return {[&data](const QString &path) { R08Spreadsheet::save(data, path); }};
}

// Rows of the "Mapeamento" sheet under its headings, as openpyxl reads them.
int mappingRows(const QString &path)
{
    QProcess p;
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, {TestEnv::sourceDir() + QStringLiteral("/tests/reports/xlsx_dump.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    const QJsonObject book = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue &sheet : book.value(QStringLiteral("sheets")).toArray())
        if (sheet.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("Mapeamento"))
            return int(sheet.toObject().value(QStringLiteral("rows")).toArray().size()) - 8;
    return -1;
}
} // namespace

// "Salvar planilha..." in the window's menu, a name typed in the file
// dialog: the spreadsheet holds a row for every half-carcass line of the
// pages, and no statement runs for it; the tool button "Planilha" is there.
void TestR08Preview::saveSpreadsheetFromTheMenu()
{
    const QString path = tmp.filePath(QStringLiteral("mapa-planilha.xlsx"));
    int lines = 0;
    qint64 statements = -1;
    preview([&](TCF_Preview7 *w) {
        QVERIFY(w->spreadsheetButton->isHidden() && !w->saveSpreadsheetAction->isVisible());
        w->setSpreadsheetExport(spreadsheetOf(fixture.data()));
        QVERIFY(w->spreadsheetButton->isVisible());
        QCOMPARE(w->spreadsheetButton->text(), QStringLiteral("Planilha"));
        QCOMPARE(w->saveSpreadsheetAction->text(), QStringLiteral("Salvar planilha..."));
        lines = int(Fixture::itemTexts(w->ppViewer1->pageModel(), QStringLiteral("ppDBText8")).size());
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&](QWidget *modal) {
                              QCOMPARE(static_cast<QFileDialog *>(modal)->windowTitle(),
                                       QStringLiteral("Salvar planilha"));
                              answerFileDialog(modal, tmp.filePath(QStringLiteral("mapa-planilha")));
                          });
        const qint64 before = SqlQuery::statementCount();
        menuItem(w, w->saveSpreadsheetAction);
        QTRY_VERIFY(QFileInfo::exists(path));
        statements = SqlQuery::statementCount() - before;
        QCOMPARE(lastApplicationError(), QString());
    });
    QCOMPARE(statements, 0);
    QVERIFY(lines > 0);
    QCOMPARE(mappingRows(path), lines);
    QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral("*mapa-planilha*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("mapa-planilha.xlsx")});
}

// The tool button over an existing file, and the disk refuses the bytes (a
// file size limit): the error box says so, the file is as it was and no
// part file is left.
void TestR08Preview::saveSpreadsheetFailureKeepsTheFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("mapa.xlsx"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the spreadsheet of yesterday");
    }
    QString message;
    preview([&](TCF_Preview7 *w) {
        w->setSpreadsheetExport(spreadsheetOf(fixture.data()));
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&](QWidget *modal) {
                              // Replacing the file is confirmed, then the error is read.
                              ModalDriver::whenMessageBox([&](QWidget *box) {
                                  ModalDriver::when(
                                      [box](QWidget *modal) { return modal != box && modal->inherits("QMessageBox"); },
                                      [&](QWidget *error) {
                                          message = static_cast<QMessageBox *>(error)->text();
                                          static_cast<QMessageBox *>(error)->accept();
                                      });
                                  static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click();
                              });
                              answerFileDialog(modal, target);
                          });
        struct rlimit before {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 2048;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        QTest::mouseClick(w->spreadsheetButton, Qt::LeftButton);
        QTRY_VERIFY(!message.isEmpty());
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(lastApplicationError(), message);
        clearLastApplicationError();
        QVERIFY(w->isVisible());
    });
    clearLastApplicationError();
    QVERIFY2(message.contains(QStringLiteral("Não foi possível gravar o arquivo ") + target), qPrintable(message));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("mapa.xlsx")});
    QFile old(target);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the spreadsheet of yesterday"));
}

QTEST_MAIN(TestR08Preview)
#include "tst_reports_preview.moc"
