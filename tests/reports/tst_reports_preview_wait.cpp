// The report form while its statements wait for the server, driven with
// real keys. The test's own session holds a table the statement under test
// is the first of the run to read (an exclusive lock in an open
// transaction), so the statement waits on the server at a known point for as
// long as the test wants, without any timing:
//
//   rooms            zovek_pec.registro_abate
//   half-carcasses   zovek_pec.dia (read only by that statement)
//
// The summary reads no table of its own, so the test wraps the form's kept
// text of it around an advisory lock the test's session holds. The other
// rooms' half-carcasses read the same tables as the first room's, so their
// text waits on that lock at their first row of a room after the first.
//
// One case stops the server, so the cases run on a cluster of their own
// (DAY small).
#include "DbConnection.h"
#include "FormKeys.h"
#include "ErrorDisplay.h"
#include "ModalDriver.h"
#include "DayCluster.h"
#include "PageTexts.h"
#include "R08DataSets.h"
#include "R08Widgets.h"
#include "PageView.h"
#include "SqlQuery.h"
#include "TestEnv.h"
#include "TestSession.h"
#include "U_Global_Library.h"
#include "U_Preview7.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using ModalDriver::answerMessageBox;
using ModalDriver::whenShown;

namespace {
constexpr int HoldKey = 8425;
// hold(): the other rooms' half-carcasses wait on the advisory lock.
const QString OtherRooms = QStringLiteral("other rooms");

// The page texts without the print date-time, which moves from run to run.
QStringList pageTexts(const reportengine::PageModel &model)
{
    static const QRegularExpression when(QStringLiteral("\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}"));
    QStringList out;
    for (int page = 0; page < model.pageCount(); ++page)
        for (const QString &text : textsOf(model, page))
            if (!when.match(text).hasMatch())
                out << text;
    return out;
}
// A 10 ms timer: it ticks only while the event loop runs.
struct Ticker {
    QTimer timer;
    int ticks = 0;
    Ticker()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
    }
    // Starts it and waits for 20 ticks.
    bool ticksWhileWaiting()
    {
        timer.start();
        return QTest::qWaitFor([this] { return ticks >= 20; }, 20000);
    }
};
} // namespace

class TestPreviewWait : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void escapeDuringStatement_data();
    void escapeDuringStatement();
    void timerTicksWhileStatementHeld();
    void serverStoppedDuringStatement();
    void printWaitsWithoutBlocking();

private:
    bool clusterUp = true;
    TF_RMapeamentoCamaraResfriamentoV6 *form = nullptr;
    int reportPages = 0;
    QStringList reportTexts;
    QStringList keptSummary;
    QStringList keptHalfCarcasses;
    bool holding = false;

    QSqlDatabase holder() { return TestSession::superuser(QStringLiteral("r08-wait-holder")); }
    QSqlDatabase checker() { return TestSession::superuser(QStringLiteral("r08-wait-checker")); }
    // A table locked, the summary (empty) or OtherRooms held on the server.
    void hold(const QString &what);
    void release();
    int sessionPid();
    QString sessionState(int pid);
    bool waitsOnLock(int pid);
    bool runPreview(int *pages, QStringList *texts);
    bool pressAltV(const bool &stepDone);
};

void TestPreviewWait::initTestCase()
{
    if (!TestSession::available())
        QFAIL("the test's own cluster is missing (R08_TEST_CONNECTION)");
    TestSession::connect();

    // The report as it comes without any interruption.
    form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    typeDate(form->cxDateEditDataAbate, QStringLiteral("10/11/2026"));
    QVERIFY(runPreview(&reportPages, &reportTexts));
    QVERIFY(reportPages > 1);
    delete form;
    form = nullptr;
}

void TestPreviewWait::cleanupTestCase()
{
    TestSession::disconnect();
    QSqlDatabase::removeDatabase(QStringLiteral("r08-wait-holder"));
    QSqlDatabase::removeDatabase(QStringLiteral("r08-wait-checker"));
}

