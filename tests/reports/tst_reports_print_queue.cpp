// Printing through a real print queue: a cupsd of the test's own with a
// cups-pdf printer (CupsQueue). The report form prints the small day with
// "Imprime" (Alt+I) through Qt's print dialog, answered with keys: the
// queue is picked in the printer list, then all pages or a range. The PDF
// the queue writes holds the pages the preview shows. A cancelled dialog
// sends no job.
#include "ContentFixture.h"
#include "CupsQueue.h"
#include "ErrorDisplay.h"
#include "FormKeys.h"
#include "ModalDriver.h"
#include "PageTexts.h"
#include "Report.h"
#include "PageView.h"
#include "TestSession.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTest>

using namespace content;

namespace {
QString simplified(const QString &text)
{
    return text.simplified();
}
} // namespace

class ReportsPrintQueue : public QObject {
    Q_OBJECT
    CupsQueue queue;
    TF_RMapeamentoCamaraResfriamentoV6 *form = nullptr;
    QVector<QStringList> previewTexts; // texts of every page, as the preview made them

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void printsTheDayToTheQueue_data();
    void printsTheDayToTheQueue();
    void cancelledDialogSendsNoJob();

private:
    void openForm();
    // Answers the print dialog with keys: the queue in the printer list,
    // then the range (0: all pages), then Enter.
    void answerPrintDialog(QWidget *dialog, int from, int to);
};

void ReportsPrintQueue::initTestCase()
{
    if (!TestSession::available())
        QFAIL(TestSession::MissingCluster);
    // Before anything in this process asks CUPS for its printers.
    const QString why = queue.start();
    if (!why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no print queue here: ") + why));
    TestSession::connect();

    // The pages of the day as the preview shows them.
    openForm();
    ModalDriver::whenShown<TCF_Preview7>([this](TCF_Preview7 *w) {
        if (QTest::qWaitFor([w] { return w->Executed; }, 30000)) {
            const reportengine::PageModel &model = w->ppViewer1->pageModel();
            for (int p = 0; p < model.pageCount(); ++p)
                previewTexts << textsOf(model, p);
        }
        w->close();
    });
    QTest::keyClick(form, Qt::Key_V, Qt::AltModifier);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(previewTexts.size() >= 3);
    delete form;
    form = nullptr;
}

void ReportsPrintQueue::cleanupTestCase()
{
    TestSession::disconnect();
    queue.stop();
}

void ReportsPrintQueue::openForm()
{
    form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    typeDate(form->cxDateEditDataAbate, demoDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The same emission time on screen and on paper.
    form->ppRel()->setPrintDateTime(QDateTime(demoDate(), QTime(23, 59, 0)));
}

void ReportsPrintQueue::init()
{
    clearLastApplicationError();
    openForm();
}

void ReportsPrintQueue::cleanup()
{
    ModalDriver::cancelAll();
    delete form;
    form = nullptr;
}

void ReportsPrintQueue::answerPrintDialog(QWidget *dialog, int from, int to)
{
    QVERIFY(dialog->inherits("QPrintDialog"));
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    QVERIFY(printers);
    QVERIFY2(printers->findText(queue.printer()) >= 0, qPrintable(queue.printer()));
    printers->setFocus();
    QTest::keyClicks(printers, queue.printer());
    QCOMPARE(printers->currentText(), queue.printer());
    if (from > 0) {
        // "Options >>" shows the page choice, on a tab of its own.
        auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
        auto *fromBox = dialog->findChild<QSpinBox *>(QStringLiteral("from"));
        auto *toBox = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
        QVERIFY(range && fromBox && toBox);
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text().contains(QStringLiteral("Options")) && b->isVisible()) {
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Space);
            }
        for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>()) {
            if (!tabs->isAncestorOf(range))
                continue;
            tabs->tabBar()->setFocus();
            for (int i = 0; i < tabs->count() && !tabs->currentWidget()->isAncestorOf(range); ++i)
                QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
        }
        QTRY_VERIFY(range->isVisible());
        range->setFocus();
        QTest::keyClick(range, Qt::Key_Space);
        QVERIFY(range->isChecked());
        for (const auto &[box, page] : {std::pair{fromBox, from}, std::pair{toBox, to}}) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::number(page));
            QTest::keyClick(box, Qt::Key_Tab);
            QCOMPARE(box->value(), page);
        }
    }
    printers->setFocus();
    QTest::keyClick(printers, Qt::Key_Return);
}

void ReportsPrintQueue::printsTheDayToTheQueue_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("all pages") << 0 << 0;
    QTest::newRow("pages 2 to 3") << 2 << 3;
}

// Alt+I, the queue chosen in the dialog: the job's PDF has the pages the
// preview shows (all of them or the range), text for text.
void ReportsPrintQueue::printsTheDayToTheQueue()
{
    QFETCH(int, from);
    QFETCH(int, to);
    const int filesBefore = int(queue.outputFiles().size());
    bool answered = false;
    ModalDriver::when([](QWidget *modal) { return modal->inherits("QPrintDialog"); },
                      [&](QWidget *modal) {
                          answerPrintDialog(modal, from, to);
                          answered = true;
                      });
    QTest::keyClick(form, Qt::Key_I, Qt::AltModifier);
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(answered);
    QVERIFY2(queue.waitForFiles(filesBefore + 1, 60000), qPrintable(queue.log()));
    const QStringList files = queue.outputFiles();
    QCOMPARE(int(files.size()), filesBefore + 1);

    const QStringList pages = Fixture::pdfPages(files.last());
    const int first = from > 0 ? from : 1;
    const int last = from > 0 ? to : int(previewTexts.size());
    QCOMPARE(int(pages.size()), last - first + 1);
    for (int p = first; p <= last; ++p)
        for (const QString &text : previewTexts[p - 1])
            for (const QString &line : text.split(QLatin1Char('\n')))
                QVERIFY2(simplified(pages[p - first]).contains(simplified(line)),
                         qPrintable(QStringLiteral("page %1: %2").arg(p).arg(line)));
}

// Esc in the print dialog: no job reaches the queue, no message, and the
// form is there for the next try.
void ReportsPrintQueue::cancelledDialogSendsNoJob()
{
    const QStringList jobsBefore = queue.jobs();
    const QStringList filesBefore = queue.outputFiles();
    bool shown = false;
    ModalDriver::when([](QWidget *modal) { return modal->inherits("QPrintDialog"); },
                      [&](QWidget *modal) {
                          shown = true;
                          QTest::keyClick(modal, Qt::Key_Escape);
                      });
    QTest::keyClick(form, Qt::Key_I, Qt::AltModifier);
    QVERIFY(shown);
    QCOMPARE(lastApplicationError(), QString());
    // A job would have reached the queue before the key press returned:
    // QPrinter hands it to CUPS when its painter ends.
    QCOMPARE(queue.jobs(), jobsBefore);
    QCOMPARE(queue.outputFiles(), filesBefore);
    QVERIFY(form->isVisible());
    QVERIFY(form->B_Imprime->isEnabled());
}

QTEST_MAIN(ReportsPrintQueue)
#include "tst_reports_print_queue.moc"