void TestPreviewWait::init()
{
    TestEnv::freshConfigHome();
    clearLastApplicationError();
    form = new TF_RMapeamentoCamaraResfriamentoV6();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    typeDate(form->cxDateEditDataAbate, QStringLiteral("10/11/2026"));
}

void TestPreviewWait::cleanup()
{
    ModalDriver::cancelAll();
    if (clusterUp)
        release();
    delete form;
    form = nullptr;
}

void TestPreviewWait::hold(const QString &what)
{
    QSqlDatabase db = holder();
    QVERIFY(db.transaction());
    holding = true;
    QSqlQuery q(db);
    if (!what.isEmpty() && what != OtherRooms) {
        QVERIFY2(q.exec(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(what)),
                 qPrintable(q.lastError().text()));
        return;
    }
    QVERIFY(q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(HoldKey)));
    if (what == OtherRooms) {
        QVERIFY(q.exec(QStringLiteral("SELECT id_camara FROM zovek_mat.camara WHERE numero_camara = 1")) && q.next());
        QStringList &halfCarcasses = form->data().sqlClassificadoOriginal;
        keptHalfCarcasses = halfCarcasses;
        halfCarcasses.prepend(QStringLiteral("SELECT s.* FROM ("));
        halfCarcasses.append(QStringLiteral(") s WHERE CASE WHEN s.ID_CAMARA = %1 THEN true"
                                            " ELSE pg_advisory_xact_lock_shared(%2)::text = '' END")
                                 .arg(q.value(0).toInt())
                                 .arg(HoldKey));
        return;
    }
    QStringList &summary = form->data().sqlResumoOriginal;
    keptSummary = summary;
    summary.prepend(
        QStringLiteral("SELECT s.* FROM (SELECT pg_advisory_xact_lock_shared(%1)) h CROSS JOIN (").arg(HoldKey));
    summary.append(QStringLiteral(") s"));
}

void TestPreviewWait::release()
{
    if (holding)
        holder().rollback();
    holding = false;
    if (!keptSummary.isEmpty())
        form->data().sqlResumoOriginal = keptSummary;
    keptSummary.clear();
    if (!keptHalfCarcasses.isEmpty())
        form->data().sqlClassificadoOriginal = keptHalfCarcasses;
    keptHalfCarcasses.clear();
}

int TestPreviewWait::sessionPid()
{
    SqlQuery q;
    q.setSqlText(QStringLiteral("SELECT pg_backend_pid()"));
    SqlResult r = q.run();
    return r.next() ? r.value(0).toInt() : 0;
}

QString TestPreviewWait::sessionState(int pid)
{
    QSqlQuery q(checker());
    q.exec(QStringLiteral("SELECT state FROM pg_stat_activity WHERE pid = %1").arg(pid));
    return q.next() ? q.value(0).toString() : QString();
}

bool TestPreviewWait::waitsOnLock(int pid)
{
    QSqlQuery q(checker());
    q.exec(QStringLiteral("SELECT state = 'active' AND wait_event_type = 'Lock' FROM pg_stat_activity WHERE pid = %1")
               .arg(pid));
    return q.next() && q.value(0).toBool();
}

// Alt+V on the form (the button's mnemonic clicks it a moment later); true
// once the preview's step has run and the run is over.
bool TestPreviewWait::pressAltV(const bool &stepDone)
{
    // Back on the form, as after closing the preview with a window manager.
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form))
        return false;
    QTest::keyClick(form, Qt::Key_V, Qt::AltModifier);
    return QTest::qWaitFor([&] { return stepDone && !CF_Preview7 && !form->BotaoClicado; }, 60000);
}

// Alt+V on the form, then the pages once the preview has made them all.
bool TestPreviewWait::runPreview(int *pages, QStringList *texts)
{
    bool complete = false, done = false;
    QString status;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        complete = QTest::qWaitFor([w] { return w->Executed; }, 30000);
        status = w->L_Status->text();
        *pages = w->ppViewer1->pageCount();
        *texts = pageTexts(w->ppViewer1->pageModel());
        QTest::keyClick(w, Qt::Key_Escape);
        done = true;
    });
    complete = pressAltV(done) && complete;
    if (!complete || !lastApplicationError().isEmpty())
        qWarning("preview: complete %d, status '%s', error '%s'", complete, qPrintable(status),
                 qPrintable(lastApplicationError()));
    return complete && lastApplicationError().isEmpty() && !CF_Preview7 && !form->BotaoClicado;
}

void TestPreviewWait::escapeDuringStatement_data()
{
    QTest::addColumn<QString>("table"); // empty: an advisory lock (summary or other rooms)
    QTest::addColumn<QString>("status");
    // What the half-carcass set shows while the statement is held: "closed",
    // "none yet" (the room reached is not in yet) or "rows".
    QTest::addColumn<QString>("halfCarcasses");
    QTest::newRow("rooms") << "zovek_pec.registro_abate"
                           << "Consultando o banco de dados..."
                           << "closed";
    QTest::newRow("half-carcasses") << "zovek_pec.dia"
                                    << "Consultando o banco de dados..."
                                    << "closed";
    QTest::newRow("other rooms' half-carcasses") << OtherRooms << "Gerando o relatório..."
                                                 << "none yet";
    QTest::newRow("summary") << ""
                             << "Gerando o relatório..."
                             << "rows";
}

// Esc while the statement waits: the statement is cancelled on the server
// (the session is idle while the lock is still held), the window closes
// without an error, and the form runs the report again with the same pages.
void TestPreviewWait::escapeDuringStatement()
{
    QFETCH(QString, table);
    QFETCH(QString, status);
    QFETCH(QString, halfCarcasses);
    const int pid = sessionPid();
    QVERIFY(pid > 0);
    hold(table);
    bool held = false, done = false;
    QString statusShown;
    QString halfCarcassesShown;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        held = QTest::qWaitFor([&] { return waitsOnLock(pid); }, 20000);
        const DataSet *shown = form->data().cds_classificado;
        halfCarcassesShown = !shown->isOpen()   ? QStringLiteral("closed")
                             : shown->isEmpty() ? QStringLiteral("none yet")
                                                : QStringLiteral("rows");
        statusShown = w->L_Status->text();
        QTest::keyClick(w, Qt::Key_Escape);
        done = true;
    });
    QVERIFY(pressAltV(done));
    QVERIFY(held);
    QCOMPARE(halfCarcassesShown, halfCarcasses);
    QVERIFY2(statusShown.startsWith(status), qPrintable(statusShown));
    QCOMPARE(CF_Preview7, nullptr);
    // Still held by the test, yet nothing of the session runs any more.
    QCOMPARE(sessionState(pid), QStringLiteral("idle"));
    QCOMPARE(lastApplicationError(), QString());
    QVERIFY(form->isVisible());
    QVERIFY(!form->BotaoClicado);
    release();

    int pages = 0;
    QStringList texts;
    QVERIFY(runPreview(&pages, &texts));
    QCOMPARE(pages, reportPages);
    QCOMPARE(texts, reportTexts);
}

// A 10 ms timer keeps ticking while the rooms statement waits on the
// server: the window's event loop is alive. The report completes once the
// statement may go on.
void TestPreviewWait::timerTicksWhileStatementHeld()
{
    const int pid = sessionPid();
    hold(QStringLiteral("zovek_pec.registro_abate"));
    Ticker ticker;
    bool held = false, ticking = false, stillHeld = false, complete = false, done = false;
    int pages = 0;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        held = QTest::qWaitFor([&] { return waitsOnLock(pid); }, 20000);
        ticking = ticker.ticksWhileWaiting();
        stillHeld = waitsOnLock(pid) && w->isVisible();
        release();
        complete = QTest::qWaitFor([w] { return w->Executed; }, 30000);
        pages = w->ppViewer1->pageCount();
        QTest::keyClick(w, Qt::Key_Escape);
        done = true;
    });
    QVERIFY(pressAltV(done));
    QVERIFY(held);
    QVERIFY(ticking);
    QVERIFY(stillHeld);
    QVERIFY(complete);
    QCOMPARE(pages, reportPages);
    QCOMPARE(lastApplicationError(), QString());
}

// The server stops while the rooms statement waits: the operator reads what
// failed in Portuguese, the window closes, and the form runs the report
// again once the server is back.
void TestPreviewWait::serverStoppedDuringStatement()
{
    const int pid = sessionPid();
    hold(QStringLiteral("zovek_pec.registro_abate"));
    bool held = false, done = false, stopped = false;
    QString text, details;
    whenShown<TCF_Preview7>([&](TCF_Preview7 *w) {
        held = QTest::qWaitFor([&] { return waitsOnLock(pid); }, 20000);
        whenShown<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            details = box->detailedText();
            box->accept();
        });
        stopped = DayCluster::stop();
        clusterUp = !stopped;
        Q_UNUSED(w);
        done = true;
    });
    QVERIFY(pressAltV(done));
    QVERIFY(held);
    QVERIFY(stopped);
    QCOMPARE(text, QStringLiteral("Não foi possível consultar o banco de dados."));
    QVERIFY2(details.contains(QStringLiteral("terminating connection")), qPrintable(details));
    QCOMPARE(CF_Preview7, nullptr);
    QVERIFY(form->isVisible());
    QVERIFY(!form->BotaoClicado);

    holding = false;
    QSqlDatabase::database(QStringLiteral("r08-wait-holder"), false).close();
    QSqlDatabase::database(QStringLiteral("r08-wait-checker"), false).close();
    const QString started = DayCluster::start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    clusterUp = true;
    clearLastApplicationError();
    int pages = 0;
    QStringList texts;
    QVERIFY(runPreview(&pages, &texts));
    QCOMPARE(pages, reportPages);
}

// Alt+I while the rooms statement waits: a box says what is going on and
// answers (a timer ticks), Esc in it cancels the statement on the server and
// leaves the form usable; once the statement may go on, Alt+I reaches the
// print dialog.
void TestPreviewWait::printWaitsWithoutBlocking()
{
    const int pid = sessionPid();
    hold(QStringLiteral("zovek_pec.registro_abate"));
    Ticker ticker;
    bool held = false, ticking = false, done = false;
    QString label;
    whenShown<QProgressDialog>([&](QProgressDialog *box) {
        held = QTest::qWaitFor([&] { return waitsOnLock(pid); }, 20000);
        ticking = ticker.ticksWhileWaiting();
        label = box->labelText();
        QTest::keyClick(box, Qt::Key_Escape);
        done = true;
    });
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_I, Qt::AltModifier);
    QVERIFY(QTest::qWaitFor([&] { return done && !form->BotaoClicado; }, 60000));
    QVERIFY(held);
    QVERIFY(ticking);
    QCOMPARE(label, QStringLiteral("Consultando o banco de dados..."));
    QCOMPARE(sessionState(pid), QStringLiteral("idle"));
    QCOMPARE(lastApplicationError(), QString());
    release();

    bool asked = false;
    whenShown<QPrintDialog>([&](QPrintDialog *dialog) {
        asked = true;
        dialog->reject();
    });
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form, Qt::Key_I, Qt::AltModifier);
    QVERIFY(QTest::qWaitFor([&] { return asked && !form->BotaoClicado; }, 60000));
    QCOMPARE(lastApplicationError(), QString());
}

QTEST_MAIN(TestPreviewWait)

#include "tst_reports_preview_wait.moc"
